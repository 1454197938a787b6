#include "platform/wayland/WaylandDesktop.h"

#include "platform/wayland/WaylandConnection.h"
#include "platform/wayland/WaylandScreenSource.h"

WaylandDesktop::WaylandDesktop(
    std::unique_ptr<WaylandConnection> connection, std::unique_ptr<DesktopBackend> windowsAndInput)
    : m_connection(std::move(connection)), m_screen(std::make_unique<WaylandScreenSource>(*m_connection)),
      m_windowsAndInput(std::move(windowsAndInput))
{
}

WaylandDesktop::~WaylandDesktop()
{
    // The screen uses the connection; it goes first.
    m_screen.reset();
}

Result<std::unique_ptr<WaylandDesktop>> WaylandDesktop::open(
    std::unique_ptr<DesktopBackend> windowsAndInput, const QByteArray &displayName)
{
    Result<std::unique_ptr<WaylandConnection>> connection = WaylandConnection::open(displayName);
    if (!connection)
        return connection.error();
    if (!(*connection)->screencopy())
        return Error {QStringLiteral("the compositor offers no screen copies (zwlr_screencopy_manager_v1)")};
    return std::unique_ptr<WaylandDesktop>(
        new WaylandDesktop(std::move(connection).value(), std::move(windowsAndInput)));
}

DesktopServices WaylandDesktop::services()
{
    const DesktopServices inner = m_windowsAndInput->services();
    return {*m_screen, inner.windows, inner.input};
}
