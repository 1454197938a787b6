/*
 * Holds the number and size arithmetic of the size dialogs, with no widgets. It parses typed
 * sides, builds and reads "W x H" entries, keeps a picture's proportions, and turns dialog choices
 * into anchors and selection rectangles.
 */
#include "editor/SizeRules.h"

#include "common/Rounding.h"

#include <algorithm>
#include <limits>

namespace SizeRules {

std::optional<int> wholeNumber(const QString &text)
{
    int position = 0;
    bool negative = false;
    // Takes an optional sign, then an optional "$" for hex: "-$1F" gives -31. Nothing after them,
    // as in "", "+" or "$", fails, and blanks are not skipped.
    if (position < text.size() && (text[position] == u'+' || text[position] == u'-'))
        negative = text[position++] == u'-';
    int base = 10;
    if (position < text.size() && text[position] == u'$') {
        base = 16;
        ++position;
    }
    if (position == text.size())
        return std::nullopt;
    long long value = 0;
    for (; position < text.size(); ++position) {
        const int digit = QChar(text[position]).isDigit() && text[position].unicode() < 128
            ? text[position].unicode() - u'0'
            : base == 16 && text[position].toLower() >= u'a' && text[position].toLower() <= u'f'
            ? text[position].toLower().unicode() - u'a' + 10
            : -1;
        if (digit < 0)
            return std::nullopt;
        value = value * base + digit;
        // The running bound allows INT_MAX + 1 so that "-2147483648" parses. The final check then
        // rejects that value when it is positive.
        if (value > static_cast<long long>(std::numeric_limits<int>::max()) + 1)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min())
        return std::nullopt;
    return int(value);
}

QString standardSizePrompt()
{
    return QStringLiteral("<挑选一个标准尺寸>");
}

QStringList standardSizeEntries()
{
    return {QStringLiteral("120 x 90"), QStringLiteral("160 x 120"), QStringLiteral("200 x 150"),
        QStringLiteral("320 x 240"), QStringLiteral("640 x 480"), QStringLiteral("800 x 600"),
        QStringLiteral("1024 x 768"), QStringLiteral("1200 x 900"), QStringLiteral("1280 x 1024"),
        QStringLiteral("1600 x 1200")};
}

QSize parseSizeEntry(const QString &entry)
{
    const qsizetype x = entry.indexOf(u'x');
    const QString before = x < 0 ? entry : entry.left(x);
    // At most ten characters after the first "x" are read. A side that does not parse becomes 800
    // or 600, and "1280 x 1024" gives 1280 by 1024.
    const QString after = x < 0 ? QString() : entry.mid(x + 1, 10);
    return QSize(wholeNumber(before.trimmed()).value_or(800), wholeNumber(after.trimmed()).value_or(600));
}

std::optional<int> proportionalSide(int typed, int thisSide, int otherSide)
{
    if (thisSide <= 0)
        return std::nullopt;
    // Example: on an 800 × 600 picture, typing 400 for the width gives 400 × 600 / 800 = 300.
    return roundToInt(double(typed) * otherSide / thisSide);
}

QSize fitToProportions(QSize wanted, QSize picture)
{
    // Sides below 2 count as 2, so no division by zero occurs. The side that is too large for the
    // picture's ratio shrinks: wanted 640 × 480 on a 1000 × 500 picture gives 0.64 ≤ 0.96, so h =
    // 320.
    const double c = std::max(picture.width(), 2);
    const double d = std::max(picture.height(), 2);
    int w = wanted.width();
    int h = wanted.height();
    if (w / c > h / d)
        w = roundToInt(h * c / d);
    else
        h = roundToInt(w * d / c);
    return QSize(w, h);
}

QSize resizeBoxesForEntry(const QString &entry, QSize picture)
{
    const QSize fitted = fitToProportions(parseSizeEntry(entry), picture);
    return QSize(std::max(fitted.width(), 5), std::max(fitted.height(), 5));
}

Imaging::Anchor horizontalAnchor(int button)
{
    // Buttons 1..9 form a 3 × 3 grid read row by row. The column picks this anchor and the row
    // picks verticalAnchor's, and any other number centres.
    switch (button) {
    case 1:
    case 4:
    case 7:
        return Imaging::Anchor::Start;
    case 3:
    case 6:
    case 9:
        return Imaging::Anchor::End;
    default:
        return Imaging::Anchor::Centre;
    }
}

Imaging::Anchor verticalAnchor(int button)
{
    if (button >= 1 && button <= 3)
        return Imaging::Anchor::Start;
    if (button >= 7 && button <= 9)
        return Imaging::Anchor::End;
    return Imaging::Anchor::Centre;
}

std::optional<QSize> canvasTarget(bool expandMode, QSize picture, int width, int height)
{
    if (expandMode) {
        // Expand mode adds to the picture and needs at least one positive side: 100 and 0 on 800 ×
        // 600 give 900 × 600. Otherwise both sides are absolute and must be positive.
        if (width > 0 || height > 0)
            return QSize(picture.width() + width, picture.height() + height);
        return std::nullopt;
    }
    if (width > 0 && height > 0)
        return QSize(width, height);
    return std::nullopt;
}

QString withoutLastUse(QString entry)
{
    return entry.remove(QStringLiteral(" (Last Use)"), Qt::CaseInsensitive);
}

QString lastUseEntry(int width, int height)
{
    return QStringLiteral("%1 x %2 (Last Use)").arg(width).arg(height);
}

QRect sizedSelection(QSize picture, const std::optional<QRect> &oldBox, int width, int height)
{
    int left;
    int top;
    int right;
    int bottom;
    if (oldBox) {
        // An existing box keeps its top-left where it can. The far edge is clamped to the picture
        // and the near edge pulled back, so 200 wide from left 700 on an 800-wide picture gives
        // 600..800.
        right = std::min(oldBox->left() + width, picture.width());
        left = std::max(0, right - width);
        bottom = std::min(oldBox->top() + height, picture.height());
        top = std::max(0, bottom - height);
    } else {
        // Integer division toward zero: a size beyond the picture gives negative corners, which
        // are passed on as they are.
        left = (picture.width() - width) / 2;
        top = (picture.height() - height) / 2;
        // Example: a 200-wide selection on an 800-wide picture is centred at left 300, right 500.
        right = left + width;
        bottom = top + height;
    }
    // Corners as "选择全部" gives them: (right, bottom) lies just past the last selected pixel.
    return QRect(left, top, right - left, bottom - top);
}

} // namespace SizeRules
