// The hotkey editor and the settings window on a real X server with openbox, which binds Print
// Screen and Alt+Print Screen to screenshots of its own. Keys are pressed with XTest by another
// client, and a third client holds Ctrl+Alt+Print Screen the way a desktop does.

#include "DialogDriver.h"
#include "OtherXClient.h"

#include "app/HotkeyRegistrations.h"
#include "platform/x11/X11HotkeyService.h"
#include "platform/x11/X11KeyboardGrab.h"
#include "settings/TProgramSettings.h"
#include "settings_ui/SettingsControls.h"
#include "settings_ui/THotkeyWin.h"
#include "settings_ui/TSettingsWin.h"
#include "support/WaitUntil.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

// A desktop's screenshot bindings: passive grabs of Print Screen on the root window, counting the
// presses that reach it.
class DesktopBindings {
public:
    DesktopBindings()
    {
        int screenNumber = 0;
        m_connection = xcb_connect(nullptr, &screenNumber);
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
        for (int i = 0; i < screenNumber && it.rem; ++i)
            xcb_screen_next(&it);
        m_root = it.rem ? it.data->root : 0;
    }
    ~DesktopBindings() { xcb_disconnect(m_connection); }

    bool grab(xcb_keycode_t key, std::uint16_t mask)
    {
        xcb_generic_error_t *error = xcb_request_check(m_connection,
            xcb_grab_key_checked(
                m_connection, 1, m_root, mask, key, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        std::free(error);
        return error == nullptr;
    }
    // Key presses received since the last call.
    int presses()
    {
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
        int count = 0;
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
            if ((event->response_type & 0x7f) == XCB_KEY_PRESS)
                ++count;
            std::free(event);
        }
        return count;
    }

private:
    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = 0;
};

using TestSupport::waitUntil;

// Shows a window and waits until it is active. A window manager still starting may not focus new
// windows; asking for the activation then does.
bool showActive(QWidget *window)
{
    window->show();
    if (waitUntil([window] { return window->isActiveWindow(); }, 2000))
        return true;
    window->activateWindow();
    return waitUntil([window] { return window->isActiveWindow(); });
}

constexpr std::uint16_t ControlMask = XCB_MOD_MASK_CONTROL;
constexpr std::uint16_t AltMask = XCB_MOD_MASK_1;

} // namespace

TEST(HotkeyEditorOnX11, RecordsPrintScreenThatTheDesktopHolds)
{
    OtherXClient keyboard;
    ASSERT_TRUE(keyboard.ok());
    const xcb_keycode_t print = keyboard.keycode(XSym::Print);
    const xcb_keycode_t one = keyboard.keycode('1');
    ASSERT_NE(print, 0);
    // Openbox binds Print Screen and Alt+Print Screen itself; what it does not hold, the desktop
    // stand-in takes.
    DesktopBindings desktop;
    desktop.grab(print, 0);
    desktop.grab(print, AltMask);
    ASSERT_TRUE(desktop.grab(print, ControlMask | AltMask));

    auto grab = X11KeyboardGrab::open();
    ASSERT_TRUE(grab);
    THotkeyWin editor(grab.get(), nullptr);
    editor.setPair({0, 0});
    ASSERT_TRUE(showActive(&editor));
    ASSERT_TRUE(waitUntil([&] { return grab->grabbed(); }));

    keyboard.tap(OtherXClient::Ctrl | OtherXClient::Alt, print);
    EXPECT_TRUE(waitUntil([&] { return editor.pair() == HotkeyBinding {3, 44}; })) << editor.pair().ctrl;
    EXPECT_EQ(editor.field()->text(), HotkeyText(3, 44));

    // The physical key counts, whatever Shift makes of it.
    keyboard.tap(OtherXClient::Shift, one);
    EXPECT_TRUE(waitUntil([&] { return editor.pair() == HotkeyBinding {4, 49}; }));
    keyboard.tap(OtherXClient::Alt, print);
    EXPECT_TRUE(waitUntil([&] { return editor.pair() == HotkeyBinding {1, 44}; }));
    keyboard.tap(0, print);
    EXPECT_TRUE(waitUntil([&] { return editor.pair() == HotkeyBinding {0, 44}; }));
    EXPECT_EQ(desktop.presses(), 0) << "the desktop took a screenshot of its own";

    editor.reject();
    EXPECT_FALSE(grab->grabbed());
    // Once the editor is gone, the combination is the desktop's again.
    keyboard.tap(OtherXClient::Ctrl | OtherXClient::Alt, print);
    EXPECT_TRUE(waitUntil([&] { return desktop.presses() > 0; }));
}

TEST(SettingsWindowOnX11, RecordedHotkeyWorksAfterOk)
{
    OtherXClient keyboard;
    ASSERT_TRUE(keyboard.ok());
    const xcb_keycode_t print = keyboard.keycode(XSym::Print);
    auto service = X11HotkeyService::open();
    ASSERT_TRUE(service);
    auto grab = X11KeyboardGrab::open();
    ASSERT_TRUE(grab);

    TProgramSettings settings;
    settings.HotkeyCode6 = 0; // Ctrl+Alt+Print Screen is free for the magnifier
    HotkeyRegistrations registrations(*service);
    registrations.RegisterHotkeys(settings, false);
    ASSERT_TRUE(registrations.registered(1));
    QSignalSpy pressed(service.get(), &HotkeyService::pressed);

    QTemporaryDir temp;
    SettingsWinHooks hooks;
    hooks.releaseHotkeys = [&] { registrations.ReleaseHotkeys(); };
    hooks.registerHotkeys = [&] { registrations.RegisterHotkeys(settings, true); };
    hooks.commitSettings = [&](const TProgramSettings &stored) { settings = stored; };
    hooks.saveSettings = [&] { EXPECT_TRUE(SaveSettings(settings, temp.path())); };
    hooks.keyboardGrab = grab.get();
    hooks.autostart = {temp.filePath(QStringLiteral("autostart")), temp.filePath(QStringLiteral("none"))};
    TSettingsWin dialog(settings, hooks);
    ASSERT_TRUE(showActive(&dialog));

    bool recorded = false;
    onNextModal<THotkeyWin>([&](THotkeyWin *editor) {
        if (!waitUntil([&] { return editor->isActiveWindow(); }, 2000))
            editor->activateWindow();
        if (!waitUntil([&] { return editor->isActiveWindow() && grab->grabbed(); })) {
            ADD_FAILURE() << "the hotkey editor did not take the keyboard";
            editor->reject();
            return;
        }
        // The registrations are released: slot 1's combination starts nothing now.
        keyboard.tap(OtherXClient::Shift, print);
        keyboard.tap(OtherXClient::Ctrl | OtherXClient::Alt, print);
        recorded = waitUntil([&] { return editor->pair() == HotkeyBinding {3, 44}; });
        // Enter presses OK.
        keyboard.tap(0, keyboard.keycode(0xff0d));
        if (!waitUntil([&] { return !editor->isVisible(); }))
            editor->reject();
    });
    QTest::mouseClick(dialog.hotkeyField(7), Qt::LeftButton);
    EXPECT_TRUE(recorded);
    EXPECT_EQ(dialog.hotkeyField(7)->text(), HotkeyText(3, 44));
    EXPECT_FALSE(grab->grabbed());
    EXPECT_EQ(pressed.count(), 0);

    QTest::mouseClick(dialog.control<QPushButton>("BntOK"), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(settings.HotkeyCtrl7, 3);
    EXPECT_EQ(settings.HotkeyCode7, 44);
    ASSERT_TRUE(registrations.registered(7));

    keyboard.tap(OtherXClient::Ctrl | OtherXClient::Alt, print);
    ASSERT_TRUE(pressed.wait(5000));
    EXPECT_EQ(MatchHotkeySlot(settings, pressed.last()[0].toInt(), pressed.last()[1].toInt()), 7);
    keyboard.tap(OtherXClient::Shift, print);
    ASSERT_TRUE(pressed.wait(5000));
    EXPECT_EQ(MatchHotkeySlot(settings, pressed.last()[0].toInt(), pressed.last()[1].toInt()), 1);
}
