#pragma once

#include "common/ViewRenderer.h"
#include "common/ZoomRules.h"
#include "editor/Selection.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QPointer>
#include <QTimer>

#include <optional>

class ImageDocument;

// Our image view: shows the document's picture at a zoom with a scroll origin over a background
// colour, and lets the left mouse button pan, select (rectangle, ellipse, freehand) or zoom into
// a dragged rectangle. The one selection lives in picture pixels in the document; the view draws
// it with a moving dashed outline and the outside darkened, and lets the user move it and pull
// its edges (rectangle and ellipse modes). Dragging past the view's edge scrolls the view.
//
// The view changes the selection through the document and never the picture.
class ImageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum class MouseMode { Pan, Rectangle, Ellipse, Freehand, SelectZoom };

    explicit ImageView(QWidget *parent = nullptr);
    ~ImageView() override;

    void setDocument(ImageDocument *document);
    ImageDocument *document() const { return m_document; }

    double zoom() const { return m_zoom; }
    // Sets the zoom (percent, clamped to 0.01..5000) keeping the scroll origin where it can.
    void setZoom(double zoom);
    // ViewX, ViewY: the scroll origin, clamped to the scrollable range.
    QPoint viewOrigin() const { return m_origin; }
    void setViewOrigin(const QPoint &origin);
    // Keeps the picture point under the view's centre there while zooming to `zoom`.
    void zoomAboutCentre(double zoom);
    // Shows a picture box (inclusive pixels) as large as fits, centred.
    void zoomToBox(const QRect &box);

    ViewMapping mapping() const;
    QPointF viewToPicture(const QPoint &viewPoint) const { return mapping().viewToPicture(viewPoint); }
    QPointF pictureToView(const QPointF &picturePoint) const { return mapping().pictureToView(picturePoint); }
    // What the zoom rules need: the whole view's size and the room scroll bars take.
    ZoomRules::FitInput fitInput() const;

    MouseMode mouseMode() const { return m_mode; }
    void setMouseMode(MouseMode mode);

    QColor backgroundColor() const { return m_background; }
    void setBackgroundColor(const QColor &colour);

    // A left drag (selecting, moving, panning) is under way.
    bool isDragging() const { return m_drag != Drag::None; }
    // The resize or move cursor for a point over the selection's handles or body in rectangle and
    // ellipse modes; nullopt elsewhere.
    std::optional<Qt::CursorShape> selectionCursorAt(const QPoint &viewPoint) const;

signals:
    // The zoom or the scroll origin changed.
    void viewChanged();
    // The selection is being dragged (emitted on every step of the drag).
    void selectionChanging();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    enum class Drag { None, Pan, Create, Move, Resize, Freehand, ZoomBox };
    enum Edge { Left = 1, Top = 2, Right = 4, Bottom = 8 };

    void pictureChanged();
    void updateScrollBars();
    void setOriginInternal(const QPoint &origin, bool fromScrollBars);
    QPoint picturePixelAt(const QPoint &viewPoint, bool clampToPicture) const;
    int handleAt(const QPoint &viewPoint) const;
    void continueDrag(const QPoint &viewPoint);
    void finishDrag(const QPoint &viewPoint);
    void autoScrollTick();

    QPointer<ImageDocument> m_document;
    ViewRenderer m_renderer;
    double m_zoom = 100;
    QPoint m_origin;
    MouseMode m_mode = MouseMode::Rectangle;
    QColor m_background = QColor(200, 200, 200);
    bool m_updatingBars = false;

    Drag m_drag = Drag::None;
    QPoint m_pressView;        // view point of the left press
    QPoint m_pressPixel;       // picture pixel of the left press
    QPoint m_pressOrigin;      // scroll origin at the press
    QPoint m_lastView;         // last pointer position of the drag
    std::optional<Selection> m_pressSelection;
    int m_resizeEdges = 0;
    QRect m_zoomBox;           // rubber band of select-and-zoom, picture pixels
    QTimer m_autoScroll;
    QTimer m_ants;
    int m_antsOffset = 0;
};
