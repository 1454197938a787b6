/*
 * Keeps a guarded pointer to one editor window, which reads as null once that window is destroyed.
 */
#include "editor/CurrentEditor.h"

#include "editor/TMainWin.h"

#include <QPointer>

namespace {
QPointer<TMainWin> g_current;
}

TMainWin *CurrentEditor()
{
    // Null when no editor was set or when the last one set has since been destroyed.
    return g_current.data();
}

void setCurrentEditor(TMainWin *editor)
{
    g_current = editor;
}
