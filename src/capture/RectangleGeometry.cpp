/*
 * Helpers for the rubber band of the rectangle capture: its normalised rectangle, the size label
 * and its place, the magnifier read-out and keyboard nudges.
 */
#include "capture/RectangleGeometry.h"

#include <algorithm>

QRect selectionRect(QPoint anchor, QPoint end)
{
    return QRect(QPoint(std::min(anchor.x(), end.x()), std::min(anchor.y(), end.y())),
        QPoint(std::max(anchor.x(), end.x()), std::max(anchor.y(), end.y())));
}

QString sizeLabelText(QSize size)
{
    return QStringLiteral(" %1x%2 ").arg(size.width()).arg(size.height());
}

QPoint sizeLabelPosition(QPoint anchor, QPoint end, QSize textSize)
{
    // Only a drag that goes both up and left moves the label to that side; a drag straight up or
    // straight left still puts it below and to the right.
    if (end.x() < anchor.x() && end.y() < anchor.y())
        return QPoint(end.x() - textSize.width() - 15, end.y() - textSize.height() - 15);
    return QPoint(end.x() + 15, end.y() + 15);
}

QString rectangleReadout(QPoint pointer, std::optional<QSize> bandSize)
{
    const QSize size = bandSize.value_or(QSize(0, 0));
    return QStringLiteral("X , Y=%1 , %2    W x H=%3 x %4")
        .arg(pointer.x())
        .arg(pointer.y())
        .arg(size.width())
        .arg(size.height());
}

QPoint nudgePointer(QPoint pointer, QPoint step, QSize desktopSize)
{
    const QPoint moved = pointer + step;
    // On an empty desktop both bounds become 0, so the pointer goes to (0, 0).
    return QPoint(std::clamp(moved.x(), 0, std::max(0, desktopSize.width() - 1)),
        std::clamp(moved.y(), 0, std::max(0, desktopSize.height() - 1)));
}
