#include "capture/FreeHandPath.h"

#include <QPolygon>

#include <algorithm>
#include <cstdlib>

namespace {

bool withinReach(QPoint a, QPoint b)
{
    return std::abs(a.x() - b.x()) <= FreeHandCloseReach && std::abs(a.y() - b.y()) <= FreeHandCloseReach;
}

} // namespace

bool freeHandPathClosed(const std::vector<QPoint> &path)
{
    return path.size() > 3 && withinReach(path.front(), path.back());
}

bool nearFreeHandStart(const std::vector<QPoint> &path, QPoint point)
{
    return path.size() > 2 && withinReach(path.front(), point);
}

void correctFreeHandPath(std::vector<QPoint> &path)
{
    for (std::size_t i = 1; i < path.size(); ++i) {
        if (path[i - 1].x() < path[i].x())
            path[i].rx() += 1;
        if (path[i - 1].y() < path[i].y())
            path[i].ry() += 1;
    }
}

QRegion freeHandRegion(const std::vector<QPoint> &path)
{
    if (path.size() < 3)
        return QRegion();
    const QPolygon polygon(QList<QPoint>(path.begin(), path.end()));
    return QRegion(polygon, Qt::WindingFill);
}

QRegion lineDamage(QPoint from, QPoint to)
{
    // Boxes of at most this many pixels along the line's longer axis.
    constexpr int Piece = 32;
    const int dx = to.x() - from.x();
    const int dy = to.y() - from.y();
    const int length = std::max(std::abs(dx), std::abs(dy));
    const int pieces = std::max(1, (length + Piece - 1) / Piece);
    QRegion damage;
    QPoint start = from;
    for (int k = 1; k <= pieces; ++k) {
        // Rounded division keeps the pieces on the line whichever way it runs.
        const auto along = [&](int delta) {
            const long long scaled = 2LL * delta * k;
            const long long sum = scaled >= 0 ? scaled + pieces : scaled - pieces;
            return int(sum / (2LL * pieces));
        };
        const QPoint end = from + QPoint(along(dx), along(dy));
        // One pixel of margin covers where the drawn line leaves the straight path.
        damage += QRect(start, end).normalized().adjusted(-1, -1, 1, 1);
        start = end;
    }
    return damage;
}
