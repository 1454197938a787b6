#pragma once

#include "settings/TProgramSettings.h"

#include <QDialog>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// Asks for the caption text of a capture: a multi-line box, "添加题注" (add caption), "取消"
// (cancel) and "选项" (options, the caption settings).
class TMyMultilineInput : public QDialog {
    Q_OBJECT

public:
    // `anchor` is the window whose monitor the dialog centres on: the capture editor when one
    // exists, else the capture panel.
    TMyMultilineInput(const TProgramSettings &settings, const QWidget *anchor, QWidget *parent = nullptr);

    // The dialog's copy of the settings, with what "选项" changed; the caller takes it back.
    const TProgramSettings &editedSettings() const { return m_settings; }

    // Forces the dialog to the foreground once it shows; without it the dialog raises itself
    // and asks for the focus.
    std::function<void(QWidget *)> bringToFront;

    // True when the user pressed "添加题注".
    bool accepted() const { return m_accepted; }
    // The text as typed, lines separated by CR LF.
    QString text() const;

    QPlainTextEdit *memo() const { return m_memo; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *optionsButton() const { return m_options; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BntAddClick();
    void BntOptionsClick();

    TProgramSettings m_settings;
    const QWidget *m_anchor;
    bool m_accepted = false;
    QLabel *m_label;
    QPlainTextEdit *m_memo;
    QPushButton *m_add;
    QPushButton *m_cancel;
    QPushButton *m_options;
};
