/*
 * Records a hotkey combination in a small modal dialog. HotkeyEdit turns each key press into a
 * virtual-key code and modifier bits and emits keyDown. THotkeyWin applies that to m_pair through
 * the free HotkeyKeyDown and updates the field's text. While the dialog is active it holds a
 * keyboard grab through KeyboardGrab, retried every 200 ms until it succeeds. It releases the grab
 * on deactivation, on closing and in the destructor.
 */
#include "settings_ui/THotkeyWin.h"

#include "common/DialogPlacement.h"
#include "platform/desktop/KeyboardGrab.h"
#include "settings_ui/HotkeyKeys.h"
#include "settings_ui/SettingsControls.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace {

constexpr int ClientWidth = 287;
constexpr int ClientHeight = 135;
constexpr int GrabRetryMs = 200;

// Keys that belong to the dialog rather than to the combination being recorded.
bool dialogKey(int key)
{
    // Esc, Enter, Tab and Backtab keep their dialog meaning, so they can never be recorded.
    return key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab
        || key == Qt::Key_Backtab;
}

} // namespace

HotkeyEdit::HotkeyEdit(QWidget *parent) : QLineEdit(parent)
{
    setReadOnly(true);
    // Read-only fields show no caret by default; this one shows where the key text ends.
    setAttribute(Qt::WA_InputMethodEnabled, false);
}

bool HotkeyEdit::event(QEvent *event)
{
    // Every combination goes to the field first: no shortcut or mnemonic of the dialog may take it.
    if (event->type() == QEvent::ShortcutOverride) {
        // Accepting the override makes the toolkit deliver the key to keyPressEvent as a normal
        // press instead of firing a shortcut.
        auto *keyEvent = static_cast<QKeyEvent *>(event);
        if (!dialogKey(keyEvent->key())) {
            event->accept();
            return true;
        }
    }
    return QLineEdit::event(event);
}

void HotkeyEdit::keyPressEvent(QKeyEvent *event)
{
    if (dialogKey(event->key())) {
        // Ignored presses pass up to the dialog: Esc cancels, Enter presses OK, and Tab moves
        // focus.
        event->ignore();
        return;
    }
    int virtualKey = 0;
    // A wired grab maps the native scan code. If there is no scan code or the mapping gives 0, the
    // toolkit key and modifiers are used instead.
    if (baseVirtualKey && event->nativeScanCode() != 0)
        virtualKey = baseVirtualKey(event->nativeScanCode());
    if (virtualKey == 0)
        virtualKey = VirtualKeyFromQtKey(event->key(), event->modifiers());
    emit keyDown(virtualKey, HotkeyModifiers(event->modifiers(), virtualKey));
    event->accept();
}

void HotkeyEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    selectAll();
}

THotkeyWin::THotkeyWin(KeyboardGrab *keyboardGrab, const QWidget *anchor, QWidget *parent)
    : QDialog(parent), m_grab(keyboardGrab), m_anchor(anchor)
{
    setWindowTitle(QStringLiteral("快捷键"));
    setObjectName(QStringLiteral("THotkeyWin"));
    UseFixedDialogFrame(this);

    m_group = new QGroupBox(QStringLiteral("为快捷键按下组合键:"), this);
    m_group->setGeometry(8, 6, 271, 86);
    m_field = new HotkeyEdit(m_group);
    m_field->setObjectName(QStringLiteral("HotkeyEdit"));
    m_field->setGeometry(12, 24, 247, 26);
    m_clearHint = new QLabel(QStringLiteral("(按 Del 键清除)"), m_group);
    m_clearHint->setGeometry(12, 56, 247, 20);

    m_ok = new QPushButton(QStringLiteral("确定"), this);
    m_ok->setObjectName(QStringLiteral("BntOK"));
    m_ok->setGeometry(112, 100, 80, 28);
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_cancel->setObjectName(QStringLiteral("BntCancel"));
    m_cancel->setGeometry(199, 100, 80, 28);
    m_cancel->setAutoDefault(false);

    // Without a grab, the field relies on the toolkit's key codes alone.
    if (m_grab)
        m_field->baseVirtualKey
            = [grab = m_grab](quint32 scanCode) { return grab->baseVirtualKey(scanCode); };
    // Only a failed grab starts this timer; success, deactivation or release stops it.
    m_grabRetry.setInterval(GrabRetryMs);
    connect(&m_grabRetry, &QTimer::timeout, this, &THotkeyWin::takeKeyboard);

    connect(m_field, &HotkeyEdit::keyDown, this, &THotkeyWin::HotkeyKeyDown);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

THotkeyWin::~THotkeyWin()
{
    // The grab must not outlive the dialog.
    releaseKeyboard();
}

void THotkeyWin::setPair(HotkeyBinding pair)
{
    m_pair = pair;
    m_field->setText(HotkeyText(m_pair.ctrl, m_pair.code));
}

void THotkeyWin::showEvent(QShowEvent *event)
{
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
    QDialog::showEvent(event);
}

void THotkeyWin::FormShow()
{
    SetDialogClientSize(this, ClientWidth, ClientHeight);
    setFixedSize(size());
    CentreOnMonitorOf(this, m_anchor);
    // The result starts as Rejected; only accept changes it.
    setResult(Rejected);
    m_field->setText(HotkeyText(m_pair.ctrl, m_pair.code));
}

bool THotkeyWin::event(QEvent *event)
{
    // Activation retakes the keyboard and the field's focus; losing activation gives the grab
    // back, so other windows get keys again.
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    else if (event->type() == QEvent::WindowDeactivate)
        releaseKeyboard();
    return QDialog::event(event);
}

void THotkeyWin::FormActivate()
{
    takeKeyboard();
    m_field->setFocus(Qt::ActiveWindowFocusReason);
}

void THotkeyWin::takeKeyboard()
{
    // Stopping here ends the retries once the dialog is no longer active or has no grab.
    if (!m_grab || !isActiveWindow()) {
        m_grabRetry.stop();
        return;
    }
    // Success stops the retry timer. A failure starts it unless it is already running, so this is
    // called again every 200 ms until the grab succeeds or the dialog stops being active.
    if (m_grab->grab(winId()))
        m_grabRetry.stop();
    else if (!m_grabRetry.isActive())
        m_grabRetry.start();
}

void THotkeyWin::releaseKeyboard()
{
    m_grabRetry.stop();
    if (m_grab)
        m_grab->release();
}

void THotkeyWin::HotkeyKeyDown(int virtualKey, int modifiers)
{
    // The free function updates m_pair and reports how the field must change.
    switch (::HotkeyKeyDown(m_pair, virtualKey, modifiers)) {
    case HotkeyFieldChange::ShowKey:
        m_field->setText(HotkeyText(m_pair.ctrl, m_pair.code));
        m_field->deselect();
        m_field->end(false);
        break;
    case HotkeyFieldChange::Clear:
        m_field->setText(QStringLiteral("(无)"));
        m_field->selectAll();
        break;
    // Only modifiers were pressed: m_pair took them, but the field keeps its text until a key
    // completes the pair.
    case HotkeyFieldChange::None:
        break;
    }
}

void THotkeyWin::done(int result)
{
    // done covers OK, Cancel, Esc and the close button, so the grab ends on every way out.
    releaseKeyboard();
    QDialog::done(result);
}
