/*
 * Tests for building the folder paths the program uses. The trailing-separator helper appends a
 * single '/' and leaves an empty string alone. Each ResolveFolders test works inside its own
 * temporary root, with program and config folders made in SetUp. Settings go to a per-user
 * subfolder under the configuration folder, which is created if missing. They fall back to the
 * program folder when a portable marker exists, when the configuration folder is empty, or when
 * the subfolder cannot be made. The configuration folder comes from XDG_CONFIG_HOME when that is
 * absolute, else from the home folder.
 */
#include "common/Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(Folders, TrailingSeparatorIsAddedOnce)
{
    // An empty path stays empty rather than becoming "/", and a path that already ends in '/' is
    // not given a second one.
    EXPECT_EQ(AddTrailingBackslash(QString()), QString());
    EXPECT_EQ(AddTrailingBackslash(QStringLiteral("/home/user")), QStringLiteral("/home/user/"));
    EXPECT_EQ(AddTrailingBackslash(QStringLiteral("/home/user/")), QStringLiteral("/home/user/"));
    EXPECT_EQ(AddTrailingBackslash(QStringLiteral("/")), QStringLiteral("/"));
}

class ResolveFoldersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        QDir(m_root.path()).mkpath(QStringLiteral("program"));
        QDir(m_root.path()).mkpath(QStringLiteral("config"));
    }
    // Both helpers return paths without a trailing '/'. The expectations add one where
    // ResolveFolders is expected to.
    QString program() const { return m_root.path() + QStringLiteral("/program"); }
    QString config() const { return m_root.path() + QStringLiteral("/config"); }

    QTemporaryDir m_root;
};

TEST_F(ResolveFoldersTest, CreatesThePerUserFolder)
{
    const AppFolders folders = ResolveFolders(program(), config());
    EXPECT_EQ(folders.programFolder, program() + QLatin1Char('/'));
    // The settings folder is a fixed two-level subfolder of the configuration folder, ending in
    // '/'. It must exist as a directory once ResolveFolders returns.
    EXPECT_EQ(folders.settingsFolder, config() + QStringLiteral("/Quorbel/QBC/"));
    EXPECT_TRUE(QFileInfo(folders.settingsFolder).isDir());
}

TEST_F(ResolveFoldersTest, PortableMarkerKeepsEverythingInTheProgramFolder)
{
    QFile marker(program() + QStringLiteral("/Portable.db"));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    const AppFolders folders = ResolveFolders(program(), config());
    EXPECT_EQ(folders.settingsFolder, program() + QLatin1Char('/'));
    // With the marker present, ResolveFolders must not even create the per-user subfolder.
    EXPECT_FALSE(QFileInfo::exists(config() + QStringLiteral("/Quorbel")));
}

TEST_F(ResolveFoldersTest, UnknownConfigurationFolderKeepsTheProgramFolder)
{
    // An empty configuration path is treated as unknown, so settings stay beside the program.
    EXPECT_EQ(ResolveFolders(program(), QString()).settingsFolder, program() + QLatin1Char('/'));
}

TEST_F(ResolveFoldersTest, MissingConfigurationFolderIsCreatedPrivate)
{
    const QString fresh = m_root.path() + QStringLiteral("/home/.config");
    const AppFolders folders = ResolveFolders(program(), fresh);
    EXPECT_EQ(folders.settingsFolder, fresh + QStringLiteral("/Quorbel/QBC/"));
    // The newly made configuration folder must not be readable by group or others, nor writable by
    // others.
    EXPECT_EQ(QFileInfo(fresh).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());
}

TEST_F(ResolveFoldersTest, FolderThatCannotBeCreatedKeepsTheProgramFolder)
{
    // A file stands where a folder would have to be.
    QFile blocker(config() + QStringLiteral("/Quorbel"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_EQ(ResolveFolders(program(), config()).settingsFolder, program() + QLatin1Char('/'));
}

TEST(Folders, ConfigurationFolderFollowsXdgConfigHome)
{
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    // A trailing '/' on the variable is dropped from the returned folder.
    qputenv("XDG_CONFIG_HOME", "/srv/conf/");
    EXPECT_EQ(GetAppDataFolder(), QStringLiteral("/srv/conf"));
    // A relative value is invalid and ignored.
    qputenv("XDG_CONFIG_HOME", "relative/conf");
    EXPECT_EQ(GetAppDataFolder(), QDir::homePath() + QStringLiteral("/.config"));
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(GetAppDataFolder(), QDir::homePath() + QStringLiteral("/.config"));
    // The variable is put back only if it was set before. If it was unset, it stays unset after
    // the qunsetenv above.
    if (!saved.isNull())
        qputenv("XDG_CONFIG_HOME", saved);
}

} // namespace
