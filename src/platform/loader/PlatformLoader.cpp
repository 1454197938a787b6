#include "platform/loader/PlatformLoader.h"

#include "platform/fake/FakeDesktop.h"
#include "platform/fake/FakeHotkeyService.h"
#include "platform/fake/FakeKeyboardGrab.h"
#include "platform/loader/NativeBackends.h"
#include "platform/sound/AlsaSoundService.h"

// Debug lines say which implementation was chosen; only a fallback the user did not ask for
// is worth a warning.
Q_LOGGING_CATEGORY(lcPlatform, "quorbel.platform", QtInfoMsg)

namespace {

// What QUORBEL_DESKTOP asks for; without it (or with a value it does not know) the session
// decides.
enum class Requested { Automatic, Wayland, X11, Memory };

Requested requestedDesktop()
{
    const QString value = qEnvironmentVariable("QUORBEL_DESKTOP");
    if (value == QLatin1String("memory"))
        return Requested::Memory;
    if (value == QLatin1String("wayland"))
        return Requested::Wayland;
    if (value == QLatin1String("x11"))
        return Requested::X11;
    if (!value.isEmpty())
        qCWarning(lcPlatform).noquote()
            << "QUORBEL_DESKTOP=" + value + " is not one of wayland, x11, memory; the session decides.";
    return Requested::Automatic;
}

bool memoryRequested()
{
    return qEnvironmentVariable("QUORBEL_DESKTOP") == QLatin1String("memory");
}

// A Wayland session, even where Qt itself runs on XWayland: only the compositor can show us the
// native windows, which an X11 grab of the XWayland screen leaves black.
bool waylandSession()
{
    return !qEnvironmentVariable("WAYLAND_DISPLAY").isEmpty()
        || qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland");
}

std::unique_ptr<DesktopBackend> openWayland(const char *reason)
{
    // Windows and input reach as far as XWayland lets them; the in-memory desktop stands in
    // without it.
    std::unique_ptr<DesktopBackend> windowsAndInput;
    if (Result<std::unique_ptr<DesktopBackend>> x11 = openNativeDesktop()) {
        windowsAndInput = std::move(x11).value();
    } else {
        qCDebug(lcPlatform).noquote() << "windows and input: in memory (" + x11.error().message + ")";
        windowsAndInput = std::make_unique<FakeDesktop>();
    }
    Result<std::unique_ptr<DesktopBackend>> wayland = openWaylandDesktop(std::move(windowsAndInput));
    if (!wayland) {
        qCWarning(lcPlatform).noquote() << "The Wayland screen is not available (" + wayland.error().message
                + "); trying X11, which shows only the windows of XWayland.";
        return nullptr;
    }
    qCDebug(lcPlatform, "desktop: wayland, %s", reason);
    return std::move(wayland).value();
}

// The native implementation when there is one, else the in-memory one. `fallbackLog` is
// called with the reason when the in-memory one replaces a native one that failed.
template <typename Interface, typename Memory, typename Log>
std::unique_ptr<Interface> choose(
    const char *what, Result<std::unique_ptr<Interface>> (*openNative)(), Log fallbackLog)
{
    if (memoryRequested()) {
        qCDebug(lcPlatform, "%s: in memory, as QUORBEL_DESKTOP asks", what);
        return std::make_unique<Memory>();
    }
    Result<std::unique_ptr<Interface>> native = openNative();
    if (native) {
        qCDebug(lcPlatform, "%s: native", what);
        return std::move(native).value();
    }
    fallbackLog(native.error().message);
    return std::make_unique<Memory>();
}

} // namespace

void chooseToolkitPlatform()
{
    // Our windows live on XWayland: the capture overlays must lie exactly over each monitor, hold
    // the pointer and stay above everything, which X11 lets a program do and Wayland's window
    // protocol leaves to the compositor. The pictures still come from the compositor.
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || memoryRequested() || !waylandSession())
        return;
    if (nativeDisplayAnswers()) {
        qCDebug(lcPlatform, "windows: XWayland");
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else {
        qCWarning(
            lcPlatform, "No XWayland answers; the capture overlays cannot cover the screen as they should.");
    }
}

std::unique_ptr<DesktopBackend> openDesktopBackend()
{
    const Requested requested = requestedDesktop();
    if (requested == Requested::Wayland || (requested == Requested::Automatic && waylandSession())) {
        if (auto wayland = openWayland(
                requested == Requested::Wayland ? "as QUORBEL_DESKTOP asks" : "the session is Wayland"))
            return wayland;
    }
    return choose<DesktopBackend, FakeDesktop>("desktop", openNativeDesktop, [](const QString &why) {
        qCWarning(lcPlatform).noquote() << "The X11 desktop is not available (" + why
                + "); screen captures will show an empty in-memory desktop.";
    });
}

std::unique_ptr<HotkeyService> openHotkeyService()
{
    return choose<HotkeyService, FakeHotkeyService>("hotkeys", openNativeHotkeys, [](const QString &why) {
        qCWarning(lcPlatform).noquote() << "System-wide hotkeys are not available (" + why + ").";
    });
}

std::unique_ptr<KeyboardGrab> openKeyboardGrab()
{
    // Off X11 (Qt's offscreen platform in tests) the hotkey editor simply records without a
    // grab, which is no fault worth a warning.
    return choose<KeyboardGrab, FakeKeyboardGrab>(
        "keyboard grab", openNativeKeyboardGrab, [](const QString &why) {
            qCDebug(lcPlatform).noquote() << "keyboard grab: in memory (" + why + ")";
        });
}

std::unique_ptr<SoundService> openSoundService()
{
    return std::make_unique<AlsaSoundService>();
}

bool desktopAvailable()
{
    // Qt needs a display of its own as well: X11 or XWayland, or its Wayland platform.
    return memoryRequested() || nativeDisplayAnswers() || !qEnvironmentVariable("WAYLAND_DISPLAY").isEmpty();
}

bool clipboardManagerRunning()
{
    return !memoryRequested() && nativeClipboardManagerRuns();
}
