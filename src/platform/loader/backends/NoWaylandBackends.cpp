/*
 * Always refuses the Wayland desktop; the services passed in are dropped.
 */
#include "platform/loader/NativeBackends.h"

Result<std::unique_ptr<DesktopBackend>> openWaylandDesktop(std::unique_ptr<DesktopBackend>)
{
    return Error {QStringLiteral("built without Wayland")};
}
