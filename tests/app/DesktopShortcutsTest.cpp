// Reading the desktops' own key bindings: which desktop runs, key names, openbox's rc.xml,
// GSettings values, xfconf listings and kglobalshortcutsrc.

#include "support/TestSupport.h"

#include "app/DesktopShortcuts.h"

#include <gtest/gtest.h>

namespace {

// Modifier bits combine with |, one bit each; Print is the key code the settings use for Print
// Screen.
constexpr int Alt = 1, Ctrl = 2, Shift = 4, Super = 8, Print = 44;

} // namespace

// The session values settle the desktop before the window manager name does: "Xfwm4" counts as
// Xfce because of its session, and "gnome-xorg" alone is enough for Gnome. The window manager name
// is used when the session is empty, as with Openbox. Unknown comes from a window manager that
// matches nothing, or from all three values being empty.
TEST(DesktopShortcuts, DesktopComesFromSessionThenWindowManager)
{
    // Each case holds the window manager name, the current-desktop value and the session name, in
    // the order identifyDesktop takes them.
    struct Case {
        const char *wm, *current, *session;
        DesktopKind expected;
    };
    const Case cases[] = {
        {"Openbox", "", "", DesktopKind::Openbox},
        {"Openbox", "", "openbox", DesktopKind::Openbox},
        {"GNOME Shell", "ubuntu:GNOME", "ubuntu", DesktopKind::Gnome},
        {"Mutter (Muffin)", "X-Cinnamon", "cinnamon", DesktopKind::Cinnamon},
        {"Metacity (Marco)", "MATE", "mate", DesktopKind::Mate},
        // xfwm4 runs under XFCE, whose own settings hold the keys.
        {"Xfwm4", "XFCE", "xfce", DesktopKind::Xfce},
        {"KWin", "KDE", "plasma", DesktopKind::Kde},
        {"", "", "gnome-xorg", DesktopKind::Gnome},
        {"i3", "", "", DesktopKind::Unknown},
        {"", "", "", DesktopKind::Unknown},
    };
    // The streamed triple names the failing case, since all cases share one test.
    for (const Case &c : cases) {
        EXPECT_EQ(identifyDesktop(
                      QString::fromUtf8(c.wm), QString::fromUtf8(c.current), QString::fromUtf8(c.session)),
            c.expected)
            << c.wm << " / " << c.current << " / " << c.session;
    }
}

// Openbox writes modifiers as letter prefixes joined by '-', while GSettings-style accelerators
// write them as <Name> tags. Both must yield the same HotkeyBinding, or nullopt when the key or a
// modifier has no code here.
TEST(DesktopShortcuts, KeysOfEachNotationBecomeOurCombinations)
{
    struct Case {
        // Picks the parser for the case: parseOpenboxKey when true, parseAccelerator when false.
        bool openbox;
        const char *text;
        std::optional<HotkeyBinding> expected;
    };
    // Worked examples: "C-S-a" gives Ctrl|Shift = 2|4 = 6, with the letter upper-cased to 'A'
    // (65). "W-F1" gives Super (8) and 112, the code HotkeyText names F1. <Primary> counts as
    // Ctrl, just like <Control>. The H and <Meta> modifiers, the keys Tab and XF86Mail, and the
    // empty string have no combination.
    const Case cases[] = {
        {true, "Print", HotkeyBinding {0, Print}},
        {true, "A-Print", HotkeyBinding {Alt, Print}},
        {true, "C-S-a", HotkeyBinding {Ctrl | Shift, 'A'}},
        {true, "W-F1", HotkeyBinding {Super, 112}},
        {true, "C-a Print", HotkeyBinding {Ctrl, 'A'}}, // a chain grabs its first key only
        {true, "A-Tab", std::nullopt},
        {true, "H-Print", std::nullopt},
        {false, "Print", HotkeyBinding {0, Print}},
        {false, "<Alt>Print", HotkeyBinding {Alt, Print}},
        {false, "<Primary><Shift>Print", HotkeyBinding {Ctrl | Shift, Print}},
        {false, "<Control><Alt>7", HotkeyBinding {Ctrl | Alt, '7'}},
        {false, "<Super>F12", HotkeyBinding {Super, 123}},
        {false, "<Meta>Print", std::nullopt},
        {false, "XF86Mail", std::nullopt},
        {false, "", std::nullopt},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(c.openbox ? parseOpenboxKey(text) : parseAccelerator(text), c.expected) << c.text;
    }
}

// Keeps only the keybinds whose key parses to code Print, in file order, so A-Print comes before
// Print.
TEST(DesktopShortcuts, DebianOpenboxConfigurationBindsPrintAndAltPrintToScrot)
{
    const QByteArray rc = TestSupport::readData(QStringLiteral("openbox-debian12-rc.xml"));
    QList<OpenboxKeybind> printKeys;
    // Each entry carries the key text, the action text and the byte range [begin, end) of the
    // binding in rc.
    for (const OpenboxKeybind &keybind : openboxKeybinds(rc)) {
        const std::optional<HotkeyBinding> combination = parseOpenboxKey(keybind.key);
        if (combination && combination->code == Print)
            printKeys.append(keybind);
    }
    // ASSERT stops the test here so the indexing below never runs on a shorter list.
    ASSERT_EQ(printKeys.size(), 2);
    EXPECT_EQ(printKeys[0].key, QStringLiteral("A-Print"));
    EXPECT_EQ(printKeys[0].action, QStringLiteral("scrot -s"));
    EXPECT_EQ(printKeys[1].key, QStringLiteral("Print"));
    EXPECT_EQ(printKeys[1].action, QStringLiteral("scrot"));

    // The binding's lines come out whole and the rest of the file stays as it was.
    const OpenboxKeybind &print = printKeys[1];
    // The range starts at the line's indentation and ends after its newline, so cutting it removes
    // whole lines.
    EXPECT_EQ(rc.mid(print.begin, print.end - print.begin),
        QByteArray("  <keybind key=\"Print\">\n"
                   "    <action name=\"Execute\"><command>scrot</command></action>\n"
                   "  </keybind>\n"));
    // In this file the Print binding is the last one in <keyboard>. After it is cut out, the
    // offset openboxKeyboardEnd reports and the place where </keyboard> now starts both equal
    // print.begin.
    const QByteArray freed = rc.left(print.begin) + rc.mid(print.end);
    EXPECT_EQ(openboxKeyboardEnd(freed), print.begin);
    EXPECT_EQ(freed.mid(print.begin, 12), QByteArray("</keyboard>\n"));
}

// Commented-out bindings and bindings outside <keyboard> (here under <mouse>) must not be
// reported. A chain appears once, under its outer key "C-a", carrying the inner binding's action
// name Close. A self-closing binding still counts, and entities in command text are decoded.
TEST(DesktopShortcuts, OpenboxReaderSkipsCommentsAndNestedChains)
{
    const QByteArray rc
        = "<openbox_config><keyboard>\n"
          "  <!-- <keybind key=\"Print\"><action name=\"Exit\"/></keybind> -->\n"
          "  <keybind key='C-a'><keybind key=\"Print\"><action name=\"Close\"/></keybind></keybind>\n"
          "  <keybind key=\"S-Print\"/>\n"
          "  <keybind key=\"W-e\"><action name=\"Execute\"><execute>a &amp;&amp; "
          "b</execute></action></keybind>\n"
          "</keyboard><mouse><keybind key=\"Print\"/></mouse></openbox_config>\n";
    // Three entries: the chain, S-Print and W-e.
    const QList<OpenboxKeybind> keybinds = openboxKeybinds(rc);
    ASSERT_EQ(keybinds.size(), 3);
    EXPECT_EQ(keybinds[0].key, QStringLiteral("C-a"));
    EXPECT_EQ(keybinds[0].action, QStringLiteral("Close"));
    EXPECT_EQ(keybinds[1].key, QStringLiteral("S-Print"));
    // A self-closing binding's range is also its whole line, indentation and newline included.
    EXPECT_EQ(rc.mid(keybinds[1].begin, keybinds[1].end - keybinds[1].begin),
        QByteArray("  <keybind key=\"S-Print\"/>\n"));
    EXPECT_EQ(keybinds[2].action, QStringLiteral("a && b"));
}

// parseGSettingsStrings reads a value as gsettings prints it: a list of single-quoted strings, the
// typed empty list "@as []", or a bare string. Backslash-escaped quotes are unescaped, and
// gsettingsStringList writes the list form back.
TEST(DesktopShortcuts, GSettingsValuesReadAndWriteBack)
{
    struct Case {
        const char *value;
        QStringList strings;
    };
    const Case cases[] = {
        {"['Print']", {QStringLiteral("Print")}},
        {"['<Alt>Print', '<Shift>Print']", {QStringLiteral("<Alt>Print"), QStringLiteral("<Shift>Print")}},
        {"@as []", {}},
        {"'Print'", {QStringLiteral("Print")}},
        {"['it\\'s']", {QStringLiteral("it's")}},
    };
    for (const Case &c : cases) {
        const QStringList strings = parseGSettingsStrings(QString::fromUtf8(c.value));
        EXPECT_EQ(strings, c.strings) << c.value;
        // Only list values are expected to round-trip. The bare 'Print' would come back as
        // ['Print'], so it is not compared.
        if (QByteArray(c.value).startsWith('[')) {
            EXPECT_EQ(gsettingsStringList(strings), QString::fromUtf8(c.value));
        }
    }
    // An empty list is written with its @as type prefix, the same form the empty case reads.
    EXPECT_EQ(gsettingsStringList({}), QStringLiteral("@as []"));
}

// Each line is a property path, whitespace, then the value. xfconfShortcutAccelerator returns the
// last path segment for custom shortcuts only, so the default Print entry, the custom override
// flag and /empty give an empty string.
TEST(DesktopShortcuts, XfconfListingNamesTheAcceleratorOfCustomShortcuts)
{
    const QString listing
        = QStringLiteral("/commands/custom/<Alt>Print                xfce4-screenshooter -w\n"
                         "/commands/custom/override                  true\n"
                         "/commands/default/Print                    xfce4-screenshooter\n"
                         "/xfwm4/custom/<Primary>F1                  workspace_1_key\n"
                         "/empty\n");
    const QList<XfconfProperty> properties = parseXfconfListing(listing);
    // Every line becomes a property, including those that are not shortcuts and the one without a
    // value.
    ASSERT_EQ(properties.size(), 5);
    EXPECT_EQ(properties[0].property, QStringLiteral("/commands/custom/<Alt>Print"));
    EXPECT_EQ(properties[0].value, QStringLiteral("xfce4-screenshooter -w"));
    // "/empty" has no value column, so its value is a null QString.
    EXPECT_EQ(properties[4].value, QString());
    const QString accelerators[]
        = {QStringLiteral("<Alt>Print"), QString(), QString(), QStringLiteral("<Primary>F1"), QString()};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(xfconfShortcutAccelerator(properties[i].property), accelerators[i]) << i;
}

// A key line holds active keys, default keys and a friendly name, separated by commas. Active keys
// are separated by a tab, written as \t in the file, and each one becomes its own entry. "none"
// yields no entry, even though that line's name contains a comma.
TEST(DesktopShortcuts, KdeShortcutsListEveryActiveKey)
{
    const QString text
        = QStringLiteral("[org.kde.spectacle.desktop]\n"
                         "ActiveWindowScreenShot=Meta+Print,Meta+Print,Capture Active Window\n"
                         "FullScreenScreenShot=Shift+Print\\tPrint,Shift+Print,Capture Entire Desktop\n"
                         "RectangularRegionScreenShot=none,Meta+Shift+Print,Capture, Rectangular\n"
                         "[kwin]\n"
                         "Window Close=Alt+F4,Alt+F4,Close Window\n");
    const QList<KdeShortcut> shortcuts = parseKdeGlobalShortcuts(text);
    // One entry from ActiveWindowScreenShot, two from FullScreenScreenShot, none from the "none"
    // line, and one from Window Close.
    ASSERT_EQ(shortcuts.size(), 4);
    // Meta is read as Super.
    EXPECT_EQ(shortcuts[0].combination, (HotkeyBinding {Super, Print}));
    EXPECT_EQ(shortcuts[1].combination, (HotkeyBinding {Shift, Print}));
    EXPECT_EQ(shortcuts[2].combination, (HotkeyBinding {0, Print}));
    // Both FullScreenScreenShot entries share the third field of their line as friendly name.
    EXPECT_EQ(shortcuts[2].friendlyName, QStringLiteral("Capture Entire Desktop"));
    EXPECT_EQ(shortcuts[3].group, QStringLiteral("kwin"));
    // The group is the [section] the line sits under. F4 is 115, three past F1's 112.
    EXPECT_EQ(shortcuts[3].combination, (HotkeyBinding {Alt, 115}));
}
