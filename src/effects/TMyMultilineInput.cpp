/*
 * Builds the caption dialog with fixed geometry. Each time it is shown, it sizes itself, centres
 * on the anchor's monitor, clears the accepted flag and pushes itself to the front. An event
 * filter on the memo takes Ctrl+A and Ctrl+D before the text box or any shortcut sees them. "添加题注"
 * sets the flag before accepting, so accepted() tells adding apart from cancelling or closing, and
 * text() gives the memo with CR LF breaks. "选项" edits the dialog's own copy of the settings, which
 * the caller reads back through editedSettings().
 */
#include "effects/TMyMultilineInput.h"

#include "common/DialogPlacement.h"
#include "effects/TCommentSettings.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

TMyMultilineInput::TMyMultilineInput(const TProgramSettings &settings, const QWidget *anchor, QWidget *parent)
    : QDialog(parent), m_settings(settings), m_anchor(anchor)
{
    setWindowTitle(QStringLiteral("题注"));
    setObjectName(QStringLiteral("TMyMultilineInput"));

    m_label = new QLabel(QStringLiteral("输入此次捕捉的说明 :"), this);
    m_label->setGeometry(12, 10, 526, 20);

    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName(QStringLiteral("Memo"));
    m_memo->setGeometry(12, 34, 526, 168);
    QFont memoFont(QStringLiteral("Tahoma"));
    memoFont.setPixelSize(13);
    m_memo->setFont(memoFont);
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves the focus instead of inserting a tab character, so the buttons stay reachable from
    // the keyboard.
    m_memo->setTabChangesFocus(true);
    // The dialog's eventFilter sees the memo's key events before the memo does.
    m_memo->installEventFilter(this);

    m_options = new QPushButton(QStringLiteral("选项"), this);
    m_options->setObjectName(QStringLiteral("BntOptions"));
    m_options->setGeometry(12, 212, 90, 28);
    // No button is auto-default, so focusing a button does not make it the one that Enter presses.
    m_options->setAutoDefault(false);
    m_add = new QPushButton(QStringLiteral("添加题注"), this);
    m_add->setObjectName(QStringLiteral("BntAdd"));
    m_add->setGeometry(342, 212, 96, 28);
    m_add->setAutoDefault(false);
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_cancel->setObjectName(QStringLiteral("BntCancel"));
    m_cancel->setGeometry(448, 212, 90, 28);
    m_cancel->setAutoDefault(false);

    connect(m_add, &QPushButton::clicked, this, &TMyMultilineInput::BntAddClick);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_options, &QPushButton::clicked, this, &TMyMultilineInput::BntOptionsClick);
}

QString TMyMultilineInput::text() const
{
    QString typed = m_memo->toPlainText();
    // QPlainTextEdit separates lines with a bare LF, so "a\nb" comes back as "a\r\nb".
    typed.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return typed;
}

void TMyMultilineInput::showEvent(QShowEvent *event)
{
    SetDialogClientSize(this, 550, 250);
    // Fixing the size to the size just set keeps the user from resizing the hand-placed layout.
    setFixedSize(size());
    CentreOnMonitorOf(this, m_anchor);
    // Reset on every show, so a dialog shown again counts as not accepted until "添加题注" is pressed.
    m_accepted = false;
    QDialog::showEvent(event);
    // Bring the dialog to the front even when another program holds the focus: it comes up
    // after a capture, while the captured program may still be active.
    raise();
    activateWindow();
    // The caller's hook runs from a zero-delay timer, after the event loop has processed the show.
    if (bringToFront)
        QTimer::singleShot(0, this, [this] { bringToFront(this); });
    m_memo->setFocus();
}

bool TMyMultilineInput::eventFilter(QObject *watched, QEvent *event)
{
    // ShortcutOverride arrives before KeyPress, so both have to be handled for the key to reach
    // the memo.
    if (watched == m_memo && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Ctrl alone among the shift keys: Ctrl+A selects all, Ctrl+D removes the selection.
        // The key is used up here so that it does nothing else.
        const Qt::KeyboardModifiers shifts = key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier
                                                                  | Qt::AltModifier | Qt::MetaModifier);
        if (shifts == Qt::ControlModifier && (key->key() == Qt::Key_A || key->key() == Qt::Key_D)) {
            // Accepting the override keeps any shortcut from taking Ctrl+A or Ctrl+D, so the
            // KeyPress is delivered and handled below.
            if (event->type() == QEvent::ShortcutOverride) {
                event->accept();
                return true;
            }
            if (key->key() == Qt::Key_A) {
                m_memo->selectAll();
            } else {
                // With no selection, Ctrl+D removes nothing.
                QTextCursor cursor = m_memo->textCursor();
                cursor.removeSelectedText();
                m_memo->setTextCursor(cursor);
            }
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TMyMultilineInput::BntAddClick()
{
    m_accepted = true;
    accept();
}

void TMyMultilineInput::BntOptionsClick()
{
    TCommentSettings dialog(m_settings, true, m_anchor, this);
    // Only an accepted settings dialog replaces the copy; cancelling it leaves the settings as
    // they were.
    if (dialog.exec() == QDialog::Accepted)
        m_settings = dialog.editedSettings();
}
