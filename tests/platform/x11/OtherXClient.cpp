/*
 * Drives the X server as a second client for hotkey tests, over its own xcb connection to the
 * display named by DISPLAY. The constructor finds the root window and copies the server's keysym
 * table, which keysym(), keycode() and unusedKeycode() then search locally; mapKey() rereads that
 * table after changing it so later lookups see the new symbol. tap() sends XTest key events, while
 * grab(), addToModifier() and restoreModifiers() change server state that other clients see. Calls
 * whose effect the test relies on end in a round trip, through sync() or a reply.
 */
#include "OtherXClient.h"

#include <xcb/xtest.h>

#include <cstdlib>
#include <memory>

namespace {

// Owns an xcb reply, which xcb allocates with malloc and the caller releases with free.
template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

} // namespace

OtherXClient::OtherXClient()
{
    // xcb_connect fills in the screen number from DISPLAY, and the root of that screen is the one
    // used.
    int screenNumber = 0;
    m_connection = xcb_connect(nullptr, &screenNumber);
    // On failure m_root stays 0, so ok() reports false; the connection is kept so the destructor
    // can close it.
    if (xcb_connection_has_error(m_connection))
        return;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    // Steps to the chosen screen, stopping if the list of screens runs out first.
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem)
        return;
    m_root = it.data->root;
    readKeymap();
}

OtherXClient::~OtherXClient()
{
    // xcb_disconnect also accepts a connection that failed to connect.
    xcb_disconnect(m_connection);
}

void OtherXClient::readKeymap()
{
    const xcb_setup_t *setup = xcb_get_setup(m_connection);
    // The table covers every keycode from min_keycode to max_keycode, so the request asks for max
    // - min + 1 keys.
    m_min = setup->min_keycode;
    m_max = setup->max_keycode;
    Reply<xcb_get_keyboard_mapping_reply_t> mapping(
        xcb_get_keyboard_mapping_reply(m_connection, xcb_get_keyboard_mapping(m_connection, m_min, m_max - m_min + 1),
                                       nullptr),
        &std::free);
    // When the request fails, the previous table and column count are kept.
    if (!mapping)
        return;
    m_perKeycode = mapping->keysyms_per_keycode;
    const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(mapping.get());
    // Stored flat, with keysyms_per_keycode entries for each keycode in turn.
    m_keysyms.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(mapping.get()));
}

xcb_keysym_t OtherXClient::keysym(xcb_keycode_t keycode, int column) const
{
    // Row of the keycode times columns per row, plus the column: with min 8 and 7 per keycode,
    // keycode 10 column 0 is index 14. Outside the table the answer is 0, the same as a column
    // with no symbol.
    const std::size_t index = std::size_t(keycode - m_min) * std::size_t(m_perKeycode) + std::size_t(column);
    return index < m_keysyms.size() ? m_keysyms[index] : 0;
}

xcb_keycode_t OtherXClient::keycode(xcb_keysym_t symbol) const
{
    // Searches from the lowest keycode and looks only at column 0, so a symbol reachable only with
    // Shift is not found.
    for (int k = m_min; k <= m_max; ++k) {
        if (keysym(xcb_keycode_t(k), 0) == symbol)
            return xcb_keycode_t(k);
    }
    return 0;
}

xcb_keycode_t OtherXClient::unusedKeycode() const
{
    // Searches downward from the highest keycode and takes the first one whose every column is 0.
    for (int k = m_max; k >= m_min; --k) {
        bool empty = true;
        for (int c = 0; c < m_perKeycode; ++c)
            empty = empty && keysym(xcb_keycode_t(k), c) == 0;
        if (empty)
            return xcb_keycode_t(k);
    }
    return 0;
}

std::uint16_t OtherXClient::maskOf(xcb_keysym_t symbol)
{
    Reply<xcb_get_modifier_mapping_reply_t> map(
        xcb_get_modifier_mapping_reply(m_connection, xcb_get_modifier_mapping(m_connection), nullptr), &std::free);
    if (!map)
        return 0;
    // The reply lists 8 modifiers, Shift to Mod5, each with keycodes_per_modifier slots; empty
    // slots hold 0.
    const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(map.get());
    // A symbol on no key gives 0, and the wanted check keeps that 0 from matching empty slots. A
    // match in row 4 gives the mask 1 << 4 = 0x10.
    const xcb_keycode_t wanted = keycode(symbol);
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int i = 0; i < map->keycodes_per_modifier; ++i) {
            if (wanted && codes[modifier * map->keycodes_per_modifier + i] == wanted)
                return std::uint16_t(1u << modifier);
        }
    }
    return 0;
}

void OtherXClient::fake(std::uint8_t type, xcb_keycode_t keycode)
{
    // Time and position play no part in key events; XCB_CURRENT_TIME lets the server stamp the
    // event.
    xcb_test_fake_input(m_connection, type, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
}

void OtherXClient::tap(int modifiers, xcb_keycode_t key)
{
    // Modifiers go down in the order Shift, Ctrl, Alt and come up in reverse, so the server sees
    // the whole combination held while the key is pressed.
    std::vector<xcb_keycode_t> held;
    if (modifiers & Shift)
        held.push_back(keycode(XSym::ShiftL));
    if (modifiers & Ctrl)
        held.push_back(keycode(XSym::ControlL));
    if (modifiers & Alt)
        held.push_back(keycode(XSym::AltL));
    for (xcb_keycode_t k : held)
        fake(XCB_KEY_PRESS, k);
    fake(XCB_KEY_PRESS, key);
    fake(XCB_KEY_RELEASE, key);
    for (auto it = held.rbegin(); it != held.rend(); ++it)
        fake(XCB_KEY_RELEASE, *it);
    // Waits until the server has handled every fake event, so the test can inspect the result
    // right away.
    sync();
}

std::uint16_t OtherXClient::modifierState()
{
    Reply<xcb_query_pointer_reply_t> pointer(
        xcb_query_pointer_reply(m_connection, xcb_query_pointer(m_connection, m_root), nullptr), &std::free);
    // The pointer query's mask carries the keyboard modifier and lock bits; it is 0 when the query
    // fails.
    return pointer ? pointer->mask : 0;
}

void OtherXClient::setLocks(bool caps, bool num)
{
    // When no modifier holds Num Lock the mask is 0, so Num Lock always reads as off.
    const std::uint16_t numMask = maskOf(XSym::NumLock);
    // The state is read afresh before each toggle because tap() changes it; a lock is tapped only
    // when it differs from the wanted value.
    if (bool(modifierState() & XCB_MOD_MASK_LOCK) != caps)
        tap(0, keycode(XSym::CapsLock));
    if (bool(modifierState() & numMask) != num)
        tap(0, keycode(XSym::NumLock));
}

bool OtherXClient::grab(xcb_keycode_t keycode, std::uint16_t modifiers)
{
    // The checked request and xcb_request_check wait for the server's answer, so a key already
    // grabbed by another client comes back here as an error.
    const xcb_void_cookie_t cookie = xcb_grab_key_checked(m_connection, 1, m_root, modifiers, keycode,
                                                          XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    Reply<xcb_generic_error_t> error(xcb_request_check(m_connection, cookie), &std::free);
    return !error;
}

void OtherXClient::ungrab(xcb_keycode_t keycode, std::uint16_t modifiers)
{
    xcb_ungrab_key(m_connection, keycode, m_root, modifiers);
    // Ungrabbing has no reply, so sync() makes sure the ungrab is in force before returning.
    sync();
}

void OtherXClient::mapKey(xcb_keycode_t keycode, xcb_keysym_t symbol)
{
    // Sends one keysym per keycode for a single keycode, so the key is left with this symbol only.
    xcb_change_keyboard_mapping(m_connection, 1, keycode, 1, &symbol);
    sync();
    // Rereads the table so that keycode() and unusedKeycode() see the new symbol.
    readKeymap();
}

void OtherXClient::sync()
{
    // A request with a reply forces a round trip; the reply itself is not needed and is freed.
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
}

bool OtherXClient::addToModifier(int index, xcb_keycode_t keycode)
{
    Reply<xcb_get_modifier_mapping_reply_t> map(
        xcb_get_modifier_mapping_reply(m_connection, xcb_get_modifier_mapping(m_connection), nullptr), &std::free);
    if (!map)
        return false;
    const int perModifier = map->keycodes_per_modifier;
    const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(map.get());
    std::vector<xcb_keycode_t> current(codes, codes + 8 * perModifier);
    // Only the first call saves the mapping, so restoreModifiers() returns to the mapping from
    // before any addition, however many keys were added.
    if (m_savedModifiers.empty()) {
        m_savedModifiers = current;
        m_savedPerModifier = perModifier;
    }
    // One more column, so the key fits whatever the modifier already holds.
    const int wider = perModifier + 1;
    // With 2 keys per modifier, wider is 3: each old row fills the first 2 of its 3 slots, and for
    // index 1 the key goes to slot 1 * 3 + 2 = 5.
    std::vector<xcb_keycode_t> changed(std::size_t(8 * wider), 0);
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int i = 0; i < perModifier; ++i)
            changed[std::size_t(modifier * wider + i)] = current[std::size_t(modifier * perModifier + i)];
    }
    changed[std::size_t(index * wider + perModifier)] = keycode;
    Reply<xcb_set_modifier_mapping_reply_t> reply(
        xcb_set_modifier_mapping_reply(m_connection, xcb_set_modifier_mapping(m_connection, std::uint8_t(wider),
                                                                              changed.data()),
                                       nullptr),
        &std::free);
    // The server answers success, busy or failed; anything other than success, or no reply at all,
    // counts as refused.
    return reply && reply->status == XCB_MAPPING_STATUS_SUCCESS;
}

void OtherXClient::restoreModifiers()
{
    if (m_savedModifiers.empty())
        return;
    std::free(xcb_set_modifier_mapping_reply(
        m_connection,
        xcb_set_modifier_mapping(m_connection, std::uint8_t(m_savedPerModifier), m_savedModifiers.data()), nullptr));
    // Clearing the saved mapping lets a later addToModifier() save the then-current mapping again.
    m_savedModifiers.clear();
}
