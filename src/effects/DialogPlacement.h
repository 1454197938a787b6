#pragma once

#include <QSize>

class QWidget;

// Gives a dialog an exact client size and centres it on the monitor that holds `anchor` (the
// editor window when one exists, else the capture panel); on the primary screen when there is
// no anchor. Called when the dialog shows, so the window frame is known where it can be.
void placeDialog(QWidget *dialog, QSize clientSize, const QWidget *anchor);
