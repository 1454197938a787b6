/*
 * Checks how autostart desktop entries are written, found and removed in a user folder and an
 * all-users folder. It also checks the settings window's rules for filename templates, numbers,
 * template lists and output folders. The fixture points both folders into a temporary directory
 * and creates only the all-users one, so tests also see the user folder being made. Entries are
 * made with CreateStartupShortcut, looked up with HasStartupShortcut and removed with
 * RemoveStartupShortcut, and the tests read the results back from disk.
 */
#include "settings_ui/StartupEntry.h"
#include "settings_ui/SettingsRules.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // An unreadable file gives an empty array, so content checks on it simply fail.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeText(const QString &path, const QByteArray &text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(text);
}

class StartupEntryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp.isValid());
        folders = {temp.filePath(QStringLiteral("config/autostart")),
            temp.filePath(QStringLiteral("etc/xdg/autostart"))};
        // The user folder is left missing on purpose.
        QDir().mkpath(folders.allUsers);
    }
    QString userEntry() const { return StartupShortcutPath(folders, StartupKind::User); }
    QString allUsersEntry() const { return StartupShortcutPath(folders, StartupKind::AllUsers); }

    QTemporaryDir temp;
    AutostartFolders folders;
};

} // namespace

// A path with no special characters is written as is, and anything else is quoted. Percent signs
// are doubled even when unquoted. Inside quotes, $, backslash, double quote and backtick get a
// backslash, which the file's own string escaping doubles again: "a$b" becomes a\$b and is written
// a\\$b.
TEST(ExecArgument, QuotesAsTheDesktopEntryRulesAsk)
{
    const struct {
        const char *path;
        const char *written; // as it stands in the file
    } cases[] = {
        {"/usr/bin/quorbel-capture", "/usr/bin/quorbel-capture"},
        {"/opt/Quorbel Capture/quorbel-capture", "\"/opt/Quorbel Capture/quorbel-capture\""},
        {"/home/u/100%/q", "/home/u/100%%/q"},
        {"/home/u/a$b/q", "\"/home/u/a\\\\$b/q\""},
        {"/home/u/a\\b/q", "\"/home/u/a\\\\\\\\b/q\""},
        {"/home/u/say \"hi\"/q", "\"/home/u/say \\\\\"hi\\\\\"/q\""},
        {"/home/u/`x`/q", "\"/home/u/\\\\`x\\\\`/q\""},
        {"/home/u/it's/q", "\"/home/u/it's/q\""},
        {"/home/u/a;b&c|d/q", "\"/home/u/a;b&c|d/q\""},
        {"/home/u/line\nbreak/q", "\"/home/u/line\\nbreak/q\""},
        {"/home/u/50% off/q", "\"/home/u/50%% off/q\""},
        {"/home/u/目录/q", "/home/u/目录/q"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ExecArgument(QString::fromUtf8(c.path)), QString::fromUtf8(c.written)) << c.path;
}

// The entry starts the program with -Silent and runs it from the program's own folder, given as
// Path without quotes even when Exec needs them.
TEST(ExecArgument, EntryTextRunsTheProgramSilently)
{
    const QString text
        = QString::fromUtf8(StartupEntryText(QStringLiteral("/opt/Quorbel Capture/quorbel-capture")));
    EXPECT_TRUE(text.startsWith(QStringLiteral("[Desktop Entry]\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\nType=Application\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nName=Quorbel Capture\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nComment=Quorbel Capture\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nExec=\"/opt/Quorbel Capture/quorbel-capture\" -Silent\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nPath=/opt/Quorbel Capture\n")));
}

// Name and Icon must match the application menu's template line for line, and the template must
// contain both.
TEST(ExecArgument, EntryNamesTheProgramAndIconAsTheMenuEntryDoes)
{
    QFile menuEntry(TestSupport::dataPath(QStringLiteral("../../data/quorbel-capture.desktop.in")));
    ASSERT_TRUE(menuEntry.open(QIODevice::ReadOnly));
    const QStringList menuLines = QString::fromUtf8(menuEntry.readAll()).split(QLatin1Char('\n'));
    const QStringList startupLines
        = QString::fromUtf8(StartupEntryText(QStringLiteral("/usr/bin/quorbel-capture"))).split(QLatin1Char('\n'));
    for (const QString &key : {QStringLiteral("Name="), QStringLiteral("Icon=")}) {
        // Returns the first line starting with the key, or an empty string when there is none.
        const auto line = [&key](const QStringList &lines) {
            const auto found = std::find_if(lines.cbegin(), lines.cend(), [&](const QString &l) { return l.startsWith(key); });
            return found == lines.cend() ? QString() : *found;
        };
        EXPECT_FALSE(line(menuLines).isEmpty()) << key.toStdString();
        EXPECT_EQ(line(startupLines), line(menuLines));
    }
}

TEST(AutostartFolders, FollowXdgConfigHome)
{
    // The variable is saved here and restored at the end, so later tests see the environment
    // unchanged.
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", "/tmp/quorbel-config-test");
    const AutostartFolders folders = DefaultAutostartFolders();
    EXPECT_EQ(folders.user, QStringLiteral("/tmp/quorbel-config-test/autostart"));
    EXPECT_EQ(folders.allUsers, QStringLiteral("/etc/xdg/autostart"));
    EXPECT_EQ(StartupShortcutPath(folders, StartupKind::User),
        QStringLiteral("/tmp/quorbel-config-test/autostart/Quorbel Capture.desktop"));
    // Set to the home directory's .config, the user folder comes out under the home directory.
    qputenv("XDG_CONFIG_HOME", QByteArray(QDir::homePath().toUtf8() + "/.config"));
    EXPECT_EQ(DefaultAutostartFolders().user, QDir::homePath() + QStringLiteral("/.config/autostart"));
    if (saved.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", saved);
}

// The user's autostart folder does not exist yet; creating the entry makes it and writes only
// there.
TEST_F(StartupEntryTest, CreatedInTheUsersFolderWhichIsMadeWhenMissing)
{
    EXPECT_TRUE(StartupChoiceAvailable(folders));
    EXPECT_FALSE(HasStartupShortcut(folders));
    ASSERT_TRUE(CreateStartupShortcut(folders, QStringLiteral("/usr/bin/quorbel-capture")));
    EXPECT_TRUE(HasStartupShortcut(folders));
    EXPECT_TRUE(readAll(userEntry()).contains("\nExec=/usr/bin/quorbel-capture -Silent\n"));
    EXPECT_FALSE(QFile::exists(allUsersEntry()));
}

TEST_F(StartupEntryTest, AllUsersEntryCountsAndIsRemovedWithTheUsersOne)
{
    // An entry present only in the all-users folder already counts as enabled.
    writeText(allUsersEntry(), StartupEntryText(QStringLiteral("/usr/bin/quorbel-capture")));
    EXPECT_TRUE(HasStartupShortcut(folders));
    ASSERT_TRUE(CreateStartupShortcut(folders, QStringLiteral("/usr/bin/quorbel-capture")));

    // Removal deletes the entry from both folders.
    RemoveStartupShortcut(folders);
    EXPECT_FALSE(QFile::exists(userEntry()));
    EXPECT_FALSE(QFile::exists(allUsersEntry()));
    EXPECT_FALSE(HasStartupShortcut(folders));
}

TEST_F(StartupEntryTest, AllUsersEntryThatStaysIsMaskedForThisUser)
{
    // Something the user cannot delete stands in the all-users folder under the entry's name.
    ASSERT_TRUE(QDir().mkpath(allUsersEntry() + QStringLiteral("/kept")));
    // A directory at the all-users entry's path cannot be removed like a file. Removal therefore
    // leaves it and writes a user entry with Hidden=true that masks it, and HasStartupShortcut
    // then reports no entry.
    EXPECT_TRUE(HasStartupShortcut(folders));
    RemoveStartupShortcut(folders);
    EXPECT_TRUE(QFile::exists(allUsersEntry()));
    EXPECT_TRUE(readAll(userEntry()).contains("\nHidden=true\n"));
    EXPECT_FALSE(HasStartupShortcut(folders));

    // Turning the start on again replaces the mask.
    ASSERT_TRUE(CreateStartupShortcut(folders, QStringLiteral("/usr/bin/quorbel-capture")));
    EXPECT_TRUE(HasStartupShortcut(folders));
}

TEST_F(StartupEntryTest, HiddenEntriesDoNotCount)
{
    // Hidden=true in the [Desktop Entry] group makes the entry not count.
    writeText(allUsersEntry(), "[Desktop Entry]\nType=Application\nHidden=true\n");
    EXPECT_FALSE(HasStartupShortcut(folders));
    // Hidden in another group means nothing.
    writeText(allUsersEntry(), "[Desktop Entry]\nType=Application\n[Desktop Action x]\nHidden=true\n");
    EXPECT_TRUE(HasStartupShortcut(folders));
}

TEST_F(StartupEntryTest, ChoiceNeedsAFolder)
{
    // With an empty user folder the choice stays available while the all-users folder exists, but
    // no entry can be created.
    EXPECT_TRUE(StartupChoiceAvailable({QString(), folders.allUsers}));
    EXPECT_FALSE(StartupChoiceAvailable({QString(), temp.filePath(QStringLiteral("missing"))}));
    EXPECT_FALSE(CreateStartupShortcut({QString(), folders.allUsers}, QStringLiteral("/usr/bin/q")));
}

TEST(SettingsRules, TemplatesAndNumbers)
{
    // Empty or blank templates, slashes, backslashes and '*' are refused; a colon, $ codes, #
    // runs, non-ASCII letters and surrounding spaces are accepted.
    for (const char *bad : {"", "   ", "a/b", "a\\b", "shot*", " / "})
        EXPECT_FALSE(ValidFilenameTemplate(QString::fromUtf8(bad))) << bad;
    for (const char *good : {"$Y-$M-$D_$H$N$S", " 屏幕截图##### ", "a:b"})
        EXPECT_TRUE(ValidFilenameTemplate(QString::fromUtf8(good))) << good;

    // NumberOr trims spaces and accepts a sign, but falls back on trailing text, an empty string
    // or a number too large to fit, as with 99999999999.
    EXPECT_EQ(NumberOr(QStringLiteral(" 20 "), 90), 20);
    EXPECT_EQ(NumberOr(QStringLiteral("-3"), 90), -3);
    EXPECT_EQ(NumberOr(QStringLiteral("12abc"), 90), 90);
    EXPECT_EQ(NumberOr(QString(), 7), 7);
    EXPECT_EQ(NumberOr(QStringLiteral("99999999999"), 1), 1);

    // Items are split on CRLF, LF or a lone CR, and the final empty item is dropped; joining ends
    // every item with CRLF.
    EXPECT_EQ(TemplateListItems(QStringLiteral("a\r\nb\nc\rd\r\n")), (QStringList {"a", "b", "c", "d"}));
    EXPECT_EQ(TemplateListItems(QString()), QStringList());
    EXPECT_EQ(JoinTemplateList({"a", "b"}), QStringLiteral("a\r\nb\r\n"));
    EXPECT_EQ(DefaultTemplateList(), QStringLiteral("$Y-$M-$D_$H$N$S\r\n屏幕截图#####\r\n"));

    const QString home = QDir::homePath();
    // Output folders are trimmed and lose a trailing slash, except for the root. ~ and relative
    // paths resolve against the home directory, and a blank entry gives an empty string.
    EXPECT_EQ(OutputFolderPath(QStringLiteral(" /srv/shots/ ")), QStringLiteral("/srv/shots"));
    EXPECT_EQ(OutputFolderPath(QStringLiteral("~")), home);
    EXPECT_EQ(OutputFolderPath(QStringLiteral("~/Pictures")), home + QStringLiteral("/Pictures"));
    EXPECT_EQ(OutputFolderPath(QStringLiteral("Pictures/x")), home + QStringLiteral("/Pictures/x"));
    EXPECT_EQ(OutputFolderPath(QStringLiteral("/")), QStringLiteral("/"));
    EXPECT_EQ(OutputFolderPath(QStringLiteral("  ")), QString());
}
