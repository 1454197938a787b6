#pragma once

#include "annotate/RichText.h"
#include "common/TColor.h"
#include "platform/picture/Picture.h"

#include <QPoint>
#include <QRect>
#include <QString>
#include <QVector>

#include <algorithm>
#include <cstdlib>

// One object of the drawing board, as a plain value: the board keeps a z-ordered list of them
// (later = on top) and a template every new object starts from.
enum class ObjectKind { Line, Box, Ellipse, Picture, Polyline, TextBox };
enum class LineEnd { None, Arrow };
enum class TextAlign { Left, Right, Centre, Justify };

struct ObjectShadow {
    bool Enabled = false;
    double Radius = 4; // the blur's standard deviation in pixels
    int OffsetX = 5;
    int OffsetY = 5;
    int Intensity = 80; // percent; 100 is black

    bool operator==(const ObjectShadow &) const = default;
};

struct ObjectFont {
    QString Name = QStringLiteral("Arial");
    int Size = 14; // points
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    TColor Color = makeTColor(0, 0, 0);

    bool operator==(const ObjectFont &) const = default;
};

struct DrawingObject {
    ObjectKind Kind = ObjectKind::Box;
    // The bounding box in picture pixels. A line runs from (Left, Top) to (Left + Width,
    // Top + Height), so Width and Height may be negative for it.
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    QVector<QPoint> Points; // a polyline's stroke, in picture pixels
    TColor PenColor = makeTColor(255, 0, 0);
    int PenWidth = 1;
    bool PenSolid = true; // false: no outline
    TColor BrushColor = makeTColor(255, 255, 255);
    bool BrushSolid = false; // false: not filled
    int Opacity = 255;
    bool Highlight = false;
    LineEnd End = LineEnd::None;
    ObjectFont Font;
    TextAlign Align = TextAlign::Left;
    int LineSpacing = 0; // extra pixels between text lines
    TColor BorderColor = makeTColor(255, 0, 0);
    bool BorderSolid = true;
    // "Round" marks rounded corners of a box or text box; a picture object keeps its file here.
    QString Name;
    ObjectShadow Shadow;
    ::Picture Picture;
    // A text box's content; characters may carry their own format.
    RichText Text;

    bool rounded() const { return Name == QLatin1String("Round"); }
    // The bounding box with positive width and height (a line's two ends are its corners).
    QRect bounds() const
    {
        return QRect(std::min(Left, Left + Width), std::min(Top, Top + Height), std::abs(Width), std::abs(Height));
    }
    void setBounds(const QRect &box)
    {
        Left = box.left();
        Top = box.top();
        Width = box.width();
        Height = box.height();
    }
    // Moves the object, its stroke included.
    void moveBy(int dx, int dy);
};

// The board page that edits an object: TextBox 1, Polyline 2, Line 3, Box 8 (highlighter),
// 4 (unfilled) or 5, Ellipse 6 (unfilled) or 7, Picture 9.
int pageOfObject(const DrawingObject &object);

// Makes the background of a watermark picture transparent: unless the picture is empty or has an
// alpha plane already, every pixel of exactly the bottom-right pixel's colour gets alpha 0.
void removePictureBackground(::Picture &picture);
