#pragma once

class QRect;
class QWidget;

// Gives a dialog a client area of exactly width x height pixels.
void SetDialogClientSize(QWidget *dialog, int width, int height);

// Centres a dialog (its outer frame) on the monitor that holds `window`: the capture panel for
// CentreOnPanelMonitor, the editor window for CentreOnEditorMonitor. Halves are rounded to even.
// Nothing happens when either widget is missing.
void CentreOnMonitorOf(QWidget *dialog, const QWidget *window);
// The same on a monitor given by its bounds (screen coordinates).
void CentreOnMonitor(QWidget *dialog, const QRect &monitor);
inline void CentreOnPanelMonitor(QWidget *dialog, const QWidget *panel)
{
    CentreOnMonitorOf(dialog, panel);
}
inline void CentreOnEditorMonitor(QWidget *dialog, const QWidget *editor)
{
    CentreOnMonitorOf(dialog, editor);
}
