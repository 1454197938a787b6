/*
 * Helpers for the X11 tests: waitForWindows polls window snapshots until each given window is
 * listed, gives the window manager time to settle and returns a fresh snapshot; importRoot reads
 * the root window with ImageMagick's import as a reference picture.
 */
#include "X11TestSupport.h"

#include "platform/desktop/DesktopServices.h"

#include <QProcess>
#include <QTemporaryDir>

namespace X11TestSupport {

WindowSnapshot waitForWindows(X11Desktop &desktop, const std::vector<WindowId> &windows)
{
    WindowSnapshot snapshot;
    const bool found = waitUntil([&] {
        snapshot = desktop.services().windows.snapshot();
        for (WindowId id : windows) {
            if (!snapshot.find(id))
                return false;
        }
        return true;
    });
    // EXPECT rather than ASSERT, so the caller still gets a snapshot back.
    EXPECT_TRUE(found) << "windows did not appear";
    // Give the window manager time to draw its frames and settle the stacking order.
    QTest::qWait(300);
    return desktop.services().windows.snapshot();
}

Picture importRoot()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("root.png"));
    QProcess import;
    import.start(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), path});
    // Waits up to 30 s; failure or a non-zero exit gives an empty Picture, which callers check
    // with isEmpty.
    if (!import.waitForFinished(30000) || import.exitCode() != 0)
        return Picture();
    // Loaded before the temporary folder is removed on return; RGB32 makes it opaque, like a grab.
    Picture picture(QImage(path).convertToFormat(QImage::Format_RGB32));
    return picture;
}

} // namespace X11TestSupport
