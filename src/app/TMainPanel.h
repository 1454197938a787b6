#pragma once

#include "app/settings/TProgramSettings.h"
#include "common/Folders.h"
#include "common/PanelState.h"

#include <QElapsedTimer>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QTimer>
#include <QWidget>

#include <optional>

class QToolButton;

// What the entry hands to the panel.
struct PanelStartup {
    QString programFolder;
    // The per-user configuration folder (empty when unknown).
    QString appDataFolder;
    // The first command-line argument was "-SILENT" in some letter case.
    bool silentSwitch = false;
};

// The capture panel: the program's main window, a small borderless always-on-top tool window
// without a taskbar entry. It owns the settings for the whole run, decides at creation whether
// it shows or starts hidden, and saves the settings at the end of the session and when it is
// destroyed.
//
// This is the panel's window and lifetime frame. Its capture buttons, menus, tray icon, skins,
// hotkeys and drop target are added by the panel's own code; until then the window shows the
// title strip with its two buttons above an empty toolbar row.
class TMainPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int TitleStripHeight = 22;
    static constexpr int ToolbarRowHeight = 26;
    static constexpr int PanelHeight = ToolbarRowHeight + TitleStripHeight + 4;

    explicit TMainPanel(const PanelStartup &startup, QWidget *parent = nullptr);
    ~TMainPanel() override;

    TProgramSettings &Settings() { return m_settings; }
    PanelState &State() { return m_state; }
    const AppFolders &Folders() const { return m_folders; }
    // False until the whole creation sequence has run.
    bool Created() const { return m_created; }

    // A message from a later start of the program. "Show Me" brings a hidden panel back.
    void WakeUp(const QByteArray &payload);
    // The tray-click action: hides a visible panel, shows a hidden one.
    void CoolTrayIcon1Click();
    void ShowPanel();

    // Writes the settings after taking the panel's position and the desktop size into them.
    // Errors are swallowed.
    void SaveSettings();
    // The session is ending (the session manager asks to save, or a terminating signal arrived).
    void EndSessionSave();

    // Panel width: 213, plus 23 for each of the magnifier and colour-picker buttons shown.
    static int PanelWidth(const TProgramSettings &settings);
    // Where the panel goes at start-up: its saved position when the desktop size is the one it
    // was saved with, otherwise 15 pixels left of the primary screen's right edge, 150 down.
    static QPoint StartPosition(const TProgramSettings &settings, QSize virtualDesktop, QRect primaryScreen,
                                int panelWidth);
    // The settings are saved again at destruction unless the end-of-session save was at most
    // 30 seconds ago.
    static bool SaveDueAtDestroy(std::optional<qint64> msSinceEndSessionSave);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate(const PanelStartup &startup);
    void FormDestroy();
    void StartUpTimerTimer();
    void LayoutTitleButtons();

    AppFolders m_folders;
    TProgramSettings m_settings;
    PanelState m_state;
    bool m_created = false;
    bool m_destroyed = false;
    QElapsedTimer m_lastEndSessionSave;

    QTimer m_startUpTimer;
    int m_startUpTimerTag = 0;

    bool m_dragging = false;
    QPoint m_lastDragPos;

    QToolButton *m_bntMinimize = nullptr;
    QToolButton *m_bntClose = nullptr;
};
