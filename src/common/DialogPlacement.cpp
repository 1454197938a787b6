#include "common/DialogPlacement.h"

#include "common/Rounding.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

void SetDialogClientSize(QWidget *dialog, int width, int height)
{
    // A Qt widget's size is its client area; the window manager adds the frame outside it.
    if (dialog)
        dialog->resize(width, height);
}

void CentreOnMonitorOf(QWidget *dialog, const QWidget *window)
{
    if (!dialog || !window)
        return;
    const QScreen *screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    CentreOnMonitor(dialog, screen->geometry());
}

void CentreOnMonitor(QWidget *dialog, const QRect &monitor)
{
    if (!dialog || monitor.isEmpty())
        return;
    // Before the dialog is first shown its frame is not known yet; its client size stands in.
    const QSize outer = dialog->isVisible() ? dialog->frameGeometry().size() : dialog->size();
    const int top = int(roundHalfEven((monitor.height() - outer.height()) / 2.0)) + monitor.top();
    const int left = int(roundHalfEven((monitor.width() - outer.width()) / 2.0)) + monitor.left();
    dialog->move(left, top);
}
