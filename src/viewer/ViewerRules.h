#pragma once

#include "platform/codecs/FormatParams.h"

#include <QDateTime>
#include <QList>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>

class TProgramSettings;

// The full-screen viewer's arithmetic and texts, apart from its window.
namespace ViewerRules {

struct LensSettings {
    double ratio = 2.0;
    int size = 0; // pixels square; 0 covers the whole view
    bool smooth = true;
};
// The ratio from MagnifierRatio (any value but 0..3 gives 2), the lens side as the screen
// magnifier's.
LensSettings lensSettings(const TProgramSettings &settings);

// The magnification the lens uses for a picture shown at `zoom` percent: the ratio below three
// megapixels, 1.5 up to six, none above; 1.5 that would not enlarge the view becomes none.
double magnification(QSize picture, double ratio, double zoom);

// The lens may start at a left press: the whole picture is visible and the zoom is at most
// 100 × the ratio.
bool lensMayStart(bool wholePictureVisible, double zoom, double ratio);

// The information panel shows while the pointer is within the last 5 pixels of the view's width
// and strictly between the panel's top and bottom.
bool infoPanelWanted(QPoint pointer, QSize view, const QRect &panel);
// The panel at the right edge, vertically centred.
QRect infoPanelRect(QSize view);
inline constexpr QSize InfoPanelSize(300, 500);

// The six "文件信息" rows.
struct FileFacts {
    QString fileName; // full path
    std::int64_t size = -1;
    QDateTime modified;
    QSize picture;
    FormatParams params;
    QString formatDescription; // empty when the format is unrecognised
};
struct InfoRow {
    QString label;
    QString value;
};
QList<InfoRow> fileRows(const FileFacts &facts);

} // namespace ViewerRules
