/*
 * Saves and loads the drawing board's per-tool settings as one serialized object in
 * "TBSettings.db". The Properties table pairs each stored name with a member, and the same table
 * drives both writeTextBoardSettings and readTextBoardSettings through the generic settings-object
 * code. Loading looks in the settings folder first and then in the program folder, and falls back
 * to the defaults when no file exists or it cannot be read. Saving writes only to the settings
 * folder, so a saved copy takes precedence on the next load. Shadow values are kept as text of
 * four comma-separated integers, built by FormatShadowValue and read back by ParseShadowValue.
 */
#include "annotate/TTextBoardSettings.h"

#include "common/AtomicFile.h"
#include "annotate/Log.h"
#include "common/Folders.h"
#include "settings/SettingsObject.h"

#include <QFileInfo>

#include <array>

namespace {

// The same name is handed to both writeSettingsObject and readSettingsObject.
constexpr char ClassName[] = "TTextBoardSettings";
constexpr char FileName[] = "TBSettings.db";
// 16 MiB (16,777,216 bytes) is the limit given to readWholeFile; when that read yields nothing,
// the defaults are used.
constexpr qint64 MaxFileSize = 16 * 1024 * 1024;

// The entry order is the stored order, and the names are the stored keys. The odd casing of
// "FreehandShadowValue" and "SlineShadowValue" matches the members, and renaming either changes
// the file format. The size 60 equals the entries listed; a shorter list would still compile,
// leaving trailing entries empty.
const std::array<SettingsProperty<TTextBoardSettings>, 60> Properties{{
    {"TextChkBackground", &TTextBoardSettings::TextChkBackground},
    {"TextBorderColor", &TTextBoardSettings::TextBorderColor},
    {"TextBackgroundColor", &TTextBoardSettings::TextBackgroundColor},
    {"TextWeight", &TTextBoardSettings::TextWeight},
    {"TextRoundCorner", &TTextBoardSettings::TextRoundCorner},
    {"TextTrans", &TTextBoardSettings::TextTrans},
    {"TextShadow", &TTextBoardSettings::TextShadow},
    {"TextShadowValue", &TTextBoardSettings::TextShadowValue},
    {"TextSpace", &TTextBoardSettings::TextSpace},
    {"TextFontName", &TTextBoardSettings::TextFontName},
    {"TextSize", &TTextBoardSettings::TextSize},
    {"TextBold", &TTextBoardSettings::TextBold},
    {"TextItalic", &TTextBoardSettings::TextItalic},
    {"TextUnderline", &TTextBoardSettings::TextUnderline},
    {"TextAlign", &TTextBoardSettings::TextAlign},
    {"TextColor", &TTextBoardSettings::TextColor},
    {"FreeHandColor", &TTextBoardSettings::FreeHandColor},
    {"FreeHandWeight", &TTextBoardSettings::FreeHandWeight},
    {"FreeHandTrans", &TTextBoardSettings::FreeHandTrans},
    {"FreeHandShadow", &TTextBoardSettings::FreeHandShadow},
    {"FreehandShadowValue", &TTextBoardSettings::FreehandShadowValue},
    {"SLineColor", &TTextBoardSettings::SLineColor},
    {"SLineWeight", &TTextBoardSettings::SLineWeight},
    {"SLineArrow", &TTextBoardSettings::SLineArrow},
    {"SLineTrans", &TTextBoardSettings::SLineTrans},
    {"SLineShadow", &TTextBoardSettings::SLineShadow},
    {"SlineShadowValue", &TTextBoardSettings::SlineShadowValue},
    {"RectColor", &TTextBoardSettings::RectColor},
    {"RectWeight", &TTextBoardSettings::RectWeight},
    {"RectRoundCorner", &TTextBoardSettings::RectRoundCorner},
    {"RectTrans", &TTextBoardSettings::RectTrans},
    {"RectShadow", &TTextBoardSettings::RectShadow},
    {"RectShadowValue", &TTextBoardSettings::RectShadowValue},
    {"Rect2FColor", &TTextBoardSettings::Rect2FColor},
    {"Rect2BColor", &TTextBoardSettings::Rect2BColor},
    {"Rect2Weight", &TTextBoardSettings::Rect2Weight},
    {"Rect2RoundCorner", &TTextBoardSettings::Rect2RoundCorner},
    {"Rect2Trans", &TTextBoardSettings::Rect2Trans},
    {"Rect2Shadow", &TTextBoardSettings::Rect2Shadow},
    {"Rect2ShadowValue", &TTextBoardSettings::Rect2ShadowValue},
    {"EllipseColor", &TTextBoardSettings::EllipseColor},
    {"EllipseWeight", &TTextBoardSettings::EllipseWeight},
    {"EllipseTrans", &TTextBoardSettings::EllipseTrans},
    {"EllipseShadow", &TTextBoardSettings::EllipseShadow},
    {"EllipseShadowValue", &TTextBoardSettings::EllipseShadowValue},
    {"Ellipse2FColor", &TTextBoardSettings::Ellipse2FColor},
    {"Ellipse2BColor", &TTextBoardSettings::Ellipse2BColor},
    {"Ellipse2Weight", &TTextBoardSettings::Ellipse2Weight},
    {"Ellipse2Trans", &TTextBoardSettings::Ellipse2Trans},
    {"Ellipse2Shadow", &TTextBoardSettings::Ellipse2Shadow},
    {"Ellipse2ShadowValue", &TTextBoardSettings::Ellipse2ShadowValue},
    {"MarkerColor", &TTextBoardSettings::MarkerColor},
    {"MarkerTrans", &TTextBoardSettings::MarkerTrans},
    {"MarkerShadow", &TTextBoardSettings::MarkerShadow},
    {"MarkerShadowValue", &TTextBoardSettings::MarkerShadowValue},
    {"WatermarkBackground", &TTextBoardSettings::WatermarkBackground},
    {"WatermarkTrans", &TTextBoardSettings::WatermarkTrans},
    {"WatermarkShadow", &TTextBoardSettings::WatermarkShadow},
    {"WatermarkShadowValue", &TTextBoardSettings::WatermarkShadowValue},
    {"AntiAlias", &TTextBoardSettings::AntiAlias},
}};

// The integer before the first comma of the text, or `fallback` when that is not an integer.
int numberOr(QStringView text, int fallback)
{
    bool ok = false;
    // Base 10 with surrounding spaces trimmed, so " 7 " gives 7, while "0x10" or "abc" gives the
    // fallback.
    const int value = text.trimmed().toInt(&ok, 10);
    return ok ? value : fallback;
}

} // namespace

QString FormatShadowValue(const ShadowParams &shadow)
{
    // For example, the defaults {3, 3, 4, 80} give "3,3,4,80".
    return QStringLiteral("%1,%2,%3,%4").arg(shadow.OffsetX).arg(shadow.OffsetY).arg(shadow.Radius).arg(shadow.Intensity);
}

ShadowParams ParseShadowValue(const QString &text)
{
    // Each field is only taken when a comma follows it; the fourth is whatever follows the third
    // comma. The rest after the first comma is cut to 100 characters.
    constexpr int NotANumber = 3;
    ShadowParams shadow;
    QStringView rest = text;
    qsizetype comma = rest.indexOf(QLatin1Char(','));
    // With no comma at all, for example "" or "5", every field keeps its default, giving 3, 3, 4,
    // 80.
    if (comma < 0)
        return shadow;
    shadow.OffsetX = numberOr(rest.left(comma), NotANumber);
    // The 100-character cut is made only once, so every later field is read from the shortened
    // rest.
    rest = rest.mid(comma + 1).left(100);

    comma = rest.indexOf(QLatin1Char(','));
    // For example, "5,9" sets OffsetX to 5, but "9" has no comma after it, so OffsetY stays 3.
    if (comma < 0)
        return shadow;
    shadow.OffsetY = numberOr(rest.left(comma), NotANumber);
    rest = rest.mid(comma + 1);

    comma = rest.indexOf(QLatin1Char(','));
    if (comma < 0)
        return shadow;
    shadow.Radius = numberOr(rest.left(comma), NotANumber);
    // Intensity takes everything after the third comma, so "1,2,3,4,5" reads "4,5", which is not
    // an integer, and Intensity becomes 3.
    shadow.Intensity = numberOr(rest.mid(comma + 1), NotANumber);
    return shadow;
}

std::span<const SettingsProperty<TTextBoardSettings>> textBoardSettingsProperties()
{
    // The same table that the writer and reader use.
    return Properties;
}

QByteArray writeTextBoardSettings(const TTextBoardSettings &settings)
{
    return writeSettingsObject<TTextBoardSettings>(settings, ClassName, Properties);
}

std::optional<TTextBoardSettings> readTextBoardSettings(QByteArrayView data)
{
    return readSettingsObject<TTextBoardSettings>(data, ClassName, Properties);
}

TTextBoardSettings LoadTextBoardSettings(const QString &settingsFolder, const QString &programFolder)
{
    const QString inSettings = AddTrailingBackslash(settingsFolder) + QLatin1String(FileName);
    const QString inProgram = AddTrailingBackslash(programFolder) + QLatin1String(FileName);
    // The choice rests only on existence: a damaged file in the settings folder gives the
    // defaults, and the program folder's copy is not tried.
    const QString path = QFileInfo::exists(inSettings) ? inSettings : inProgram;
    if (!QFileInfo::exists(path))
        return {};
    const auto data = readWholeFile(path, MaxFileSize);
    // A failed file read and a failed parse both lead to the warning and the defaults.
    std::optional<TTextBoardSettings> loaded = data ? readTextBoardSettings(*data) : std::nullopt;
    if (!loaded) {
        qCWarning(lcAnnotate, "cannot read the drawing board settings in %ls; the defaults are used",
            qUtf16Printable(path));
        return {};
    }
    return std::move(*loaded);
}

Status SaveTextBoardSettings(const TTextBoardSettings &settings, const QString &settingsFolder)
{
    const QString path = AddTrailingBackslash(settingsFolder) + QLatin1String(FileName);
    // The folder is not created here; any failure comes back as the Status.
    return writeFileAtomically(path, writeTextBoardSettings(settings));
}
