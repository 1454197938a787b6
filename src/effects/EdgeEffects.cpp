#include "effects/EdgeEffects.h"

#include "common/Random.h"
#include "effects/PolygonFill.h"
#include "effects/TearPath.h"
#include "effects/Watermark.h"
#include "platform/imaging/Compositing.h"
#include "platform/imaging/PixelRuns.h"
#include "platform/imaging/SoftShadow.h"

#include <algorithm>

namespace {

Status tooLarge()
{
    return Error{QStringLiteral("the picture with its effects would be too large")};
}

} // namespace

TearDepths tearDepths(QSize size, int tornDepth, int tornSides)
{
    TearDepths depths;
    if (tornDepth <= 0 || size.width() < 30 || size.height() < 30)
        return depths;
    int depth = tornDepth + 8;
    if (tornSides == 1 || tornSides == 3) {
        depth = std::min(size.height() - 10, depth);
        depths.bottom = depth;
    }
    if (tornSides == 2 || tornSides == 3) {
        depth = std::min(size.width() - 10, depth);
        depths.right = depth;
    }
    return depths;
}

Status ApplyEdgeEffects(Picture &bitmap, const EdgeEffectParams &params)
{
    Picture watermark;
    if (!params.watermarkFile.isEmpty() && params.watermarkOpacity >= 1 && params.watermarkOpacity <= 10)
        watermark = Watermark::load(params.watermarkFile);
    return ApplyEdgeEffects(bitmap, params, watermark);
}

Status ApplyEdgeEffects(Picture &bitmap, const EdgeEffectParams &params, const Picture &watermark)
{
    if (bitmap.isEmpty())
        return Error{QStringLiteral("no picture")};
    const int width = bitmap.width();
    const int height = bitmap.height();
    const QRgb key = params.keyColor & 0x00ffffffu;
    const bool shadowOrTear = params.shadowBlur > 0 || params.tornDepth > 0;
    const bool withWatermark = !watermark.isEmpty() && params.watermarkOpacity >= 1 && params.watermarkOpacity <= 10;

    SoftShadow::Params shadow;
    if (params.shadowBlur > 0) {
        shadow = {double(params.shadowBlur), params.shadowOffset, params.shadowOffset, qRgb(0, 0, 0),
                  10 * params.shadowDark};
    } else {
        // The tear alone: a thin dark line along the torn outline.
        shadow = {1.0, 1, 1, qRgb(0, 0, 0), 100};
    }
    // The key colour becomes transparent as the shadow reads the picture.
    shadow.transparentColour = key;

    // Every size is checked before anything is touched, so a picture that would grow too large
    // comes back as it was.
    QSize size = bitmap.size();
    if (shadowOrTear) {
        const long long grow = SoftShadow::growth(shadow.radius, shadow.offsetX, shadow.offsetY);
        if (!Picture::sizeAllowed(width + grow, height + grow))
            return tooLarge();
        size += QSize(static_cast<int>(grow), static_cast<int>(grow));
    }
    QPoint watermarkAt;
    if (withWatermark) {
        // Offsets from a hand-edited settings file may be anything; far enough out they only
        // make the union too large.
        constexpr int Far = 1 << 28;
        watermarkAt = Watermark::presetPosition(params.watermarkPos, size, watermark.size())
                      + QPoint(std::clamp(params.watermarkX, -Far, Far), std::clamp(params.watermarkY, -Far, Far));
        if (Compositing::compositeSize(size, watermark.size(), watermarkAt).isEmpty())
            return tooLarge();
    }

    // The working picture is opaque at the start, whatever alpha the bitmap carried. It takes
    // the bitmap over rather than copying it (a long capture is hundreds of megabytes), and
    // hands back whatever state it reached should a step fail after all.
    const int dpiX = bitmap.dpiX();
    const int dpiY = bitmap.dpiY();
    Picture work = std::move(bitmap);
    auto giveBack = [&]() {
        bitmap = std::move(work);
        return tooLarge();
    };
    work.setTo24Bit();

    // The torn strips are not painted into the picture: the shadow treats them as transparent,
    // as it does the key colour, so a long capture is read once and never written.
    Random random = params.randomTear ? Random::fromClock() : Random(0);
    const TearDepths depths = tearDepths(QSize(width, height), params.tornDepth, params.tornSides);
    PixelRuns torn;
    if (depths.bottom > 0) {
        const int d = depths.bottom;
        std::vector<QPoint> path = TearPath::build(width, d, random);
        for (QPoint &p : path)
            p = QPoint(p.x(), height - d + p.y());
        addPolygonRuns(torn, path, work.size());
    }
    if (depths.right > 0) {
        const int d = depths.right;
        std::vector<QPoint> path = TearPath::build(height, d, random);
        for (QPoint &p : path)
            p = QPoint(width - d + p.y(), p.x());
        addPolygonRuns(torn, path, work.size());
    }
    torn.finish();
    shadow.transparentRuns = &torn;
    // Without a watermark in between, the shadow pass also flattens its rows onto white.
    shadow.flattenOntoWhite = !withWatermark;

    if (shadowOrTear) {
        Picture shadowed = SoftShadow::apply(work, shadow);
        if (shadowed.isEmpty())
            return giveBack();
        work = std::move(shadowed);
    }

    if (withWatermark && !Compositing::compositeOver(work, watermark, watermarkAt,
                                                     Watermark::opacityLimit(params.watermarkOpacity)))
        return giveBack();

    Compositing::flattenOntoWhite(work);
    work.setDpi(dpiX, dpiY);
    bitmap = std::move(work);
    return {};
}
