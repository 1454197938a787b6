/*
 * Pure functions that turn settings, picture size, zoom, pointer position and file facts into the
 * viewer's numbers and texts. None of them touches a widget; the window calls them and applies the
 * results.
 */
#include "viewer/ViewerRules.h"

#include "common/Folders.h"
#include "settings/TProgramSettings.h"
#include "tools/MagnifierLens.h"

#include <QFileInfo>
#include <QLocale>

#include <cmath>

namespace ViewerRules {

LensSettings lensSettings(const TProgramSettings &settings)
{
    LensSettings lens;
    // Index 0..3 picks 1.5, 2, 2.5 or 3; for example, MagnifierRatio 2 gives 2.5.
    static constexpr double ratios[] = {1.5, 2.0, 2.5, 3.0};
    lens.ratio = settings.MagnifierRatio >= 0 && settings.MagnifierRatio <= 3
        ? ratios[settings.MagnifierRatio]
        : 2.0;
    static constexpr int sizes[] = {100, 150, 200, 300, 400, 500, 550, 600, 650};
    lens.size
        = settings.MagnifierSize >= 0 && settings.MagnifierSize <= 8 ? sizes[settings.MagnifierSize] : 0;
    lens.smooth = settings.SmoothMagnifier;
    return lens;
}

double magnification(QSize picture, double ratio, double zoom)
{
    const double area = double(picture.width()) * picture.height();
    double m = ratio;
    // Example: 2500 × 1500 is 3.75 million pixels, so m is 1.5. At zoom 50 that gives 0.5 × 1.5 =
    // 0.75, not above 1, so m becomes 1. A ratio setting of 1.5 on a small picture meets the same
    // test.
    if (area >= 6'000'000)
        m = 1.0;
    else if (area >= 3'000'000)
        m = 1.5;
    if (m == 1.5 && zoom / 100 * 1.5 <= 1)
        m = 1.0;
    return m;
}

bool lensMayStart(bool wholePictureVisible, double zoom, double ratio)
{
    return wholePictureVisible && zoom <= 100 * ratio;
}

bool infoPanelWanted(QPoint pointer, QSize view, const QRect &panel)
{
    // For a 1920-wide view the pointer must be at x 1915 or more.
    return pointer.x() >= view.width() - 5 && pointer.y() > panel.top() && pointer.y() < panel.bottom();
}

QRect infoPanelRect(QSize view)
{
    // For a 1920 × 1080 view the panel's top-left corner sits at 1620, 290 and the panel is 300 ×
    // 500.
    return QRect(view.width() - InfoPanelSize.width(), (view.height() - InfoPanelSize.height()) / 2,
        InfoPanelSize.width(), InfoPanelSize.height());
}

QList<InfoRow> fileRows(const FileFacts &facts)
{
    const QFileInfo info(facts.fileName);
    QLocale locale;
    // The C locale leaves grouping out by default; these numbers are always grouped.
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    const bool sized = facts.size > 0;
    QString size = QStringLiteral("N/A");
    QString date = QStringLiteral("N/A");
    if (sized) {
        // Bytes round up to whole KB: 1025 bytes gives 2KB, and 1,500,000 gives 1,465KB with the
        // locale's grouping. The date is shown only when a size is known.
        size = locale.toString(qlonglong((facts.size + 1023) / 1024)) + QStringLiteral("KB");
        date = facts.modified.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    QString properties = QStringLiteral("N/A");
    if (!facts.formatDescription.isEmpty()) {
        // For 4000 × 3000 pixels with 8 bits and 3 samples this reads "4000 x 3000 (12.00MP)
        // 24bit".
        const double megapixels = double(facts.picture.width()) * facts.picture.height() / 1'000'000;
        properties = QStringLiteral("%1 x %2 (%3MP)   %4bit")
                         .arg(facts.picture.width())
                         .arg(facts.picture.height())
                         .arg(locale.toString(megapixels, 'f', 2))
                         .arg(facts.params.bitsPerSample * facts.params.samplesPerPixel);
    }
    return {
        {QStringLiteral("文件名"), info.fileName()},
        {QStringLiteral("位置:"), AddTrailingBackslash(info.absolutePath())},
        {QStringLiteral("类型:"), facts.formatDescription},
        {QStringLiteral("大小:"), size},
        {QStringLiteral("日期时间:"), date},
        {QStringLiteral("品质:"), properties},
    };
}

} // namespace ViewerRules
