#pragma once

#include "common/TColor.h"
#include "platform/picture/Result.h"
#include "settings/SettingsEnums.h"
#include "settings/TFontStyles.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>
#include <span>

template <typename Object>
struct SettingsProperty;

// The screen's logical resolution in dots per inch: the primary screen's logical DPI, or 96 when
// there is no screen.
int screenLogicalDpi();

// Every persistent user choice of the program. The panel owns the one instance; other code reads
// and writes the members directly. The members keep the names under which they are stored in
// "qbc.db", and are declared in the order in which they are written there.
class TProgramSettings {
public:
    int SkinNO = 0;
    bool MinimizeAtStartUp = false;
    bool DisplayMouseCursor = false;
    bool AudioNotification = true;
    int DelayBeforeCapture = 0;
    bool MouseWheelZoom = true;
    bool AutoCloseEditor = true;
    TColor EditorBackgroundColor = makeTColor(200, 200, 200);
    bool CloseButtonOnly = false;
    int LastMainX = 0;
    int LastMainY = 0;
    int LastDeskWidth = 0;
    int LastDeskHeight = 0;
    int lastX = 0;
    int lastY = 0;
    int lastWidth = 0;
    int lastHeight = 0;
    int lastScreenWidth = 0;
    int lastScreenHeight = 0;
    bool Maximized = true;
    QString lastSaveAsPath;
    QString NewImageSaveFormat = QStringLiteral(".png");
    int JPEGQuality = 90;
    bool PNG16M = true;
    int EmailFormat = 3;
    int JPEGEmailQuality = 6;
    int GIFEmailQuality = 6;
    bool PNGEmail16M = true;
    int CaptureDestination = 0;
    int HotkeyCtrl1 = 4;
    int HotkeyCode1 = 44;
    int HotkeyCtrl2 = 1;
    int HotkeyCode2 = 44;
    int HotkeyCtrl3 = 2;
    int HotkeyCode3 = 44;
    int HotkeyCtrl4 = 6;
    int HotkeyCode4 = 44;
    int HotkeyCtrl5 = 0;
    int HotkeyCode5 = 44;
    int HotkeyCtrl6 = 3;
    int HotkeyCode6 = 44;
    int HotkeyCtrl7 = 0;
    int HotkeyCode7 = 0;
    int HotkeyCtrl8 = 0;
    int HotkeyCode8 = 0;
    int SelectMode = 1;
    int Print_Bottem = 1000;
    int Print_Top = 1000;
    int Print_Left = 1000;
    int Print_Right = 1000;
    int Print_Position = 5;
    int Print_GammaCorrection = 1000;
    int Print_CustomedWidth = 6000;
    int Print_CustomedHeight = 4000;
    int Print_Size = 1;
    int Print_Unit = 0;
    int Print_Orientation = 1;
    bool Print_AspectRatio = false;
    int Print_DividedbyScreenSize = 0;
    bool Print_CurrentPageOnly = false;
    bool ShowMinizeTip = false;
    bool TipWinMaximized = false;
    int TipWinViewY = 0;
    QString FilenameTemplate = QStringLiteral("$Y-$M-$D_$H$N$S");
    QString TemplateList;
    int AutoSerial = 1;
    bool AutoSave = false;
    // Ends with "/" once a folder was chosen.
    QString AutoOutputFolder;
    int AutoOutputFormat = 3;
    bool AutoOutputOpen = false;
    int AutoJPEGQuality = 90;
    int AutoGIFColor = 6;
    bool AutoPNG16M = true;
    bool ShowMagnifier = true;
    bool IncludeMagnifier = false;
    bool IncludePicker = false;
    int MagnifierSize = 9;
    int MagnifierShape = 1;
    int MagnifierRatio = 1;
    bool SmoothMagnifier = true;
    bool ShowPrintSetup = true;
    bool UseScreenDPI = true;
    int DPI = screenLogicalDpi();
    int LastBrightness = 0;
    int LastContrast = 0;
    int LastGamma = 1000;
    bool BCGKeepSettings = true;
    int LastHue = 0;
    int LastSaturation = 0;
    int LastLightness = 0;
    bool HSLKeepSettings = true;
    int LastRed = 0;
    int LastGreen = 0;
    int LastBlue = 0;
    bool RGBKeepSettings = true;
    int LastSharpBlur = 0;
    bool SBKeepSettings = true;
    bool DropToFullScreenViewer = false;
    int LastSelectionW = 0;
    int LastSelectionH = 0;
    int ExpandCanvasW = 0;
    int ExpandCanvasH = 0;
    int ExpandCanvasPos = 5;
    TColor ExpandCanvasColor = makeTColor(255, 255, 255);
    bool UseEffects = false;
    bool UseDropShadow = true;
    int DropShadowSize = 3;
    int DropShadowBlur = 3;
    int DropShadowDark = 7;
    bool UseTornEdge = false;
    int TornEdgeSize = 10;
    int TornEdgeBorder = 2;
    bool UseWatermark = false;
    QString WatermarkFile;
    int WatermarkPos = 6;
    int WatermarkX = -35;
    int WatermarkY = -35;
    int WatermarkTrans = 8;
    bool UseCaption = false;
    bool CaptionDateTime = true;
    bool CaptionComputerName = false;
    bool CaptionUsername = false;
    TColor CaptionBorderColor = makeTColor(255, 0, 0);
    int CaptionBorderSize = 3;
    bool CaptionBottom = false;
    TColor CaptionBKColor = makeTColor(255, 255, 255);
    QString CaptionFontName = QStringLiteral("Arial");
    int CaptionFontSize = 16;
    TFontStyles CaptionFontStyle = {fsBold};
    TColor CaptionFontColor = makeTColor(0, 0, 255);
    int CaptionAlign = 0;

    // The resolution given to every new capture: the screen's when UseScreenDPI is on, otherwise
    // DPI, which is first replaced by the screen's when it lies outside 10..5000.
    int CaptureDpi();

    // The range rules applied after every load (and to the defaults when no file exists), in
    // their fixed order. Replaced values stay in memory and are written at the next save.
    void ApplyLoadRules();

    bool operator==(const TProgramSettings &) const = default;
};

// The stored form of the object (the content of "qbc.db"), and back. Reading gives nothing when
// the stream cannot be taken in full; the load rules are not applied.
QByteArray writeProgramSettings(const TProgramSettings &settings);
std::optional<TProgramSettings> readProgramSettings(QByteArrayView data);
// The stored names of the members, in the order they are written.
std::span<const SettingsProperty<TProgramSettings>> programSettingsProperties();

// Reads "qbc.db" from the settings folder, or when it has none from the program folder, and
// applies the load rules. A file that cannot be read in full gives the complete set of defaults.
TProgramSettings LoadSettings(const QString &settingsFolder, const QString &programFolder);

// Writes the whole object to "qbc.db" in the settings folder. The file is replaced atomically, so
// a failed save leaves the previous file whole; the error names the file and the reason.
Status SaveSettings(const TProgramSettings &settings, const QString &settingsFolder);
