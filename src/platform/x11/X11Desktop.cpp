/*
 * Builds the X11 desktop backend around one connection, preferring Qt's own when the application
 * runs on Qt's xcb platform and otherwise opening one to a display. The connection is created
 * first and the screen source, window tree and input services are built on it, with the
 * scroll-view finder built on the window tree. The setters and queries forward to the screen
 * source or to the connection.
 */
#include "platform/x11/X11Desktop.h"

#include "platform/atspi/AtspiScrollViews.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11Input.h"
#include "platform/x11/X11ScreenSource.h"
#include "platform/x11/X11WindowTree.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

// Initialisers run in declaration order, not list order: m_connection is declared first so
// *m_connection is valid for the services, and m_windows is declared before m_scrollViews, which
// is built on it.
X11Desktop::X11Desktop(std::unique_ptr<X11Connection> connection)
    : m_connection(std::move(connection)), m_screen(std::make_unique<X11ScreenSource>(*m_connection)),
      m_windows(std::make_unique<X11WindowTree>(*m_connection)),
      m_input(std::make_unique<X11Input>(*m_connection)),
      m_scrollViews(std::make_unique<AtspiScrollViewFinder>(*m_windows))
{
}

X11Desktop::~X11Desktop()
{
    // The services use the connection; they go first.
    m_scrollViews.reset();
    m_input.reset();
    // The window tree is reset only after the scroll-view finder that was built on it.
    m_windows.reset();
    m_screen.reset();
}

std::unique_ptr<X11Desktop> X11Desktop::open()
{
    Result<std::unique_ptr<X11Desktop>> desktop = tryOpen();
    // The error from tryOpen is dropped here; callers that want the reason call tryOpen.
    return desktop ? std::move(desktop).value() : nullptr;
}

Result<std::unique_ptr<X11Desktop>> X11Desktop::tryOpen()
{
    if (auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr) {
        // A null borrow falls through to opening a connection of its own rather than failing.
        if (auto connection = X11Connection::borrow(x11->connection()))
            return std::unique_ptr<X11Desktop>(new X11Desktop(std::move(connection)));
    }
    Result<std::unique_ptr<X11Connection>> connection = X11Connection::open();
    if (!connection)
        return connection.error();
    return std::unique_ptr<X11Desktop>(new X11Desktop(std::move(connection).value()));
}

std::unique_ptr<X11Desktop> X11Desktop::connect(const QByteArray &displayName)
{
    // An empty name passes null, so the default display is used; a failure yields null without a
    // reason.
    auto connection = X11Connection::open(displayName.isEmpty() ? nullptr : displayName.constData());
    if (!connection)
        return nullptr;
    return std::unique_ptr<X11Desktop>(new X11Desktop(std::move(connection).value()));
}

void X11Desktop::setMonitorQuery(X11MonitorQuery query)
{
    m_screen->setMonitorQuery(query);
}

void X11Desktop::setSharedMemoryAllowed(bool allowed)
{
    m_screen->setSharedMemoryAllowed(allowed);
}

bool X11Desktop::usesSharedMemory() const
{
    return m_screen->usesSharedMemory();
}

bool X11Desktop::windowManagerRunning()
{
    return m_connection->windowManagerCheck() != 0;
}

DesktopServices X11Desktop::services()
{
    return {*m_screen, *m_windows, *m_input, *m_scrollViews, true};
}
