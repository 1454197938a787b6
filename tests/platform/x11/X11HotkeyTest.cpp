// Global hotkeys on a real X server. A second client of the test's own presses keys with XTest,
// holds grabs that compete with ours and changes the keyboard mapping.

#include "platform/x11/X11HotkeyService.h"

#include <QSignalSpy>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int Alt = 1, Ctrl = 2, Shift = 4;
constexpr int PrintScreen = 44, KeyA = 65, KeyM = 77, KeyP = 80, Key1 = 49, F5 = 116, F12 = 123, F14 = 125;

constexpr xcb_keysym_t SymShiftL = 0xffe1, SymControlL = 0xffe3, SymAltL = 0xffe9;
constexpr xcb_keysym_t SymCapsLock = 0xffe5, SymNumLock = 0xff7f;
constexpr xcb_keysym_t SymPrint = 0xff61, SymF1 = 0xffbe;

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// The other program on the display.
class OtherClient {
public:
    OtherClient()
    {
        int screenNumber = 0;
        m_connection = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(m_connection))
            return;
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
        for (int i = 0; i < screenNumber; ++i)
            xcb_screen_next(&it);
        m_root = it.data->root;
        readKeymap();
    }
    ~OtherClient() { xcb_disconnect(m_connection); }

    bool ok() const { return m_root != 0; }

    void readKeymap()
    {
        const xcb_setup_t *setup = xcb_get_setup(m_connection);
        m_min = setup->min_keycode;
        m_max = setup->max_keycode;
        Reply<xcb_get_keyboard_mapping_reply_t> mapping(
            xcb_get_keyboard_mapping_reply(m_connection, xcb_get_keyboard_mapping(m_connection, m_min, m_max - m_min + 1),
                                           nullptr),
            &std::free);
        m_perKeycode = mapping->keysyms_per_keycode;
        const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(mapping.get());
        m_keysyms.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(mapping.get()));
    }

    xcb_keysym_t keysym(xcb_keycode_t keycode, int column) const
    {
        return m_keysyms[std::size_t(keycode - m_min) * m_perKeycode + column];
    }

    xcb_keycode_t keycode(xcb_keysym_t symbol) const
    {
        for (int k = m_min; k <= m_max; ++k) {
            if (keysym(xcb_keycode_t(k), 0) == symbol)
                return xcb_keycode_t(k);
        }
        return 0;
    }

    // A key without any symbol, free for the test to map.
    xcb_keycode_t unusedKeycode() const
    {
        for (int k = m_max; k >= m_min; --k) {
            bool empty = true;
            for (int c = 0; c < m_perKeycode; ++c)
                empty = empty && keysym(xcb_keycode_t(k), c) == 0;
            if (empty)
                return xcb_keycode_t(k);
        }
        return 0;
    }

    // The modifier mask of the modifier that holds the key with the symbol.
    std::uint16_t maskOf(xcb_keysym_t symbol)
    {
        Reply<xcb_get_modifier_mapping_reply_t> map(
            xcb_get_modifier_mapping_reply(m_connection, xcb_get_modifier_mapping(m_connection), nullptr), &std::free);
        const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(map.get());
        for (int modifier = 0; modifier < 8; ++modifier) {
            for (int i = 0; i < map->keycodes_per_modifier; ++i) {
                if (codes[modifier * map->keycodes_per_modifier + i] == keycode(symbol))
                    return std::uint16_t(1u << modifier);
            }
        }
        return 0;
    }

    void fake(std::uint8_t type, xcb_keycode_t keycode)
    {
        xcb_test_fake_input(m_connection, type, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }

    // Presses the combination as a user would: modifiers down, key down and up, modifiers up.
    void tap(int modifiers, xcb_keycode_t key)
    {
        std::vector<xcb_keycode_t> held;
        if (modifiers & Shift)
            held.push_back(keycode(SymShiftL));
        if (modifiers & Ctrl)
            held.push_back(keycode(SymControlL));
        if (modifiers & Alt)
            held.push_back(keycode(SymAltL));
        for (xcb_keycode_t k : held)
            fake(XCB_KEY_PRESS, k);
        fake(XCB_KEY_PRESS, key);
        fake(XCB_KEY_RELEASE, key);
        for (auto it = held.rbegin(); it != held.rend(); ++it)
            fake(XCB_KEY_RELEASE, *it);
        sync();
    }

    std::uint16_t modifierState()
    {
        Reply<xcb_query_pointer_reply_t> pointer(
            xcb_query_pointer_reply(m_connection, xcb_query_pointer(m_connection, m_root), nullptr), &std::free);
        return pointer ? pointer->mask : 0;
    }

    // Caps Lock and Num Lock on or off, as the server's state shows them.
    void setLocks(bool caps, bool num)
    {
        const std::uint16_t numMask = maskOf(SymNumLock);
        if (bool(modifierState() & XCB_MOD_MASK_LOCK) != caps)
            tap(0, keycode(SymCapsLock));
        if (bool(modifierState() & numMask) != num)
            tap(0, keycode(SymNumLock));
    }

    bool grab(xcb_keycode_t keycode, std::uint16_t modifiers)
    {
        const xcb_void_cookie_t cookie = xcb_grab_key_checked(m_connection, 1, m_root, modifiers, keycode,
                                                              XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        Reply<xcb_generic_error_t> error(xcb_request_check(m_connection, cookie), &std::free);
        return !error;
    }

    void ungrab(xcb_keycode_t keycode, std::uint16_t modifiers)
    {
        xcb_ungrab_key(m_connection, keycode, m_root, modifiers);
        sync();
    }

    void mapKey(xcb_keycode_t keycode, xcb_keysym_t symbol)
    {
        xcb_change_keyboard_mapping(m_connection, 1, keycode, 1, &symbol);
        sync();
        readKeymap();
    }

    void sync() { std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr)); }

private:
    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = 0;
    int m_min = 8, m_max = 255, m_perKeycode = 1;
    std::vector<xcb_keysym_t> m_keysyms;
};

enum class Connection { Qt, Own };

class X11Hotkeys : public ::testing::TestWithParam<Connection> {
protected:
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

    void TearDown() override
    {
        if (mappedSpare)
            other.mapKey(mappedSpare, 0);
        other.setLocks(false, false);
        presses.reset();
        service.reset();
    }

    // The next press the service reported, waiting for it when none has arrived yet.
    ::testing::AssertionResult nextPress(int modifiers, int virtualKey)
    {
        if (presses->isEmpty() && !presses->wait(5000))
            return ::testing::AssertionFailure() << "no press arrived";
        const QList<QVariant> press = presses->takeFirst();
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
        other.tap(0, other.keycode(SymPrint));
        return nextPress(0, PrintScreen);
    }

    OtherClient other;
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
    const Combination combinations[] = {
        {0, PrintScreen, SymPrint}, {Shift, PrintScreen, SymPrint}, {Ctrl | Alt, KeyM, 'm'},
        {Ctrl, Key1, '1'},          {0, F12, SymF1 + 11},           {Ctrl | Shift, KeyA, 'a'},
    };
    for (const Combination &c : combinations)
        ASSERT_GT(service->claim(QStringLiteral("test"), c.virtualKey, c.modifiers), 0) << c.virtualKey;

    const bool lockStates[][2] = {{false, false}, {false, true}, {true, false}, {true, true}};
    for (const auto &locks : lockStates) {
        other.setLocks(locks[0], locks[1]);
        const std::uint16_t state = other.modifierState();
        ASSERT_EQ(bool(state & XCB_MOD_MASK_LOCK), locks[0]);
        ASSERT_EQ(bool(state & other.maskOf(SymNumLock)), locks[1]);
        for (const Combination &c : combinations) {
            other.tap(c.modifiers, other.keycode(c.symbol));
            EXPECT_TRUE(nextPress(c.modifiers, c.virtualKey))
                << "caps " << locks[0] << " num " << locks[1] << " key " << c.virtualKey;
        }
    }
}

TEST_P(X11Hotkeys, OtherModifiersDoNotTrigger)
{
    ASSERT_GT(service->claim(QStringLiteral("print"), PrintScreen, 0), 0);
    ASSERT_GT(service->claim(QStringLiteral("ctrl-p"), KeyP, Ctrl), 0);
    other.tap(Shift, other.keycode(SymPrint));
    other.tap(Ctrl | Shift, other.keycode('p'));
    other.tap(0, other.keycode('p'));
    EXPECT_TRUE(nothingBeforeSentinel());
    other.tap(Ctrl, other.keycode('p'));
    EXPECT_TRUE(nextPress(Ctrl, KeyP));
}

TEST_P(X11Hotkeys, CombinationHeldByAnotherClientIsRefused)
{
    const xcb_keycode_t p = other.keycode('p');
    const std::uint16_t altMask = other.maskOf(SymAltL);
    ASSERT_TRUE(other.grab(p, XCB_MOD_MASK_CONTROL | altMask));
    EXPECT_EQ(service->claim(QStringLiteral("held"), KeyP, Ctrl | Alt), 0);

    // Held only under Num Lock: still refused, and our partial grabs are taken back.
    const xcb_keycode_t f5 = other.keycode(SymF1 + 4);
    const std::uint16_t numMask = other.maskOf(SymNumLock);
    ASSERT_NE(numMask, 0);
    ASSERT_TRUE(other.grab(f5, altMask | numMask));
    EXPECT_EQ(service->claim(QStringLiteral("held under num lock"), F5, Alt), 0);
    other.ungrab(f5, altMask | numMask);
    for (std::uint16_t lock : {std::uint16_t(0), std::uint16_t(XCB_MOD_MASK_LOCK), numMask,
                               std::uint16_t(XCB_MOD_MASK_LOCK | numMask)}) {
        EXPECT_TRUE(other.grab(f5, altMask | lock)) << "a grab of the refused claim was left behind: " << lock;
        other.ungrab(f5, altMask | lock);
    }

    // Other combinations are unaffected by the refusals.
    ASSERT_GT(service->claim(QStringLiteral("print"), PrintScreen, 0), 0);
    EXPECT_TRUE(nothingBeforeSentinel());
    other.ungrab(p, XCB_MOD_MASK_CONTROL | altMask);
}

TEST_P(X11Hotkeys, SecondClaimOfTheSameCombinationIsRefused)
{
    const int first = service->claim(QStringLiteral("QuorbelCaptureHotKey3"), PrintScreen, Ctrl);
    ASSERT_GT(first, 0);
    EXPECT_EQ(service->claim(QStringLiteral("QuorbelCaptureHotKey4"), PrintScreen, Ctrl), 0);

    other.tap(Ctrl, other.keycode(SymPrint));
    EXPECT_TRUE(nextPress(Ctrl, PrintScreen));
    ASSERT_GT(service->claim(QStringLiteral("print"), PrintScreen, 0), 0);
    EXPECT_TRUE(nothingBeforeSentinel()) << "one press, one report";

    service->release(first);
    EXPECT_TRUE(other.grab(other.keycode(SymPrint), XCB_MOD_MASK_CONTROL)) << "released with the first claim";
    other.ungrab(other.keycode(SymPrint), XCB_MOD_MASK_CONTROL);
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
    ASSERT_EQ(other.keycode(SymF1 + 13), 0) << "this keyboard already has F14";

    // F14 has no key yet: registered all the same, and working once a key carries it.
    ASSERT_GT(service->claim(QStringLiteral("f14"), F14, 0), 0);
    QSignalSpy remapped(service.get(), &X11HotkeyService::keyboardMappingChanged);
    mappedSpare = spare;
    other.mapKey(spare, SymF1 + 13);
    ASSERT_TRUE(remapped.wait(5000));
    other.tap(0, spare);
    EXPECT_TRUE(nextPress(0, F14));

    // One change may be announced more than once; the grab must be gone once the last
    // announcement has been handled.
    other.mapKey(spare, 0);
    mappedSpare = 0;
    bool released = false;
    for (int attempt = 0; attempt < 50 && !released; ++attempt) {
        remapped.wait(100);
        released = other.grab(spare, 0);
    }
    EXPECT_TRUE(released) << "the grab went with the key's symbol";
    other.ungrab(spare, 0);
}

INSTANTIATE_TEST_SUITE_P(Connections, X11Hotkeys, ::testing::Values(Connection::Qt, Connection::Own),
                         [](const ::testing::TestParamInfo<Connection> &info) {
                             return info.param == Connection::Qt ? "QtConnection" : "OwnConnection";
                         });
