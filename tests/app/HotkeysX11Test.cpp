// The panel's hotkey registration on a real X server, with another program holding one of the
// default combinations.

#include "OtherXClient.h"

#include "app/HotkeyRegistrations.h"
#include "platform/x11/X11HotkeyService.h"
#include "settings/HotkeyCodes.h"
#include "settings/TProgramSettings.h"

#include <QSignalSpy>
#include <QStringList>

#include <gtest/gtest.h>

// Checks hotkey registration against a live X server while a second X client already holds plain
// Print Screen. The registrations report exactly one conflict, pass exactly one message to the
// callback and leave slot 5 unregistered, while slots 1–4 and 6 register. A Shift+Print Screen tap
// sent by the other client reaches the service's pressed signal and matches slot 1. After the
// other client lets go, registering again gives no message, slot 5 registers, and a plain tap
// matches slot 5.
TEST(HotkeysOnX11, CombinationHeldElsewhereIsReportedAndTheOthersWork)
{
    OtherXClient other;
    ASSERT_TRUE(other.ok());
    auto service = X11HotkeyService::open();
    ASSERT_TRUE(service);
    EXPECT_TRUE(service->usesQtConnection());

    const xcb_keycode_t print = other.keycode(XSym::Print);
    // The grab has to be in place before RegisterHotkeys, because the conflict is only seen at
    // registration time.
    ASSERT_TRUE(other.grab(print, 0)) << "the other program takes Print Screen alone";

    TProgramSettings settings;
    HotkeyRegistrations registrations(*service);
    QStringList messages;
    registrations.RegisterHotkeys(settings, true, [&](const QString &m) { messages << m; });

    const QString report = HotkeyText(0, 44) + QStringLiteral("  -->  \"捕捉全屏幕\"\n");
    EXPECT_EQ(registrations.report(), report);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], HotkeyRegistrations::conflictMessage(report));
    EXPECT_FALSE(registrations.registered(5));
    // A slot that failed to register leaves the button text exactly as it was passed in.
    EXPECT_EQ(registrations.buttonHint(5, QStringLiteral("捕捉全屏幕")), QStringLiteral("捕捉全屏幕"));
    for (int slot : {1, 2, 3, 4, 6})
        EXPECT_TRUE(registrations.registered(slot)) << slot;

    // The spy is created before the first tap, so both presses are recorded in order.
    QSignalSpy pressed(service.get(), &HotkeyService::pressed);
    other.tap(OtherXClient::Shift, print);
    ASSERT_TRUE(pressed.wait(5000));
    EXPECT_EQ(MatchHotkeySlot(settings, pressed[0][0].toInt(), pressed[0][1].toInt()), 1);

    // Once the other program lets go, registering again takes Print Screen as well.
    other.ungrab(print, 0);
    messages.clear();
    registrations.RegisterHotkeys(settings, true, [&](const QString &m) { messages << m; });
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(registrations.registered(5));
    other.tap(0, print);
    ASSERT_TRUE(pressed.wait(5000));
    // pressed.last() is used because the spy still holds the earlier Shift press.
    EXPECT_EQ(MatchHotkeySlot(settings, pressed.last()[0].toInt(), pressed.last()[1].toInt()), 5);
}
