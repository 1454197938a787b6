/*
 * Fixes a dialog's client size and centres its frame on one monitor. The monitor is the screen
 * under the anchor's frame centre, else the anchor's own screen, else the primary screen. With no
 * screen at all the dialog keeps its current position.
 */
#include "effects/DialogPlacement.h"

#include "common/Rounding.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

void placeDialog(QWidget *dialog, QSize clientSize, const QWidget *anchor)
{
    dialog->setFixedSize(clientSize);
    QScreen *screen = nullptr;
    if (anchor)
        screen = QGuiApplication::screenAt(anchor->frameGeometry().center());
    if (!screen && anchor)
        screen = anchor->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect monitor = screen->geometry();
    // The frame adds what the window manager draws around the client area, once it is known.
    const QSize frame = dialog->frameGeometry().size().expandedTo(clientSize);
    // Half the spare room, rounded, plus the monitor's origin: a 1920-wide monitor at x = 1920 and
    // a 600-wide frame give 660 + 1920 = 2580.
    const int left = roundToInt((monitor.width() - frame.width()) / 2.0) + monitor.left();
    const int top = roundToInt((monitor.height() - frame.height()) / 2.0) + monitor.top();
    dialog->move(left, top);
}
