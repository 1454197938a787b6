// The desktops' own bindings found, freed and restored through their real tools: openbox with
// Debian's stock configuration on a private X display, GNOME's keys through gsettings and XFCE's
// through xfconf-query on a private session bus (scripts/with-session-bus.sh).

#include "OtherXClient.h"

#include "app/DesktopShortcutHolders.h"
#include "common/AtomicFile.h"
#include "platform/x11/X11HotkeyService.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Modifier and key codes in the form HotkeyBinding and claim take. PrintKeys asks for Print alone,
// with Alt and with Shift.
constexpr int Alt = 1, Shift = 4, Print = 44;
const QList<HotkeyBinding> PrintKeys = {{0, Print}, {Alt, Print}, {Shift, Print}};

// The session script sets XDG_CONFIG_HOME to a private folder, and the tests depend on it being
// set.
QString configHome()
{
    return qEnvironmentVariable("XDG_CONFIG_HOME");
}

// Runs a program, waits up to 20 seconds and returns only its trimmed standard output. Errors go
// unseen and give an empty string.
QString tool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(20000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QStringList keyTexts(const QList<HeldShortcut> &shortcuts)
{
    QStringList texts;
    for (const HeldShortcut &shortcut : shortcuts)
        texts << shortcut.keyText;
    return texts;
}

// Claims the combination until the answer is `expected`: openbox takes and gives up its grabs
// some moments after `openbox --reconfigure` has returned.
int claimUntil(HotkeyService &service, int modifiers, bool expected)
{
    // Up to 100 tries 50 ms apart, about five seconds. A result that does not match is released
    // before the retry. A matching positive id stays claimed, and the caller must release it.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int id = service.claim(QStringLiteral("QuorbelCaptureHotKey5"), Print, modifiers);
        if ((id > 0) == expected)
            return id;
        service.release(id);
        QTest::qWait(50);
    }
    return 0;
}

} // namespace

TEST(DesktopShortcutHolders, OpenboxStockBindingsAreFreedAndRestored)
{
    // Openbox must start without a user rc.xml so it reads the stock system file, which freeing
    // then copies and edits.
    ASSERT_FALSE(configHome().isEmpty()) << "runs under with-session-bus.sh";
    const QString userRc = configHome() + QStringLiteral("/openbox/rc.xml");
    ASSERT_FALSE(QFile::exists(userRc));

    QProcess openbox;
    openbox.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    ASSERT_TRUE(openbox.waitForStarted());
    auto service = X11HotkeyService::open();
    ASSERT_TRUE(service);
    // Waits up to five seconds, 200 tries of 25 ms, for the window manager to announce its name.
    for (int i = 0; i < 200 && service->windowManagerName().isEmpty(); ++i)
        QTest::qWait(25);
    ASSERT_EQ(service->windowManagerName(), QStringLiteral("Openbox"));
    // Before freeing, claiming Print must keep failing because openbox holds the grab.
    ASSERT_EQ(claimUntil(*service, 0, false), 0) << "openbox holds Print Screen";

    const QTemporaryDir settings;
    DesktopShortcutHolders holders(DesktopShortcutHolders::currentSession(service->windowManagerName()),
        settings.filePath(QStringLiteral("FreedDesktopShortcuts.json")));
    ASSERT_EQ(holders.session().desktop, DesktopKind::Openbox);
    // Shift+Print is asked for but not returned: only the Alt and plain bindings are found in the
    // stock file.
    const QList<HeldShortcut> held = holders.find(PrintKeys);
    ASSERT_EQ(keyTexts(held), (QStringList {QStringLiteral("A-Print"), QStringLiteral("Print")}));
    EXPECT_EQ(heldShortcutText(held[1]), QStringLiteral("Openbox: Print (scrot)"));
    EXPECT_EQ(held[1].where, QStringLiteral("/etc/xdg/openbox/rc.xml"));

    // Freeing writes a user copy of the stock file. The expected text below is the stock text with
    // the two keybind blocks cut out.
    ASSERT_TRUE(holders.free(held));
    // The user's own copy lacks exactly the two bindings; openbox lets go of the keys.
    const QByteArray stock = readWholeFile(QStringLiteral("/etc/xdg/openbox/rc.xml"), 1 << 20).value();
    const QByteArray edited = readWholeFile(userRc, 1 << 20).value_or(QByteArray());
    QByteArray expected = stock;
    expected.replace(
        "  <keybind key=\"A-Print\">\n    <action name=\"Execute\"><command>scrot -s</command></action>\n"
        "  </keybind>\n",
        "");
    expected.replace(
        "  <keybind key=\"Print\">\n    <action name=\"Execute\"><command>scrot</command></action>\n"
        "  </keybind>\n",
        "");
    // Confirms both replace calls actually matched, since replace leaves the bytes unchanged when
    // the text is absent.
    ASSERT_EQ(expected.size(), stock.size() - 201);
    EXPECT_EQ(edited, expected);
    EXPECT_TRUE(holders.find(PrintKeys).isEmpty());
    EXPECT_EQ(keyTexts(holders.freed()), (QStringList {QStringLiteral("A-Print"), QStringLiteral("Print")}));

    // Retried, because openbox lets go of the key only some time after reconfiguring.
    const int print = claimUntil(*service, 0, true);
    ASSERT_GT(print, 0) << "Print Screen is ours after freeing";
    OtherXClient other;
    QSignalSpy pressed(service.get(), &HotkeyService::pressed);
    // A second X client presses Print, and the pressed signal's second argument must carry the key
    // code.
    other.tap(0, other.keycode(XSym::Print));
    ASSERT_TRUE(pressed.wait(5000));
    EXPECT_EQ(pressed[0][1].toInt(), Print);

    // Restoring gives the keys back: the copy we made goes, and openbox holds Print again.
    service->release(print);
    ASSERT_TRUE(holders.restore());
    EXPECT_FALSE(QFile::exists(userRc));
    EXPECT_TRUE(holders.freed().isEmpty());
    // Retried until the claim fails, since openbox takes the key back only after a delay.
    EXPECT_EQ(claimUntil(*service, 0, false), 0);
    EXPECT_EQ(keyTexts(holders.find(PrintKeys)),
        (QStringList {QStringLiteral("A-Print"), QStringLiteral("Print")}));

    // Stops the openbox started above before its QProcess goes out of scope.
    openbox.terminate();
    openbox.waitForFinished();
}

TEST(DesktopShortcutHolders, OpenboxBindingGoesBackToTheEndOfAFileEditedSince)
{
    const QTemporaryDir home;
    const QString rc = home.filePath(QStringLiteral("openbox/rc.xml"));
    QDir().mkpath(home.filePath(QStringLiteral("openbox")));
    const QByteArray print
        = "  <keybind key=\"Print\"><action name=\"Execute\"><command>scrot</command></action></keybind>\n";
    ASSERT_TRUE(writeFileAtomically(rc,
        "<openbox_config>\n<keyboard>\n" + print
            + "  <keybind key=\"W-e\"/>\n</keyboard>\n</openbox_config>\n"));
    // The session is given directly as Openbox, the temporary folder as config home and the rc
    // path.
    DesktopShortcutHolders holders(
        {DesktopKind::Openbox, home.path(), rc}, home.filePath(QStringLiteral("freed.json")));
    // No openbox runs here, so only the files are checked, not the reconfiguration.
    static_cast<void>(holders.free(holders.find({{0, Print}})));
    QByteArray edited = readWholeFile(rc, 1 << 20).value_or(QByteArray());
    ASSERT_EQ(edited,
        QByteArray(
            "<openbox_config>\n<keyboard>\n  <keybind key=\"W-e\"/>\n</keyboard>\n</openbox_config>\n"));

    // Simulates the user editing the file after freeing by adding a W-t binding at the top of the
    // keyboard section.
    edited.replace("<keyboard>\n", "<keyboard>\n  <keybind key=\"W-t\"/>\n");
    ASSERT_TRUE(writeFileAtomically(rc, edited));
    static_cast<void>(holders.restore());
    // Restoring keeps that edit and appends the freed binding at the end of the keyboard section,
    // just before </keyboard>, not at its old place.
    EXPECT_EQ(readWholeFile(rc, 1 << 20).value_or(QByteArray()),
        "<openbox_config>\n<keyboard>\n  <keybind key=\"W-t\"/>\n  <keybind key=\"W-e\"/>\n" + print
            + "</keyboard>\n</openbox_config>\n");
    EXPECT_TRUE(holders.freed().isEmpty());
}

TEST(DesktopShortcutHolders, GnomeScreenshotKeysAreFreedAndRestoredThroughGSettings)
{
    const QTemporaryDir settings;
    DesktopShortcutHolders holders(
        {DesktopKind::Gnome, configHome()}, settings.filePath(QStringLiteral("FreedDesktopShortcuts.json")));
    const QString schema = QStringLiteral("org.gnome.shell.keybindings");
    const auto value = [&schema](const char *key) {
        return tool(QStringLiteral("gsettings"), {QStringLiteral("get"), schema, QLatin1String(key)});
    };
    // One key of the user's own beside a default one: freeing takes out only our combination.
    tool(QStringLiteral("gsettings"),
        {QStringLiteral("set"), schema, QStringLiteral("screenshot-window"),
            QStringLiteral("['<Alt>Print', '<Super>w']")});
    // find returns Shift+Print, Alt+Print and Print in that order. The last is located by schema
    // and key name.
    const QList<HeldShortcut> held = holders.find(PrintKeys);
    ASSERT_EQ(keyTexts(held),
        (QStringList {
            QStringLiteral("<Shift>Print"), QStringLiteral("<Alt>Print"), QStringLiteral("Print")}));
    EXPECT_EQ(held[2].where, schema + QStringLiteral(" show-screenshot-ui"));

    ASSERT_TRUE(holders.free(held));
    // "@as []" is how gsettings prints an empty string array. In screenshot-window only Alt+Print
    // is removed and the user's Super+w stays.
    EXPECT_EQ(value("screenshot"), QStringLiteral("@as []"));
    EXPECT_EQ(value("show-screenshot-ui"), QStringLiteral("@as []"));
    EXPECT_EQ(value("screenshot-window"), QStringLiteral("['<Super>w']"));
    EXPECT_TRUE(holders.find(PrintKeys).isEmpty());
    // Each of the three removed combinations is remembered for restoring.
    EXPECT_EQ(holders.freed().size(), 3);

    ASSERT_TRUE(holders.restore());
    EXPECT_EQ(value("show-screenshot-ui"), QStringLiteral("['Print']"));
    EXPECT_EQ(value("screenshot"), QStringLiteral("['<Shift>Print']"));
    EXPECT_EQ(value("screenshot-window"), QStringLiteral("['<Alt>Print', '<Super>w']"));
    EXPECT_TRUE(holders.freed().isEmpty());
    // Once everything is restored, the file recording freed shortcuts is deleted.
    EXPECT_FALSE(QFile::exists(settings.filePath(QStringLiteral("FreedDesktopShortcuts.json"))));
}

TEST(DesktopShortcutHolders, XfceScreenshotKeysAreFreedAndRestoredThroughXfconf)
{
    const QString channel = QStringLiteral("xfce4-keyboard-shortcuts");
    const QString print = QStringLiteral("/commands/custom/Print");
    const QString altPrint = QStringLiteral("/commands/custom/<Alt>Print");
    // Creates the two custom commands as new string properties in the private session's xfconf.
    for (const auto &[property, command] : {std::pair {print, QStringLiteral("xfce4-screenshooter -f")},
             std::pair {altPrint, QStringLiteral("xfce4-screenshooter -w")}}) {
        tool(QStringLiteral("xfconf-query"),
            {QStringLiteral("-c"), channel, QStringLiteral("-p"), property, QStringLiteral("-n"),
                QStringLiteral("-t"), QStringLiteral("string"), QStringLiteral("-s"), command});
    }
    const auto value = [&](const QString &property) {
        return tool(
            QStringLiteral("xfconf-query"), {QStringLiteral("-c"), channel, QStringLiteral("-p"), property});
    };
    ASSERT_EQ(value(print), QStringLiteral("xfce4-screenshooter -f"));

    const QTemporaryDir settings;
    DesktopShortcutHolders holders(
        {DesktopKind::Xfce, configHome()}, settings.filePath(QStringLiteral("FreedDesktopShortcuts.json")));
    const QList<HeldShortcut> held = holders.find(PrintKeys);
    ASSERT_EQ(keyTexts(held), (QStringList {QStringLiteral("<Alt>Print"), QStringLiteral("Print")}));
    EXPECT_EQ(heldShortcutText(held[1]), QStringLiteral("Xfce: Print (xfce4-screenshooter -f)"));

    ASSERT_TRUE(holders.free(held));
    // A removed property reads back as empty standard output.
    EXPECT_EQ(value(print), QString());
    EXPECT_EQ(value(altPrint), QString());
    EXPECT_TRUE(holders.find(PrintKeys).isEmpty());

    // Restoring recreates both properties with their original commands.
    ASSERT_TRUE(holders.restore());
    EXPECT_EQ(value(print), QStringLiteral("xfce4-screenshooter -f"));
    EXPECT_EQ(value(altPrint), QStringLiteral("xfce4-screenshooter -w"));
    EXPECT_TRUE(holders.freed().isEmpty());
}
