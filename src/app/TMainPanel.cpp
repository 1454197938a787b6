/*
 * The program's main panel window: it builds the eight command buttons, the output and settings
 * drop-downs, the title buttons, the tray icon and the menus, then places them from the shared
 * settings and paints the title strip and frame itself. Geometry comes from static, settings-only
 * functions (PanelWidth, toolbarGeometry, StartPosition, SaveDueAtDestroy), so layout can be
 * computed without a window. The constructor runs FormCreate, whose order matters: controls before
 * skin and layout, layout before the start position, hotkeys before the tray. The settings object
 * belongs to the application and is changed in place; SaveSettings folds the panel's position into
 * it before writing. Showing the panel and a delay after start-up both trigger a memory trim that
 * repeats once after two seconds unless Busy is set.
 */
#include "app/TMainPanel.h"

#include "app/AppInfo.h"
#include "app/CustomCursors.h"
#include "app/HotkeyRegistrations.h"
#include "app/PanelIcons.h"
#include "app/PanelSkins.h"
#include "app/SingleInstance.h"
#include "app/TXPHintWindow.h"
#include "editor/CurrentEditor.h"
#include "editor/TMainWin.h"
#include "platform/desktop/HotkeyService.h"
#include "platform/picture/PictureMemory.h"
#include "settings/HotkeyCodes.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QFrame>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSystemTrayIcon>
#include <QToolButton>

#include <malloc.h>

namespace {

// SaveDueAtDestroy compares against this. A destruction within 30 s of the end-of-session save
// skips a second write.
constexpr int EndSessionSaveWindowMs = 30000;
// With both optional buttons off the row ends at 210. Six buttons from x=2 reach 140, then a
// separator gives 146, output 175, separator 181 and settings 210, inside the 213 panel width.
constexpr int ButtonWidth = 23;
constexpr int ButtonHeight = 22;
constexpr int DropDownWidth = 29;
constexpr int SeparatorWidth = 6;
// The toolbar row lies below the title strip; its buttons 2 pixels inside it.
constexpr int ToolbarRowTop = 24;
// 24 + 2 = 26, the y of every toolbar control.
constexpr int ToolbarButtonTop = ToolbarRowTop + 2;

// The title buttons' glyphs, drawn in the title strip's text colour so they read on its gradient.
QIcon titleGlyph(bool close, const QColor &color)
{
    // Drawn at 1x and 2x into one icon, so Qt can pick the 24-pixel pixmap on high-density
    // screens.
    QIcon icon;
    for (int scale : {1, 2}) {
        QPixmap pixmap(12 * scale, 12 * scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // Scaling lets both passes use the same 12-unit coordinates.
        painter.scale(scale, scale);
        painter.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap));
        if (close) {
            painter.drawLine(QPointF(2.5, 2.5), QPointF(9.5, 9.5));
            painter.drawLine(QPointF(9.5, 2.5), QPointF(2.5, 9.5));
        } else {
            // The minimise glyph is one horizontal stroke near the bottom of the 12x12 box.
            painter.drawLine(QPointF(2.5, 9), QPointF(9.5, 9));
        }
        icon.addPixmap(pixmap);
    }
    return icon;
}

QRect primaryScreenRect()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // An empty rect when Qt reports no primary screen.
    return screen ? screen->geometry() : QRect();
}

QSize virtualDesktopSize()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // An invalid size without a primary screen; SaveSettings checks for this before recording the
    // position.
    return screen ? screen->virtualSize() : QSize();
}

} // namespace

// The references in parts are kept, not copied, so the application must outlive the panel. Only
// the save callback is moved in.
TMainPanel::TMainPanel(const PanelStartup &startup, const PanelServices &services, PanelParts parts, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_services(services),
      m_folders(parts.folders), m_settings(parts.settings), m_busy(parts.busy), m_controller(parts.controller),
      m_editors(parts.editors), m_hotkeys(parts.hotkeys), m_desktopShortcuts(parts.desktopShortcuts), m_saveSettings(std::move(parts.saveSettings))
{
    FormCreate(startup);
}

TMainPanel::~TMainPanel()
{
    // FormDestroy guards itself with m_destroyed, so a second call does nothing.
    FormDestroy();
}

// --- Layout ---------------------------------------------------------------------------------------

int TMainPanel::PanelWidth(const TProgramSettings &settings)
{
    // For example, both optional buttons shown: 213 + 23 + 23 = 259.
    return 213 + (settings.IncludeMagnifier ? 23 : 0) + (settings.IncludePicker ? 23 : 0);
}

ToolbarGeometry TMainPanel::toolbarGeometry(const TProgramSettings &settings)
{
    ToolbarGeometry g;
    int x = 2;
    // Slots run left to right from x=2. Slot 7 (magnifier) and slot 8 (picker) are skipped when
    // turned off, which leaves their rects default-constructed and empty. LayoutPanelButtons reads
    // an empty rect as "hide".
    for (int slot = 1; slot <= 8; ++slot) {
        if ((slot == 7 && !settings.IncludeMagnifier) || (slot == 8 && !settings.IncludePicker))
            continue;
        // Index 0 of buttons stays empty; slot numbers index the array directly.
        g.buttons[std::size_t(slot)] = QRect(x, ToolbarButtonTop, ButtonWidth, ButtonHeight);
        x += ButtonWidth;
    }
    g.firstSeparator = QRect(x, ToolbarButtonTop, SeparatorWidth, ButtonHeight);
    x += SeparatorWidth;
    g.outputButton = QRect(x, ToolbarButtonTop, DropDownWidth, ButtonHeight);
    x += DropDownWidth;
    g.secondSeparator = QRect(x, ToolbarButtonTop, SeparatorWidth, ButtonHeight);
    x += SeparatorWidth;
    g.settingsButton = QRect(x, ToolbarButtonTop, DropDownWidth, ButtonHeight);
    // extra grows exactly as PanelWidth grows, so the title buttons stay at the right edge. With
    // both options: close at 236, ending at 254, five pixels inside the 259 width.
    const int extra = (settings.IncludeMagnifier ? 23 : 0) + (settings.IncludePicker ? 23 : 0);
    g.minimizeButton = QRect(172 + extra, 2, 18, 18);
    g.closeButton = QRect(190 + extra, 2, 18, 18);
    return g;
}

QPoint TMainPanel::StartPosition(const TProgramSettings &settings, QSize virtualDesktop, QRect primaryScreen,
                                 int panelWidth)
{
    // The saved position is used only when both dimensions match exactly; any resolution or
    // monitor change falls back to the default.
    if (virtualDesktop.width() == settings.LastDeskWidth && virtualDesktop.height() == settings.LastDeskHeight)
        return QPoint(settings.LastMainX, settings.LastMainY);
    // The primary screen need not start at the desktop's origin here, so the default place is
    // measured from the primary screen itself.
    return QPoint(primaryScreen.left() + primaryScreen.width() - panelWidth - 15, primaryScreen.top() + 150);
}

bool TMainPanel::SaveDueAtDestroy(std::optional<qint64> msSinceEndSessionSave)
{
    // No end-session save yet (nullopt) means save. 30000 ms exactly does not, because the test is
    // strictly greater.
    return !msSinceEndSessionSave || *msSinceEndSessionSave > EndSessionSaveWindowMs;
}

void TMainPanel::LayoutPanelButtons()
{
    const ToolbarGeometry g = toolbarGeometry(m_settings);
    for (int slot = 1; slot <= 8; ++slot) {
        QToolButton *button = m_commandButtons[std::size_t(slot)];
        const QRect &place = g.buttons[std::size_t(slot)];
        // An empty rect hides a button and leaves its old geometry untouched.
        button->setVisible(!place.isEmpty());
        if (!place.isEmpty())
            button->setGeometry(place);
    }
    // These two menu entries are visible exactly when the matching toolbar button is left out.
    m_menus.MagnifierMenu->setVisible(!m_settings.IncludeMagnifier);
    m_menus.PickColorMenu->setVisible(!m_settings.IncludePicker);
    // The 6x22 separator cell is inset 2 pixels on each side, leaving a 2x18 line.
    m_firstSeparator->setGeometry(g.firstSeparator.adjusted(2, 2, -2, -2));
    m_bntOutput->setGeometry(g.outputButton);
    m_secondSeparator->setGeometry(g.secondSeparator.adjusted(2, 2, -2, -2));
    m_bntSettings->setGeometry(g.settingsButton);
    m_bntMinimize->setGeometry(g.minimizeButton);
    m_bntClose->setGeometry(g.closeButton);
    const int width = PanelWidth(m_settings);
    // The row frame spans the panel's inner width below the title strip. setFixedSize pins the
    // panel at the computed width and 52 pixels high (26 + 22 + 4).
    m_toolbarRow->setGeometry(1, ToolbarRowTop, width - 2, ToolbarRowHeight);
    setFixedSize(width, PanelHeight);
}

void TMainPanel::ApplyCloseButtonMode()
{
    if (m_settings.CloseButtonOnly) {
        // In this mode the close button also takes over the minimise button's hint.
        m_bntMinimize->hide();
        m_bntClose->setToolTip(m_bntMinimize->toolTip());
    } else {
        m_bntMinimize->show();
        m_bntClose->setToolTip(QStringLiteral("退出"));
    }
}

void TMainPanel::ApplySkin()
{
    // Besides the style sheet, the skin's title colours feed paintEvent and the title glyphs, so
    // both are redone and the panel repainted.
    setStyleSheet(panelStyleSheet(m_settings.SkinNO));
    for (QAction *skin : m_menus.skinItems)
        skin->setChecked(skin->data().toInt() == m_settings.SkinNO);
    const QColor text = skinColors(m_settings.SkinNO).titleText;
    m_bntMinimize->setIcon(titleGlyph(false, text));
    m_bntClose->setIcon(titleGlyph(true, text));
    update();
}

void TMainPanel::SkinMenuClick(int tag)
{
    // A skin change is written to the file at once.
    m_settings.SkinNO = tag;
    ApplySkin();
    SaveSettings();
}

// The leading :: calls the free function; the bare name would call this member.
void TMainPanel::LoadCustomCursors()
{
    ::LoadCustomCursors();
}

QRect TMainPanel::panelMonitor() const
{
    const QScreen *monitor = screen();
    // Falls back to the primary screen when the widget has no screen yet.
    return monitor ? monitor->geometry() : primaryScreenRect();
}

// --- Creation and destruction -----------------------------------------------------------------

void TMainPanel::createControls()
{
    m_toolbarRow = new QFrame(this);
    m_toolbarRow->setObjectName(QStringLiteral("ToolbarRow"));
    // Without WA_StyledBackground a plain QFrame would not paint a style-sheet background.
    m_toolbarRow->setAttribute(Qt::WA_StyledBackground);

    // The title picture: dragging the panel by it shows the size-all cursor. Its presses reach
    // the panel, which moves itself.
    auto *titleImage = new QWidget(this);
    titleImage->setObjectName(QStringLiteral("TitleImage"));
    // 400 is wider than any panel width (at most 259), so the picture always covers the whole
    // strip; the panel clips it.
    titleImage->setGeometry(1, 1, 400, TitleStripHeight);
    titleImage->setCursor(Qt::SizeAllCursor);

    using PanelIcons::Glyph;
    // glyphs and names are read at slot - 1, so their order must match the slot numbers
    // toolbarGeometry uses (7 magnifier, 8 picker).
    static constexpr Glyph glyphs[] = {Glyph::ActiveWindow, Glyph::WindowObject, Glyph::Rectangle, Glyph::Freehand,
                                       Glyph::FullScreen,   Glyph::Web,          Glyph::Magnifier, Glyph::Picker};
    static const char *const names[] = {"BntActiveWindow", "BntWindowObject", "BntRectangle", "BntFreehand",
                                        "BntFullScreen",   "BntWeb",          "BntMagnifier", "BntPicker"};
    for (int slot = 1; slot <= 8; ++slot) {
        auto *button = new QToolButton(this);
        // All toolbar buttons share one object name so one style-sheet rule covers them. The
        // "name" property tells them apart.
        button->setObjectName(QStringLiteral("ToolbarButton"));
        button->setProperty("name", QString::fromLatin1(names[slot - 1]));
        button->setAccessibleName(commandCaption(slot));
        button->setIcon(PanelIcons::icon(glyphs[slot - 1]));
        button->setIconSize(QSize(16, 16));
        button->setToolTip(commandCaption(slot));
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QToolButton::clicked, this, [this, slot] { m_controller.runCommand(slot); });
        m_commandButtons[std::size_t(slot)] = button;
    }
    m_firstSeparator = new QFrame(this);
    m_firstSeparator->setObjectName(QStringLiteral("ToolbarSeparator"));
    m_secondSeparator = new QFrame(this);
    m_secondSeparator->setObjectName(QStringLiteral("ToolbarSeparator"));

    // The menus must exist before the drop-down buttons that attach them.
    m_menus = buildPanelMenus(this);

    auto dropDown = [this](const char *name, QMenu *menu, const QIcon &icon, const QString &caption) {
        auto *button = new QToolButton(this);
        button->setObjectName(QStringLiteral("ToolbarButton"));
        button->setProperty("name", QString::fromLatin1(name));
        button->setAccessibleName(caption);
        button->setIcon(PanelIcons::withDropDownArrow(icon));
        button->setIconSize(QSize(24, 16));
        button->setPopupMode(QToolButton::InstantPopup);
        button->setMenu(menu);
        button->setToolTip(caption);
        button->setFocusPolicy(Qt::NoFocus);
        // The pointer leaves the button through its menu, so the button never hears of it and
        // would keep its hover look after the menu closes.
        connect(menu, &QMenu::aboutToHide, button, [button] {
            // Deferred so the check runs after the menu has finished closing. If the pointer is
            // back over the button, the hover look stays.
            QTimer::singleShot(0, button, [button] {
                if (button->rect().contains(button->mapFromGlobal(QCursor::pos())))
                    return;
                button->setAttribute(Qt::WA_UnderMouse, false);
                QEvent leave(QEvent::Leave);
                QCoreApplication::sendEvent(button, &leave);
                button->update();
            });
        });
        return button;
    };
    // Starts with destination 0's icon; SyncDestinationMenus replaces it once the settings are
    // read.
    m_bntOutput = dropDown("OutputList", m_menus.OutputList, PanelIcons::destinationIcon(0), QStringLiteral("输出"));
    m_bntSettings = dropDown("BntSettings", m_menus.SettingsList, PanelIcons::icon(PanelIcons::Glyph::Settings),
                             QStringLiteral("设置"));

    // Title buttons get no icon here; ApplySkin draws their glyphs in the skin's title colour.
    auto titleButton = [this](const char *name, const QString &hint) {
        auto *button = new QToolButton(this);
        button->setObjectName(QStringLiteral("TitleButton"));
        button->setProperty("name", QString::fromLatin1(name));
        button->setToolTip(hint);
        button->setAutoRaise(true);
        button->setIconSize(QSize(12, 12));
        button->setFocusPolicy(Qt::NoFocus);
        return button;
    };
    m_bntMinimize = titleButton("BntMinimize", QStringLiteral("最小化"));
    connect(m_bntMinimize, &QToolButton::clicked, this, &TMainPanel::BntMinimizeClick);
    m_bntClose = titleButton("BntClose", QStringLiteral("退出"));
    connect(m_bntClose, &QToolButton::clicked, this, &TMainPanel::BntCloseClick);

    auto *settingsKey = new QShortcut(QKeySequence(Qt::Key_F12), this);
    // F12 works only while the panel's own window is active.
    settingsKey->setContext(Qt::WindowShortcut);
    connect(settingsKey, &QShortcut::activated, this, [this] { SettingsMenuClick(false); });
}

void TMainPanel::createTray()
{
    m_tray = new QSystemTrayIcon(PanelIcons::icon(PanelIcons::Glyph::Program), this);
    m_tray->setToolTip(AppInfo::displayName());
    m_tray->setContextMenu(m_menus.TrayMenu);
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Only a plain click acts; other activations, such as a double-click, do nothing.
        if (reason == QSystemTrayIcon::Trigger)
            CoolTrayIcon1Click();
    });
    // Where the desktop has no tray the icon simply does not show; the panel stays reachable by
    // starting the program again.
    m_tray->show();
}

void TMainPanel::FormCreate(const PanelStartup &startup)
{
    // Created() stays false until the last step below.
    m_created = false;
    m_dragging = false;

    setWindowTitle(AppInfo::displayName());
    // Coming back after a capture, the panel leaves the focus with the program the user works in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    // Every window of the program (the editor in the taskbar, the dialogs) shows the program's icon.
    QApplication::setWindowIcon(PanelIcons::icon(PanelIcons::Glyph::Program));
    setWindowIcon(PanelIcons::icon(PanelIcons::Glyph::Program));

    // Default hooks; tests may replace any of them after construction.
    informationMessage = [](QWidget *parent, const QString &text) {
        QMessageBox::information(parent, AppInfo::displayName(), text);
    };
    askToFreeShortcuts = [](QWidget *parent, const QString &text, const QString &freeButton) {
        QMessageBox box(QMessageBox::Information, AppInfo::displayName(), text, QMessageBox::Ok, parent);
        QPushButton *free = box.addButton(freeButton, QMessageBox::AcceptRole);
        box.setDefaultButton(QMessageBox::Ok);
        box.exec();
        return box.clickedButton() == free;
    };
    showBalloon = [this](const QString &title, const QString &text, int ms) {
        // Returning false lets the caller know the balloon was not seen when there is no usable
        // tray.
        if (!m_tray || !m_tray->isVisible() || !QSystemTrayIcon::isSystemTrayAvailable())
            return false;
        m_tray->showMessage(title, text, QSystemTrayIcon::NoIcon, ms);
        return true;
    };

    // Created before anything can call Hints().
    m_hints = std::make_unique<HintManager>();
    connect(&m_controller, &CaptureController::commandsChanged, this, &TMainPanel::UpdateCommandStates);

    createControls();
    connectMenus();

    // ApplySkin needs the title buttons from createControls, and LayoutPanelButtons sizes the
    // panel before it is moved.
    ApplySkin();
    SyncDestinationMenus();
    LayoutPanelButtons();

    // An out-of-range destination, for example 7, becomes 0, and the menus are synced again to
    // show it.
    if (m_settings.CaptureDestination < 0 || m_settings.CaptureDestination > 4)
        m_settings.CaptureDestination = 0;
    SyncDestinationMenus();

    move(StartPosition(m_settings, virtualDesktopSize(), primaryScreenRect(), PanelWidth(m_settings)));

    NormalizeStartupHotkeys(m_settings);
    // The report of combinations held elsewhere waits for the event loop: a box shown from
    // inside the constructor would keep the panel off screen and the program deaf to a request
    // to end until the user answered it.
    RegisterHotkeys(false);
    if (!m_hotkeys.report().isEmpty())
        QTimer::singleShot(0, this, &TMainPanel::ReportHotkeyConflicts);

    // A one-shot 2000 ms timer started by ScheduleWorkingSetTrim.
    m_minimizeRamTimer.setSingleShot(true);
    m_minimizeRamTimer.setInterval(WorkingSetTrimDelayMs);
    connect(&m_minimizeRamTimer, &QTimer::timeout, this, &TMainPanel::MinimizeRAMTimerTimer);

    createTray();
    UpdateCommandStates();

    // The native window exists from here on, hidden or not, so the window is known to the desktop
    // under its class from the start.
    winId();

    m_startUpTimer.setSingleShot(true);
    m_startUpTimer.setInterval(30);
    connect(&m_startUpTimer, &QTimer::timeout, this, &TMainPanel::StartUpTimerTimer);
    // A hidden start waits 30 ms and lets StartUpTimerTimer finish. Otherwise the panel is shown
    // now.
    if (m_settings.MinimizeAtStartUp || startup.silentSwitch)
        m_startUpTimer.start();
    else
        ShowPanel();

    LoadCustomCursors();
    ApplyCloseButtonMode();
    setupDropTarget();
    // Set last, so anything that checks Created() during the sequence sees false.
    m_created = true;
}

void TMainPanel::StartUpTimerTimer()
{
    m_startUpTimer.stop();
    // The tag makes the start-up work run at most once, even if the timer is started again.
    if (m_startUpTimerTag == 1)
        return;
    m_startUpTimerTag = 1;
    // A silent start never showed the panel; it waits hidden until the tray or a later start
    // brings it up.
    if (isVisible())
        hide();
    LayoutPanelButtons();
    ScheduleWorkingSetTrim();
}

void TMainPanel::FormDestroy()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    // The timer is valid only after EndSessionSave ran. For example, 12000 ms since then skips the
    // save; 45000 ms saves again.
    const std::optional<qint64> sinceEndSession =
        m_lastEndSessionSave.isValid() ? std::optional<qint64>(m_lastEndSessionSave.elapsed()) : std::nullopt;
    if (SaveDueAtDestroy(sinceEndSession))
        SaveSettings();
    // Hotkeys are released and the tray icon hidden so neither outlives the panel.
    ReleaseHotkeys();
    if (m_tray)
        m_tray->hide();
}

void TMainPanel::SaveSettings()
{
    // Qt keeps the position of a hidden window too, so the panel's place is always known.
    const QSize desktop = virtualDesktopSize();
    // Without a screen the previously saved position and desktop size are kept, so StartPosition
    // still has a consistent pair.
    if (desktop.isValid()) {
        m_settings.LastDeskWidth = desktop.width();
        m_settings.LastDeskHeight = desktop.height();
        m_settings.LastMainX = pos().x();
        m_settings.LastMainY = pos().y();
    }
    // Nobody is told: the settings in memory stay in force and the next save tries again.
    if (m_saveSettings)
        m_saveSettings();
}

void TMainPanel::EndSessionSave()
{
    SaveSettings();
    // Started after the write, so the 30-second window is measured from the save's end.
    m_lastEndSessionSave.start();
}

// --- Hotkeys -------------------------------------------------------------------------------------

void TMainPanel::RegisterHotkeys(bool reportConflicts)
{
    m_hotkeys.RegisterHotkeys(m_settings, false);
    for (int slot = 1; slot <= 8; ++slot) {
        // Each button hint and tray item takes the key its hotkey got from this registration.
        m_commandButtons[std::size_t(slot)]->setToolTip(m_hotkeys.buttonHint(slot, commandCaption(slot)));
        QAction *trayItem = m_menus.trayItem(slot);
        trayItem->setShortcut(m_hotkeys.trayShortCut(slot));
        // The menu only shows the key; the hotkey itself does the work.
        trayItem->setShortcutContext(Qt::WidgetShortcut);
    }
    // At start-up this is false; FormCreate defers the report to the event loop instead.
    if (reportConflicts && !m_hotkeys.report().isEmpty())
        ReportHotkeyConflicts();
}

void TMainPanel::ReleaseHotkeys()
{
    m_hotkeys.ReleaseHotkeys();
}

// --- Memory --------------------------------------------------------------------------------------

void TMainPanel::TrimWorkingSet()
{
    // Hands freed memory back to the system, as a program that mostly waits in the tray should.
    PictureMemory::trim();
    ::malloc_trim(0);
    emit workingSetTrimmed();
}

void TMainPanel::ScheduleWorkingSetTrim()
{
    // Trims once now and once more after WorkingSetTrimDelayMs.
    TrimWorkingSet();
    m_minimizeRamTimer.start();
}

void TMainPanel::MinimizeRAMTimerTimer()
{
    m_minimizeRamTimer.stop();
    // The delayed trim is skipped while a task is running.
    if (!m_busy.isBusy())
        TrimWorkingSet();
}

// --- Painting and the title strip ---------------------------------------------------------------

void TMainPanel::paintEvent(QPaintEvent *)
{
    const SkinColors colors = skinColors(m_settings.SkinNO);
    QPainter painter(this);
    // The whole panel is filled first; the gradient strip and frame are drawn over it.
    painter.fillRect(rect(), colors.rowBottom);

    // One pixel taller than TitleStripHeight, inside the 1-pixel frame.
    const QRect strip(1, 1, width() - 2, TitleStripHeight + 1);
    QLinearGradient gradient(strip.topLeft(), strip.bottomLeft());
    gradient.setColorAt(0, colors.titleTop);
    gradient.setColorAt(1, colors.titleBottom);
    painter.fillRect(strip, gradient);
    painter.setPen(colors.titleText);
    QFont title = font();
    title.setBold(true);
    painter.setFont(title);
    // The text area stops where the minimise button starts, so the title never runs under the
    // buttons. For example, 213 - 172 = 41 pixels are cut from the right.
    painter.drawText(strip.adjusted(6, 0, -(width() - m_bntMinimize->x()), 0), Qt::AlignVCenter | Qt::AlignLeft,
                     AppInfo::displayName());

    // The outer frame: a lowered bevel.
    painter.setPen(colors.frameDark);
    painter.drawLine(0, 0, width() - 1, 0);
    painter.drawLine(0, 0, 0, height() - 1);
    // Dark top and left edges, lighter right and bottom edges, give the lowered look. darker(104)
    // dims frameLight by about 4%.
    painter.setPen(colors.frameLight.darker(104));
    painter.drawLine(width() - 1, 0, width() - 1, height() - 1);
    painter.drawLine(0, height() - 1, width() - 1, height() - 1);
}

void TMainPanel::mousePressEvent(QMouseEvent *event)
{
    // Only a left press within the title strip's 22 pixels starts a drag.
    if (event->button() == Qt::LeftButton && event->position().y() <= TitleStripHeight) {
        m_dragging = true;
        m_lastDragPos = event->globalPosition().toPoint();
    }
}

void TMainPanel::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    const QPoint now = event->globalPosition().toPoint();
    // Global coordinates are used because local ones shift as the window moves. Moving by the
    // pointer's delta keeps the grabbed point under it.
    move(pos() + (now - m_lastDragPos));
    m_lastDragPos = now;
}

void TMainPanel::mouseReleaseEvent(QMouseEvent *)
{
    // Any button's release ends a drag.
    m_dragging = false;
}

void TMainPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The show event comes before the window is mapped, which is when its initial states count;
    // the window manager dropped them when the panel was last hidden.
    if (!event->spontaneous())
        (void)m_services.desktop.windows.keepOffTaskbar(WindowId::fromWId(winId()));
    MakePanelTopmost();
    ScheduleWorkingSetTrim();
}
