/*
 * Keeps settings values within their allowed ranges and supplies the capture DPI, with the primary
 * screen's logical DPI as the fallback. LoadSettings ignores its arguments and returns default
 * settings passed through ApplyLoadRules.
 */
#include "app/settings/TProgramSettings.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

int screenLogicalDpi()
{
    // Without a GUI application, a primary screen or a positive reading, 96 is returned; otherwise
    // the logical DPI is rounded, so 95.6 gives 96.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return 96;
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 96;
    const int dpi = int(std::lround(screen->logicalDotsPerInch()));
    return dpi > 0 ? dpi : 96;
}

int TProgramSettings::CaptureDpi()
{
    if (UseScreenDPI)
        return screenLogicalDpi();
    // An out-of-range stored DPI is replaced by the screen's value and kept, so later calls return
    // it unchanged.
    if (DPI < 10 || DPI > 5000)
        DPI = screenLogicalDpi();
    return DPI;
}

void TProgramSettings::ApplyLoadRules()
{
    // IsLegacyWindows never holds here, so an unknown skin becomes 2 rather than 3.
    if (SkinNO < 1 || SkinNO > 4)
        SkinNO = 2;
    // Each field outside its range takes a fixed default, which need not be the middle of the
    // range: a MagnifierSize of 12 becomes 9.
    if (CaptureDestination < 0 || CaptureDestination > 4)
        CaptureDestination = 0;
    if (DelayBeforeCapture < 0 || DelayBeforeCapture > 600)
        DelayBeforeCapture = 0;
    if (FilenameTemplate.trimmed().isEmpty())
        FilenameTemplate = QStringLiteral("$Y-$M-$D_$H$N$S");
    if (AutoOutputFormat < 0 || AutoOutputFormat > 5)
        AutoOutputFormat = 3;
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
    if (DPI < 10 || DPI > 5000)
        DPI = screenLogicalDpi();
}

// The file reader and writer follow in the next change; until then the program runs on defaults.
TProgramSettings LoadSettings(const QString &, const QString &)
{
    TProgramSettings settings;
    settings.ApplyLoadRules();
    return settings;
}

bool SaveSettings(const TProgramSettings &, const QString &)
{
    return false;
}
