#pragma once

#include <QString>

// The program's name as the user sees it, the caption of its message boxes. It is deliberately
// not the application's display name: Qt would append that to every window title on X11.
inline QString programTitle()
{
    return QStringLiteral("Quorbel Capture");
}
