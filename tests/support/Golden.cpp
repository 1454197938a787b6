/*
 * Compares a picture with a PNG in the test data. With QUORBEL_UPDATE_GOLDEN=1 it overwrites that
 * PNG instead and succeeds without comparing.
 */
#include "support/Golden.h"

#include "support/TestSupport.h"

#include <QImage>

::testing::AssertionResult matchesGoldenIn(const QString &folder, const Picture &picture, const QString &name,
                                           int tolerance)
{
    const QString path = TestSupport::dataPath(QStringLiteral("%1/%2.png").arg(folder, name));
    if (qEnvironmentVariable("QUORBEL_UPDATE_GOLDEN") == QLatin1String("1")) {
        if (!picture.image().save(path, "PNG"))
            return ::testing::AssertionFailure() << "cannot write " << path.toStdString();
        return ::testing::AssertionSuccess() << "written " << path.toStdString();
    }
    QImage golden;
    if (!golden.load(path, "PNG"))
        return ::testing::AssertionFailure() << "cannot read golden picture " << path.toStdString();
    Picture expected(golden);
    // For a picture without alpha, the golden is cut to 24 bits first, so both sides carry the
    // same channels.
    if (!picture.hasAlpha())
        expected.setTo24Bit();
    return TestSupport::picturesMatch(expected, picture, tolerance) << " against " << path.toStdString();
}
