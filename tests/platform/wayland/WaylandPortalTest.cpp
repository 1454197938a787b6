// The screenshot portal beside a real headless sway, on a private session bus where
// xdg-desktop-portal starts with its wlroots backend: a grab through it equals grim's picture.

#include "platform/wayland/PortalScreenSource.h"

#include "support/TestSupport.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(PortalScreenSource, GrabEqualsGrimsPictureOfTheDesktop)
{
    const Status available = PortalScreenSource::available();
    ASSERT_TRUE(available) << available.error().message.toStdString();
    PortalScreenSource portal;
    EXPECT_EQ(portal.monitors(), std::vector<QRect> {QRect(0, 0, 1280, 720)});

    QTemporaryDir folder;
    const QString reference = folder.filePath(QStringLiteral("grim.ppm"));
    QProcess grim;
    grim.start(QStringLiteral("grim"), {"-t", "ppm", reference});
    ASSERT_TRUE(grim.waitForFinished(60000) && grim.exitCode() == 0)
        << grim.readAllStandardError().toStdString();

    // A part of the desktop, with white where it reaches past the only monitor.
    const QRect area(1000, 500, 400, 300);
    Picture grabbed;
    const Status status = portal.grab(area, grabbed);
    ASSERT_TRUE(status) << status.error().message.toStdString();
    Picture expected(area.width(), area.height());
    const QImage desktop = QImage(reference).convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < 220; ++y) {
        for (int x = 0; x < 280; ++x)
            expected.row(y)[x] = desktop.pixel(area.left() + x, area.top() + y);
    }
    EXPECT_TRUE(TestSupport::picturesMatch(expected, grabbed));
}

} // namespace
