/*
 * Loads the shared benchmark pictures once each and hands out references to them. load reads one
 * numbered PNG from the chosen folder as RGB32, and shot and tall keep their result in
 * function-local statics, so the first call pays for the disk reads and later calls cost nothing.
 */
#include "BenchPictures.h"

#include "platform/picture/PictureMemory.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <cstdio>

namespace {

QString folder()
{
    const QString fromEnv = qEnvironmentVariable("QUORBEL_BENCH_PICTURES");
    return fromEnv.isEmpty() ? QStringLiteral(QUORBEL_BENCH_PICTURES_DIR) : fromEnv;
}

QImage load(int index)
{
    QImageReader reader(QStringLiteral("%1/s%2.png").arg(folder()).arg(index));
    QImage image = reader.read();
    if (image.isNull())
        std::fprintf(stderr, "cannot read benchmark picture s%d.png from %s\n", index,
                     qPrintable(folder()));
    // A null image stays null after conversion, so a missing file reaches the caller as an empty
    // picture.
    return image.convertToFormat(QImage::Format_RGB32);
}

} // namespace

namespace BenchPictures {

const Picture &shot()
{
    static const Picture picture(load(1));
    return picture;
}

const Picture &tall()
{
    static const Picture picture = [] {
        QImage result(1920, 20000, QImage::Format_RGB32);
        result.fill(Qt::white);
        QPainter painter(&result);
        int y = 0;
        // Stops after the nineteenth part or once the height is filled: if every part were 1080
        // rows, the nineteenth would start at 19440 and only 560 of its rows would fit, the rest
        // clipped.
        for (int i = 1; i <= 19 && y < result.height(); ++i) {
            const QImage part = load(i);
            // One missing part makes the whole tall picture empty rather than partly stacked.
            if (part.isNull())
                return Picture();
            painter.drawImage(0, y, part);
            y += part.height();
        }
        painter.end();
        // Where the program keeps its large pictures.
        return Picture(PictureMemory::copy(result));
    }();
    return picture;
}

} // namespace BenchPictures

namespace BenchPictures {

const Picture &byArgument(const benchmark::State &state)
{
    return state.range(0) == 0 ? shot() : tall();
}

bool missing(benchmark::State &state, const Picture &picture)
{
    if (!picture.isEmpty())
        return false;
    state.SkipWithError("benchmark pictures not found (set QUORBEL_BENCH_PICTURES)");
    return true;
}

} // namespace BenchPictures
