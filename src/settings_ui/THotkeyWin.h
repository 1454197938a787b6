#pragma once

#include "settings/HotkeyCodes.h"

#include <QDialog>
#include <QLineEdit>
#include <QTimer>

#include <functional>

class KeyboardGrab;
class QGroupBox;
class QLabel;
class QPushButton;

// The read-only field of the hotkey editor: every key pressed in it is reported, with the
// modifiers held, instead of editing text. Only the dialog's own keys (Enter, Esc, Tab) pass.
class HotkeyEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit HotkeyEdit(QWidget *parent = nullptr);

    // Tells the virtual-key code of a native scan code (0: unknown); keys it cannot tell go by
    // the toolkit's key.
    std::function<int(quint32 nativeScanCode)> baseVirtualKey;

signals:
    void keyDown(int virtualKey, int modifiers);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
};

// "快捷键": records one hotkey by having the user press it. While the window is active it holds
// the keyboard, so Print Screen and combinations the desktop or other programs have claimed
// reach the field rather than taking effect elsewhere.
class THotkeyWin : public QDialog {
    Q_OBJECT
public:
    // `keyboardGrab` may be null (no grab); `anchor` is the window whose monitor it centres on.
    THotkeyWin(KeyboardGrab *keyboardGrab, const QWidget *anchor, QWidget *parent = nullptr);
    ~THotkeyWin() override;

    // The working pair: set by the opener before showing, read back after OK.
    void setPair(HotkeyBinding pair);
    HotkeyBinding pair() const { return m_pair; }

    HotkeyEdit *field() const { return m_field; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;

private:
    void FormShow();
    void FormActivate();
    void takeKeyboard();
    void releaseKeyboard();
    void HotkeyKeyDown(int virtualKey, int modifiers);

    KeyboardGrab *m_grab;
    const QWidget *m_anchor;
    HotkeyBinding m_pair;
    bool m_shown = false;
    // Retries the grab while the window is active but another program still holds the keyboard.
    QTimer m_grabRetry;

    QGroupBox *m_group;
    HotkeyEdit *m_field;
    QLabel *m_clearHint;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};
