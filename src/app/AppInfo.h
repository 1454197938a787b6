#pragma once

#include <QString>

// Names the program is known by on the desktop.
namespace AppInfo {
inline QString displayName() { return QStringLiteral("Quorbel Capture"); }
inline QString panelWindowClass() { return QStringLiteral("QuorbelScreenCapturePanel"); }
} // namespace AppInfo
