/*
 * Tests hotkey handling from settings to registration. This covers naming and translating stored
 * modifier bits and key codes, normalizing codes at start-up, and reading and writing the numbered
 * slots. It also covers registering slots through FakeHotkeyService, reporting refused
 * combinations, matching a press to its slot, and conflict messages that name a desktop's own
 * binding. Registrar pairs the fake service with HotkeyRegistrations and collects every message
 * passed to the callback, so tests can check both the service's claims and what the user is shown.
 */
#include "app/HotkeyConflicts.h"
#include "app/HotkeyRegistrations.h"
#include "platform/fake/FakeHotkeyService.h"
#include "settings/HotkeyCodes.h"
#include "settings/TProgramSettings.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Same bit values as the HotkeyCtrlN settings hold.
constexpr int Alt = 1, Ctrl = 2, Shift = 4;
constexpr int PrintScreen = 44;

// Preamble that every conflict message starts with; the report lines are appended after it.
const QString FixedConflictText = QStringLiteral("无法注册下面的快捷键，它已经被其他程序使用!\n\n"
                                                 "要解决此冲突，请在设置中尝试其他快捷键。(查看帮助了解更多信息)\n\n");

// Registers through a fake service and keeps every message the panel would have shown.
struct Registrar {
    FakeHotkeyService service;
    // Declared after service, so it is constructed after and destroyed before the service it
    // refers to.
    HotkeyRegistrations registrations{service};
    QStringList messages;

    // With report false, registration still happens and refusals are still recorded, but no
    // message reaches the callback.
    void registerAll(const TProgramSettings &settings, bool report = true)
    {
        registrations.RegisterHotkeys(settings, report, [this](const QString &m) { messages << m; });
    }
};

} // namespace

// Modifiers are always written in the order Shift, Ctrl, Alt, whatever bits are set, followed by
// the key. Codes 48–57 and 65–90 appear as themselves, 112–123 as F1–F12, and 44 as Print. Any
// other code, and code 0 with any modifiers, gives "(无)".
TEST(HotkeyText, NamesModifiersAndKey)
{
    struct Case {
        int ctrl, code;
        const char *text;
    };
    static const Case cases[] = {
        {0, PrintScreen, "Print"},
        {Shift, PrintScreen, "Shift+Print"},
        {Ctrl | Shift, PrintScreen, "Shift+Ctrl+Print"},
        {Ctrl | Alt, PrintScreen, "Ctrl+Alt+Print"},
        {Alt | Ctrl | Shift, 65, "Shift+Ctrl+Alt+A"},
        {Ctrl | Alt, 77, "Ctrl+Alt+M"},
        {Ctrl, 48, "Ctrl+0"},
        {0, 57, "9"},
        {0, 90, "Z"},
        {0, 112, "F1"},
        {Shift, 123, "Shift+F12"},
        // No key, keys without a text, and codes outside the set.
        {0, 0, "(无)"},
        {Ctrl, 0, "(无)"},
        {0, 124, "(无)"},
        {Alt, 125, "(无)"},
        {0, 127, "(无)"},
        {Ctrl, 200, "(无)"},
        {0, 43, "(无)"},
        {0, 58, "(无)"},
        {0, 97, "(无)"},
        {0, -1, "(无)"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(HotkeyText(c.ctrl, c.code), QString::fromUtf8(c.text)) << c.ctrl << " " << c.code;
}

// Print's text is Qt's native name for Key_Print, so it can vary by platform.
TEST(HotkeyText, PrintScreenUsesThePlatformName)
{
    EXPECT_EQ(HotkeyText(0, PrintScreen), QKeySequence(Qt::Key_Print).toString(QKeySequence::NativeText));
}

// Builds the QKeySequence the tray shows; code 0 or a key without a name gives an empty sequence.
TEST(HotkeyShortCut, TranslatesModifiersAndKey)
{
    struct Case {
        int ctrl, code;
        QKeySequence expected;
    };
    const Case cases[] = {
        {0, PrintScreen, QKeySequence(Qt::Key_Print)},
        {Shift, PrintScreen, QKeySequence(Qt::SHIFT | Qt::Key_Print)},
        {Ctrl | Alt, 77, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_M)},
        {Alt | Ctrl | Shift, 49, QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::ALT | Qt::Key_1)},
        {Ctrl, 112, QKeySequence(Qt::CTRL | Qt::Key_F1)},
        {0, 123, QKeySequence(Qt::Key_F12)},
        {0, 0, QKeySequence()},
        {0, 124, QKeySequence()},
        {Ctrl, 125, QKeySequence()},
        {0, 200, QKeySequence()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(HotkeyShortCut(c.ctrl, c.code), c.expected) << c.ctrl << " " << c.code;
}

// Kept codes are 0, 44, 48–57, 65–90 and 112–127, so 124 and 127 survive even though HotkeyText
// has no name for them. Every other code becomes 80.
TEST(NormalizeHotkeyCode, KeepsKnownKeysAndReplacesOthersByP)
{
    struct Case {
        int code, expected;
    };
    static const Case cases[] = {
        {0, 0},     {44, 44},   {48, 48},   {57, 57},   {65, 65},   {90, 90},  {112, 112}, {123, 123},
        {124, 124}, {127, 127}, {43, 80},   {45, 80},   {47, 80},   {58, 80},  {64, 80},   {91, 80},
        {111, 80},  {128, 80},  {200, 80},  {-1, 80},   {97, 80},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NormalizeHotkeyCode(c.code), c.expected) << c.code;
}

// Only slots one to five are normalized: 200 and 7 become 80 and 125 stays, while slots six and
// eight keep out-of-range codes. The defaults seen here are code 44 for slot 2 and Shift (4) for
// slot 1.
TEST(NormalizeHotkeyCode, StartUpTouchesOnlySlotsOneToFive)
{
    TProgramSettings settings;
    settings.HotkeyCode1 = 200;
    settings.HotkeyCode4 = 125; // F14, from the hotkey editor
    settings.HotkeyCode5 = 7;
    settings.HotkeyCode6 = 200;
    settings.HotkeyCode8 = 300;
    NormalizeStartupHotkeys(settings);
    EXPECT_EQ(settings.HotkeyCode1, 80);
    EXPECT_EQ(settings.HotkeyCode2, 44);
    EXPECT_EQ(settings.HotkeyCode4, 125);
    EXPECT_EQ(settings.HotkeyCode5, 80);
    EXPECT_EQ(settings.HotkeyCode6, 200);
    EXPECT_EQ(settings.HotkeyCode8, 300);
    EXPECT_EQ(settings.HotkeyCtrl1, 4) << "modifiers stay";
}

// Slot n gets modifiers n and code 64+n, so slot 1 is {1, 65} and slot 8 is {8, 72}. Slot 9 reads
// as an empty binding.
TEST(HotkeySlots, BindingsFollowTheNumberedSettings)
{
    TProgramSettings settings;
    for (int slot = 1; slot <= HotkeySlotCount; ++slot)
        SetHotkeySlotBinding(settings, slot, {slot, 64 + slot});
    EXPECT_EQ(settings.HotkeyCtrl1, 1);
    EXPECT_EQ(settings.HotkeyCode1, 65);
    EXPECT_EQ(settings.HotkeyCtrl8, 8);
    EXPECT_EQ(settings.HotkeyCode8, 72);
    EXPECT_EQ(HotkeySlotBinding(settings, 5), (HotkeyBinding{5, 69}));
    EXPECT_EQ(HotkeySlotBinding(settings, 9), HotkeyBinding{});
    EXPECT_EQ(HotkeyRegistrationName(3), QStringLiteral("QuorbelCaptureHotKey3"));
}

// Default settings put slots one to six on Print with different modifiers. Slots seven and eight
// have no key and are neither registered nor claimed.
TEST(RegisterHotkeys, DefaultsRegisterTheSixCaptureCommands)
{
    Registrar r;
    TProgramSettings settings;
    r.registerAll(settings);

    EXPECT_TRUE(r.messages.isEmpty());
    EXPECT_TRUE(r.registrations.report().isEmpty());
    for (int slot = 1; slot <= 6; ++slot)
        EXPECT_TRUE(r.registrations.registered(slot)) << slot;
    EXPECT_FALSE(r.registrations.registered(7));
    EXPECT_FALSE(r.registrations.registered(8));
    ASSERT_EQ(r.service.claims().size(), 6u) << "slots without a key are not claimed";
    // claims() keeps slot order, so index 4 is slot 5.
    EXPECT_EQ(r.service.claims()[4].name, QStringLiteral("QuorbelCaptureHotKey5"));
    EXPECT_TRUE(r.service.isRegistered(PrintScreen, 0)) << "the full-screen hotkey is Print Screen alone";

    const QString printName = QKeySequence(Qt::Key_Print).toString(QKeySequence::NativeText);
    // buttonHint appends the key text in angle brackets for registered slots; slot 7 gets the bare
    // caption.
    EXPECT_EQ(r.registrations.buttonHint(5, QStringLiteral("捕捉全屏幕")),
              QStringLiteral("捕捉全屏幕 <") + printName + QStringLiteral(">"));
    EXPECT_EQ(r.registrations.buttonHint(4, QStringLiteral("捕捉手绘区域")),
              QStringLiteral("捕捉手绘区域 <Shift+Ctrl+") + printName + QStringLiteral(">"));
    EXPECT_EQ(r.registrations.buttonHint(7, QStringLiteral("屏幕放大镜")), QStringLiteral("屏幕放大镜"));
    EXPECT_EQ(r.registrations.trayShortCut(1), QKeySequence(Qt::SHIFT | Qt::Key_Print));
    EXPECT_EQ(r.registrations.trayShortCut(7), QKeySequence());
}

// Slots register in order, so slot 3 gets Ctrl+Print and slot 4 is refused. A refused slot gets no
// hint suffix and no tray shortcut, and a press of that combination matches slot 3.
TEST(RegisterHotkeys, SameCombinationTwiceRefusesTheSecondAndThePressRunsTheFirst)
{
    Registrar r;
    TProgramSettings settings;
    settings.HotkeyCtrl4 = Ctrl; // slot 3 is Ctrl+Print Screen as well
    r.registerAll(settings);

    EXPECT_TRUE(r.registrations.registered(3));
    EXPECT_FALSE(r.registrations.registered(4));
    // Report line format: key text, two spaces, an arrow, two spaces, the quoted caption and a
    // newline.
    const QString line = HotkeyText(Ctrl, PrintScreen) + QStringLiteral("  -->  \"捕捉手绘区域\"\n");
    EXPECT_EQ(r.registrations.report(), line);
    ASSERT_EQ(r.messages.size(), 1);
    EXPECT_EQ(r.messages[0], FixedConflictText + line);
    EXPECT_EQ(r.registrations.buttonHint(4, QStringLiteral("捕捉手绘区域")), QStringLiteral("捕捉手绘区域"));
    EXPECT_EQ(r.registrations.trayShortCut(4), QKeySequence());

    // A press arrives as the pressed signal carrying modifiers then code, and MatchHotkeySlot maps
    // these back to a slot.
    QSignalSpy pressed(&r.service, &HotkeyService::pressed);
    ASSERT_TRUE(r.service.press(PrintScreen, Ctrl));
    ASSERT_EQ(pressed.size(), 1);
    EXPECT_EQ(MatchHotkeySlot(settings, pressed[0][0].toInt(), pressed[0][1].toInt()), 3);
}

// Each combination held elsewhere is refused on its own. Every refusal gets a line in slot order
// (slot 1 before slot 5), and all of them come in one message.
TEST(RegisterHotkeys, ConflictReportListsEachRefusalOnItsOwnLine)
{
    Registrar r;
    TProgramSettings settings;
    r.service.holdElsewhere(PrintScreen, Shift);
    r.service.holdElsewhere(PrintScreen, 0);
    r.registerAll(settings);

    const QString report = QStringLiteral("Shift+Print  -->  \"捕捉活动窗口\"\n"
                                          "Print  -->  \"捕捉全屏幕\"\n");
    EXPECT_EQ(r.registrations.report(), report);
    ASSERT_EQ(r.messages.size(), 1);
    EXPECT_EQ(r.messages[0], FixedConflictText + report);
    EXPECT_TRUE(r.messages[0].endsWith(QLatin1Char('\n')));

    EXPECT_FALSE(r.registrations.registered(1));
    EXPECT_FALSE(r.registrations.registered(5));
    for (int slot : {2, 3, 4, 6})
        EXPECT_TRUE(r.registrations.registered(slot)) << "the other slots still work: " << slot;
    EXPECT_EQ(r.registrations.buttonHint(1, QStringLiteral("捕捉活动窗口")), QStringLiteral("捕捉活动窗口"));
    EXPECT_EQ(r.registrations.trayShortCut(5), QKeySequence());
}

// refused() lists combinations in slot order (slot 2's Alt before slot 5's). Registering again
// with empty slots clears the list, so it reflects only the latest registration.
TEST(RegisterHotkeys, RefusedCombinationsAreKeptForFindingTheirHolder)
{
    Registrar r;
    TProgramSettings settings;
    r.service.holdElsewhere(PrintScreen, 0);
    r.service.holdElsewhere(PrintScreen, Alt);
    r.registerAll(settings, false);
    EXPECT_EQ(r.registrations.refused(), (QList<HotkeyBinding>{{Alt, PrintScreen}, {0, PrintScreen}}));
    TProgramSettings none;
    for (int slot = 1; slot <= HotkeySlotCount; ++slot)
        SetHotkeySlotBinding(none, slot, {});
    r.registerAll(none, false);
    EXPECT_TRUE(r.registrations.refused().isEmpty());
}

// A conflict message is the preamble and the report, followed by a section naming the desktop and
// its bindings when any are held. The last HeldShortcut field picks the closing line: true invites
// the user to free the keys from here, false sends them to the desktop's settings. The button text
// also changes once the held list is not empty.
TEST(HotkeyConflicts, MessageKeepsItsTextAndNamesTheDesktopBindings)
{
    const QString report = QStringLiteral("Print  -->  \"捕捉全屏幕\"\n");
    const HeldShortcut openbox{DesktopKind::Openbox, QStringLiteral("/etc/xdg/openbox/rc.xml"), QStringLiteral("Print"),
                               QStringLiteral("scrot"), {0, PrintScreen}, true};
    const HeldShortcut kde{DesktopKind::Kde, QStringLiteral("org.kde.spectacle.desktop/_launch"), QStringLiteral("Print"),
                           QStringLiteral("Spectacle"), {0, PrintScreen}, false};
    struct Case {
        QList<HeldShortcut> held;
        QString added;
        QString button;
    };
    const Case cases[] = {
        {{}, QString(), QStringLiteral("释放这些快捷键")},
        {{openbox},
         QStringLiteral("\n占用这些快捷键的是桌面 Openbox:\n    Print  -->  scrot\n\n"
                        "点击 \"释放此快捷键\" 可以从桌面的快捷键设置中移除它们，以后可以在设置中恢复。\n"),
         QStringLiteral("释放此快捷键")},
        {{kde},
         QStringLiteral("\n占用这些快捷键的是桌面 KDE Plasma:\n    Print  -->  Spectacle\n\n"
                        "请在桌面的快捷键设置中更改或移除它们。\n"),
         QStringLiteral("释放此快捷键")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(hotkeyConflictText(report, c.held), FixedConflictText + report + c.added);
        EXPECT_EQ(freeShortcutsButtonText(c.held), c.button);
    }
    // With no report left this gives a success note; with refusals remaining it gives the conflict
    // message for them.
    EXPECT_EQ(shortcutsFreedText({openbox}, QString()),
              QStringLiteral("已从桌面 Openbox 释放快捷键，现在可以使用了。\n\n要恢复桌面原来的快捷键，请在设置中点击 \"恢复桌面快捷键\"。"));
    EXPECT_EQ(shortcutsFreedText({openbox}, report), FixedConflictText + report);
}

// Without reporting no message is shown, yet report() still holds the refusal.
TEST(RegisterHotkeys, WithoutReportConflictsAreNotShown)
{
    Registrar r;
    TProgramSettings settings;
    r.service.holdElsewhere(PrintScreen, Alt);
    r.registerAll(settings, false);
    EXPECT_TRUE(r.messages.isEmpty());
    EXPECT_FALSE(r.registrations.registered(2));
    EXPECT_FALSE(r.registrations.report().isEmpty());
}

// Registration does not normalize codes, so slot 6 on 200 and slot 7 on 125 register. Both show
// "(无)" in the hint and get no tray shortcut, and a press of 125 still reaches slot 7.
TEST(RegisterHotkeys, KeysWithoutTextRegisterAndWork)
{
    Registrar r;
    TProgramSettings settings;
    settings.HotkeyCode6 = 200;
    settings.HotkeyCtrl7 = 0;
    settings.HotkeyCode7 = 125; // F14
    r.registerAll(settings);

    EXPECT_TRUE(r.messages.isEmpty());
    EXPECT_TRUE(r.registrations.registered(6));
    EXPECT_EQ(r.registrations.trayShortCut(6), QKeySequence());
    EXPECT_EQ(r.registrations.buttonHint(6, QStringLiteral("捕捉滚动窗口")), QStringLiteral("捕捉滚动窗口 <(无)>"));
    EXPECT_TRUE(r.registrations.registered(7));
    EXPECT_EQ(r.registrations.trayShortCut(7), QKeySequence());
    EXPECT_EQ(r.registrations.buttonHint(7, QStringLiteral("屏幕放大镜")), QStringLiteral("屏幕放大镜 <(无)>"));

    QSignalSpy pressed(&r.service, &HotkeyService::pressed);
    ASSERT_TRUE(r.service.press(125, 0));
    EXPECT_EQ(MatchHotkeySlot(settings, pressed[0][0].toInt(), pressed[0][1].toInt()), 7);
}

TEST(RegisterHotkeys, MagnifierOnCtrlAltMShowsItsShortcutAndStartsIt)
{
    Registrar r;
    TProgramSettings settings;
    settings.HotkeyCtrl7 = Ctrl | Alt;
    settings.HotkeyCode7 = 77;
    r.registerAll(settings);
    EXPECT_EQ(r.registrations.trayShortCut(7), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_M));
    EXPECT_EQ(r.registrations.buttonHint(7, QStringLiteral("屏幕放大镜")), QStringLiteral("屏幕放大镜 <Ctrl+Alt+M>"));
    EXPECT_EQ(MatchHotkeySlot(settings, Ctrl | Alt, 77), 7);
}

// Registering again first drops the earlier registrations. Slot 1 has no key now and slot 2's new
// combination replaces its Alt one, which leaves five.
TEST(RegisterHotkeys, RegisteringAgainReleasesTheOldRegistrationsFirst)
{
    Registrar r;
    TProgramSettings settings;
    r.registerAll(settings);
    settings.HotkeyCode1 = 0;
    settings.HotkeyCtrl2 = Ctrl | Shift | Alt;
    r.registerAll(settings);
    EXPECT_EQ(r.service.registrations().size(), 5u);
    EXPECT_FALSE(r.service.isRegistered(PrintScreen, Shift));
    EXPECT_FALSE(r.service.isRegistered(PrintScreen, Alt));
    EXPECT_TRUE(r.service.isRegistered(PrintScreen, Ctrl | Shift | Alt));
    EXPECT_FALSE(r.registrations.registered(1));

    // ReleaseHotkeys drops every registration and resets each slot's identifier to 0.
    r.registrations.ReleaseHotkeys();
    EXPECT_TRUE(r.service.registrations().empty());
    for (int slot = 1; slot <= HotkeySlotCount; ++slot)
        EXPECT_EQ(r.registrations.identifier(slot), 0);
}

// Whatever is still registered is released when HotkeyRegistrations is destroyed.
TEST(RegisterHotkeys, DestructionReleasesEverything)
{
    FakeHotkeyService service;
    {
        HotkeyRegistrations registrations(service);
        registrations.RegisterHotkeys(TProgramSettings(), false);
        EXPECT_EQ(service.registrations().size(), 6u);
    }
    EXPECT_TRUE(service.registrations().empty());
}

// Both modifiers and code must match, and the lowest matching slot wins, so slot 8's copy of
// Ctrl+Print still yields 3. No match gives 0.
TEST(MatchHotkeySlot, MatchesKeyAndModifiersFirstSlotWins)
{
    TProgramSettings settings;
    settings.HotkeyCtrl8 = Ctrl;
    settings.HotkeyCode8 = PrintScreen; // the same as slot 3
    struct Case {
        int modifiers, code, slot;
    };
    static const Case cases[] = {
        {Shift, PrintScreen, 1},
        {Alt, PrintScreen, 2},
        {Ctrl, PrintScreen, 3},
        {Ctrl | Shift, PrintScreen, 4},
        {0, PrintScreen, 5},
        {Ctrl | Alt, PrintScreen, 6},
        {Ctrl | Alt | Shift, PrintScreen, 0},
        {Shift, 80, 0},
        {0, 0, 0}, // slots 7 and 8 without a key never match a code of 0
    };
    settings.HotkeyCode7 = 0;
    for (const Case &c : cases)
        EXPECT_EQ(MatchHotkeySlot(settings, c.modifiers, c.code), c.slot) << c.modifiers << " " << c.code;
}
