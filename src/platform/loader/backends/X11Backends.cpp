#include "platform/loader/NativeBackends.h"

#include "platform/x11/X11Desktop.h"
#include "platform/x11/X11HotkeyService.h"
#include "platform/x11/X11KeyboardGrab.h"
#include "platform/x11/X11Session.h"

Result<std::unique_ptr<DesktopBackend>> openNativeDesktop()
{
    Result<std::unique_ptr<X11Desktop>> desktop = X11Desktop::tryOpen();
    if (!desktop)
        return desktop.error();
    return std::unique_ptr<DesktopBackend>(std::move(desktop).value());
}

Result<std::unique_ptr<HotkeyService>> openNativeHotkeys()
{
    if (auto service = X11HotkeyService::open())
        return std::unique_ptr<HotkeyService>(std::move(service));
    const QString display = qEnvironmentVariable("DISPLAY");
    if (display.isEmpty())
        return Error {QStringLiteral("DISPLAY is not set")};
    return Error {QStringLiteral("no X server answers at display \"%1\"").arg(display)};
}

Result<std::unique_ptr<KeyboardGrab>> openNativeKeyboardGrab()
{
    if (auto grab = X11KeyboardGrab::open())
        return std::unique_ptr<KeyboardGrab>(std::move(grab));
    return Error {QStringLiteral("Qt does not run on X11")};
}

bool nativeDisplayAnswers()
{
    return X11Session::displayAnswers();
}

bool nativeClipboardManagerRuns()
{
    return X11Session::clipboardManagerRuns();
}
