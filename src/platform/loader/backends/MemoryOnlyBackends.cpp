/*
 * Answers every native entry point in a build without X11: each opener fails with the same error
 * and both probes report false, so the loader moves on.
 */
#include "platform/loader/NativeBackends.h"

namespace {

Error builtWithoutX11()
{
    return Error {QStringLiteral("built without X11")};
}

} // namespace

Result<std::unique_ptr<DesktopBackend>> openNativeDesktop()
{
    return builtWithoutX11();
}

Result<std::unique_ptr<HotkeyService>> openNativeHotkeys()
{
    return builtWithoutX11();
}

Result<std::unique_ptr<KeyboardGrab>> openNativeKeyboardGrab()
{
    return builtWithoutX11();
}

bool nativeDisplayAnswers()
{
    return false;
}

bool nativeClipboardManagerRuns()
{
    return false;
}
