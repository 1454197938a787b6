#pragma once

#include "platform/picture/Picture.h"

#include <QRect>

class QWidget;
class TProgramSettings;

// How a print command ended.
enum class PrintOutcome { NoPrinter, Printed, Cancelled };

// Shows the error message "未找到打印机 !".
void showNoPrinterMessage(QWidget *parent);

// The print command shared by the editor and the capture panel's printer destination: without a
// printer queue it shows "未找到打印机 !" and stops; otherwise it runs the print dialog modally on
// a copy of `picture`. The dialog centres on `monitor` (the editor's monitor when the editor is
// visible, else the panel's). With `ownTaskbarButton` (the panel's printer destination) the
// dialog is a window of its own on the taskbar rather than a child of `parent`. The dialog's
// choices are stored in `settings` however it closes.
PrintOutcome printWithDialog(TProgramSettings &settings, const Picture &picture, const QRect &monitor,
                             QWidget *parent, bool ownTaskbarButton = false);
