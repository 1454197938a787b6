#pragma once

#include <QMessageBox>
#include <QString>

#include <optional>

class QWidget;

// The message boxes and the text prompt of the settings dialogs. Their buttons read "确定" and
// "取消" like the dialogs' own, whether or not the toolkit's translations are installed.

// Shows `text` ("\r" as a line break) and returns the button pressed.
QMessageBox::StandardButton ShowSettingsMessage(QWidget *parent, QMessageBox::Icon icon, const QString &text,
    QMessageBox::StandardButtons buttons = QMessageBox::Ok,
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

// Captions the OK and Cancel buttons of a standard dialog (the colour chooser) "确定" and "取消".
void CaptionOkCancel(QWidget *dialog);

// A one-line text prompt with a caption, a prompt and an initial text; nothing when cancelled.
std::optional<QString> AskSettingsText(
    QWidget *parent, const QString &caption, const QString &prompt, const QString &text);
