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

bool memoryRequested()
{
    return qEnvironmentVariable("QUORBEL_DESKTOP") == QLatin1String("memory");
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

std::unique_ptr<DesktopBackend> openDesktopBackend()
{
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
    return memoryRequested() || nativeDisplayAnswers();
}

bool clipboardManagerRunning()
{
    return !memoryRequested() && nativeClipboardManagerRuns();
}
