#pragma once

#include "editor/EditorCommand.h"
#include "editor/EditorCommands.h"
#include "editor/ImageDocument.h"
#include "editor/ImageView.h"

#include <QAction>
#include <QPoint>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <array>
#include <climits>
#include <optional>

class QLabel;
class QMenu;
class QMenuBar;
class QStatusBar;
class QToolBar;
class QToolButton;
class TProgramSettings;

// The editor's frame: menu bar and large-button toolbar at the top, the image view, the status
// bar. It owns the document and carries out the editor's own commands; commands that belong to
// other parts of the program arrive as hooks (wireCommand) and stay disabled until then.
class TimgFrame : public QWidget {
    Q_OBJECT
public:
    explicit TimgFrame(TProgramSettings &settings, QWidget *parent = nullptr);
    ~TimgFrame() override;

    ImageDocument &document() { return m_document; }
    ImageView &view() { return *m_view; }
    EditorCommands &commands() { return m_commands; }

    // The item of a command (the same QAction in the menu bar, toolbar and context menus).
    QAction *action(EditorCommand id) const { return m_actions[std::size_t(id)]; }
    QMenu *generalMenu() const { return m_generalMenu; }
    QMenu *selectionMenu() const { return m_selectionMenu; }
    QToolBar *toolBar() const { return m_toolBar; }
    QMenuBar *menuBar() const { return m_menuBar; }
    // Toolbar items with a behaviour of their own ("粘贴" says when there is nothing to paste).
    QAction *toolbarPaste() const { return m_toolbarPaste; }
    QString statusText(int panel) const;

    void wireCommand(EditorCommand id, const EditorCommandHook &hook);
    bool isWired(EditorCommand id) const { return bool(m_hooks[std::size_t(id)].run); }
    // Runs a command as its menu-bar item or key would. Returns false when it did nothing.
    bool runCommand(EditorCommand id);

    // The editor's zoom arithmetic for the current view and picture.
    double FillZoom() const;
    double FitZoom() const;
    void ZoomAboutCentre(double zoom);
    void ApplySelectMode();
    void UpdateViewCursor();
    void UpdateStatusBar();
    // CheckerTimer's work: toolbar enabling and the status bar.
    void checkerTick();
    void startCheckerTimer();
    // Brings every item's enabled state up to date.
    void refreshEnabling();

    // A click or press at a view point lies in the selection's bounding box.
    bool PointerInSelection(const QPoint &viewPoint) const;

    // Runs `work` with DialogShowing set (the window provides the flag).
    std::function<void(const std::function<void()> &)> dialogGuard;
    // Shows the information message with the given text (replaceable for tests).
    std::function<void(const QString &)> informationMessage;

signals:
    void closeRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildActions();
    void buildMenus();
    void buildToolBar();
    void buildStatusBar();
    bool available(EditorCommand id) const;
    bool runBuiltIn(EditorCommand id);
    void setSelectMode(int mode);
    void paste(bool sayWhenEmpty);
    void crop();
    void applyZoomRuleAfterUndo(bool areaChanged);
    bool viewKeyPress(QKeyEvent *event);
    bool viewKeyRelease(QKeyEvent *event);
    bool viewMouse(QEvent *event);
    void wheel(QWheelEvent *event);

    TProgramSettings &m_settings;
    ImageDocument m_document;
    EditorCommands m_commands;
    ImageView *m_view = nullptr;
    QMenuBar *m_menuBar = nullptr;
    QToolBar *m_toolBar = nullptr;
    QStatusBar *m_statusBar = nullptr;
    std::array<QLabel *, 3> m_statusPanels{};
    std::array<QAction *, std::size_t(EditorCommand::Count)> m_actions{};
    std::array<EditorCommandHook, std::size_t(EditorCommand::Count)> m_hooks{};
    QAction *m_toolbarPaste = nullptr;
    QAction *m_contextPaste = nullptr;
    QAction *m_contextDraw = nullptr;
    QToolButton *m_modeButton = nullptr;
    std::array<QAction *, 4> m_modeActions{};
    QAction *m_toolbarResize = nullptr;
    QAction *m_toolbarCaption = nullptr;
    QMenu *m_generalMenu = nullptr;
    QMenu *m_selectionMenu = nullptr;
    QTimer m_checkerTimer;

    // Transient mouse state.
    bool m_buttonHeld = false;
    static constexpr int None = INT_MAX;
    QPoint m_pressScreen;
    QPoint m_panAnchorScreen{None, None};
    QPoint m_panAnchorOrigin{None, None};
    int m_polygonPointsAtPress = 0;
    // Pan mode is turned into select-and-zoom (Ctrl) or rectangle selection (Shift) while held.
    bool m_temporaryMode = false;
};
