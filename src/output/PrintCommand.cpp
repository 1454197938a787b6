/*
 * Runs the print command. Without an installed printer it shows the error and stops. Otherwise it
 * runs the print dialog modally and copies the dialog's edited settings back into the caller's
 * settings, whether the dialog printed or was cancelled.
 */
#include "output/PrintCommand.h"

#include "common/ProgramTitle.h"
#include "output/PicturePrinter.h"
#include "output/TPrintWindow.h"

#include <QGuiApplication>
#include <QMessageBox>

void showNoPrinterMessage(QWidget *parent)
{
    QMessageBox::critical(parent, programTitle(), QStringLiteral("未找到打印机 !"), QMessageBox::Ok);
}

PrintOutcome printWithDialog(TProgramSettings &settings, const Picture &picture, const QRect &monitor,
    QWidget *parent, bool ownTaskbarButton)
{
    if (!printerInstalled()) {
        showNoPrinterMessage(parent);
        return PrintOutcome::NoPrinter;
    }
    // With its own taskbar button the dialog gets no parent, so it stands as a window of its own,
    // and its modality is then set to the whole application explicitly.
    TPrintWindow dialog(settings, picture, monitor, ownTaskbarButton ? nullptr : parent);
    if (ownTaskbarButton)
        dialog.setWindowModality(Qt::ApplicationModal);
    const bool printed = dialog.exec() == QDialog::Accepted;
    // The dialog's choices are kept whether or not it printed.
    settings = dialog.editedSettings();
    return printed ? PrintOutcome::Printed : PrintOutcome::Cancelled;
}
