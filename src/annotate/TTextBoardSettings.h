#pragma once

#include "common/TColor.h"
#include "platform/picture/Result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>
#include <span>

template <typename Object>
struct SettingsProperty;

// The shadow of the drawing board's objects on one tool page.
struct ShadowParams {
    int OffsetX = 3; // pixels, positive = right
    int OffsetY = 3; // pixels, positive = down
    int Radius = 4; // the blur's standard deviation in pixels
    int Intensity = 80; // percent; 100 is black

    bool operator==(const ShadowParams &) const = default;
};

// "OffsetX,OffsetY,Radius,Intensity", for example "2,2,3,80".
QString FormatShadowValue(const ShadowParams &shadow);
// The reverse of FormatShadowValue. Damaged text keeps what could be read: a missing field keeps
// its starting value (3, 3, 4, 80) and a field that is no number becomes 3.
ShadowParams ParseShadowValue(const QString &text);

// What the drawing board remembers per tool. The members keep the names under which they are
// stored in "TBSettings.db", in the order they are written there. "Trans" values are opacity
// slider positions 0..100 (100 = opaque); "Weight" values are line widths in pixels.
class TTextBoardSettings {
public:
    bool TextChkBackground = true;
    TColor TextBorderColor = makeTColor(255, 0, 0);
    TColor TextBackgroundColor = makeTColor(255, 255, 255);
    int TextWeight = 3;
    bool TextRoundCorner = false;
    int TextTrans = 100;
    bool TextShadow = true;
    QString TextShadowValue = QStringLiteral("2,2,3,80");
    int TextSpace = 0;
    QString TextFontName = QStringLiteral("Arial");
    int TextSize = 14;
    bool TextBold = true;
    bool TextItalic = false;
    bool TextUnderline = false;
    int TextAlign = 0;
    TColor TextColor = makeTColor(0, 0, 0);
    TColor FreeHandColor = makeTColor(255, 0, 0);
    int FreeHandWeight = 3;
    int FreeHandTrans = 100;
    bool FreeHandShadow = true;
    QString FreehandShadowValue = QStringLiteral("2,2,3,100");
    TColor SLineColor = makeTColor(255, 0, 0);
    int SLineWeight = 3;
    bool SLineArrow = true;
    int SLineTrans = 100;
    bool SLineShadow = true;
    QString SlineShadowValue = QStringLiteral("2,2,3,100");
    TColor RectColor = makeTColor(255, 0, 0);
    int RectWeight = 3;
    bool RectRoundCorner = false;
    int RectTrans = 100;
    bool RectShadow = true;
    QString RectShadowValue = QStringLiteral("2,2,3,100");
    TColor Rect2FColor = makeTColor(255, 0, 0);
    TColor Rect2BColor = makeTColor(255, 255, 255);
    int Rect2Weight = 3;
    bool Rect2RoundCorner = false;
    int Rect2Trans = 100;
    bool Rect2Shadow = true;
    QString Rect2ShadowValue = QStringLiteral("2,2,3,80");
    TColor EllipseColor = makeTColor(255, 0, 0);
    int EllipseWeight = 3;
    int EllipseTrans = 100;
    bool EllipseShadow = true;
    QString EllipseShadowValue = QStringLiteral("2,2,3,100");
    TColor Ellipse2FColor = makeTColor(255, 0, 0);
    TColor Ellipse2BColor = makeTColor(255, 255, 255);
    int Ellipse2Weight = 3;
    int Ellipse2Trans = 100;
    bool Ellipse2Shadow = true;
    QString Ellipse2ShadowValue = QStringLiteral("2,2,3,80");
    TColor MarkerColor = makeTColor(255, 255, 0);
    int MarkerTrans = 100;
    bool MarkerShadow = true;
    QString MarkerShadowValue = QStringLiteral("2,2,3,80");
    bool WatermarkBackground = false;
    int WatermarkTrans = 100;
    bool WatermarkShadow = false;
    QString WatermarkShadowValue = QStringLiteral("2,2,3,80");
    bool AntiAlias = true;

    bool operator==(const TTextBoardSettings &) const = default;
};

// The stored form of the object (the content of "TBSettings.db"), and back; reading gives nothing
// when the stream cannot be taken in full.
QByteArray writeTextBoardSettings(const TTextBoardSettings &settings);
std::optional<TTextBoardSettings> readTextBoardSettings(QByteArrayView data);
std::span<const SettingsProperty<TTextBoardSettings>> textBoardSettingsProperties();

// Reads "TBSettings.db" from the settings folder, or when it has none from the program folder;
// the defaults when neither has one or the file is damaged.
TTextBoardSettings LoadTextBoardSettings(const QString &settingsFolder, const QString &programFolder);

// Writes "TBSettings.db" into the settings folder, replacing it atomically; a failed save leaves
// the previous file whole, and the error names the file and the reason.
Status SaveTextBoardSettings(const TTextBoardSettings &settings, const QString &settingsFolder);
