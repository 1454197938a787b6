/*
 * Answers questions about the X session, each over a new connection to the default display that
 * closes when the function returns. connect() turns xcb's error-carrying connection object into a
 * null. clipboardManagerRuns interns the atom and then asks for its selection owner, and returns
 * false when any step fails.
 */
#include "platform/x11/X11Session.h"

#include "platform/x11/XcbUtil.h"

#include <cstring>

namespace {

struct Disconnect {
    void operator()(xcb_connection_t *connection) const { xcb_disconnect(connection); }
};
using Connection = std::unique_ptr<xcb_connection_t, Disconnect>;

Connection connect()
{
    // xcb_connect always returns a connection object; a failed one only reports its error.
    Connection connection(xcb_connect(nullptr, nullptr));
    if (xcb_connection_has_error(connection.get()))
        return nullptr;
    return connection;
}

} // namespace

namespace X11Session {

bool displayAnswers()
{
    // Testing the owning pointer is the whole check; the connection is closed again at once.
    return bool(connect());
}

bool clipboardManagerRuns()
{
    const Connection connection = connect();
    if (!connection)
        return false;
    constexpr char name[] = "CLIPBOARD_MANAGER";
    const auto atom = xcbReply(xcb_intern_atom_reply, connection.get(),
        xcb_intern_atom(connection.get(), 0, std::strlen(name), name));
    if (!atom)
        return false;
    const auto owner = xcbReply(xcb_get_selection_owner_reply, connection.get(),
        xcb_get_selection_owner(connection.get(), atom->atom));
    return owner && owner->owner != XCB_NONE;
}

} // namespace X11Session
