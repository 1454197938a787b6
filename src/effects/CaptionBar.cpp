/*
 * Lays out and paints the caption bar, then builds the captioned picture. wrapText normalises line
 * breaks, splits the text into paragraphs and wraps each greedily with wrapParagraph at Unicode
 * line-break boundaries. layoutCaptionBar uses wrapText to turn the texts and style into the bar's
 * width, height and caption lines. paintCaptionBar draws the border, background and both texts
 * from that layout, so it must get the same info line and style the layout was computed with.
 * AddCaptionBar makes the larger picture, copies the original in centred and paints the bar above
 * or below it.
 */
#include "effects/CaptionBar.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

// Only trailing whitespace is cut; leading blanks stay in the line.
QString trimmedRight(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    return text.left(end);
}

// Breaks one paragraph (no line breaks in it) into lines, greedily, at the break opportunities
// of the Unicode line-breaking rules. Blanks at the end of a line never push a word on.
void wrapParagraph(const QString &paragraph, const QFontMetrics &metrics, int width, bool wordEllipsis,
                   QStringList &lines)
{
    if (paragraph.isEmpty()) {
        lines.append(QString());
        return;
    }
    // Lines are measured without their trailing blanks, so a space after a word never makes the
    // line overflow.
    auto fits = [&](const QString &text) { return metrics.horizontalAdvance(trimmedRight(text)) <= width; };
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, paragraph);
    QString line;
    qsizetype start = 0;
    while (start < paragraph.size()) {
        // toNextBoundary gives −1 once no boundary is left; any value not past start is taken as
        // the paragraph's end, so the loop always advances.
        qsizetype end = finder.toNextBoundary();
        if (end <= start)
            end = paragraph.size();
        const QString segment = paragraph.mid(start, end - start);
        start = end;
        // The greedy step works in two stages. A segment joins the current line if the two still
        // fit; otherwise the line is closed and the segment is considered on its own.
        if (!line.isEmpty()) {
            if (fits(line + segment)) {
                line += segment;
                continue;
            }
            lines.append(line);
            line.clear();
        }
        // A segment that fits alone starts a new line. One that does not fit becomes a line by
        // itself and never shares a line.
        if (fits(segment)) {
            line = segment;
            continue;
        }
        // A word too wide for a line of its own: cut with an ellipsis, or left to the clip.
        lines.append(wordEllipsis ? metrics.elidedText(trimmedRight(segment), Qt::ElideRight, width) : segment);
    }
    if (!line.isEmpty())
        lines.append(line);
}

} // namespace

WrappedText wrapText(const QString &text, const QFont &font, int width, bool wordEllipsis)
{
    WrappedText wrapped;
    const QFontMetrics metrics(font);
    // The line height is set even for empty text; with no lines, height() is then 0.
    wrapped.lineHeight = metrics.height();
    if (text.isEmpty())
        return wrapped;
    // A width of at least 1 keeps a bar narrower than its margins from wrapping to zero or a
    // negative width.
    width = std::max(width, 1);
    QString normalised = text;
    // "\r\n" is replaced first so it becomes a single break. Replacing lone "\r" first would turn
    // each "\r\n" into two breaks and an extra empty line.
    normalised.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Line breaks typed after the last line would only add empty lines to the bar.
    while (normalised.endsWith(QLatin1Char('\n')))
        normalised.chop(1);
    // Empty paragraphs between consecutive breaks become empty lines, so blank lines typed inside
    // the text are kept.
    for (const QString &paragraph : normalised.split(QLatin1Char('\n')))
        wrapParagraph(paragraph, metrics, width, wordEllipsis, wrapped.lines);
    // Trailing blanks are removed from the output lines, so alignment in paintCaptionBar measures
    // only the visible text.
    for (QString &line : wrapped.lines)
        line = trimmedRight(line);
    return wrapped;
}

int pointsToPixels(int points, int dpi)
{
    // As the platform turns point sizes into pixel heights: points × dpi / 72, to the nearest.
    const long long scaled = static_cast<long long>(points) * dpi;
    // Adding 36 before dividing by 72 rounds to the nearest. Example: 10 points at 96 dpi gives
    // (960 + 36) / 72 = 13, and at 120 dpi (1200 + 36) / 72 = 17. The result is never below 1, and
    // the long long keeps the product from overflowing.
    return static_cast<int>(std::max(1LL, (scaled + 36) / 72));
}

QFont infoLineFont(int dpi)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(pointsToPixels(10, dpi));
    font.setBold(true);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

CaptionBarLayout layoutCaptionBar(const QString &infoLine, const QString &captionText, const CaptionBarStyle &style,
                                  int pictureWidth, bool growToFit)
{
    CaptionBarLayout layout;
    // A negative border would shrink the bar below its text and crop the picture.
    layout.border = std::clamp(style.borderSize, 0, 1000);
    layout.margin = layout.border + 3;
    layout.width = pictureWidth;
    if (!infoLine.isEmpty()) {
        const QFontMetrics metrics(style.infoFont);
        layout.infoHeight = metrics.height();
        // In growToFit mode the bar widens to fit the information line plus a margin on each side.
        if (growToFit)
            layout.width = std::max(layout.width, metrics.horizontalAdvance(infoLine) + 2 * layout.margin);
    }
    if (growToFit)
        layout.width = std::max(layout.width, 200);
    if (!captionText.isEmpty())
        layout.caption = wrapText(captionText, style.font, layout.width - 2 * layout.margin, true);
    const int captionHeight = layout.caption.height();
    // Example: B = 3 gives m = 6; with an information line of 16 and two caption lines of 20, the
    // height is 12 + 16 + 40 + 10 = 78. The extra 10 is added only when there is caption text.
    layout.height = 2 * layout.margin + layout.infoHeight + captionHeight + (captionHeight > 0 ? 10 : 0);
    return layout;
}

void paintCaptionBar(QImage &image, int top, const QString &infoLine, const CaptionBarLayout &layout,
                     const CaptionBarStyle &style)
{
    const int b = layout.border;
    const int m = layout.margin;
    const int w = layout.width;
    QPainter painter(&image);
    // The border is painted as the whole bar first, then the background is painted over it inset
    // by B on every side.
    if (b > 0)
        painter.fillRect(QRect(0, top, w, layout.height), QColor::fromRgb(style.borderColor));
    painter.fillRect(QRect(b, top + b, w - 2 * b, layout.height - 2 * b), QColor::fromRgb(style.backColor));
    painter.setRenderHint(QPainter::TextAntialiasing, true);

    // Each block is clipped to its box, so a line wider than the box is cut rather than drawn into
    // the border. Align 1 centres, 2 right-aligns, and anything else left-aligns; an over-wide
    // line gets a negative offset that the clip then trims.
    auto drawLines = [&](const QStringList &lines, const QFont &font, QRgb colour, int align, const QRect &box) {
        QFont antialiased = font;
        antialiased.setStyleStrategy(QFont::PreferAntialias);
        painter.setFont(antialiased);
        painter.setPen(QColor::fromRgb(colour));
        painter.setClipRect(box);
        const QFontMetrics metrics(antialiased);
        int y = box.top();
        for (const QString &line : lines) {
            const int lineWidth = metrics.horizontalAdvance(line);
            int x = box.left();
            if (align == 1)
                x += (box.width() - lineWidth) / 2;
            else if (align == 2)
                x = box.left() + box.width() - lineWidth;
            // Each line's baseline sits one ascent below its top, and the next line starts one
            // font height lower.
            painter.drawText(QPoint(x, y + metrics.ascent()), line);
            y += metrics.height();
        }
        painter.setClipping(false);
    };

    if (layout.infoHeight > 0) {
        // The information line is always black and left-aligned, whatever the caption's colour and
        // alignment.
        drawLines({infoLine}, style.infoFont, qRgb(0, 0, 0), 0,
                  QRect(QPoint(m, top + m), QPoint(w - m - 1, top + m + layout.infoHeight - 1)));
    }
    const int captionHeight = layout.caption.height();
    if (captionHeight > 0) {
        // The information line starts at top + B + 3, so this leaves 5 pixels between it and the
        // caption.
        const int captionTop = top + b + layout.infoHeight + 8;
        drawLines(layout.caption.lines, style.font, style.fontColor, style.align,
                  QRect(QPoint(m, captionTop), QPoint(w - m - 1, captionTop + captionHeight - 1)));
    }
}

void AddCaptionBar(Picture &bitmap, const QString &infoLine, const QString &captionText, const CaptionBarStyle &style)
{
    // Nothing is added when both texts are empty or the picture is empty.
    if ((infoLine.isEmpty() && captionText.isEmpty()) || bitmap.isEmpty())
        return;
    const CaptionBarLayout layout = layoutCaptionBar(infoLine, captionText, style, bitmap.width(), true);
    // The new height is summed in long long, so sizeAllowed sees the true value before it is
    // narrowed to int.
    const long long newHeight = static_cast<long long>(bitmap.height()) + layout.height;
    if (!Picture::sizeAllowed(layout.width, newHeight))
        return;
    // The white fill shows in the side strips when the bar is wider than the picture.
    Picture result(layout.width, static_cast<int>(newHeight), false, qRgb(255, 255, 255));
    if (result.isEmpty())
        return;
    result.setDpi(bitmap.dpiX(), bitmap.dpiY());
    // Example: a 150-wide picture in a 200-wide bar starts at x = 25.
    const int left = (layout.width - bitmap.width()) / 2;
    const int pictureTop = style.bottom ? 0 : layout.height;
    for (int y = 0; y < bitmap.height(); ++y) {
        const QRgb *source = bitmap.constRow(y);
        QRgb *target = result.row(pictureTop + y) + left;
        for (int x = 0; x < bitmap.width(); ++x)
            target[x] = source[x] | 0xff000000u;
    }
    // A bottom bar starts at the new height minus the bar's height; otherwise the bar starts at
    // row 0, with the picture placed below it.
    const int barTop = style.bottom ? static_cast<int>(newHeight) - layout.height : 0;
    paintCaptionBar(result.mutableImage(), barTop, infoLine, layout, style);
    bitmap = std::move(result);
}
