// The real program's first start under openbox with Debian's stock configuration, which binds
// Print and Alt+Print to scrot: the conflict message names openbox's bindings, the user's consent
// frees them, and Print Screen then captures.
#include "OtherXClient.h"
#include "settings/TProgramSettings.h"
#include "support/ProgramWindows.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

constexpr xcb_keysym_t KeyTab = 0xff09, KeySpace = 0x20, KeyReturn = 0xff0d;

// A window of ours larger than the panel (213 × 52): a message box.
bool messageBoxShown()
{
    for (const ProgramWindow &window : programWindows())
        if (window.viewable && window.bounds.width() > 100 && window.bounds.height() > 60)
            return true;
    return false;
}

void stop(QProcess &process)
{
    process.terminate();
    if (!process.waitForFinished(10000))
        process.kill();
}

} // namespace

TEST(ProgramDesktopKeys, StockOpenboxBindingsAreFreedWithConsentAndPrintScreenCaptures)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const std::optional<QProcessEnvironment> privateHome
        = privateProgramEnvironment(root.path(), {QStringLiteral("shots")});
    ASSERT_TRUE(privateHome);
    QProcessEnvironment environment = *privateHome;
    for (const char *name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION"})
        environment.remove(QString::fromLatin1(name));

    // Openbox reads the same configuration folder as the program: none yet, so the stock file.
    QProcess openbox;
    openbox.setProcessEnvironment(environment);
    openbox.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    ASSERT_TRUE(openbox.waitForStarted());
    ASSERT_TRUE(waitFor([] {
        return runTool(
            QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
            .contains(QStringLiteral("window id"));
    }));

    TProgramSettings settings;
    settings.AudioNotification = false;
    settings.CaptureDestination = 3;
    settings.AutoOutputFolder = root.filePath(QStringLiteral("shots/"));
    settings.AutoOutputFormat = 3;
    settings.FilenameTemplate = QStringLiteral("shot-###");
    settings.AutoSerial = 1;
    ASSERT_TRUE(SaveSettings(settings, root.filePath(QStringLiteral("config/Quorbel/QBC/"))));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(QUORBEL_CAPTURE_EXE), {});
    ASSERT_TRUE(program.waitForStarted());

    // The conflict message: its default button is OK; the next one frees the keys.
    ASSERT_TRUE(waitFor(messageBoxShown)) << "no conflict message";
    QTest::qWait(500);
    OtherXClient keys;
    const auto tap = [&keys](int modifiers, xcb_keysym_t symbol) {
        keys.tap(modifiers, keys.keycode(symbol));
        keys.sync();
    };
    tap(0, KeyTab);
    tap(0, KeySpace);

    const QString userRc = root.filePath(QStringLiteral("config/openbox/rc.xml"));
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(userRc); }))
        << "openbox's configuration was not copied";
    QFile rc(userRc);
    ASSERT_TRUE(rc.open(QIODevice::ReadOnly));
    const QByteArray edited = rc.readAll();
    EXPECT_FALSE(edited.contains("<keybind key=\"Print\">"));
    EXPECT_FALSE(edited.contains("<keybind key=\"A-Print\">"));
    EXPECT_TRUE(edited.contains("<keybind key=\"A-Tab\">"));
    // The old bindings are remembered right after the configuration is written.
    const QString remembered = root.filePath(QStringLiteral("config/Quorbel/QBC/FreedDesktopShortcuts.json"));
    EXPECT_TRUE(waitFor([&] { return QFileInfo::exists(remembered); }));

    // The outcome message, then Print Screen is ours.
    QTest::qWait(800);
    ASSERT_TRUE(waitFor(messageBoxShown)) << "no report after freeing";
    tap(0, KeyReturn);
    ASSERT_TRUE(waitFor([] { return !messageBoxShown(); }));
    tap(0, 0xff61);
    const QString shot = root.filePath(QStringLiteral("shots/shot-001.png"));
    EXPECT_TRUE(waitFor([&] { return QFileInfo::exists(shot); })) << "Print Screen did not capture";

    stop(program);
    stop(openbox);
}
