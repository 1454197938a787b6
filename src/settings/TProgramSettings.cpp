/*
 * Stores TProgramSettings as a single component-stream object in qbc.db, and the Properties table
 * pairs each stored name with its member. Writing and reading both walk that table through the
 * generic settings-object templates, so the table's order is the write order. LoadSettings picks
 * the file, reads it with a size cap and falls back to the defaults on any failure. It then always
 * runs ApplyLoadRules. SaveSettings writes the whole stream back through an atomic file replace.
 * The DPI helper asks the primary screen only when a GUI application exists.
 */
#include "settings/TProgramSettings.h"

#include "common/AtomicFile.h"
#include "common/Folders.h"
#include "settings/Log.h"
#include "settings/SettingsObject.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

#include <array>
#include <cmath>

namespace {

// The class name passed to both the stream writer and the stream reader.
constexpr char ClassName[] = "TProgramSettings";
// Joined to either folder by LoadSettings and to the settings folder by SaveSettings.
constexpr char FileName[] = "qbc.db";
// Far above any real settings file; a larger file is damaged and gives the defaults.
constexpr qint64 MaxFileSize = 16 * 1024 * 1024;

// Each entry's string is the name stored for that member, and the member's type picks the stored
// kind. Values read back are assigned by their index into this table. A member of the class with
// no entry here is never written and is at its default after every load.
const std::array<SettingsProperty<TProgramSettings>, 131> Properties{{
    {"SkinNO", &TProgramSettings::SkinNO},
    {"MinimizeAtStartUp", &TProgramSettings::MinimizeAtStartUp},
    {"DisplayMouseCursor", &TProgramSettings::DisplayMouseCursor},
    {"AudioNotification", &TProgramSettings::AudioNotification},
    {"DelayBeforeCapture", &TProgramSettings::DelayBeforeCapture},
    {"MouseWheelZoom", &TProgramSettings::MouseWheelZoom},
    {"AutoCloseEditor", &TProgramSettings::AutoCloseEditor},
    {"EditorBackgroundColor", &TProgramSettings::EditorBackgroundColor},
    {"CloseButtonOnly", &TProgramSettings::CloseButtonOnly},
    {"LastMainX", &TProgramSettings::LastMainX},
    {"LastMainY", &TProgramSettings::LastMainY},
    {"LastDeskWidth", &TProgramSettings::LastDeskWidth},
    {"LastDeskHeight", &TProgramSettings::LastDeskHeight},
    {"lastX", &TProgramSettings::lastX},
    {"lastY", &TProgramSettings::lastY},
    {"lastWidth", &TProgramSettings::lastWidth},
    {"lastHeight", &TProgramSettings::lastHeight},
    {"lastScreenWidth", &TProgramSettings::lastScreenWidth},
    {"lastScreenHeight", &TProgramSettings::lastScreenHeight},
    {"Maximized", &TProgramSettings::Maximized},
    {"lastSaveAsPath", &TProgramSettings::lastSaveAsPath},
    {"NewImageSaveFormat", &TProgramSettings::NewImageSaveFormat},
    {"JPEGQuality", &TProgramSettings::JPEGQuality},
    {"PNG16M", &TProgramSettings::PNG16M},
    {"EmailFormat", &TProgramSettings::EmailFormat},
    {"JPEGEmailQuality", &TProgramSettings::JPEGEmailQuality},
    {"GIFEmailQuality", &TProgramSettings::GIFEmailQuality},
    {"PNGEmail16M", &TProgramSettings::PNGEmail16M},
    {"CaptureDestination", &TProgramSettings::CaptureDestination},
    {"HotkeyCtrl1", &TProgramSettings::HotkeyCtrl1},
    {"HotkeyCode1", &TProgramSettings::HotkeyCode1},
    {"HotkeyCtrl2", &TProgramSettings::HotkeyCtrl2},
    {"HotkeyCode2", &TProgramSettings::HotkeyCode2},
    {"HotkeyCtrl3", &TProgramSettings::HotkeyCtrl3},
    {"HotkeyCode3", &TProgramSettings::HotkeyCode3},
    {"HotkeyCtrl4", &TProgramSettings::HotkeyCtrl4},
    {"HotkeyCode4", &TProgramSettings::HotkeyCode4},
    {"HotkeyCtrl5", &TProgramSettings::HotkeyCtrl5},
    {"HotkeyCode5", &TProgramSettings::HotkeyCode5},
    {"HotkeyCtrl6", &TProgramSettings::HotkeyCtrl6},
    {"HotkeyCode6", &TProgramSettings::HotkeyCode6},
    {"HotkeyCtrl7", &TProgramSettings::HotkeyCtrl7},
    {"HotkeyCode7", &TProgramSettings::HotkeyCode7},
    {"HotkeyCtrl8", &TProgramSettings::HotkeyCtrl8},
    {"HotkeyCode8", &TProgramSettings::HotkeyCode8},
    {"SelectMode", &TProgramSettings::SelectMode},
    {"Print_Bottem", &TProgramSettings::Print_Bottem},
    {"Print_Top", &TProgramSettings::Print_Top},
    {"Print_Left", &TProgramSettings::Print_Left},
    {"Print_Right", &TProgramSettings::Print_Right},
    {"Print_Position", &TProgramSettings::Print_Position},
    {"Print_GammaCorrection", &TProgramSettings::Print_GammaCorrection},
    {"Print_CustomedWidth", &TProgramSettings::Print_CustomedWidth},
    {"Print_CustomedHeight", &TProgramSettings::Print_CustomedHeight},
    {"Print_Size", &TProgramSettings::Print_Size},
    {"Print_Unit", &TProgramSettings::Print_Unit},
    {"Print_Orientation", &TProgramSettings::Print_Orientation},
    {"Print_AspectRatio", &TProgramSettings::Print_AspectRatio},
    {"Print_DividedbyScreenSize", &TProgramSettings::Print_DividedbyScreenSize},
    {"Print_CurrentPageOnly", &TProgramSettings::Print_CurrentPageOnly},
    {"ShowMinizeTip", &TProgramSettings::ShowMinizeTip},
    {"TipWinMaximized", &TProgramSettings::TipWinMaximized},
    {"TipWinViewY", &TProgramSettings::TipWinViewY},
    {"FilenameTemplate", &TProgramSettings::FilenameTemplate},
    {"TemplateList", &TProgramSettings::TemplateList},
    {"AutoSerial", &TProgramSettings::AutoSerial},
    {"AutoSave", &TProgramSettings::AutoSave},
    {"AutoOutputFolder", &TProgramSettings::AutoOutputFolder},
    {"AutoOutputFormat", &TProgramSettings::AutoOutputFormat},
    {"AutoOutputOpen", &TProgramSettings::AutoOutputOpen},
    {"AutoJPEGQuality", &TProgramSettings::AutoJPEGQuality},
    {"AutoGIFColor", &TProgramSettings::AutoGIFColor},
    {"AutoPNG16M", &TProgramSettings::AutoPNG16M},
    {"ShowMagnifier", &TProgramSettings::ShowMagnifier},
    {"IncludeMagnifier", &TProgramSettings::IncludeMagnifier},
    {"IncludePicker", &TProgramSettings::IncludePicker},
    {"MagnifierSize", &TProgramSettings::MagnifierSize},
    {"MagnifierShape", &TProgramSettings::MagnifierShape},
    {"MagnifierRatio", &TProgramSettings::MagnifierRatio},
    {"SmoothMagnifier", &TProgramSettings::SmoothMagnifier},
    {"ShowPrintSetup", &TProgramSettings::ShowPrintSetup},
    {"UseScreenDPI", &TProgramSettings::UseScreenDPI},
    {"DPI", &TProgramSettings::DPI},
    {"LastBrightness", &TProgramSettings::LastBrightness},
    {"LastContrast", &TProgramSettings::LastContrast},
    {"LastGamma", &TProgramSettings::LastGamma},
    {"BCGKeepSettings", &TProgramSettings::BCGKeepSettings},
    {"LastHue", &TProgramSettings::LastHue},
    {"LastSaturation", &TProgramSettings::LastSaturation},
    {"LastLightness", &TProgramSettings::LastLightness},
    {"HSLKeepSettings", &TProgramSettings::HSLKeepSettings},
    {"LastRed", &TProgramSettings::LastRed},
    {"LastGreen", &TProgramSettings::LastGreen},
    {"LastBlue", &TProgramSettings::LastBlue},
    {"RGBKeepSettings", &TProgramSettings::RGBKeepSettings},
    {"LastSharpBlur", &TProgramSettings::LastSharpBlur},
    {"SBKeepSettings", &TProgramSettings::SBKeepSettings},
    {"DropToFullScreenViewer", &TProgramSettings::DropToFullScreenViewer},
    {"LastSelectionW", &TProgramSettings::LastSelectionW},
    {"LastSelectionH", &TProgramSettings::LastSelectionH},
    {"ExpandCanvasW", &TProgramSettings::ExpandCanvasW},
    {"ExpandCanvasH", &TProgramSettings::ExpandCanvasH},
    {"ExpandCanvasPos", &TProgramSettings::ExpandCanvasPos},
    {"ExpandCanvasColor", &TProgramSettings::ExpandCanvasColor},
    {"UseEffects", &TProgramSettings::UseEffects},
    {"UseDropShadow", &TProgramSettings::UseDropShadow},
    {"DropShadowSize", &TProgramSettings::DropShadowSize},
    {"DropShadowBlur", &TProgramSettings::DropShadowBlur},
    {"DropShadowDark", &TProgramSettings::DropShadowDark},
    {"UseTornEdge", &TProgramSettings::UseTornEdge},
    {"TornEdgeSize", &TProgramSettings::TornEdgeSize},
    {"TornEdgeBorder", &TProgramSettings::TornEdgeBorder},
    {"UseWatermark", &TProgramSettings::UseWatermark},
    {"WatermarkFile", &TProgramSettings::WatermarkFile},
    {"WatermarkPos", &TProgramSettings::WatermarkPos},
    {"WatermarkX", &TProgramSettings::WatermarkX},
    {"WatermarkY", &TProgramSettings::WatermarkY},
    {"WatermarkTrans", &TProgramSettings::WatermarkTrans},
    {"UseCaption", &TProgramSettings::UseCaption},
    {"CaptionDateTime", &TProgramSettings::CaptionDateTime},
    {"CaptionComputerName", &TProgramSettings::CaptionComputerName},
    {"CaptionUsername", &TProgramSettings::CaptionUsername},
    {"CaptionBorderColor", &TProgramSettings::CaptionBorderColor},
    {"CaptionBorderSize", &TProgramSettings::CaptionBorderSize},
    {"CaptionBottom", &TProgramSettings::CaptionBottom},
    {"CaptionBKColor", &TProgramSettings::CaptionBKColor},
    {"CaptionFontName", &TProgramSettings::CaptionFontName},
    {"CaptionFontSize", &TProgramSettings::CaptionFontSize},
    {"CaptionFontStyle", &TProgramSettings::CaptionFontStyle},
    {"CaptionFontColor", &TProgramSettings::CaptionFontColor},
    {"CaptionAlign", &TProgramSettings::CaptionAlign},
}};

} // namespace

// The qobject_cast yields null for a plain core application or when there is no application at
// all, and 96 is returned then. Because TProgramSettings::DPI is initialised from this, an object
// built before the GUI application gets 96. The logical DPI is rounded, so 143.6 gives 144.
int screenLogicalDpi()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return 96;
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 96;
    const int dpi = int(std::lround(screen->logicalDotsPerInch()));
    return dpi > 0 ? dpi : 96;
}

// This is not const because an out-of-range DPI is replaced in the object itself. With
// UseScreenDPI off, a DPI of 0 becomes the screen's value, for example 96, and that value is
// written at the next save.
int TProgramSettings::CaptureDpi()
{
    // With UseScreenDPI on, the stored DPI is neither read nor corrected.
    if (UseScreenDPI)
        return screenLogicalDpi();
    if (DPI < 10 || DPI > 5000)
        DPI = screenLogicalDpi();
    return DPI;
}

// Each rule replaces an out-of-range value with a fixed fallback, which is not always the member's
// default. MagnifierShape 5 becomes 2 although the default is 1, and the default SkinNO of 0
// becomes 2. As a result, LoadSettings never returns SkinNO 0.
void TProgramSettings::ApplyLoadRules()
{
    // There is no legacy system here, so an unknown skin becomes 2 rather than 3.
    if (SkinNO < 1 || SkinNO > 4)
        SkinNO = 2;
    // Accepts 0..4, the five OutputDestinations values below Count.
    if (CaptureDestination < 0 || CaptureDestination > 4)
        CaptureDestination = 0;
    if (DelayBeforeCapture < 0 || DelayBeforeCapture > 600)
        DelayBeforeCapture = 0;
    // A template made only of spaces counts as empty and is reset.
    if (FilenameTemplate.trimmed().isEmpty())
        FilenameTemplate = QStringLiteral("$Y-$M-$D_$H$N$S");
    if (AutoOutputFormat < 0 || AutoOutputFormat > 5)
        AutoOutputFormat = 3;
    // For example, AutoJPEGQuality 20 becomes 90 and AutoGIFColor 7 becomes 6.
    if (AutoJPEGQuality < 30 || AutoJPEGQuality > 100)
        AutoJPEGQuality = 90;
    if (AutoGIFColor < 0 || AutoGIFColor > 6)
        AutoGIFColor = 6;
    if (MagnifierSize < 0 || MagnifierSize > 9)
        MagnifierSize = 9;
    if (MagnifierShape < 0 || MagnifierShape > 2)
        MagnifierShape = 2;
    if (MagnifierRatio < 0 || MagnifierRatio > 3)
        MagnifierRatio = 1;
    // Uses the same range as CaptureDpi, so both agree on which stored DPI values are usable.
    if (DPI < 10 || DPI > 5000)
        DPI = screenLogicalDpi();
}

// Returns a view of the namespace-scope array, which lives for the whole program.
std::span<const SettingsProperty<TProgramSettings>> programSettingsProperties()
{
    return Properties;
}

QByteArray writeProgramSettings(const TProgramSettings &settings)
{
    return writeSettingsObject<TProgramSettings>(settings, ClassName, Properties);
}

std::optional<TProgramSettings> readProgramSettings(QByteArrayView data)
{
    return readSettingsObject<TProgramSettings>(data, ClassName, Properties);
}

TProgramSettings LoadSettings(const QString &settingsFolder, const QString &programFolder)
{
    const QString inSettings = AddTrailingBackslash(settingsFolder) + QLatin1String(FileName);
    const QString inProgram = AddTrailingBackslash(programFolder) + QLatin1String(FileName);

    // The program folder is only looked at when the settings folder has no file at all; a damaged
    // file in the settings folder gives the defaults.
    const QString path = QFileInfo::exists(inSettings) ? inSettings : inProgram;
    std::optional<TProgramSettings> loaded;
    // When neither file exists, the defaults are used without a message. Only a file that exists
    // but is rejected by readWholeFile or by the stream reader is logged.
    if (QFileInfo::exists(path)) {
        // A failed or over-size read and a failed parse both leave loaded empty.
        if (const auto data = readWholeFile(path, MaxFileSize))
            loaded = readProgramSettings(*data);
        if (!loaded)
            qCWarning(lcSettings, "cannot read the settings in %ls; the defaults are used", qUtf16Printable(path));
    }
    // The load rules run on both branches, so fresh defaults pass through them as well.
    TProgramSettings settings = loaded ? std::move(*loaded) : TProgramSettings();
    settings.ApplyLoadRules();
    return settings;
}

Status SaveSettings(const TProgramSettings &settings, const QString &settingsFolder)
{
    // This always saves to the settings folder, even when LoadSettings took the file from the
    // program folder, so the next load finds the settings-folder copy first.
    const QString path = AddTrailingBackslash(settingsFolder) + QLatin1String(FileName);
    return writeFileAtomically(path, writeProgramSettings(settings));
}
