#pragma once

#include "annotate/DrawingObject.h"

#include <QTextCharFormat>

class QTextCursor;

// The character and paragraph format the text options window shows and changes.
struct TextFormat {
    ObjectFont font;
    TextAlign align = TextAlign::Left;

    bool operator==(const TextFormat &) const = default;
};

// Which attribute a change from the text options window carries; only that one is applied, so
// the other characters of a selection keep their own fonts, sizes and colours.
enum class TextChange { FontName = 1, Size = 2, Style = 3, Colour = 4, WholeFont = 5, Alignment = 6 };

// What the text options window works on: the text box being edited.
class TextTarget {
public:
    virtual ~TextTarget() = default;
    virtual bool editing() const = 0;
    // The format at the edit cursor.
    virtual TextFormat formatAtCursor() const = 0;
    // Applies the attribute `change` names to the selected characters, or to what is typed next
    // when nothing is selected; alignment goes to the selected paragraphs.
    virtual void applyFormat(const TextFormat &format, TextChange change) = 0;
    virtual void endEditing() = 0;
    virtual void focusText() = 0;
};

namespace TextFormats {

// The format at `cursor`: what the characters carry, the rest from the document's default font
// and `defaultColour`.
TextFormat formatAt(const QTextCursor &cursor, TColor defaultColour);
// Applies one attribute of `format` at `cursor` (see TextTarget::applyFormat). An empty font
// name changes no font name.
void apply(QTextCursor &cursor, const TextFormat &format, TextChange change);

} // namespace TextFormats
