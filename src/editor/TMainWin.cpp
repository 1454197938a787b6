/*
 * Builds the editor window around a TimgFrame sitting on a coloured panel, binds the frame's
 * commands to window-wide keys, and places the window from the screen layout and the saved
 * settings. Dialogs opened from the editor run through runDialog, which sets DialogShowing. While
 * it is set, a window activation arms a short timer that brings the modal dialog back in front.
 * The first activation starts the frame's checker timer and status bar instead. Closing asks about
 * unsaved changes and may run SaveAs; it then stores the normal geometry in the settings and emits
 * closed, which ends the local loop showModal waits in.
 */
#include "editor/TMainWin.h"

#include "editor/CurrentEditor.h"
#include "settings/TProgramSettings.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QMessageBox>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

TMainWin::TMainWin(TProgramSettings &settings, const QRect &panelMonitor, QWidget *parent)
    : QMainWindow(parent), m_settings(settings)
{
    setObjectName(QStringLiteral("MainWin"));
    // Closing only hides the window and does not delete it, so the owner still holds a live object
    // after showModal returns.
    setAttribute(Qt::WA_DeleteOnClose, false);

    m_panelWidget = new QWidget(this);
    m_panelWidget->setObjectName(QStringLiteral("MPanel"));
    // Without autoFillBackground the panel would not paint the Window colour set just below.
    m_panelWidget->setAutoFillBackground(true);
    QPalette palette = m_panelWidget->palette();
    palette.setColor(QPalette::Window, toQColor(settings.EditorBackgroundColor));
    m_panelWidget->setPalette(palette);
    auto *layout = new QVBoxLayout(m_panelWidget);
    layout->setContentsMargins(0, 0, 0, 0);
    m_frame = new TimgFrame(settings, m_panelWidget);
    layout->addWidget(m_frame);
    setCentralWidget(m_panelWidget);

    // Dialogs the frame opens pass through runDialog, so DialogShowing covers them as it covers
    // the window's own close question.
    m_frame->dialogGuard = [this](const std::function<void()> &work) { runDialog(work); };
    connect(m_frame, &TimgFrame::closeRequested, this, &QWidget::close);
    // The title is redone whenever the document reports a new picture; the direct call sets it for
    // the starting state.
    connect(&m_frame->document(), &ImageDocument::pictureChanged, this, &TMainWin::updateTitle);
    updateTitle();

    askSaveBeforeClose = [this] {
        int answer = QMessageBox::Cancel;
        // The question runs inside runDialog so that activation handling treats the message box
        // like any other editor dialog.
        runDialog([&] {
            answer = QMessageBox::question(this, baseTitle(),
                                           QStringLiteral("截图已被改动，在编辑器关闭前你要保存它吗？"),
                                           QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                           QMessageBox::Yes);
        });
        return answer;
    };

    m_setForegroundTimer.setSingleShot(true);
    // Activations that come in quick succession restart the single-shot timer, so the dialog is
    // raised once after they stop.
    m_setForegroundTimer.setInterval(30);
    connect(&m_setForegroundTimer, &QTimer::timeout, this, [this] {
        // Checked again at timeout because the window may have been hidden, or the dialog closed,
        // during the 30 ms.
        if (!isVisible() || !DialogShowing)
            return;
        // The dialog of the editor comes back in front of the editor that was clicked.
        if (QWidget *dialog = QApplication::activeModalWidget(); dialog && dialog != this) {
            dialog->raise();
            dialog->activateWindow();
        }
    });

    installKeys();
    applyPlacement(panelMonitor);
    // The destructor clears this registration only while it still points here, so a newer editor's
    // registration stays.
    setCurrentEditor(this);
}

TMainWin::~TMainWin()
{
    if (CurrentEditor() == this)
        setCurrentEditor(nullptr);
}

void TMainWin::installKeys()
{
    // Commands with an empty key get no shortcut; i is captured by value so each lambda runs its
    // own command.
    for (int i = 0; i < int(EditorCommand::Count); ++i) {
        const EditorCommandInfo &info = commandInfo(EditorCommand(i));
        if (info.key.isEmpty())
            continue;
        auto *shortcut = new QShortcut(QKeySequence(info.key), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, i] { m_frame->runCommand(EditorCommand(i)); });
    }
    // Esc anywhere in the window closes it.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
}

void TMainWin::applyPlacement(const QRect &panelMonitor)
{
    EditorScreens screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens.monitors << screen->geometry();
    const QScreen *primary = QGuiApplication::primaryScreen();
    // Without a primary screen a 1920 by 1080 desktop is assumed. An empty panelMonitor falls back
    // to the primary screen, or to that desktop.
    screens.desktop = primary ? primary->virtualGeometry() : QRect(0, 0, 1920, 1080);
    screens.primaryWidth = primary ? primary->geometry().width() : 1920;
    screens.panelMonitor = panelMonitor.isEmpty() ? (primary ? primary->geometry() : screens.desktop) : panelMonitor;
    const EditorPlacement placement = placeEditor(screens, m_settings);
    // Size and position are set before maximizing, so the placed rectangle becomes the window's
    // normal geometry.
    resize(placement.geometry.size());
    move(placement.geometry.topLeft());
    if (placement.maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void TMainWin::loadPicture(const Picture &picture)
{
    document().setPicture(picture);
}

void TMainWin::updateTitle()
{
    const QString &file = document().FileName;
    setWindowTitle(file.isEmpty() ? baseTitle() : QFileInfo(file).fileName() + QStringLiteral(" - ") + baseTitle());
}

void TMainWin::runDialog(const std::function<void()> &work)
{
    // The earlier value is restored rather than cleared, so a nested dialog leaves the flag set
    // until the outer one ends.
    const bool was = DialogShowing;
    DialogShowing = true;
    work();
    DialogShowing = was;
}

void TMainWin::showModal()
{
    // Modal to the caller, who waits here, but not to the program's other windows: the tray icon
    // must stay reachable to bring the editor back or to end the program while it is open.
    setWindowModality(Qt::WindowModal);
    QEventLoop loop;
    // closed is emitted only from an accepted close, so a refused close keeps the caller waiting
    // in this loop.
    connect(this, &TMainWin::closed, &loop, &QEventLoop::quit);
    show();
    loop.exec();
}

void TMainWin::bringToFront()
{
    raise();
    activateWindow();
}

void TMainWin::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    bringToFront();
}

void TMainWin::firstActivation()
{
    // Set before the work, so any later activation takes the DialogShowing branch and never
    // returns here.
    FirstActivationDone = true;
    m_frame->startCheckerTimer();
    m_frame->UpdateStatusBar();
    bringToFront();
}

bool TMainWin::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate) {
        if (!FirstActivationDone)
            firstActivation();
        else if (DialogShowing)
            m_setForegroundTimer.start();
    }
    return QMainWindow::event(event);
}

void TMainWin::closeEvent(QCloseEvent *event)
{
    if (document().isModified()) {
        const int answer = askSaveBeforeClose();
        if (answer == QMessageBox::Cancel) {
            event->ignore();
            return;
        }
        // Closing after a save that did not happen (dialog cancelled, write failed, no save
        // command) would throw the changes away unasked, so the window stays open then.
        if (answer == QMessageBox::Yes && !m_frame->runCommand(EditorCommand::SaveAs)) {
            event->ignore();
            return;
        }
    }
    // Without a primary screen the desktop passed on is an empty rectangle.
    const QScreen *primary = QGuiApplication::primaryScreen();
    const QRect desktop = primary ? primary->virtualGeometry() : QRect();
    // A maximized window reports its restore rectangle through normalGeometry, so the remembered
    // size is never the maximized one; the maximized state is stored beside it.
    const QRect normal = isMaximized() ? normalGeometry() : QRect(pos(), size());
    rememberEditorPlacement(normal, isMaximized(), desktop, m_settings);
    event->accept();
    QMainWindow::closeEvent(event);
    emit closed();
}
