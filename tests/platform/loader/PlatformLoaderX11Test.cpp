/*
 * Checks that on an X server the loader opens the X11 desktop by default, the in-memory one when
 * QUORBEL_DESKTOP says "memory", and X11 hotkey and keyboard-grab services.
 */
#include "platform/loader/PlatformLoader.h"

#include "platform/x11/X11HotkeyService.h"
#include "platform/x11/X11KeyboardGrab.h"

#include <gtest/gtest.h>

namespace {

TEST(X11Backend, ChosenAtStartUpWithTheInMemoryOneOnRequest)
{
    EXPECT_EQ(openDesktopBackend()->name(), QStringLiteral("x11"));
    qputenv("QUORBEL_DESKTOP", "memory");
    EXPECT_EQ(openDesktopBackend()->name(), QStringLiteral("memory"));
    // Unset again so later tests see the default choice.
    qunsetenv("QUORBEL_DESKTOP");
}

TEST(X11Backend, HotkeysAndTheKeyboardGrabUseTheXServerToo)
{
    EXPECT_NE(dynamic_cast<X11HotkeyService *>(openHotkeyService().get()), nullptr);
    EXPECT_NE(dynamic_cast<X11KeyboardGrab *>(openKeyboardGrab().get()), nullptr);
}

} // namespace
