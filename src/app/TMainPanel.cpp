#include "app/TMainPanel.h"

#include "app/AppInfo.h"
#include "app/SingleInstance.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QIcon>
#include <QPen>
#include <QPixmap>
#include <QToolButton>
#include <qdrawutil.h>

#include <malloc.h>

namespace {

constexpr int EndSessionSaveWindowMs = 30000;

// Hands freed memory back to the system after start-up, as a hidden tray program should.
void trimWorkingSet()
{
    ::malloc_trim(0);
}

// The title buttons' glyphs, drawn in the title strip's text colour so they read on its gradient.
QIcon titleGlyph(bool close, const QColor &color)
{
    QPixmap pixmap(12, 12);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 1.6));
    if (close) {
        painter.drawLine(QPointF(2.5, 2.5), QPointF(9.5, 9.5));
        painter.drawLine(QPointF(9.5, 2.5), QPointF(2.5, 9.5));
    } else {
        painter.drawLine(QPointF(2.5, 9), QPointF(9.5, 9));
    }
    return QIcon(pixmap);
}

QRect primaryScreenRect()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect();
}

QSize virtualDesktopSize()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->virtualSize() : QSize();
}

} // namespace

TMainPanel::TMainPanel(const PanelStartup &startup, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    FormCreate(startup);
}

TMainPanel::~TMainPanel()
{
    FormDestroy();
}

int TMainPanel::PanelWidth(const TProgramSettings &settings)
{
    return 213 + (settings.IncludeMagnifier ? 23 : 0) + (settings.IncludePicker ? 23 : 0);
}

QPoint TMainPanel::StartPosition(const TProgramSettings &settings, QSize virtualDesktop, QRect primaryScreen,
                                 int panelWidth)
{
    if (virtualDesktop.width() == settings.LastDeskWidth && virtualDesktop.height() == settings.LastDeskHeight)
        return QPoint(settings.LastMainX, settings.LastMainY);
    // The primary screen need not start at the desktop's origin here, so the default place is
    // measured from the primary screen itself.
    return QPoint(primaryScreen.left() + primaryScreen.width() - panelWidth - 15, primaryScreen.top() + 150);
}

bool TMainPanel::SaveDueAtDestroy(std::optional<qint64> msSinceEndSessionSave)
{
    return !msSinceEndSessionSave || *msSinceEndSessionSave > EndSessionSaveWindowMs;
}

void TMainPanel::FormCreate(const PanelStartup &startup)
{
    m_created = false;
    m_state.busy = false;
    m_state.lastOutline = QRegion();
    m_state.lastOutlineRect = QRect(0, 0, 0, 0);
    m_state.lastOutlineValid = false;

    setWindowTitle(AppInfo::displayName());
    setFont(QFont(QStringLiteral("Tahoma"), 8));

    m_folders = ResolveFolders(startup.programFolder, startup.appDataFolder);
    m_settings = LoadSettings(m_folders.settingsFolder, m_folders.programFolder);

    if (m_settings.CaptureDestination < 0 || m_settings.CaptureDestination > 4)
        m_settings.CaptureDestination = 0;
    m_state.captureBltFlag = true;

    const int width = PanelWidth(m_settings);
    setFixedSize(width, PanelHeight);
    move(StartPosition(m_settings, virtualDesktopSize(), primaryScreenRect(), width));

    m_bntMinimize = new QToolButton(this);
    m_bntMinimize->setToolTip(QStringLiteral("最小化"));
    m_bntMinimize->setAutoRaise(true);
    m_bntMinimize->setIcon(titleGlyph(false, palette().highlightedText().color()));
    connect(m_bntMinimize, &QToolButton::clicked, this, &TMainPanel::CoolTrayIcon1Click);
    m_bntClose = new QToolButton(this);
    m_bntClose->setToolTip(QStringLiteral("退出"));
    m_bntClose->setAutoRaise(true);
    m_bntClose->setIcon(titleGlyph(true, palette().highlightedText().color()));
    connect(m_bntClose, &QToolButton::clicked, this, &QWidget::close);
    LayoutTitleButtons();

    // The native window exists from here on, hidden or not, so the window is known to the desktop
    // under its class from the start.
    winId();

    m_startUpTimer.setSingleShot(true);
    m_startUpTimer.setInterval(30);
    connect(&m_startUpTimer, &QTimer::timeout, this, &TMainPanel::StartUpTimerTimer);
    if (m_settings.MinimizeAtStartUp || startup.silentSwitch)
        m_startUpTimer.start();
    else
        ShowPanel();

    m_state.pendingCaption.clear();
    m_created = true;
}

void TMainPanel::StartUpTimerTimer()
{
    m_startUpTimer.stop();
    if (m_startUpTimerTag == 1)
        return;
    m_startUpTimerTag = 1;
    // A silent start never showed the panel; it waits hidden until the tray or a later start
    // brings it up.
    if (isVisible())
        hide();
    setFixedSize(PanelWidth(m_settings), PanelHeight);
    trimWorkingSet();
}

void TMainPanel::LayoutTitleButtons()
{
    const int extra = (m_settings.IncludeMagnifier ? 23 : 0) + (m_settings.IncludePicker ? 23 : 0);
    m_bntMinimize->setGeometry(172 + extra, 2, 18, 18);
    m_bntClose->setGeometry(190 + extra, 2, 18, 18);
}

void TMainPanel::FormDestroy()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    const std::optional<qint64> sinceEndSession
        = m_lastEndSessionSave.isValid() ? std::optional<qint64>(m_lastEndSessionSave.elapsed()) : std::nullopt;
    if (SaveDueAtDestroy(sinceEndSession))
        SaveSettings();
    m_state.lastOutline = QRegion();
    m_state.lastOutlineValid = false;
}

void TMainPanel::SaveSettings()
{
    // Qt keeps the position of a hidden window too, so the panel's place is always known.
    const QSize desktop = virtualDesktopSize();
    if (desktop.isValid()) {
        m_settings.LastDeskWidth = desktop.width();
        m_settings.LastDeskHeight = desktop.height();
        m_settings.LastMainX = pos().x();
        m_settings.LastMainY = pos().y();
    }
    ::SaveSettings(m_settings, m_folders.settingsFolder);
}

void TMainPanel::EndSessionSave()
{
    SaveSettings();
    m_lastEndSessionSave.start();
}

void TMainPanel::WakeUp(const QByteArray &payload)
{
    if (!m_created || !isWakeUpMessage(payload) || isVisible())
        return;
    CoolTrayIcon1Click();
}

void TMainPanel::CoolTrayIcon1Click()
{
    if (m_state.busy) {
        activateWindow();
        return;
    }
    if (isVisible()) {
        hide();
        trimWorkingSet();
        return;
    }
    ShowPanel();
}

void TMainPanel::ShowPanel()
{
    show();
    raise();
}

void TMainPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());

    const QRect strip(2, 2, width() - 4, TitleStripHeight - 2);
    QLinearGradient gradient(strip.topLeft(), strip.bottomLeft());
    gradient.setColorAt(0, palette().highlight().color().lighter(130));
    gradient.setColorAt(1, palette().highlight().color());
    painter.fillRect(strip, gradient);
    painter.setPen(palette().highlightedText().color());
    painter.drawText(strip.adjusted(6, 0, -(width() - m_bntMinimize->x()), 0), Qt::AlignVCenter | Qt::AlignLeft,
                     AppInfo::displayName());

    qDrawShadePanel(&painter, rect(), palette(), true, 1);
}

void TMainPanel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && event->position().y() < TitleStripHeight) {
        m_dragging = true;
        m_lastDragPos = event->globalPosition().toPoint();
    }
}

void TMainPanel::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    const QPoint now = event->globalPosition().toPoint();
    move(pos() + (now - m_lastDragPos));
    m_lastDragPos = now;
}

void TMainPanel::mouseReleaseEvent(QMouseEvent *)
{
    m_dragging = false;
}

void TMainPanel::closeEvent(QCloseEvent *event)
{
    // Closing the panel ends the program; it is hidden first, the settings are saved on the way out.
    hide();
    event->accept();
    QCoreApplication::quit();
}
