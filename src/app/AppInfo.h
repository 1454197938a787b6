#pragma once

#include "common/ProgramTitle.h"

#include <QString>

// Names the program is known by on the desktop.
namespace AppInfo {
inline QString displayName()
{
    return programTitle();
}
inline QString panelWindowClass()
{
    return QStringLiteral("QuorbelScreenCapturePanel");
}
} // namespace AppInfo
