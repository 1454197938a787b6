#pragma once

#include "platform/picture/Result.h"

#include <QBrush>
#include <QByteArrayView>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPointF>
#include <QRectF>
#include <QRegion>
#include <QTransform>

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

// Plays the records of a Windows metafile onto a picture with QPainter: the mapping between
// the metafile's logical coordinates and the picture, pens, brushes, fonts, regions, lines,
// shapes, text and bitmaps. Every record is read through bounds checks; records we do not know
// or that do not make sense are skipped.
class WmfPlayer {
public:
    struct Setup {
        QRectF window;          // the logical rectangle the picture shows until a record sets one
        QPointF viewportOrigin; // a shift of the whole drawing, in pixels
        int mapMode = 8;        // MM_ANISOTROPIC, as placeable metafiles are played
        int objects = 0;        // slots in the object table, from the header
        // Drawing only to find out where it goes: the window maps one logical unit to one pixel.
        bool measuring = false;
    };

    WmfPlayer(QImage &target, const Setup &setup);

    // Plays records from `records` (the bytes after the header). Fails when a record runs past
    // the end of the file or the drawing work exceeds a sane bound for the picture's size.
    Status play(QByteArrayView records);

    // The part of the picture plane that drawing touched, in pixels, unclipped: used to size the
    // picture of a metafile that does not say how large it is.
    QRectF drawnBounds() const { return m_drawn; }

private:
    struct PenObject {
        QColor colour = Qt::black;
        int style = 0; // PS_* style, end cap and join bits
        int width = 0; // logical units; 0 draws one pixel wide
    };
    struct BrushObject {
        int style = 0; // BS_*: 0 solid, 1 hollow, 2 hatched, others solid or pattern
        QColor colour = Qt::white;
        int hatch = 0;
        QImage pattern;
    };
    struct FontObject {
        int height = 0;
        int width = 0;
        int escapement = 0;
        int weight = 0;
        bool italic = false;
        bool underline = false;
        bool strikeOut = false;
        int charset = 0;
        QString face;
    };
    struct RegionObject {
        QRegion region; // in logical coordinates
    };
    struct Placeholder {};
    using Object = std::variant<Placeholder, PenObject, BrushObject, FontObject, RegionObject>;

    // Everything SaveDC keeps.
    struct State {
        PenObject pen;
        BrushObject brush;
        FontObject font;
        QColor textColour = Qt::black;
        QColor backgroundColour = Qt::white;
        bool opaqueBackground = true;
        int textAlign = 0;
        Qt::FillRule fillRule = Qt::OddEvenFill;
        int mapMode = 8; // anisotropic: the window maps onto the picture
        QPointF windowOrigin;
        QPointF windowExtent;
        QPointF viewportOrigin;
        QPointF viewportExtent;
        QPointF position;
        bool drawNothing = false; // R2_NOP
        std::optional<QRegion> clip; // device coordinates; none = whole picture
    };

    class Params;

    void record(int function, Params &p, std::size_t words);
    void updateTransform();
    QPointF map(double x, double y) const { return m_transform.map(QPointF(x, y)); }
    QRectF mapRect(double left, double top, double right, double bottom) const;
    double deviceLength(double logical) const;
    void applyClip();
    bool chargeWork(const QRectF &deviceBounds);

    void addObject(Object object);
    void selectObject(int index);
    void deleteObject(int index);

    void setUpPainter(bool fill, bool stroke);
    void drawPath(const QPainterPath &path, bool fill, bool stroke);
    void drawText(double x, double y, QByteArrayView text, const std::vector<int> &dx, int options,
                  const std::optional<QRectF> &box);
    void drawBitmap(QByteArrayView dib, const QRectF &source, bool sourceBottomUp, const QRectF &dest,
                    std::uint32_t rop);
    void patternBlt(const QRectF &dest, std::uint32_t rop);
    QRectF arcRect(Params &p, QPointF &start, QPointF &end);

    QImage &m_target;
    QPainter m_painter;
    QTransform m_transform;
    State m_state;
    std::vector<State> m_saved;
    std::vector<std::optional<Object>> m_objects;
    QRectF m_drawn;
    bool m_measuring = false;
    double m_work = 0;
    double m_workLimit = 0;
    bool m_overBudget = false;
};
