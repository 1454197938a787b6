/*
 * Builds the Wayland desktop over the window and input services handed in, returning it as a
 * DesktopBackend or passing its opening error on.
 */
#include "platform/loader/NativeBackends.h"

#include "platform/wayland/WaylandDesktop.h"

Result<std::unique_ptr<DesktopBackend>> openWaylandDesktop(std::unique_ptr<DesktopBackend> windowsAndInput)
{
    Result<std::unique_ptr<WaylandDesktop>> desktop = WaylandDesktop::open(std::move(windowsAndInput));
    if (!desktop)
        return desktop.error();
    return std::unique_ptr<DesktopBackend>(std::move(desktop).value());
}
