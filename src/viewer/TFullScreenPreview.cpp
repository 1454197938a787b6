/*
 * Runs the full-screen single-picture preview as a modal frameless dialog. A PreviewView fills the
 * window and does the painting and clamping; this dialog filters that view's mouse and wheel
 * events, and its key handlers drive zoom and scroll. A left press starts a rubber band in select
 * mode (entered with Ctrl), starts the magnifying lens when ViewerRules::lensMayStart allows it,
 * or else passes through to the view as a pan; the release ends whichever one is active. The lens
 * reads from a magnified copy that is rebuilt only when the magnification or smoothing changes.
 * While the lens shows, the pointer is hidden and, given an InputService, confined to the picture
 * on screen. Hovering near the right edge slides the information panel in or out.
 */
#include "viewer/TFullScreenPreview.h"

#include "common/CursorTable.h"
#include "platform/codecs/Codecs.h"
#include "platform/desktop/InputService.h"
#include "settings/TProgramSettings.h"
#include "tools/MagnifierLens.h"
#include "viewer/ViewerInfoPanel.h"
#include "viewer/ViewerLens.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRubberBand>
#include <QWheelEvent>

#include <cmath>

TFullScreenPreview::TFullScreenPreview(
    const TProgramSettings &settings, InputService *input, const QRect &monitor, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_settings(settings),
      m_input(input)
{
    setObjectName(QStringLiteral("FullScreenPreview"));
    setWindowTitle(QStringLiteral("全屏预览"));
    setModal(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor::fromRgb(WindowColour));
    setPalette(palette);
    setAutoFillBackground(true);

    m_view = new PreviewView(this);
    m_view->setObjectName(QStringLiteral("ImageEnView1"));
    m_view->setBackgroundColor(QColor::fromRgb(ViewColour));
    // The view starts with no panning and an arrow cursor; showEvent installs the real cursors,
    // and a left press that starts neither band nor lens switches to pan.
    m_view->setWheelZoom(false);
    m_view->setMouseMode(PreviewView::MouseMode::None);
    m_view->setCursorOverride(QCursor(Qt::ArrowCursor));
    // This lets eventFilter see the view's mouse and wheel events before the view handles them.
    m_view->installEventFilter(this);
    // The lens is a child of the view, so its rectangles are in view coordinates.
    m_lens = new ViewerLens(m_view);
    m_info = new ViewerInfoPanel(this);
    m_info->hide();
    m_infoSlide.setTargetObject(m_info);
    m_infoSlide.setPropertyName("pos");
    m_infoSlide.setDuration(150);
    connect(&m_infoSlide, &QPropertyAnimation::finished, this, [this] {
        // Only a finished slide-out hides the panel; a finished slide-in leaves it shown.
        if (!m_infoShown)
            m_info->hide();
    });

    readLensSettings();
    // This triggers resizeEvent, which places the view and the panel.
    setGeometry(monitor);
}

TFullScreenPreview::~TFullScreenPreview()
{
    // Releases the pointer if the dialog goes away while the lens still confines it.
    if (m_confined && m_input)
        m_input->releasePointer();
}

void TFullScreenPreview::readLensSettings()
{
    m_lensSettings = ViewerRules::lensSettings(m_settings);
}

bool TFullScreenPreview::LoadPicture(
    const QString &fileName, const QByteArray *copy, std::int64_t copySize, const QDateTime &copyTime)
{
    ViewerRules::FileFacts facts;
    facts.fileName = fileName;
    QByteArray bytes;
    // The in-memory copy supplies the bytes; size and time come from the caller, not from the
    // disk.
    if (copy) {
        bytes = *copy;
        facts.size = copySize;
        facts.modified = copyTime;
    } else {
        QFile file(fileName);
        // An unreadable file leaves the bytes empty, and a missing file reports size −1.
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
        const QFileInfo info(fileName);
        facts.size = info.exists() ? info.size() : -1;
        facts.modified = info.lastModified();
    }
    Result<LoadedPicture> loaded = Codecs::read(bytes);
    if (loaded.ok()) {
        m_view->setPicture(loaded->picture);
        facts.picture = loaded->picture.size();
        facts.params = loaded->params;
        facts.formatDescription = Codecs::describeFormat(bytes);
    } else {
        // Clears any earlier picture, so a failed load never shows the previous one.
        m_view->setPicture(Picture());
    }
    // A new picture makes the cached magnified copy stale; the next lens start rebuilds it.
    m_magnifiedReady = false;
    // EXIF rows come from the same bytes, even when decoding failed.
    m_info->fill(ViewerRules::fileRows(facts), Codecs::exifRows(Codecs::readExif(bytes)));
    // Also false when decoding succeeded but produced an empty picture.
    return loaded.ok() && !loaded->picture.isEmpty();
}

void TFullScreenPreview::prepare()
{
    // The view must have the dialog's size first, because FitZoom measures the view.
    m_view->setGeometry(rect());
    fit();
}

bool TFullScreenPreview::lensShown() const
{
    return m_lens->isVisible();
}

void TFullScreenPreview::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    m_view->setGeometry(rect());
    const QRect panel = ViewerRules::infoPanelRect(size());
    // Places the panel at its target, inside or just off the right edge, so a resize during a
    // slide snaps to where it was going.
    m_info->setGeometry(m_infoShown ? panel : panel.translated(panel.width(), 0));
}

void TFullScreenPreview::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    raise();
    activateWindow();
    if (forceForeground)
        forceForeground(this);
    if (loadCustomCursors)
        loadCustomCursors();
    // The magnifier shows while the picture fits and the hands otherwise; clearing the arrow
    // override from the constructor lets them appear.
    m_view->setFitCursor(CursorTable::cursor(CursorTable::Magnifier));
    m_view->setHandCursors(
        CursorTable::cursor(CursorTable::OpenHand), CursorTable::cursor(CursorTable::CloseHand));
    m_view->setCursorOverride(std::nullopt);
    m_view->setFocus();
}

// --- Zoom and scroll -------------------------------------------------------------------------------

void TFullScreenPreview::fit()
{
    m_view->setZoom(m_view->FitZoom());
    m_view->setMouseMode(PreviewView::MouseMode::Pan);
}

void TFullScreenPreview::zoomStep(bool in)
{
    const double fitZoom = m_view->FitZoom();
    // Steps from the current zoom, with the fit zoom passed to ZoomRules, keeping the centre point
    // in place.
    m_view->zoomAboutCentre(in ? ZoomRules::NextZoomIn(m_view->zoom(), fitZoom)
                               : ZoomRules::NextZoomOut(m_view->zoom(), fitZoom));
}

void TFullScreenPreview::scrollBy(QPoint delta)
{
    // The view clamps the result, so scrolling past an edge stops there.
    m_view->setViewOrigin(m_view->viewOrigin() + delta);
}

void TFullScreenPreview::keyPressEvent(QKeyEvent *event)
{
    // The keypad flag is dropped so that numpad digits and plus/minus behave like the main keys.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    if (key >= Qt::Key_1 && key <= Qt::Key_9 && mods == Qt::NoModifier) {
        // Key_1 to Key_9 are consecutive codes: key 3 gives 300%.
        m_view->zoomAboutCentre(100.0 * (key - Qt::Key_0));
        return;
    }
    switch (key) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        zoomStep(true);
        return;
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
        zoomStep(false);
        return;
    case Qt::Key_0:
    case Qt::Key_B:
    case Qt::Key_Asterisk:
    case Qt::Key_Space:
        fit();
        return;
    case Qt::Key_8: // Shift+8 where the layout does not turn it into "*"
        if (mods == Qt::ShiftModifier)
            fit();
        return;
    case Qt::Key_A:
    case Qt::Key_Slash:
        m_view->zoomAboutCentre(100);
        return;
    case Qt::Key_PageUp:
        scrollBy(QPoint(0, -500));
        return;
    case Qt::Key_PageDown:
        scrollBy(QPoint(0, 500));
        return;
    case Qt::Key_Up:
        scrollBy(QPoint(0, -60));
        return;
    case Qt::Key_Down:
        scrollBy(QPoint(0, 60));
        return;
    case Qt::Key_Left:
        scrollBy(QPoint(-60, 0));
        return;
    case Qt::Key_Right:
        scrollBy(QPoint(60, 0));
        return;
    case Qt::Key_Control:
        // Ctrl held enters box selection; its release leaves it again in keyReleaseEvent.
        setSelectMode(true);
        return;
    case Qt::Key_F12:
        // The magnified copy is marked stale only when ratio or smoothing changed; any other
        // setting keeps the cached copy.
        if (openSettings) {
            const ViewerRules::LensSettings before = m_lensSettings;
            openSettings();
            readLensSettings();
            if (before.ratio != m_lensSettings.ratio || before.smooth != m_lensSettings.smooth)
                m_magnifiedReady = false;
        }
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void TFullScreenPreview::keyReleaseEvent(QKeyEvent *event)
{
    // While the lens shows, releasing Ctrl goes to QDialog, and the modes stay until the mouse
    // release deals with them.
    if (event->key() == Qt::Key_Control && !lensShown()) {
        setSelectMode(false);
        m_view->setMouseMode(PreviewView::MouseMode::None);
        return;
    }
    QDialog::keyReleaseEvent(event);
}

void TFullScreenPreview::setSelectMode(bool on)
{
    // A repeat of the same state (auto-repeating Ctrl) returns without touching the cursor.
    if (m_selectMode == on)
        return;
    m_selectMode = on;
    // Only entering select mode turns panning off; on leaving, the caller chooses the new mode.
    if (on)
        m_view->setMouseMode(PreviewView::MouseMode::None);
    m_view->setCursorOverride(
        on ? std::optional<QCursor>(CursorTable::cursor(CursorTable::Cross)) : std::nullopt);
}

// --- Mouse -----------------------------------------------------------------------------------------

bool TFullScreenPreview::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_view)
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseMove:
        mouseMove(static_cast<QMouseEvent *>(event));
        // The move is consumed only while the lens or the band is active, so the view does not pan
        // underneath them.
        return m_lensActive || m_band;
    case QEvent::MouseButtonPress:
        return mousePress(static_cast<QMouseEvent *>(event));
    case QEvent::MouseButtonRelease:
        return mouseRelease(static_cast<QMouseEvent *>(event));
    case QEvent::MouseButtonDblClick:
        reject();
        return true;
    case QEvent::Wheel: {
        auto *wheel = static_cast<QWheelEvent *>(event);
        const int delta = wheel->angleDelta().y();
        if (delta == 0)
            return true;
        // Ctrl or the MouseWheelZoom setting makes the wheel zoom; otherwise each event scrolls
        // 100 px, whatever its size. The view never receives the wheel.
        if ((wheel->modifiers() & Qt::ControlModifier) || m_settings.MouseWheelZoom)
            zoomStep(delta > 0);
        else
            scrollBy(QPoint(0, delta > 0 ? -100 : 100));
        return true;
    }
    default:
        return QDialog::eventFilter(watched, event);
    }
}

void TFullScreenPreview::mouseMove(QMouseEvent *event)
{
    const QPoint pointer = event->position().toPoint();
    // Focus is taken only while the application is active, so hovering over an inactive app takes
    // no focus.
    if (QGuiApplication::applicationState() == Qt::ApplicationActive)
        m_view->setFocus();
    if (m_lensActive) {
        moveLens(pointer);
        return;
    }
    if (m_band) {
        m_band->setGeometry(QRect(m_bandStart, pointer).normalized());
        return;
    }
    // Catches a Ctrl release the dialog never saw as a key event: a move without Ctrl while in
    // select mode leaves it and restores panning.
    if (!(event->modifiers() & Qt::ControlModifier) && m_selectMode) {
        setSelectMode(false);
        m_view->setMouseMode(PreviewView::MouseMode::Pan);
    }
    // The panel reacts only to a plain hover, not during drags or with keys held.
    if (event->buttons() == Qt::NoButton && event->modifiers() == Qt::NoModifier)
        showInfoPanel(
            ViewerRules::infoPanelWanted(pointer, m_view->size(), ViewerRules::infoPanelRect(size())));
}

bool TFullScreenPreview::mousePress(QMouseEvent *event)
{
    if (event->button() == Qt::MiddleButton) {
        reject();
        return true;
    }
    // Other buttons return false and reach the view unchanged.
    if (event->button() != Qt::LeftButton)
        return false;
    m_buttonHeld = true;
    const QPoint pointer = event->position().toPoint();
    if (m_selectMode) {
        m_bandStart = pointer;
        // The band is a child of the view, so its geometry is in view coordinates; it starts at
        // 1×1.
        m_band = new QRubberBand(QRubberBand::Rectangle, m_view);
        m_band->setGeometry(QRect(pointer, QSize(1, 1)));
        m_band->show();
        return true;
    }
    if (ViewerRules::lensMayStart(m_view->pictureFits(), m_view->zoom(), m_lensSettings.ratio)) {
        startLens(pointer);
        return true;
    }
    // This filter runs before the view's own handler, so the view is in pan mode when the same
    // press reaches it and starts the drag.
    m_view->setMouseMode(PreviewView::MouseMode::Pan);
    return false;
}

bool TFullScreenPreview::mouseRelease(QMouseEvent *event)
{
    m_buttonHeld = false;
    bool handled = false;
    if (m_band && event->button() == Qt::LeftButton) {
        const QRect box = QRect(m_bandStart, event->position().toPoint()).normalized();
        delete m_band;
        m_band = nullptr;
        const ViewMapping now = m_view->mapping();
        const QRectF pictureBox(
            now.viewToPicture(box.topLeft()), now.viewToPicture(box.bottomRight() + QPoint(1, 1)));
        // A box of 2 px or less in either direction counts as a click and does not zoom.
        if (box.width() > 2 && box.height() > 2) {
            const ViewMapping zoomed
                = ViewMapping::zoomedTo(pictureBox, m_view->size(), m_view->picture().size());
            // The zoom is set before the origin, because the origin is clamped against the range
            // at the current zoom.
            m_view->setZoom(zoomed.zoom);
            m_view->setViewOrigin(zoomed.origin);
        }
        handled = true;
    }
    // Holding Shift or Ctrl keeps select mode for another box; otherwise both select mode and
    // panning end.
    if (!(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier))) {
        setSelectMode(false);
        m_view->setMouseMode(PreviewView::MouseMode::None);
    }
    if (m_lensActive) {
        endLens();
        handled = true;
    }
    // A right-button release closes the dialog, but only after the band and lens have been cleaned
    // up.
    if (event->button() == Qt::RightButton) {
        reject();
        return true;
    }
    return handled;
}

// --- Lens ------------------------------------------------------------------------------------------

void TFullScreenPreview::prepareMagnifiedCopy()
{
    // The cached copy is reused when it exists and matches both the magnification and the
    // smoothing.
    if (m_magnifiedReady && m_magnifiedWith == m_magnification && m_magnifiedSmooth == m_lensSettings.smooth)
        return;
    const QImage &picture = m_view->picture().image();
    QImage source;
    if (m_magnification > 1) {
        // Scaling a large picture can take a while, so an hourglass shows until it is done.
        QGuiApplication::setOverrideCursor(CursorTable::cursor(CursorTable::HourGlass));
        source
            = picture
                  .scaled(MagnifierLens::zoomedSize(picture.size(), m_magnification), Qt::IgnoreAspectRatio,
                      m_lensSettings.smooth ? Qt::SmoothTransformation : Qt::FastTransformation)
                  .convertToFormat(QImage::Format_RGB32);
        QGuiApplication::restoreOverrideCursor();
    } else {
        // The lens copies 32-bit pixels as they are: a picture with an alpha plane is copied
        // without it, an opaque one is read directly.
        source = picture.convertToFormat(QImage::Format_RGB32);
    }
    m_lens->setSource(source);
    m_magnifiedWith = m_magnification;
    m_magnifiedSmooth = m_lensSettings.smooth;
    m_magnifiedReady = true;
}

void TFullScreenPreview::startLens(QPoint pointer)
{
    m_lensActive = true;
    m_view->setMouseMode(PreviewView::MouseMode::None);
    // Recomputed at each lens start, because the zoom may have changed since the last one.
    m_magnification
        = ViewerRules::magnification(m_view->picture().size(), m_lensSettings.ratio, m_view->zoom());
    prepareMagnifiedCopy();
    // Hiding first makes moveLens take its first-show branch: show, blank cursor and confinement.
    m_lens->hide();
    moveLens(pointer);
}

void TFullScreenPreview::moveLens(QPoint pointer)
{
    // Outside the picture the lens hides, the pointer is released and the arrow shows;
    // m_lensActive stays set, so moving back in shows the lens again.
    if (!pictureRectInView().contains(pointer)) {
        if (lensShown()) {
            m_lens->hide();
            if (m_input && m_confined)
                m_input->releasePointer();
            m_confined = false;
            m_view->setCursorOverride(QCursor(Qt::ArrowCursor));
        }
        return;
    }
    const QPoint picturePoint = m_view->mapping().viewToPicture(pointer).toPoint();
    // A size of 0 or less means the lens covers the whole view.
    const bool wholeView = m_lensSettings.size <= 0;
    const QRect lens = MagnifierLens::lensRect(pointer, m_lensSettings.size, m_view->rect());
    m_lens->place(lens, MagnifierLens::shape(m_settings.MagnifierShape, wholeView),
        MagnifierLens::block(lens.size(), m_lens->source().size(), picturePoint, m_magnification,
            MagnifierLens::anchor(wholeView, pointer, m_view->rect())));
    // Only the first placement shows the lens, hides the pointer and confines it; later moves only
    // reposition it.
    if (!lensShown()) {
        m_lens->show();
        m_lens->raise();
        m_view->setCursorOverride(QCursor(Qt::BlankCursor));
        confineToPicture();
    }
}

void TFullScreenPreview::endLens()
{
    m_lensActive = false;
    m_view->setCursorOverride(std::nullopt);
    if (lensShown()) {
        m_lens->hide();
        // Panning is also turned off after the lens, so a drag does not start until a later press
        // sets pan mode.
        m_view->setMouseMode(PreviewView::MouseMode::None);
    }
    if (m_input && m_confined)
        m_input->releasePointer();
    m_confined = false;
}

QRect TFullScreenPreview::pictureRectInView() const
{
    const ViewMapping mapping = m_view->mapping();
    const QPointF topLeft = mapping.pictureToView(QPointF(0, 0));
    const QPointF bottomRight
        = mapping.pictureToView(QPointF(mapping.picture.width(), mapping.picture.height()));
    // toAlignedRect rounds outward; intersecting with the view keeps only the visible part of a
    // larger picture.
    return QRectF(topLeft, bottomRight).toAlignedRect() & m_view->rect();
}

void TFullScreenPreview::confineToPicture()
{
    if (!m_input)
        return;
    const QRect area = pictureRectInView();
    // Confinement needs screen coordinates; m_confined records whether the call succeeded, so
    // release is attempted only then.
    const QRect onScreen(m_view->mapToGlobal(area.topLeft()), area.size());
    m_confined = m_input->confinePointer(onScreen, WindowId::fromWId(winId())).ok();
}

// --- Information panel -----------------------------------------------------------------------------

void TFullScreenPreview::showInfoPanel(bool show)
{
    // Repeated hover results for the same state do not restart the animation.
    if (show == m_infoShown)
        return;
    m_infoShown = show;
    const QRect panel = ViewerRules::infoPanelRect(size());
    // out is the panel's top-left moved one panel width to the right, just off the edge.
    const QPoint out = panel.topLeft() + QPoint(panel.width(), 0);
    // Stopping and starting from the current position lets a reversal mid-slide continue from
    // where the panel is.
    m_infoSlide.stop();
    if (show) {
        // A slide-in always starts fully off the edge.
        m_info->setGeometry(QRect(out, panel.size()));
        m_info->show();
        m_info->raise();
    }
    m_infoSlide.setStartValue(m_info->pos());
    m_infoSlide.setEndValue(show ? panel.topLeft() : out);
    m_infoSlide.start();
}
