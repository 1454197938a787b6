// Global hotkeys on a real X server. A second client of the test's own presses keys with XTest,
// holds grabs that compete with ours and changes the keyboard mapping.

#include "OtherXClient.h"

#include "platform/x11/X11HotkeyService.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Modifier bits are taken from OtherXClient, so the flags passed to claim, the flags expected in
// reports and the modifiers held while tapping are all the same values.
constexpr int Alt = OtherXClient::Alt, Ctrl = OtherXClient::Ctrl, Shift = OtherXClient::Shift;
// Virtual-key numbers as claim takes them and the pressed signal reports them; each test taps the
// matching keysym through other.keycode, so these never reach the X server directly.
constexpr int PrintScreen = 44, KeyA = 65, KeyM = 77, KeyP = 80, Key1 = 49, F5 = 116, F12 = 123, F14 = 125;

// Each test runs once per value: Qt hands the service Qt's own xcb connection, Own lets it open a
// connection of its own.
enum class Connection { Qt, Own };

class X11Hotkeys : public ::testing::TestWithParam<Connection> {
protected:
    // The Qt case skips rather than fails when Qt is not on xcb, since then there is no Qt
    // connection to share. The spy is created only once the service exists, so it records every
    // press made by the test body.
    void SetUp() override
    {
        ASSERT_TRUE(other.ok()) << "no X server";
        if (GetParam() == Connection::Qt) {
            service = X11HotkeyService::open();
            ASSERT_TRUE(service);
            if (!service->usesQtConnection())
                GTEST_SKIP() << "Qt does not run on its xcb platform here";
        } else {
            service = X11HotkeyService::connect();
            ASSERT_TRUE(service);
            ASSERT_FALSE(service->usesQtConnection());
        }
        presses = std::make_unique<QSignalSpy>(service.get(), &HotkeyService::pressed);
    }

    // Undoes what OtherXClient changed (a spare key's mapping, modifier map and lock state) so the
    // next test starts from the same keyboard. The spy is dropped before the service whose signal
    // it watches.
    void TearDown() override
    {
        if (mappedSpare)
            other.mapKey(mappedSpare, 0);
        other.restoreModifiers();
        other.setLocks(false, false);
        presses.reset();
        service.reset();
    }

    // The next press the service reported, waiting for it when none has arrived yet.
    ::testing::AssertionResult nextPress(int modifiers, int virtualKey)
    {
        // Presses queue up in the spy, so several taps can be checked in order. Only an empty
        // queue waits, for at most 5 s.
        if (presses->isEmpty() && !presses->wait(5000))
            return ::testing::AssertionFailure() << "no press arrived";
        const QList<QVariant> press = presses->takeFirst();
        // The spy stores the signal's arguments in order: modifiers first, then the virtual key.
        if (press[0].toInt() != modifiers || press[1].toInt() != virtualKey) {
            return ::testing::AssertionFailure()
                << "got " << press[0].toInt() << "+" << press[1].toInt() << ", expected " << modifiers << "+"
                << virtualKey;
        }
        return ::testing::AssertionSuccess();
    }

    // Checks that nothing arrives for the taps already made, by tapping a registered sentinel
    // and seeing it arrive first.
    ::testing::AssertionResult nothingBeforeSentinel()
    {
        // Presses arrive in order, so if the next one is plain Print Screen, none of the earlier
        // taps produced a report. Every caller has claimed Print Screen with no modifiers
        // beforehand.
        other.tap(0, other.keycode(XSym::Print));
        return nextPress(0, PrintScreen);
    }

    OtherXClient other;
    xcb_keycode_t mappedSpare = 0;
    std::unique_ptr<X11HotkeyService> service;
    std::unique_ptr<QSignalSpy> presses;
};

} // namespace

TEST_P(X11Hotkeys, PressArrivesWhateverTheLockKeys)
{
    struct Combination {
        int modifiers, virtualKey;
        xcb_keysym_t symbol;
    };
    // Covers no modifier, single modifiers and pairs, on a function key, a letter, a digit and
    // Print Screen; F12 is reached as F1 + 11.
    const Combination combinations[] = {
        {0, PrintScreen, XSym::Print}, {Shift, PrintScreen, XSym::Print}, {Alt, PrintScreen, XSym::Print}, {Ctrl | Alt, KeyM, 'm'},
        {Ctrl, Key1, '1'},          {0, F12, XSym::F1 + 11},           {Ctrl | Shift, KeyA, 'a'},
    };
    for (const Combination &c : combinations)
        ASSERT_GT(service->claim(QStringLiteral("test"), c.virtualKey, c.modifiers), 0) << c.virtualKey;

    // All four Caps Lock / Num Lock states, since an X grab matches only the exact modifier state,
    // so each claim has to hold up under every lock combination.
    const bool lockStates[][2] = {{false, false}, {false, true}, {true, false}, {true, true}};
    for (const auto &locks : lockStates) {
        other.setLocks(locks[0], locks[1]);
        // Checks the server really reports the lock bits before tapping, so a failure here points
        // at the setup, not at the service.
        const std::uint16_t state = other.modifierState();
        ASSERT_EQ(bool(state & XCB_MOD_MASK_LOCK), locks[0]);
        ASSERT_EQ(bool(state & other.maskOf(XSym::NumLock)), locks[1]);
        for (const Combination &c : combinations) {
            other.tap(c.modifiers, other.keycode(c.symbol));
            EXPECT_TRUE(nextPress(c.modifiers, c.virtualKey))
                << "caps " << locks[0] << " num " << locks[1] << " key " << c.virtualKey;
        }
    }
}

// Taps that carry extra modifiers (Shift+Print, Ctrl+Shift+P) or lack some (plain P) must not
// match a claim.
TEST_P(X11Hotkeys, OtherModifiersDoNotTrigger)
{
    ASSERT_GT(service->claim(QStringLiteral("print"), PrintScreen, 0), 0);
    ASSERT_GT(service->claim(QStringLiteral("ctrl-p"), KeyP, Ctrl), 0);
    other.tap(Shift, other.keycode(XSym::Print));
    other.tap(Ctrl | Shift, other.keycode('p'));
    other.tap(0, other.keycode('p'));
    EXPECT_TRUE(nothingBeforeSentinel());
    // The exact combination still fires after the near misses.
    other.tap(Ctrl, other.keycode('p'));
    EXPECT_TRUE(nextPress(Ctrl, KeyP));
}

TEST_P(X11Hotkeys, CombinationHeldByAnotherClientIsRefused)
{
    // The other client grabs Ctrl+Alt+P first, so the service's claim of the same combination has
    // to come back as 0.
    const xcb_keycode_t p = other.keycode('p');
    const std::uint16_t altMask = other.maskOf(XSym::AltL);
    ASSERT_TRUE(other.grab(p, XCB_MOD_MASK_CONTROL | altMask));
    EXPECT_EQ(service->claim(QStringLiteral("held"), KeyP, Ctrl | Alt), 0);

    // Held only under Num Lock: still refused, and our partial grabs are taken back.
    const xcb_keycode_t f5 = other.keycode(XSym::F1 + 4);
    const std::uint16_t numMask = other.maskOf(XSym::NumLock);
    // Without a Num Lock modifier the partial case below could not be built.
    ASSERT_NE(numMask, 0);
    ASSERT_TRUE(other.grab(f5, altMask | numMask));
    EXPECT_EQ(service->claim(QStringLiteral("held under num lock"), F5, Alt), 0);
    other.ungrab(f5, altMask | numMask);
    // After the refusal, each lock variant of Alt+F5 must be free again; if the service had kept
    // any of its grabs, the other client's grab would fail.
    for (std::uint16_t lock : {std::uint16_t(0), std::uint16_t(XCB_MOD_MASK_LOCK), numMask,
                               std::uint16_t(XCB_MOD_MASK_LOCK | numMask)}) {
        EXPECT_TRUE(other.grab(f5, altMask | lock)) << "a grab of the refused claim was left behind: " << lock;
        other.ungrab(f5, altMask | lock);
    }

    // Other combinations are unaffected by the refusals.
    ASSERT_GT(service->claim(QStringLiteral("print"), PrintScreen, 0), 0);
    EXPECT_TRUE(nothingBeforeSentinel());
    // Gives up the other client's grab on P, which TearDown does not undo.
    other.ungrab(p, XCB_MOD_MASK_CONTROL | altMask);
}

TEST_P(X11Hotkeys, SecondClaimOfTheSameCombinationIsRefused)
{
    // Claim ids are positive and 0 means refused; a different name does not make the same key and
    // modifiers a new combination.
    const int first = service->claim(QStringLiteral("QuorbelCaptureHotKey3"), PrintScreen, Ctrl);
    ASSERT_GT(first, 0);
    EXPECT_EQ(service->claim(QStringLiteral("QuorbelCaptureHotKey4"), PrintScreen, Ctrl), 0);

    other.tap(Ctrl, other.keycode(XSym::Print));
    EXPECT_TRUE(nextPress(Ctrl, PrintScreen));
    // One tap of Ctrl+Print must give exactly one report, so the plain Print sentinel has to come
    // next.
    ASSERT_GT(service->claim(QStringLiteral("print"), PrintScreen, 0), 0);
    EXPECT_TRUE(nothingBeforeSentinel()) << "one press, one report";

    // The refused second claim holds no grab, so releasing the first must leave Ctrl+Print free
    // for the other client.
    service->release(first);
    EXPECT_TRUE(other.grab(other.keycode(XSym::Print), XCB_MOD_MASK_CONTROL)) << "released with the first claim";
    other.ungrab(other.keycode(XSym::Print), XCB_MOD_MASK_CONTROL);
}

TEST_P(X11Hotkeys, ReleaseGivesTheCombinationBack)
{
    const int id = service->claim(QStringLiteral("a"), KeyA, Ctrl | Shift);
    ASSERT_GT(id, 0);
    service->release(id);
    const xcb_keycode_t a = other.keycode('a');
    const std::uint16_t mods = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT;
    EXPECT_TRUE(other.grab(a, mods));
    other.ungrab(a, mods);

    ASSERT_GT(service->claim(QStringLiteral("print"), PrintScreen, 0), 0);
    other.tap(Ctrl | Shift, a);
    EXPECT_TRUE(nothingBeforeSentinel());
}

TEST_P(X11Hotkeys, KeyMappedLaterIsGrabbedThenReleasedWithItsMapping)
{
    const xcb_keycode_t spare = other.unusedKeycode();
    ASSERT_NE(spare, 0);
    // F14 must have no key yet, so the claim starts without a keycode to grab.
    ASSERT_EQ(other.keycode(XSym::F1 + 13), 0) << "this keyboard already has F14";

    // F14 has no key yet: registered all the same, and working once a key carries it.
    ASSERT_GT(service->claim(QStringLiteral("f14"), F14, 0), 0);
    QSignalSpy remapped(service.get(), &X11HotkeyService::keyboardMappingChanged);
    // Recorded before mapping, so TearDown unmaps the spare key even if an assertion below stops
    // the test.
    mappedSpare = spare;
    other.mapKey(spare, XSym::F1 + 13);
    // Tapping only after the service has seen the change, since before that it has nothing grabbed
    // on the spare key.
    ASSERT_TRUE(remapped.wait(5000));
    other.tap(0, spare);
    EXPECT_TRUE(nextPress(0, F14));

    // One change may be announced more than once; the grab must be gone once the last
    // announcement has been handled.
    other.mapKey(spare, 0);
    mappedSpare = 0;
    bool released = false;
    // Polls for up to 50 × 100 ms = 5 s; the other client's grab succeeds only once the service
    // has dropped its own.
    for (int attempt = 0; attempt < 50 && !released; ++attempt) {
        remapped.wait(100);
        released = other.grab(spare, 0);
    }
    EXPECT_TRUE(released) << "the grab went with the key's symbol";
    other.ungrab(spare, 0);
}

TEST_P(X11Hotkeys, ScrollLockCountsOnceItIsAModifier)
{
    const xcb_keycode_t print = other.keycode(XSym::Print);
    const xcb_keycode_t scrollLock = other.keycode(XSym::ScrollLock);
    ASSERT_NE(scrollLock, 0);
    // If Scroll Lock already had a modifier bit, the change below would not be a change at all.
    ASSERT_EQ(other.maskOf(XSym::ScrollLock), 0) << "this keyboard has Scroll Lock as a modifier already";
    ASSERT_GT(service->claim(QStringLiteral("print"), PrintScreen, 0), 0);
    const std::uint16_t numMask = other.maskOf(XSym::NumLock);
    const std::uint16_t mod3 = XCB_MOD_MASK_3;
    // If Num Lock were already Mod3, adding Scroll Lock there would only bring in Num Lock's own
    // bit.
    ASSERT_NE(numMask, mod3);

    // Scroll Lock becomes Mod3: the grabs are made again, now under Scroll Lock as well, so
    // another client can no longer take Print Screen with it.
    QSignalSpy remapped(service.get(), &X11HotkeyService::keyboardMappingChanged);
    // Modifier index 5 is Mod3, as the next check confirms.
    ASSERT_TRUE(other.addToModifier(5, scrollLock));
    ASSERT_EQ(other.maskOf(XSym::ScrollLock), mod3);
    bool covered = false;
    // A successful grab by the other client means the service has not grabbed again yet; that grab
    // is given back at once so the service can still take it.
    for (int attempt = 0; attempt < 50 && !covered; ++attempt) {
        remapped.wait(100);
        covered = !other.grab(print, mod3);
        if (!covered)
            other.ungrab(print, mod3);
    }
    EXPECT_TRUE(covered);
    // The new lock bit combined with Caps Lock and Num Lock must be held too, not only on its own.
    for (std::uint16_t locks : {std::uint16_t(mod3 | XCB_MOD_MASK_LOCK), std::uint16_t(mod3 | numMask),
                                std::uint16_t(mod3 | numMask | XCB_MOD_MASK_LOCK)}) {
        EXPECT_FALSE(other.grab(print, locks)) << locks;
    }
    // Extra lock-style grabs do not stop a plain tap from being reported.
    other.tap(0, print);
    EXPECT_TRUE(nextPress(0, PrintScreen));
}

// Names the instances QtConnection and OwnConnection, so failures show which connection was used.
INSTANTIATE_TEST_SUITE_P(Connections, X11Hotkeys, ::testing::Values(Connection::Qt, Connection::Own),
                         [](const ::testing::TestParamInfo<Connection> &info) {
                             return info.param == Connection::Qt ? "QtConnection" : "OwnConnection";
                         });
