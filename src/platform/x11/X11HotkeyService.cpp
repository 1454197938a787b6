/*
 * Implements X11 hotkeys as passive key grabs on the root window, with the state kept in a private
 * object that is also a Qt native event filter. open borrows Qt's connection and installs the
 * filter so key events come through Qt's dispatcher, while connect opens a connection of its own,
 * reads it through a socket notifier and drains it after each batch of requests. claim turns a
 * virtual key and modifier flags into keysyms, then into keycodes from the cached keymap, then
 * into one grab per lock-key state, and keeps the registration only when every grab succeeds.
 * Presses on the root are matched back to a registration with lock bits ignored and reported
 * through a queued pressed signal, and a core or XKB mapping change schedules one keymap re-read
 * and re-grab of everything.
 */
#include "platform/x11/X11HotkeyService.h"

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include "platform/x11/XcbUtil.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Keysyms of the keys the hotkeys use (X11/keysymdef.h).
constexpr xcb_keysym_t KeysymPrint = 0xff61;
constexpr xcb_keysym_t KeysymF1 = 0xffbe;
constexpr xcb_keysym_t KeysymNumLock = 0xff7f;
constexpr xcb_keysym_t KeysymScrollLock = 0xff14;
constexpr xcb_keysym_t KeysymAltL = 0xffe9;
constexpr xcb_keysym_t KeysymAltR = 0xffea;
constexpr xcb_keysym_t KeysymSuperL = 0xffeb;
constexpr xcb_keysym_t KeysymSuperR = 0xffec;

// XKB event subtypes, in the second byte of every XKB event.
constexpr std::uint8_t XkbNewKeyboardNotify = 0;
constexpr std::uint8_t XkbMapNotify = 1;

// The keysyms a virtual-key code stands for; none for codes without a key here.
std::vector<xcb_keysym_t> keysymsForVirtualKey(int virtualKey)
{
    // Worked values: 44 gives KeysymPrint, 50 gives keysym 50, 66 gives keysyms 98 then 66, and
    // anything outside the handled ranges gives an empty list and so no grabs.
    if (virtualKey == 44)
        return {KeysymPrint};
    if (virtualKey >= 48 && virtualKey <= 57)
        return {xcb_keysym_t(virtualKey)};
    if (virtualKey >= 65 && virtualKey <= 90) // Lower case first: that is the key's unshifted symbol.
        return {xcb_keysym_t(virtualKey + 32), xcb_keysym_t(virtualKey)};
    // The offset from 112 is added to KeysymF1, so 112 gives KeysymF1 and 127 gives KeysymF1 + 15.
    if (virtualKey >= 112 && virtualKey <= 127)
        return {xcb_keysym_t(KeysymF1 + (virtualKey - 112))};
    return {};
}

// One passive grab: a keycode with the exact X modifier mask, lock bits included; equality
// compares both fields so duplicates can be found.
struct Grab {
    xcb_keycode_t keycode = 0;
    std::uint16_t modifiers = 0;
    bool operator==(const Grab &) const = default;
};

// One claimed hotkey: the identifier handed to the caller, the combination as asked for, and the
// grabs currently held, which are empty after a re-grab was refused.
struct Registration {
    int identifier = 0;
    QString name;
    int virtualKey = 0;
    int modifiers = 0;
    std::vector<Grab> grabs;
};

// The parts of the keyboard mapping the grabs depend on.
struct Keymap {
    xcb_keycode_t minKeycode = 8;
    xcb_keycode_t maxKeycode = 255;
    // Stays 0 when no keyboard mapping reply arrived, which makes keycodeHas match nothing and so
    // leaves every combination without grabs.
    int keysymsPerKeycode = 0;
    std::vector<xcb_keysym_t> keysyms;
    // Alt and Super fall back to Mod1 and Mod4 when no modifier holds their keys; the lock masks
    // stay 0, meaning that lock is not a modifier and is not varied in the grabs.
    std::uint16_t altMask = XCB_MOD_MASK_1;
    std::uint16_t superMask = XCB_MOD_MASK_4;
    std::uint16_t numLockMask = 0;
    std::uint16_t scrollLockMask = 0;

    // Caps Lock is always counted; Num Lock and Scroll Lock only when some modifier holds them.
    std::uint16_t lockMasks() const { return XCB_MOD_MASK_LOCK | numLockMask | scrollLockMask; }

    bool keycodeHas(xcb_keycode_t keycode, xcb_keysym_t keysym, int columns) const
    {
        if (keycode < minKeycode || keycode > maxKeycode || keysymsPerKeycode <= 0)
            return false;
        // The table has keysymsPerKeycode columns per keycode starting at minKeycode; e.g. with 4
        // columns and minKeycode 8, keycode 10 starts at index 8. Columns are capped at
        // keysymsPerKeycode and each index is checked against the table's real size.
        const std::size_t row = std::size_t(keycode - minKeycode) * std::size_t(keysymsPerKeycode);
        for (int column = 0; column < std::min(columns, keysymsPerKeycode); ++column) {
            if (row + column < keysyms.size() && keysyms[row + column] == keysym)
                return true;
        }
        return false;
    }

    // Keys carrying the keysym in the first two shift levels of the first two groups.
    std::vector<xcb_keycode_t> keycodesFor(xcb_keysym_t keysym) const
    {
        std::vector<xcb_keycode_t> keycodes;
        for (int keycode = minKeycode; keycode <= maxKeycode; ++keycode) {
            // Every keycode in range is scanned, so a keysym found on several keys yields a grab
            // for each of them.
            if (keycodeHas(xcb_keycode_t(keycode), keysym, 4))
                keycodes.push_back(xcb_keycode_t(keycode));
        }
        return keycodes;
    }
};

} // namespace

struct X11HotkeyService::Private : QAbstractNativeEventFilter {
    X11HotkeyService *q = nullptr;
    xcb_connection_t *connection = nullptr;
    bool owned = false;
    xcb_window_t root = 0;
    std::uint8_t xkbFirstEvent = 0;
    Keymap keymap;
    std::vector<Registration> registrations;
    int nextIdentifier = 1;
    bool remapScheduled = false;
    std::unique_ptr<QSocketNotifier> notifier;

    ~Private() override
    {
        if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
            dispatcher->removeNativeEventFilter(this);
        notifier.reset();
        if (owned && connection)
            xcb_disconnect(connection);
    }

    // Fails only on a broken connection or a screen number past the last screen; without XKB it
    // still succeeds, leaving xkbFirstEvent at 0 so no event is taken for an XKB one.
    bool initialise(int screenNumber)
    {
        if (!connection || xcb_connection_has_error(connection))
            return false;
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
        // Steps the roots iterator screenNumber times; e.g. screen 1 on a one-screen server leaves
        // rem at 0 and initialise fails.
        for (int i = 0; screens.rem && i < screenNumber; ++i)
            xcb_screen_next(&screens);
        if (!screens.rem)
            return false;
        root = screens.data->root;
        static const char xkbName[] = "XKEYBOARD";
        XcbReply<xcb_query_extension_reply_t> xkb(xcb_query_extension_reply(
            connection, xcb_query_extension(connection, std::strlen(xkbName), xkbName), nullptr));
        if (xkb && xkb->present)
            xkbFirstEvent = xkb->first_event;
        readKeymap();
        return true;
    }

    // Builds a complete Keymap in a local and assigns it at the end, so a failed reply leaves
    // defaults for its part instead of mixing old and new data.
    void readKeymap()
    {
        const xcb_setup_t *setup = xcb_get_setup(connection);
        Keymap fresh;
        fresh.minKeycode = setup->min_keycode;
        fresh.maxKeycode = setup->max_keycode;
        // Requests maxKeycode - minKeycode + 1 keycodes, e.g. 248 for the range 8..255.
        XcbReply<xcb_get_keyboard_mapping_reply_t> mapping(xcb_get_keyboard_mapping_reply(
            connection,
            xcb_get_keyboard_mapping(connection, fresh.minKeycode, fresh.maxKeycode - fresh.minKeycode + 1),
            nullptr));
        if (mapping) {
            fresh.keysymsPerKeycode = mapping->keysyms_per_keycode;
            const xcb_keysym_t *keysyms = xcb_get_keyboard_mapping_keysyms(mapping.get());
            fresh.keysyms.assign(keysyms, keysyms + xcb_get_keyboard_mapping_keysyms_length(mapping.get()));
        }
        XcbReply<xcb_get_modifier_mapping_reply_t> modifiers(
            xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr));
        if (modifiers) {
            const xcb_keycode_t *keycodes = xcb_get_modifier_mapping_keycodes(modifiers.get());
            const int perModifier = modifiers->keycodes_per_modifier;
            // The modifier that holds a key with the symbol; the first one wins.
            auto maskHolding = [&](std::initializer_list<xcb_keysym_t> symbols) -> std::uint16_t {
                // Rows 0..2 of the modifier map are Shift, Lock and Control, so only rows 3..7 are
                // searched; the row becomes the mask bit, e.g. row 3 gives 1 << 3, the Mod1 mask.
                for (int modifier = 3; modifier < 8; ++modifier) { // Mod1..Mod5
                    for (int i = 0; i < perModifier; ++i) {
                        const xcb_keycode_t keycode = keycodes[modifier * perModifier + i];
                        for (xcb_keysym_t symbol : symbols) {
                            // A zero keycode marks an unused slot in a row and is skipped; all
                            // columns of the key are searched here, unlike in keycodesFor.
                            if (keycode && fresh.keycodeHas(keycode, symbol, fresh.keysymsPerKeycode))
                                return std::uint16_t(1u << modifier);
                        }
                    }
                }
                return 0;
            };
            if (const std::uint16_t alt = maskHolding({KeysymAltL, KeysymAltR}))
                fresh.altMask = alt;
            if (const std::uint16_t super = maskHolding({KeysymSuperL, KeysymSuperR}))
                fresh.superMask = super;
            // Num Lock and Scroll Lock have no fallback: 0 means the lock is not a modifier and
            // adds no grab states.
            fresh.numLockMask = maskHolding({KeysymNumLock});
            fresh.scrollLockMask = maskHolding({KeysymScrollLock});
        }
        keymap = std::move(fresh);
    }

    // Alt and Win are translated through the current keymap, so they follow wherever the mapping
    // puts them; flags other than the four Hotkey ones are ignored.
    std::uint16_t xModifiers(int modifiers) const
    {
        std::uint16_t mask = 0;
        if (modifiers & HotkeyAlt)
            mask |= keymap.altMask;
        if (modifiers & HotkeyCtrl)
            mask |= XCB_MOD_MASK_CONTROL;
        if (modifiers & HotkeyShift)
            mask |= XCB_MOD_MASK_SHIFT;
        if (modifiers & HotkeyWin)
            mask |= keymap.superMask;
        return mask;
    }

    // Every grab one combination needs: each key with the symbol, under every combination of the
    // lock modifiers that are not part of the combination itself.
    std::vector<Grab> grabsFor(int virtualKey, int modifiers) const
    {
        const std::uint16_t base = xModifiers(modifiers);
        // Builds every combination of the lock bits that apply, each lock doubling the list; e.g.
        // with Caps Lock and Num Lock applying, the states are 0, Lock, NumLock and Lock|NumLock.
        std::vector<std::uint16_t> lockStates{0};
        for (std::uint16_t lock : {std::uint16_t(XCB_MOD_MASK_LOCK), keymap.numLockMask, keymap.scrollLockMask}) {
            if (lock == 0 || (base & lock))
                continue;
            // The size is taken before the inner loop so states added for this lock are not
            // extended again by the same lock.
            const std::size_t count = lockStates.size();
            for (std::size_t i = 0; i < count; ++i) {
                if (!(lockStates[i] & lock))
                    lockStates.push_back(lockStates[i] | lock);
            }
        }
        std::vector<Grab> grabs;
        for (xcb_keysym_t keysym : keysymsForVirtualKey(virtualKey)) {
            for (xcb_keycode_t keycode : keymap.keycodesFor(keysym)) {
                for (std::uint16_t lock : lockStates) {
                    const Grab grab{keycode, std::uint16_t(base | lock)};
                    // Duplicates are dropped, e.g. when both keysyms of 65 sit on the same
                    // keycode, so each grab is requested once.
                    if (std::find(grabs.begin(), grabs.end(), grab) == grabs.end())
                        grabs.push_back(grab);
                }
            }
        }
        return grabs;
    }

    // Makes all the grabs, waiting for the server's answer to each; when any is refused, the
    // ones made are taken back and false is returned.
    bool grabAll(const std::vector<Grab> &grabs)
    {
        std::vector<xcb_void_cookie_t> cookies;
        cookies.reserve(grabs.size());
        // Key events go to the root window, never to whichever of our windows has the focus, so
        // they are always told apart from typing in our own windows.
        for (const Grab &grab : grabs) {
            // All grabs are queued before any is checked, so the server answers them together
            // instead of one round trip each.
            cookies.push_back(xcb_grab_key_checked(connection, 0, root, grab.modifiers, grab.keycode,
                                                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        }
        // BadAccess: another client holds the combination. Any other error means the server
        // would not take the grab either, which comes to the same for the caller.
        bool refused = false;
        for (xcb_void_cookie_t cookie : cookies) {
            // Every cookie is still checked after the first refusal, so no error is left pending
            // in xcb; the wrapper frees each error.
            XcbReply<xcb_generic_error_t> error(xcb_request_check(connection, cookie));
            refused = refused || error != nullptr;
        }
        if (refused)
            ungrabAll(grabs);
        return !refused;
    }

    // Ungrabbing only ever affects our own grabs, so it is safe for grabs that were refused.
    void ungrabAll(const std::vector<Grab> &grabs)
    {
        std::vector<xcb_void_cookie_t> cookies;
        cookies.reserve(grabs.size());
        for (const Grab &grab : grabs)
            cookies.push_back(xcb_ungrab_key_checked(connection, grab.keycode, root, grab.modifiers));
        // Checked so that a failure never reaches Qt's event queue when we share its connection.
        for (xcb_void_cookie_t cookie : cookies)
            std::free(xcb_request_check(connection, cookie));
    }

    // Needed because the server does not refuse a client's repeat of its own grab: a combination
    // already registered, or any grab overlapping an existing registration's grabs, is turned down
    // here instead.
    bool heldByUs(int virtualKey, int modifiers, const std::vector<Grab> &grabs) const
    {
        for (const Registration &registration : registrations) {
            if (registration.virtualKey == virtualKey && registration.modifiers == modifiers)
                return true;
            for (const Grab &grab : grabs) {
                if (std::find(registration.grabs.begin(), registration.grabs.end(), grab) != registration.grabs.end())
                    return true;
            }
        }
        return false;
    }

    void regrabAll()
    {
        // Cleared before the work so a mapping change noticed after this point schedules a fresh
        // pass instead of being swallowed.
        remapScheduled = false;
        if (xcb_connection_has_error(connection))
            return;
        // Every registration is ungrabbed before any is grabbed again, so one registration's new
        // grabs are never undone by ungrabbing another's old ones.
        for (Registration &registration : registrations)
            ungrabAll(registration.grabs);
        readKeymap();
        for (Registration &registration : registrations) {
            registration.grabs = grabsFor(registration.virtualKey, registration.modifiers);
            // A combination another client took meanwhile stays registered but holds no keys.
            if (!grabAll(registration.grabs))
                registration.grabs.clear();
        }
        // Emitted once every registration has been tried, whether or not each got its grabs back.
        emit q->keyboardMappingChanged();
    }

    void scheduleRegrab()
    {
        if (remapScheduled)
            return;
        // The zero-delay single shot runs on a later pass of the event loop and is tied to q, so
        // it does not run once the service is gone.
        remapScheduled = true;
        // Mapping changes come in bursts; one re-grab after the burst is enough.
        QTimer::singleShot(0, q, [this] { regrabAll(); });
    }

    const Registration *registrationForKey(xcb_keycode_t keycode, std::uint16_t state) const
    {
        // Only the low eight bits are modifier keys; lock bits are masked out on both sides, so
        // e.g. Control plus the key with Num Lock on matches the grab made with Control|NumLock.
        const std::uint16_t pressed = state & 0xff & ~keymap.lockMasks();
        for (const Registration &registration : registrations) {
            for (const Grab &grab : registration.grabs) {
                if (grab.keycode == keycode && (grab.modifiers & ~keymap.lockMasks()) == pressed)
                    return &registration;
            }
        }
        return nullptr;
    }

    // Releases are matched by keycode alone, so a release of any grabbed keycode is consumed
    // whatever modifiers are held.
    bool holdsKey(xcb_keycode_t keycode) const
    {
        return std::any_of(registrations.begin(), registrations.end(), [keycode](const Registration &r) {
            return std::any_of(r.grabs.begin(), r.grabs.end(), [keycode](const Grab &g) { return g.keycode == keycode; });
        });
    }

    // True when the event was one of our hotkeys and nobody else should see it.
    bool handleEvent(const xcb_generic_event_t *event)
    {
        // The top bit marks events sent by another client through SendEvent; masking it handles
        // those like server events.
        const std::uint8_t type = event->response_type & 0x7f;
        switch (type) {
        case XCB_KEY_PRESS: {
            const auto *press = reinterpret_cast<const xcb_key_press_event_t *>(event);
            // Only presses reported for our root window are matched; any other window's press is
            // left for Qt.
            if (press->event != root)
                return false;
            const Registration *registration = registrationForKey(press->detail, press->state);
            if (!registration)
                return false;
            // Handed on through the event loop, so whatever the receiver runs happens outside the
            // handling of this X event.
            const int modifiers = registration->modifiers;
            const int virtualKey = registration->virtualKey;
            QMetaObject::invokeMethod(
                q, [service = QPointer<X11HotkeyService>(q), modifiers, virtualKey] {
                    if (service)
                        emit service->pressed(modifiers, virtualKey);
                },
                Qt::QueuedConnection);
            return true;
        }
        case XCB_KEY_RELEASE: {
            const auto *release = reinterpret_cast<const xcb_key_release_event_t *>(event);
            // Consuming the release keeps it from Qt along with its press.
            return release->event == root && holdsKey(release->detail);
        }
        case XCB_MAPPING_NOTIFY: {
            const auto *mapping = reinterpret_cast<const xcb_mapping_notify_event_t *>(event);
            // Pointer mapping changes are ignored; only keyboard and modifier changes affect the
            // grabs.
            if (mapping->request == XCB_MAPPING_KEYBOARD || mapping->request == XCB_MAPPING_MODIFIER)
                scheduleRegrab();
            return false;
        }
        default:
            // Clients that use XKB, as Qt does, hear of mapping changes through XKB events only.
            if (xkbFirstEvent != 0 && type == xkbFirstEvent) {
                const std::uint8_t xkbType = reinterpret_cast<const std::uint8_t *>(event)[1];
                if (xkbType == XkbNewKeyboardNotify || xkbType == XkbMapNotify)
                    scheduleRegrab();
            }
            return false;
        }
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        // The filter sees every native event type; only xcb events are handled.
        if (eventType != "xcb_generic_event_t")
            return false;
        // Returning true stops Qt from delivering the event any further.
        return handleEvent(static_cast<const xcb_generic_event_t *>(message));
    }

    // Our own connection: reads everything that has arrived. Events also pile up inside xcb
    // while we wait for replies, so this runs after each of our own requests as well.
    void readOwnEvents()
    {
        // Events from xcb_poll_for_event belong to the caller and are freed here; handleEvent's
        // result is ignored because nothing else reads this connection.
        while (xcb_generic_event_t *event = xcb_poll_for_event(connection)) {
            handleEvent(event);
            std::free(event);
        }
        // Once the connection has an error the notifier is disabled, since polling yields no more
        // events.
        if (xcb_connection_has_error(connection) && notifier)
            notifier->setEnabled(false);
    }

    // Reading on a later event-loop pass means events found are handled after claim or release has
    // returned.
    void afterRequests()
    {
        if (owned)
            QTimer::singleShot(0, q, [this] { readOwnEvents(); });
    }
};

X11HotkeyService::X11HotkeyService(std::unique_ptr<Private> data) : d(std::move(data))
{
    d->q = this;
    // Its own connection is read through a socket notifier, and drained once at once in case the
    // replies waited for during initialise left events queued inside xcb.
    if (d->owned) {
        d->notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(d->connection),
                                                        QSocketNotifier::Read);
        QObject::connect(d->notifier.get(), &QSocketNotifier::activated, this, [this] { d->readOwnEvents(); });
        d->afterRequests();
    } else {
        // On Qt's connection events reach handleEvent only through this filter, which Private's
        // destructor removes again.
        QCoreApplication::instance()->installNativeEventFilter(d.get());
    }
}

std::unique_ptr<X11HotkeyService> X11HotkeyService::open()
{
    if (auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr) {
        auto data = std::make_unique<Private>();
        data->connection = x11->connection();
        // Qt works on the default screen of $DISPLAY.
        char *host = nullptr;
        int display = 0, screenNumber = 0;
        // Parsing a null name reads $DISPLAY for the screen number, with screen 0 when parsing
        // fails; the host string xcb allocates is freed here.
        if (xcb_parse_display(nullptr, &host, &display, &screenNumber))
            std::free(host);
        else
            screenNumber = 0;
        // When the borrowed connection cannot be initialised, a connection of its own is tried
        // instead.
        if (data->initialise(screenNumber))
            return std::unique_ptr<X11HotkeyService>(new X11HotkeyService(std::move(data)));
    }
    return connect();
}

std::unique_ptr<X11HotkeyService> X11HotkeyService::connect(const QByteArray &displayName)
{
    auto data = std::make_unique<Private>();
    int screenNumber = 0;
    // owned is set before initialise so that, on failure, destroying data still disconnects;
    // xcb_connect returns a connection object even on failure, which initialise detects through
    // xcb_connection_has_error.
    data->connection = xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), &screenNumber);
    data->owned = true;
    if (!data->initialise(screenNumber))
        return nullptr;
    return std::unique_ptr<X11HotkeyService>(new X11HotkeyService(std::move(data)));
}

X11HotkeyService::~X11HotkeyService()
{
    // Qt's connection is gone once the application object is; our grabs went with it.
    const bool connectionAlive = d->owned || qGuiApp;
    // Grabs are removed and flushed here, before Private's destructor disconnects an owned
    // connection; on Qt's connection only while qGuiApp still exists.
    if (connectionAlive && !xcb_connection_has_error(d->connection)) {
        for (const Registration &registration : d->registrations)
            d->ungrabAll(registration.grabs);
        xcb_flush(d->connection);
    }
}

int X11HotkeyService::claim(const QString &name, int virtualKey, int modifiers)
{
    // Returns 0 for a broken connection, for a combination overlapping our own registrations and
    // for any refused grab.
    if (xcb_connection_has_error(d->connection))
        return 0;
    std::vector<Grab> grabs = d->grabsFor(virtualKey, modifiers);
    if (d->heldByUs(virtualKey, modifiers, grabs))
        return 0;
    const bool granted = d->grabAll(grabs);
    d->afterRequests();
    if (!granted)
        return 0;
    // Identifiers start at 1 and only grow, so 0 can mean failure and a released identifier is not
    // handed out again.
    const int identifier = d->nextIdentifier++;
    d->registrations.push_back({identifier, name, virtualKey, modifiers, std::move(grabs)});
    return identifier;
}

void X11HotkeyService::release(int identifier)
{
    // 0 and negative values are never issued, so they are ignored, as is an unknown or already
    // released identifier.
    if (identifier <= 0)
        return;
    const auto it = std::find_if(d->registrations.begin(), d->registrations.end(),
                                 [identifier](const Registration &r) { return r.identifier == identifier; });
    if (it == d->registrations.end())
        return;
    // On a broken connection the registration is still dropped locally, without contacting the
    // server.
    if (!xcb_connection_has_error(d->connection))
        d->ungrabAll(it->grabs);
    d->registrations.erase(it);
    d->afterRequests();
}

bool X11HotkeyService::usesQtConnection() const
{
    return !d->owned;
}

QString X11HotkeyService::windowManagerName() const
{
    xcb_connection_t *connection = d->connection;
    if (xcb_connection_has_error(connection))
        return {};
    // only_if_exists is 1, so an atom no client has interned comes back as NONE and the result is
    // an empty name.
    const auto atom = [connection](const char *name) -> xcb_atom_t {
        auto reply = xcbReply(xcb_intern_atom_reply, connection,
                              xcb_intern_atom(connection, 1, std::uint16_t(std::strlen(name)), name));
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    };
    const xcb_atom_t check = atom("_NET_SUPPORTING_WM_CHECK");
    const xcb_atom_t name = atom("_NET_WM_NAME");
    const xcb_atom_t utf8 = atom("UTF8_STRING");
    if (check == XCB_ATOM_NONE || name == XCB_ATOM_NONE || utf8 == XCB_ATOM_NONE)
        return {};
    auto window = xcbReply(xcb_get_property_reply, connection,
                           xcb_get_property(connection, 0, d->root, check, XCB_ATOM_WINDOW, 0, 1));
    // The check property must hold exactly one 32-bit window, i.e. 4 bytes of value.
    if (!window || xcb_get_property_value_length(window.get()) != 4)
        return {};
    const xcb_window_t wm = *static_cast<const xcb_window_t *>(xcb_get_property_value(window.get()));
    // Asks for at most 256 four-byte units, i.e. 1024 bytes of the name; a longer name is cut
    // there.
    auto text = xcbReply(xcb_get_property_reply, connection,
                         xcb_get_property(connection, 0, wm, name, utf8, 0, 256));
    if (!text)
        return {};
    return QString::fromUtf8(static_cast<const char *>(xcb_get_property_value(text.get())),
                             xcb_get_property_value_length(text.get()));
}
