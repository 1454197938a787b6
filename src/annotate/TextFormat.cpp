/*
 * Converts between Qt's cursor formats and the TextFormat that the text options window shows.
 * formatAt reads the character format at a cursor and takes anything the characters leave unset
 * from the document's default font, the given colour and the document's default alignment. apply
 * writes back only the attribute its TextChange names, merging it so that every other property of
 * the text stays as it was.
 */
#include "annotate/TextFormat.h"

#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>

namespace TextFormats {

TextFormat formatAt(const QTextCursor &cursor, TColor defaultColour)
{
    TextFormat result;
    const QTextCharFormat format = cursor.charFormat();
    const QFont defaultFont = cursor.document() ? cursor.document()->defaultFont() : QFont();
    // resolve fills the properties the character format does not set from the document's default
    // font, so bold, italic and underline show inherited values too.
    const QFont font = format.font().resolve(defaultFont);
    const QStringList families = format.fontFamilies().toStringList();
    // An explicit family list on the characters wins over the resolved family.
    result.font.Name = families.isEmpty() ? font.family() : families.front();
    const double points
        = format.hasProperty(QTextFormat::FontPointSize) ? format.fontPointSize() : font.pointSizeF();
    // std::lround rounds halves away from zero, so 10.5 points shows as 11.
    result.font.Size = int(std::lround(points));
    result.font.Bold = font.bold();
    result.font.Italic = font.italic();
    result.font.Underline = font.underline();
    // NoBrush means the characters carry no colour of their own, so they show in the default
    // colour.
    result.font.Color = format.foreground().style() == Qt::NoBrush ? defaultColour
                                                                   : fromQColor(format.foreground().color());
    Qt::Alignment alignment = cursor.blockFormat().alignment();
    if (!cursor.blockFormat().hasProperty(QTextFormat::BlockAlignment) && cursor.document())
        alignment = cursor.document()->defaultTextOption().alignment();
    // Qt's alignment flags are separate bits; a value holding none of these falls through to Left.
    if (alignment & Qt::AlignJustify)
        result.align = TextAlign::Justify;
    else if (alignment & Qt::AlignHCenter)
        result.align = TextAlign::Centre;
    else if (alignment & (Qt::AlignRight | Qt::AlignTrailing))
        result.align = TextAlign::Right;
    else
        result.align = TextAlign::Left;
    return result;
}

void apply(QTextCursor &cursor, const TextFormat &format, TextChange change)
{
    if (change == TextChange::Alignment) {
        QTextBlockFormat block;
        switch (format.align) {
        case TextAlign::Left:
            block.setAlignment(Qt::AlignLeft);
            break;
        case TextAlign::Right:
            block.setAlignment(Qt::AlignRight);
            break;
        case TextAlign::Centre:
            block.setAlignment(Qt::AlignHCenter);
            break;
        case TextAlign::Justify:
            block.setAlignment(Qt::AlignJustify);
            break;
        }
        // A merge changes only the alignment and keeps every other block property of each
        // paragraph the cursor touches.
        cursor.mergeBlockFormat(block);
        return;
    }
    const ObjectFont &font = format.font;
    QTextCharFormat modifier;
    const bool whole = change == TextChange::WholeFont;
    if ((whole || change == TextChange::FontName) && !font.Name.isEmpty())
        modifier.setFontFamilies(QStringList {font.Name});
    // A size of zero or below leaves the size alone.
    if ((whole || change == TextChange::Size) && font.Size > 0)
        modifier.setFontPointSize(font.Size);
    if (whole || change == TextChange::Style) {
        // Style writes bold, italic and underline together, so each of the three is set at once.
        modifier.setFontWeight(font.Bold ? QFont::Bold : QFont::Normal);
        modifier.setFontItalic(font.Italic);
        modifier.setFontUnderline(font.Underline);
    }
    if (whole || change == TextChange::Colour)
        modifier.setForeground(toQColor(font.Color));
    // Without a selection this sets the format of what is typed next.
    cursor.mergeCharFormat(modifier);
}

} // namespace TextFormats
