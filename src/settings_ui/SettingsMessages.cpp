/*
 * Builds the settings dialogs' message box and text prompt on the toolkit's standard dialogs. Each
 * is framed by UseFixedDialogFrame, and its OK and Cancel buttons are captioned directly.
 * CaptionOkCancel gives the button boxes inside any other dialog the same captions. Both dialog
 * functions run their dialog modally and return only after it closes.
 */
#include "settings_ui/SettingsMessages.h"

#include "common/ProgramTitle.h"
#include "settings_ui/SettingsControls.h"
#include "settings_ui/SettingsRules.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int PromptMinimumWidth = 300;

} // namespace

QMessageBox::StandardButton ShowSettingsMessage(QWidget *parent, QMessageBox::Icon icon, const QString &text,
    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, programTitle(), MessageText(text), buttons, parent);
    UseFixedDialogFrame(&box);
    // Only the buttons asked for exist, so each caption is set just when box.button finds that
    // button.
    if (QAbstractButton *ok = box.button(QMessageBox::Ok))
        ok->setText(QStringLiteral("确定"));
    if (QAbstractButton *cancel = box.button(QMessageBox::Cancel))
        cancel->setText(QStringLiteral("取消"));
    // With NoButton, the choice of default is left to QMessageBox itself.
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    box.exec();
    const QMessageBox::StandardButton pressed = box.standardButton(box.clickedButton());
    // Esc or the window's close button: the answer of the escape button, Cancel when there is one.
    if (pressed == QMessageBox::NoButton)
        return buttons.testFlag(QMessageBox::Cancel) ? QMessageBox::Cancel : QMessageBox::Ok;
    return pressed;
}

void CaptionOkCancel(QWidget *dialog)
{
    // findChildren searches all descendants, so every button box inside the dialog gets the
    // captions; a dialog without one is left unchanged.
    for (QDialogButtonBox *buttons : dialog->findChildren<QDialogButtonBox *>()) {
        if (QPushButton *ok = buttons->button(QDialogButtonBox::Ok))
            ok->setText(QStringLiteral("确定"));
        if (QPushButton *cancel = buttons->button(QDialogButtonBox::Cancel))
            cancel->setText(QStringLiteral("取消"));
    }
}

std::optional<QString> AskSettingsText(
    QWidget *parent, const QString &caption, const QString &prompt, const QString &text)
{
    QInputDialog input(parent);
    input.setObjectName(QStringLiteral("TemplatePrompt"));
    UseFixedDialogFrame(&input);
    input.setWindowTitle(caption);
    input.setLabelText(prompt);
    input.setInputMode(QInputDialog::TextInput);
    input.setTextValue(text);
    input.setOkButtonText(QStringLiteral("确定"));
    input.setCancelButtonText(QStringLiteral("取消"));
    // Room for a template of a usual length without scrolling. The dialog sizes itself to its
    // layout, so the field asks for the room.
    if (auto *field = input.findChild<QLineEdit *>())
        field->setMinimumWidth(PromptMinimumWidth);
    // Cancel, Esc and the close button all end here with nothing.
    if (input.exec() != QDialog::Accepted)
        return std::nullopt;
    // The text comes back as typed, blanks included; TFileTemplateWin trims it before use.
    return input.textValue();
}
