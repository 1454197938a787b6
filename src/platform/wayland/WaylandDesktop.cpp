/*
 * Builds the Wayland desktop backend. open picks the screen source: screen copies when the
 * compositor offers the wlroots manager, otherwise the portal, but only after checking that the
 * portal is reachable. Windows and input always come from the wrapped backend. The constructor
 * adds sway's window tree when its IPC answers, and services then hands out that tree in place of
 * the wrapped backend's windows.
 */
#include "platform/wayland/WaylandDesktop.h"

#include "platform/wayland/PortalScreenSource.h"
#include "platform/wayland/SwayIpc.h"
#include "platform/wayland/SwayWindowTree.h"
#include "platform/wayland/WaylandConnection.h"
#include "platform/wayland/WaylandScreenSource.h"

WaylandDesktop::WaylandDesktop(std::unique_ptr<WaylandConnection> connection,
    std::unique_ptr<ScreenSource> screen, std::unique_ptr<DesktopBackend> windowsAndInput)
    : m_connection(std::move(connection)), m_screen(std::move(screen)),
      m_windowsAndInput(std::move(windowsAndInput))
{
    // A failed IPC connection is not an error: the desktop then works without sway's tree, and
    // services reports only the wrapped backend's windows.
    if (Result<std::unique_ptr<SwayIpc>> ipc = SwayIpc::connect())
        m_swayWindows
            = std::make_unique<SwayWindowTree>(std::move(ipc).value(), m_windowsAndInput->services().windows);
}

WaylandDesktop::~WaylandDesktop()
{
    // The screen may use the connection, the sway tree the inner one; they go first.
    m_swayWindows.reset();
    m_screen.reset();
}

Result<std::unique_ptr<WaylandDesktop>> WaylandDesktop::open(
    std::unique_ptr<DesktopBackend> windowsAndInput, const QByteArray &displayName)
{
    Result<std::unique_ptr<WaylandConnection>> connection = WaylandConnection::open(displayName);
    if (!connection)
        return connection.error();
    if ((*connection)->screencopy()) {
        // The source keeps a reference to the connection object itself; moving the unique_ptr into
        // the desktop below does not move that object, so the reference stays valid.
        auto screen = std::make_unique<WaylandScreenSource>(**connection);
        return std::unique_ptr<WaylandDesktop>(
            new WaylandDesktop(std::move(connection).value(), std::move(screen), std::move(windowsAndInput)));
    }
    if (const Status portal = PortalScreenSource::available(); !portal) {
        return Error {
            QStringLiteral("the compositor offers no screen copies (zwlr_screencopy_manager_v1) and %1")
                .arg(portal.error().message)};
    }
    // On this path the connection is released when open returns, so m_connection stays null, which
    // is what grabber and screenCopy test.
    return std::unique_ptr<WaylandDesktop>(
        new WaylandDesktop(nullptr, std::make_unique<PortalScreenSource>(), std::move(windowsAndInput)));
}

WaylandScreenSource *WaylandDesktop::screenCopy()
{
    // The cast holds because m_connection is set only on the screen-copy path, where m_screen is a
    // WaylandScreenSource.
    return m_connection ? static_cast<WaylandScreenSource *>(m_screen.get()) : nullptr;
}

DesktopServices WaylandDesktop::services()
{
    const DesktopServices inner = m_windowsAndInput->services();
    // Without sway's tree only the XWayland windows are known, which on most Wayland desktops are
    // few or none of those the user sees.
    return {*m_screen, m_swayWindows ? *m_swayWindows : inner.windows, inner.input, inner.scrollViews,
        m_swayWindows != nullptr};
}
