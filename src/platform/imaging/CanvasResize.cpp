/*
 * Works out where a picture lands on a resized canvas, then copies the overlapping part onto a
 * canvas of the new size filled with an opaque colour.
 */
#include "platform/imaging/CanvasResize.h"

#include <algorithm>

namespace Imaging {

int canvasOffset(int oldLength, int newLength, Anchor anchor)
{
    switch (anchor) {
    case Anchor::Start:
        return 0;
    case Anchor::Centre:
        // Division truncates: 5 into 10 gives 2, with the odd pixel going to the end side; 10 into
        // 5 gives -2.
        return (newLength - oldLength) / 2;
    case Anchor::End:
        return newLength - oldLength;
    }
    return 0;
}

Picture resizeCanvas(const Picture &picture, QSize size, Anchor horizontal, Anchor vertical, QRgb fill)
{
    if (size.isEmpty() || !Picture::sizeAllowed(size.width(), size.height()))
        return {};
    const QRgb background = fill | 0xff000000u;
    Picture canvas(size.width(), size.height(), picture.hasAlpha(), background);
    if (canvas.isEmpty())
        return {};
    canvas.setDpi(picture.dpiX(), picture.dpiY());
    const int left = canvasOffset(picture.width(), size.width(), horizontal);
    const int top = canvasOffset(picture.height(), size.height(), vertical);
    // The part of the picture that lands on the canvas, in canvas coordinates.
    const QRect placed = QRect(QPoint(left, top), picture.size()).intersected(canvas.rect());
    for (int y = placed.top(); y <= placed.bottom(); ++y)
        std::copy_n(picture.constRow(y - top) + (placed.left() - left), placed.width(),
            canvas.row(y) + placed.left());
    return canvas;
}

} // namespace Imaging
