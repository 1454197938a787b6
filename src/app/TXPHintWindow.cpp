/*
 * Shows the program's own hint windows and keeps them inside the desktop. HintManager filters
 * every application event: a ToolTip event on a widget with hint text shows the one shared
 * TXPHintWindow below the pointer and starts the hide timer. Leaving or hiding that widget, any
 * press, wheel or window deactivation, or the timer's end hides it again. hintGeometry decides the
 * rectangle that ActivateHint applies.
 */
#include "app/TXPHintWindow.h"

#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <qdrawutil.h>

QRect hintGeometry(QRect requested, const QRect &desktop)
{
    requested.setBottom(requested.bottom() + 4);
    const int width = requested.width();
    const int height = requested.height();
    QPoint place = requested.topLeft();
    // Measured from the desktop's own corner, so a desktop that does not start at (0, 0) keeps
    // the hint inside it too.
    const int desktopBottom = desktop.top() + desktop.height();
    const int desktopRight = desktop.left() + desktop.width();
    // Example: desktop (0, 0, 1920, 1080), requested top 1070 with height 20 grown to 24; 1085 <
    // 1094, so the top moves to 1080 - 24 - 32 = 1024.
    if (desktopBottom + 5 < height + place.y())
        place.setY(desktopBottom - height - 32);
    if (desktopRight - 5 < width + place.x())
        place.setX(desktopRight - width - 5);
    // Checked after the right-edge move, so a hint wider than the desktop starts at its left edge
    // and runs past the right.
    if (place.x() < desktop.left())
        place.setX(desktop.left());
    return QRect(place, QSize(width, height));
}

TXPHintWindow::TXPHintWindow(QWidget *parent)
    : QLabel(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                         Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(QStringLiteral("TXPHintWindow"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setForegroundRole(QPalette::ToolTipText);
    setBackgroundRole(QPalette::ToolTipBase);
    setAutoFillBackground(true);
    setMargin(3);
    setIndent(1);
    setTextFormat(Qt::PlainText);
    setFont(QFont(QStringLiteral("Tahoma"), 8));
}

void TXPHintWindow::ActivateHint(const QRect &requested, const QString &text, const QRect &desktop)
{
    setText(text);
    adjustSize();
    const QRect bounds = hintGeometry(QRect(requested.topLeft(), requested.size()), desktop);
    setGeometry(bounds);
    show();
    raise();
    update();
}

void TXPHintWindow::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    QPainter painter(this);
    // A flat etched edge in the hint's text colour, lighter.
    const QColor edge = palette().color(QPalette::ToolTipText);
    // Alpha 110 of 255 lets the tooltip background show through the border line.
    painter.setPen(QColor(edge.red(), edge.green(), edge.blue(), 110));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

HintManager::HintManager(QObject *parent) : QObject(parent)
{
    m_hideTimer.setSingleShot(true);
    m_hideTimer.setInterval(HideHintPauseMs);
    connect(&m_hideTimer, &QTimer::timeout, this, &HintManager::hideHint);
    qApp->installEventFilter(this);
}

HintManager::~HintManager()
{
    if (qApp)
        qApp->removeEventFilter(this);
    // The window is created without a parent, so the manager deletes it itself.
    delete m_window;
}

void HintManager::hideHint()
{
    m_hideTimer.stop();
    m_widget = nullptr;
    if (m_window)
        m_window->hide();
}

void HintManager::showHint(QWidget *widget, const QPoint &globalPos)
{
    // Made on the first hint and reused for every later one.
    if (!m_window)
        m_window = new TXPHintWindow();
    m_widget = widget;
    m_window->setText(widget->toolTip());
    m_window->adjustSize();
    // Below the pointer, clear of the cursor picture.
    const QRect requested(globalPos + QPoint(0, 21), m_window->size() - QSize(0, 4));
    const QScreen *screen = widget->screen();
    // Without a screen, a fixed 1920 by 1080 rectangle at the origin bounds the hint.
    const QRect desktop = screen ? screen->virtualGeometry() : QRect(0, 0, 1920, 1080);
    m_window->ActivateHint(requested, widget->toolTip(), desktop);
    m_hideTimer.start();
}

bool HintManager::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ToolTip: {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || widget->toolTip().isEmpty())
            break;
        showHint(widget, static_cast<QHelpEvent *>(event)->globalPos());
        // Returning true keeps the toolkit's own tooltip from appearing.
        return true;
    }
    case QEvent::Leave:
    case QEvent::Hide:
        // m_widget is a QPointer, so it reads null once the hinted widget is destroyed.
        if (watched == m_widget)
            hideHint();
        break;
    case QEvent::MouseButtonPress:
    case QEvent::KeyPress:
    case QEvent::Wheel:
    case QEvent::WindowDeactivate:
        if (m_widget)
            hideHint();
        break;
    default:
        break;
    }
    return false;
}
