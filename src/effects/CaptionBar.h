#pragma once

#include "platform/picture/Picture.h"

#include <QFont>
#include <QImage>
#include <QRgb>
#include <QString>
#include <QStringList>

// The caption bar: a framed band below or above a picture with an information line (computer,
// user, date and time) and the user's caption text.
//
// From top to bottom the bar holds: the border B, 3 pixels, the information line, 5 pixels, the
// caption text, 5 + 3 pixels, the border B (without caption text: border, 3, information line,
// 3, border). The text sits m = B + 3 pixels in from the sides.

struct CaptionBarStyle {
    int align = 0; // 0 left, 1 centre, 2 right
    QRgb fontColor = qRgb(0, 0, 255);
    QFont font;    // the caption text's font, its size in pixels
    bool bottom = false;
    int borderSize = 3;
    QRgb backColor = qRgb(255, 255, 255);
    QRgb borderColor = qRgb(255, 0, 0);
    QFont infoFont; // the information line's: Arial 10 points bold (see infoLineFont)
};

// Text broken into lines for a width: at line breaks in the text, and between words (where the
// Unicode rules allow a break, so Chinese wraps between characters). With wordEllipsis, a word
// too wide for a line of its own is cut and ends in "…".
struct WrappedText {
    QStringList lines;
    int lineHeight = 0;
    int height() const { return static_cast<int>(lines.size()) * lineHeight; }
};
WrappedText wrapText(const QString &text, const QFont &font, int width, bool wordEllipsis);

// Sizes of a bar for a picture `pictureWidth` wide. With growToFit (a capture) the bar is at
// least 200 wide and as wide as the information line needs; without (the settings preview) it
// is exactly pictureWidth.
struct CaptionBarLayout {
    int width = 0;       // NW
    int border = 0;      // B
    int margin = 0;      // m = B + 3
    int infoHeight = 0;  // InfoH
    int height = 0;      // BH
    WrappedText caption; // its height() is CapH
};
CaptionBarLayout layoutCaptionBar(const QString &infoLine, const QString &captionText, const CaptionBarStyle &style,
                                  int pictureWidth, bool growToFit);

// Paints a laid-out bar into an image with its top at row `top`.
void paintCaptionBar(QImage &image, int top, const QString &infoLine, const CaptionBarLayout &layout,
                     const CaptionBarStyle &style);

// Adds the bar: the picture is widened (centred, white at the sides) and heightened by the
// bar, which goes below it when style.bottom, else above. Nothing happens when both texts are
// empty, nor when the result would be too large. The result is 24-bit.
void AddCaptionBar(Picture &bitmap, const QString &infoLine, const QString &captionText, const CaptionBarStyle &style);

// Font helpers: sizes in points turn into pixels at the screen's logical resolution, as the
// caption's look is chosen on screen.
int pointsToPixels(int points, int dpi);
QFont infoLineFont(int dpi);
