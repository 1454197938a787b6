/*
 * Helpers for tests: paths to fixture data, reading it, comparing pictures pixel by pixel with a
 * tolerance, and building pictures with deterministic test patterns.
 */
#include "support/TestSupport.h"

#include <QFile>

#include <cstdlib>

namespace TestSupport {

QString dataPath(const QString &relative)
{
    // The QUORBEL_TEST_DATA environment variable overrides the folder built into the tests.
    QString root = qEnvironmentVariable("QUORBEL_TEST_DATA");
    if (root.isEmpty())
        root = QStringLiteral(QUORBEL_TEST_DATA_DIR);
    return root + QLatin1Char('/') + relative;
}

QByteArray readData(const QString &relative)
{
    QFile file(dataPath(relative));
    // A missing file and an empty file both give an empty array.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

::testing::AssertionResult picturesMatch(const Picture &expected, const Picture &actual, int tolerance)
{
    if (expected.size() != actual.size()) {
        return ::testing::AssertionFailure()
               << "size " << actual.width() << "x" << actual.height() << ", expected "
               << expected.width() << "x" << expected.height();
    }
    // Alpha is compared only when one side has it; an opaque picture's alpha bits are forced to
    // 255 so they never cause a difference.
    const bool compareAlpha = expected.hasAlpha() || actual.hasAlpha();
    for (int y = 0; y < expected.height(); ++y) {
        const QRgb *e = expected.constRow(y);
        const QRgb *a = actual.constRow(y);
        for (int x = 0; x < expected.width(); ++x) {
            const QRgb ep = expected.hasAlpha() ? e[x] : (e[x] | 0xff000000u);
            const QRgb ap = actual.hasAlpha() ? a[x] : (a[x] | 0xff000000u);
            const bool differs = std::abs(qRed(ep) - qRed(ap)) > tolerance
                                 || std::abs(qGreen(ep) - qGreen(ap)) > tolerance
                                 || std::abs(qBlue(ep) - qBlue(ap)) > tolerance
                                 || (compareAlpha && std::abs(qAlpha(ep) - qAlpha(ap)) > tolerance);
            if (differs) {
                return ::testing::AssertionFailure()
                       << "first difference at (" << x << ", " << y << "): got ARGB "
                       << std::hex << ap << ", expected " << ep << std::dec
                       << " (tolerance " << tolerance << ")";
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// (x + y) even gives white, so (0, 0) is white and neighbours alternate.
Picture checkerboardPicture(int width, int height)
{
    Picture picture(width, height);
    for (int y = 0; y < height; ++y) {
        QRgb *line = picture.row(y);
        for (int x = 0; x < width; ++x)
            line[x] = (x + y) % 2 ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
    }
    return picture;
}

Picture patternPicture(int width, int height, bool withAlpha)
{
    Picture picture(width, height, withAlpha);
    // A fixed seed makes every call produce the same picture.
    std::uint32_t noise = 12345;
    for (int y = 0; y < height; ++y) {
        QRgb *line = picture.row(y);
        for (int x = 0; x < width; ++x) {
            noise = noise * 1103515245u + 12345u;
            // Four bits of the state, 0 to 15, are added as noise to each channel.
            const int n = static_cast<int>((noise >> 16) & 15);
            // max(1, width - 1) avoids dividing by zero for a width of 1; the last column reaches
            // 255 before the noise and the & 255.
            const int r = (x * 255 / std::max(1, width - 1) + n) & 255;
            const int g = (y * 255 / std::max(1, height - 1) + n) & 255;
            const int b = ((x + y) * 4 + n) & 255;
            const int a = withAlpha ? ((x * 7 + y * 3) & 255) : 255;
            line[x] = qRgba(r, g, b, a);
        }
    }
    return picture;
}

} // namespace TestSupport
