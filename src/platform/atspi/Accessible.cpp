#include "platform/atspi/Accessible.h"

bool Accessible::isNull() const
{
    // Toolkits answer "no object" with a path of their own rather than an empty reply.
    return service.isEmpty() || path.isEmpty() || path == QLatin1String("/org/a11y/atspi/null");
}
