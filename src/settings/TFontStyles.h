#pragma once

#include <QFont>

#include <initializer_list>

// The members of a font-style set; the numbers are their bit positions in the set.
enum TFontStyle : unsigned char { fsBold = 0, fsItalic = 1, fsUnderline = 2, fsStrikeOut = 3 };

// A set of font styles, stored as bits 0..3.
class TFontStyles {
public:
    constexpr TFontStyles() = default;
    constexpr TFontStyles(std::initializer_list<TFontStyle> styles)
    {
        for (TFontStyle style : styles)
            insert(style);
    }

    static constexpr TFontStyles fromBits(unsigned bits)
    {
        TFontStyles styles;
        styles.m_bits = bits & AllBits;
        return styles;
    }
    constexpr unsigned bits() const { return m_bits; }

    constexpr bool contains(TFontStyle style) const { return (m_bits >> style) & 1u; }
    constexpr bool isEmpty() const { return m_bits == 0; }
    constexpr void insert(TFontStyle style) { m_bits |= 1u << style; }
    constexpr void remove(TFontStyle style) { m_bits &= ~(1u << style); }
    constexpr void set(TFontStyle style, bool on)
    {
        if (on)
            insert(style);
        else
            remove(style);
    }

    friend constexpr bool operator==(TFontStyles, TFontStyles) = default;

private:
    static constexpr unsigned AllBits = 0xf;
    unsigned m_bits = 0;
};

// The styles of a set applied to a font, and a font's styles as a set.
inline void applyFontStyles(QFont &font, TFontStyles styles)
{
    font.setBold(styles.contains(fsBold));
    font.setItalic(styles.contains(fsItalic));
    font.setUnderline(styles.contains(fsUnderline));
    font.setStrikeOut(styles.contains(fsStrikeOut));
}

inline TFontStyles fontStylesOf(const QFont &font)
{
    TFontStyles styles;
    styles.set(fsBold, font.bold());
    styles.set(fsItalic, font.italic());
    styles.set(fsUnderline, font.underline());
    styles.set(fsStrikeOut, font.strikeOut());
    return styles;
}
