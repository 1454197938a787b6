#pragma once

// Small helpers over xcb shared by the X11 backend. Only files in this folder include xcb.

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <type_traits>

struct FreeDeleter {
    void operator()(void *pointer) const { std::free(pointer); }
};

// xcb hands out replies allocated with malloc; the caller frees them.
template <typename T> using XcbReply = std::unique_ptr<T, FreeDeleter>;

// Waits for the reply to `cookie`; an error reply gives null (and is freed here, so it never
// reaches the event queue that Qt reads when we share its connection).
template <typename ReplyFunction, typename Cookie>
auto xcbReply(ReplyFunction function, xcb_connection_t *connection, Cookie cookie)
{
    xcb_generic_error_t *error = nullptr;
    auto *reply = function(connection, cookie, &error);
    std::free(error);
    return XcbReply<std::remove_pointer_t<decltype(reply)>>(reply);
}

// Waits for a checked request without a reply; true when it succeeded.
inline bool xcbSucceeded(xcb_connection_t *connection, xcb_void_cookie_t cookie)
{
    XcbReply<xcb_generic_error_t> error(xcb_request_check(connection, cookie));
    return !error;
}
