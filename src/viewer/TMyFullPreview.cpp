/*
 * Builds the before/after comparison dialog: two PreviewViews side by side, the left showing
 * inputs.before and the right inputs.after, plus a hidden third view of the after picture that the
 * overlay button shows over the left view while held. Zoom and scroll are kept in step through
 * viewChanged. leftChanged and rightChanged copy zoom and origin across, with m_guard blocking the
 * echo, and both do nothing until first activation sets m_syncEnabled. First activation runs once
 * after the first show: it fills the size labels, zooms both views onto the given centre point,
 * and turns panning on 200 ms later. Most buttons and keys act on the left view, and syncing
 * carries the change to the right.
 */
#include "viewer/TMyFullPreview.h"

#include "viewer/SizeText.h"
#include "viewer/ViewerIcons.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QToolTip>

#include <algorithm>
#include <cmath>

using ViewerIcons::Glyph;

QString TMyFullPreview::overlayHint()
{
    // Also restored as the overlay button's tooltip on each mouse move over a view, after
    // showOverlay has cleared it.
    return QStringLiteral("按住此按钮可在\n左边的窗口中预\n览结果。\n\n这将有助于识别\n参数在保存过程\n中可能"
                          "引起的图\n象品质降低。");
}

TMyFullPreview::TMyFullPreview(const FullPreviewInputs &inputs, const QRect &monitor, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_inputs(inputs)
{
    setObjectName(QStringLiteral("MyFullPreview"));
    setWindowTitle(QStringLiteral("大预览窗口"));
    setModal(true);

    auto makeView = [this](const Picture &picture, const char *name) {
        auto *view = new PreviewView(this);
        view->setObjectName(QLatin1String(name));
        view->setPicture(picture);
        view->setBackgroundColor(QColor(200, 200, 200));
        // The window handles the wheel, and the views pan only once they have been placed.
        view->setWheelZoom(false);
        view->setMouseMode(PreviewView::MouseMode::None);
        view->installEventFilter(this);
        return view;
    };
    m_left = makeView(inputs.before, "ImageEnView1");
    m_right = makeView(inputs.after, "ImageEnView2");
    // The overlay is not connected to viewChanged; it only copies the right view's state when
    // shown.
    m_overlay = makeView(inputs.after, "ImageEnView3");
    m_overlay->hide();
    connect(m_left, &PreviewView::viewChanged, this, &TMyFullPreview::leftChanged);
    connect(m_right, &PreviewView::viewChanged, this, &TMyFullPreview::rightChanged);

    buildTopBar();

    auto caption = [this](const QString &text) {
        auto *label = new QLabel(text, this);
        label->setAlignment(Qt::AlignCenter);
        return label;
    };
    m_beforeCaption = caption(QStringLiteral("应用参数前"));
    m_afterCaption = caption(QStringLiteral("应用参数后"));
    m_zoomText = caption(QString());
    m_zoomText->setObjectName(QStringLiteral("ZoomText"));

    m_panModeTimer.setSingleShot(true);
    m_panModeTimer.setInterval(200);
    // The timer turns on panning for all three views once, 200 ms after first activation.
    connect(&m_panModeTimer, &QTimer::timeout, this, [this] {
        for (PreviewView *view : {m_left, m_right, m_overlay})
            view->setMouseMode(PreviewView::MouseMode::Pan);
    });

    setGeometry(monitor);
    // Laid out right away, and again on each resize and at first activation.
    layoutChildren();
}

void TMyFullPreview::buildTopBar()
{
    m_topBar = new QWidget(this);
    m_topBar->setObjectName(QStringLiteral("TopBar"));

    auto label = [this](const QString &text, const char *name = nullptr) {
        auto *l = new QLabel(text, m_topBar);
        if (name)
            l->setObjectName(QLatin1String(name));
        return l;
    };
    m_oldSizeCaption = label(QStringLiteral("原始文件大小:"));
    m_oldSize = label(QStringLiteral("---"), "OldSize");
    m_newSizeCaption = label(QStringLiteral("新文件大小:"));
    m_newSize = label(QStringLiteral("---"), "NewSize");

    m_buttonGroup = new QWidget(m_topBar);
    auto button = [this](Glyph glyph, const QString &hint, const char *name) {
        auto *b = new QToolButton(m_buttonGroup);
        b->setObjectName(QLatin1String(name));
        b->setAutoRaise(true);
        b->setIcon(ViewerIcons::icon(glyph));
        b->setIconSize(QSize(22, 22));
        b->setToolTip(hint);
        // The buttons take no focus, so keys stay with the views and the dialog.
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    m_actualSize = button(Glyph::ActualSize, QStringLiteral("实际大小"), "BntActualSize");
    m_fit = button(Glyph::FitToWindow, QStringLiteral("适合窗口"), "BntFitToWindow");
    m_overlayButton = button(Glyph::Overlay, overlayHint(), "BntOverlay");
    m_zoomIn = button(Glyph::ZoomIn, QStringLiteral("放大"), "BntZoomIn");
    m_zoomOut = button(Glyph::ZoomOut, QStringLiteral("缩小"), "BntZoomOut");
    connect(m_actualSize, &QToolButton::clicked, this, &TMyFullPreview::actualSize);
    connect(m_fit, &QToolButton::clicked, this, &TMyFullPreview::fitToWindow);
    // Zooming acts as the left button goes down, like the overlay.
    connect(m_zoomIn, &QToolButton::pressed, this, &TMyFullPreview::zoomLeftIn);
    connect(m_zoomOut, &QToolButton::pressed, this, &TMyFullPreview::zoomLeftOut);
    // Press shows the overlay and release hides it, so it is visible only while the button is
    // held.
    connect(m_overlayButton, &QToolButton::pressed, this, &TMyFullPreview::showOverlay);
    connect(m_overlayButton, &QToolButton::released, this, &TMyFullPreview::hideOverlay);

    m_tip1 = label(QStringLiteral("提示: - 滚动鼠标滚轮进行缩放"));
    m_tip2 = label(QStringLiteral("- 按1为100%，按2为200% ..."));
    m_close = new QPushButton(QStringLiteral("关闭"), m_topBar);
    m_close->setObjectName(QStringLiteral("BntClose"));
    m_close->setAutoDefault(false);
    m_close->setFocusPolicy(Qt::NoFocus);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
}

void TMyFullPreview::layoutChildren()
{
    const int w = width();
    m_topBar->setGeometry(0, 0, w, TopBarHeight);
    m_oldSizeCaption->setGeometry(8, 2, 110, 16);
    m_oldSize->setGeometry(8, 19, 110, 16);
    m_newSizeCaption->setGeometry(126, 2, 110, 16);
    m_newSize->setGeometry(126, 19, 110, 16);

    const int buttonSize = 31;
    const QList<QToolButton *> buttons {m_actualSize, m_fit, m_overlayButton, m_zoomIn, m_zoomOut};
    // Example: 5 buttons × 33 px = 165 px wide, centred at (w − 165) / 2.
    const int groupWidth = int(buttons.size()) * (buttonSize + 2);
    m_buttonGroup->setGeometry((w - groupWidth) / 2, 3, groupWidth, buttonSize);
    for (int i = 0; i < buttons.size(); ++i)
        buttons[i]->setGeometry(i * (buttonSize + 2), 0, buttonSize, buttonSize);

    const int closeLeft = w - CloseButtonRightGap;
    m_close->setGeometry(closeLeft, 6, 70, 25);
    const int tipWidth = 230;
    m_tip1->setGeometry(closeLeft - tipWidth - 10, 2, tipWidth, 16);
    // The second tip line is indented 28 px under the first.
    m_tip2->setGeometry(closeLeft - tipWidth - 10 + 28, 19, tipWidth - 28, 16);

    // The area under the bar: captions on top, the two views side by side below them.
    const int areaTop = TopBarHeight;
    const int areaWidth = w;
    const int areaHeight = height() - TopBarHeight;
    // Example: w = 1920 gives viewWidth 959; the left view spans x 1–959 and the right one starts
    // at 960.
    const int viewWidth = (areaWidth - 2) / 2;
    const int viewHeight = std::max(0, areaHeight - CaptionHeight);
    const QRect leftRect(1, areaTop + CaptionHeight, viewWidth, viewHeight);
    const QRect rightRect(leftRect.right() + 1, leftRect.top(), viewWidth, viewHeight);
    m_left->setGeometry(leftRect);
    m_right->setGeometry(rightRect);
    // The overlay takes exactly the left view's rectangle, so it covers it pixel for pixel.
    m_overlay->setGeometry(leftRect);
    m_beforeCaption->setGeometry(leftRect.left(), areaTop, viewWidth, CaptionHeight);
    m_afterCaption->setGeometry(rightRect.left(), areaTop, viewWidth, CaptionHeight);
    m_zoomText->setGeometry(w / 2 - 50, areaTop, 100, CaptionHeight);
    // Keeps the zoom text above the two captions it overlaps.
    m_zoomText->raise();
}

void TMyFullPreview::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    layoutChildren();
}

void TMyFullPreview::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_activated) {
        m_activated = true;
        // After the window has taken its place, so the views have their final size.
        QTimer::singleShot(0, this, &TMyFullPreview::firstActivation);
    }
}

void TMyFullPreview::firstActivation()
{
    m_oldSize->setText(SizeText(m_inputs.oldSize));
    m_newSize->setText(SizeText(m_inputs.newSize));
    layoutChildren();
    // The start zoom is never below 100: a startZoom of 50 opens at 100%.
    const double zoom = std::max(m_inputs.startZoom, 100.0);
    // Sync is still off, so each view is placed on its own and their viewChanged signals copy
    // nothing.
    m_left->zoomCentredOn(zoom, m_inputs.centrePoint);
    m_right->zoomCentredOn(zoom, m_inputs.centrePoint);
    showZoomText();
    // Sync is enabled only after both views are placed, so their first placement does not
    // overwrite each other.
    m_syncEnabled = true;
    m_panModeTimer.start();
}

void TMyFullPreview::showZoomText()
{
    m_zoomText->setText(QString::number(std::lround(m_left->zoom())) + QStringLiteral("%"));
}

void TMyFullPreview::leftChanged()
{
    // The zoom text always follows the left view, also when the right one moved it.
    showZoomText();
    // A change caused by rightChanged's own copying is not sent back, which would otherwise loop
    // between the views.
    if (!m_syncEnabled || m_guard == Guard::RightDriven)
        return;
    m_guard = Guard::LeftDriven;
    // The zoom is copied before the origin, because the origin is clamped against the range at the
    // current zoom.
    if (m_right->zoom() != m_left->zoom())
        m_right->setZoom(m_left->zoom());
    if (m_right->viewOrigin() != m_left->viewOrigin())
        m_right->setViewOrigin(m_left->viewOrigin());
    m_guard = Guard::Idle;
}

void TMyFullPreview::rightChanged()
{
    if (!m_syncEnabled || m_guard == Guard::LeftDriven)
        return;
    m_guard = Guard::RightDriven;
    if (m_left->zoom() != m_right->zoom())
        m_left->setZoom(m_right->zoom());
    if (m_left->viewOrigin() != m_right->viewOrigin())
        m_left->setViewOrigin(m_right->viewOrigin());
    m_guard = Guard::Idle;
    // Refreshed after the left view has followed, since a LeftDriven-free leftChanged already ran
    // with the guard set.
    showZoomText();
}

void TMyFullPreview::showOverlay()
{
    // Takes the right view's current zoom and origin once; while the overlay shows, it does not
    // follow later changes.
    m_overlay->setZoom(m_right->zoom());
    m_overlay->setViewOrigin(m_right->viewOrigin());
    m_overlay->setGeometry(m_left->geometry());
    m_overlay->show();
    m_overlay->raise();
    // The long hint would cover the pictures being compared.
    m_overlayButton->setToolTip(QString());
    QToolTip::hideText();
}

void TMyFullPreview::hideOverlay()
{
    m_overlay->hide();
}

void TMyFullPreview::actualSize()
{
    m_left->zoomAboutCentre(100);
    // Once sync is on, the left call already brings the right view to 100, so this call returns at
    // once; it matters only before first activation.
    m_right->zoomAboutCentre(100);
}

void TMyFullPreview::fitToWindow()
{
    // Capped at 100, so a small picture is not enlarged; only the left view is set, and sync
    // carries the change to the right.
    m_left->setZoom(std::min(m_left->FitZoom(), 100.0));
}

void TMyFullPreview::zoomLeftIn()
{
    m_left->zoomAboutCentre(ZoomRules::NextZoomIn(m_left->zoom(), m_left->FitZoom()));
}

void TMyFullPreview::zoomLeftOut()
{
    m_left->zoomAboutCentre(ZoomRules::NextZoomOut(m_left->zoom(), m_left->FitZoom()));
}

void TMyFullPreview::zoomLeftTo(double zoom)
{
    m_left->zoomAboutCentre(zoom);
}

QString TMyFullPreview::oldSizeText() const
{
    return m_oldSize->text();
}

QString TMyFullPreview::newSizeText() const
{
    return m_newSize->text();
}

QString TMyFullPreview::zoomText() const
{
    return m_zoomText->text();
}

void TMyFullPreview::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    if (key >= Qt::Key_1 && key <= Qt::Key_9 && mods == Qt::NoModifier) {
        // Digits 1 to 9 give 100% to 900% on the left view, and sync follows.
        zoomLeftTo(100.0 * (key - Qt::Key_0));
        return;
    }
    switch (key) {
    case Qt::Key_A:
        actualSize();
        return;
    case Qt::Key_B:
    case Qt::Key_Space:
    case Qt::Key_0:
        fitToWindow();
        return;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        zoomLeftIn();
        return;
    case Qt::Key_Minus:
        zoomLeftOut();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

bool TMyFullPreview::eventFilter(QObject *watched, QEvent *event)
{
    // Catches all three views; other watched objects go to QDialog.
    auto *view = qobject_cast<PreviewView *>(watched);
    if (!view)
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Wheel: {
        // The wheel zooms the view under the pointer about its centre; even a zero-delta event is
        // consumed.
        const int delta = static_cast<QWheelEvent *>(event)->angleDelta().y();
        if (delta != 0) {
            const double fit = view->FitZoom();
            view->zoomAboutCentre(delta > 0 ? ZoomRules::NextZoomIn(view->zoom(), fit)
                                            : ZoomRules::NextZoomOut(view->zoom(), fit));
        }
        return true;
    }
    case QEvent::MouseMove:
        // Hovering gives the view key focus and brings back the overlay hint.
        view->setFocus();
        m_overlayButton->setToolTip(overlayHint());
        break;
    case QEvent::MouseButtonDblClick:
        reject();
        return true;
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::MiddleButton) {
            reject();
            return true;
        }
        break;
    default:
        break;
    }
    // Everything else, including left presses and drags, still reaches the view, so panning works.
    return QDialog::eventFilter(watched, event);
}
