#pragma once

#include "editor/EditorCommand.h"
#include "editor/EditorPlacement.h"
#include "editor/TimgFrame.h"

#include <QMainWindow>
#include <QTimer>

#include <functional>

class QShortcut;
class TProgramSettings;

// The editor window: one picture document in its frame (TimgFrame), titled "Quorbel 编辑器" or
// the file's name. The capture panel creates one for each capture or opened file and hands it its
// settings; it is shown modally or used hidden as the document container of a
// copy, save or print.
//
// Wiring commands from other parts of the program. Every menu item, toolbar button and key of
// the editor exists from the start; the items whose work lives elsewhere (open and save, e-mail,
// print, selection size, resize and canvas, the colour dialogs, drawing board, caption,
// edge / watermark, settings, help, about) stay disabled until their owner calls
//
//     editor.wireCommand(EditorCommand::Print, {.run = [&] { return printDialog(editor); },
//                                               .available = [&] { return hasPrinter(); }});
//
// after creating the window. `run` is the command (true when it did its work; for SaveAs: a file
// was written), `available` decides the enabled state (always, when empty), and `opensDialog`
// (default true) keeps DialogShowing set while it runs. The same hook serves the menu bar, the
// toolbar, the context menus and the key. Work on the picture goes through document().edit()
// (or saveUndoPoint() for a dialog that manages its own undo step) so that it can be undone.
class TMainWin : public QMainWindow {
    Q_OBJECT
public:
    static QString baseTitle() { return QStringLiteral("Quorbel 编辑器"); }

    // `panelMonitor` is the geometry of the monitor that holds the capture panel (the primary
    // screen's when empty).
    explicit TMainWin(TProgramSettings &settings, const QRect &panelMonitor = QRect(), QWidget *parent = nullptr);
    ~TMainWin() override;

    TimgFrame &frame() { return *m_frame; }
    ImageDocument &document() { return m_frame->document(); }
    ImageView &view() { return m_frame->view(); }

    void wireCommand(EditorCommand id, const EditorCommandHook &hook) { m_frame->wireCommand(id, hook); }
    QAction *commandAction(EditorCommand id) const { return m_frame->action(id); }

    // Loads a capture: the picture becomes the document without an undo point.
    void loadPicture(const Picture &picture);
    // The title follows the document's FileName ("name - Quorbel 编辑器").
    void updateTitle();

    // True while a modal dialog opened from the editor is on screen.
    bool DialogShowing = false;
    bool FirstActivationDone = false;
    // Runs `work` with DialogShowing set, and false again afterwards, whatever happens.
    void runDialog(const std::function<void()> &work);

    // Shows the window modally and returns when it has closed.
    void showModal();

    // The close question. Replaceable for tests: returns QMessageBox::Yes, No or Cancel.
    std::function<int()> askSaveBeforeClose;
    // What the window does on first activation and after placing itself: bring itself forward.
    void bringToFront();
    bool setForegroundTimerArmed() const { return m_setForegroundTimer.isActive(); }

signals:
    // The window closed (the close was not refused).
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;

private:
    void applyPlacement(const QRect &panelMonitor);
    void installKeys();
    void firstActivation();

    TProgramSettings &m_settings;
    QWidget *m_panelWidget = nullptr; // MPanel
    TimgFrame *m_frame = nullptr;
    QTimer m_setForegroundTimer;
    bool m_closing = false;
};
