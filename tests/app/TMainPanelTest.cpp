#include "app/QuorbelApplication.h"
#include "app/SingleInstance.h"
#include "app/TMainPanel.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

class PanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        QDir(m_root.path()).mkpath(QStringLiteral("program"));
        QDir(m_root.path()).mkpath(QStringLiteral("config"));
    }
    PanelStartup startup(bool silent = false) const
    {
        return {m_root.path() + QStringLiteral("/program"), m_root.path() + QStringLiteral("/config"), silent};
    }
    QString settingsFolder() const { return m_root.path() + QStringLiteral("/config/Quorbel/QBC/"); }
    TProgramSettings storedSettings() const
    {
        return LoadSettings(settingsFolder(), m_root.path() + QStringLiteral("/program"));
    }
    void store(const TProgramSettings &settings) const
    {
        QDir().mkpath(settingsFolder());
        ASSERT_TRUE(::SaveSettings(settings, settingsFolder()));
    }

    QTemporaryDir m_root;
};

TEST(PanelLayout, WidthGrowsWithTheOptionalButtons)
{
    const struct {
        bool magnifier, picker;
        int width;
    } cases[] = {{false, false, 213}, {true, false, 236}, {false, true, 236}, {true, true, 259}};
    for (const auto &c : cases) {
        TProgramSettings settings;
        settings.IncludeMagnifier = c.magnifier;
        settings.IncludePicker = c.picker;
        EXPECT_EQ(TMainPanel::PanelWidth(settings), c.width) << c.magnifier << c.picker;
    }
    EXPECT_EQ(TMainPanel::PanelHeight, 52);
}

TEST(PanelLayout, StartsAtTheSavedPlaceOnlyOnTheSameDesktop)
{
    TProgramSettings settings;
    settings.LastMainX = 40;
    settings.LastMainY = 70;
    settings.LastDeskWidth = 1920;
    settings.LastDeskHeight = 1080;
    const QRect primary(0, 0, 1920, 1080);
    EXPECT_EQ(TMainPanel::StartPosition(settings, QSize(1920, 1080), primary, 213), QPoint(40, 70));
    // The resolution changed between two runs.
    EXPECT_EQ(TMainPanel::StartPosition(settings, QSize(1280, 1024), QRect(0, 0, 1280, 1024), 213),
              QPoint(1280 - 213 - 15, 150));
    EXPECT_EQ(TMainPanel::StartPosition(settings, QSize(1920, 1200), QRect(0, 0, 1920, 1200), 259),
              QPoint(1920 - 259 - 15, 150));
    // A primary screen to the right of another one.
    EXPECT_EQ(TMainPanel::StartPosition(TProgramSettings(), QSize(3200, 1080), QRect(1280, 0, 1920, 1080), 213),
              QPoint(1280 + 1920 - 213 - 15, 150));
}

TEST(PanelLifetime, SavesAtDestroyUnlessTheSessionSaveIsRecent)
{
    EXPECT_TRUE(TMainPanel::SaveDueAtDestroy(std::nullopt));
    EXPECT_FALSE(TMainPanel::SaveDueAtDestroy(0));
    EXPECT_FALSE(TMainPanel::SaveDueAtDestroy(30000));
    EXPECT_TRUE(TMainPanel::SaveDueAtDestroy(30001));
}

TEST(PanelLifetime, SilentSwitchIsTheFirstArgumentInAnyCase)
{
    EXPECT_TRUE(QuorbelApplication::silentSwitchGiven({"qb", "-SILENT"}));
    EXPECT_TRUE(QuorbelApplication::silentSwitchGiven({"qb", "-Silent"}));
    EXPECT_TRUE(QuorbelApplication::silentSwitchGiven({"qb", "-silent", "x"}));
    EXPECT_FALSE(QuorbelApplication::silentSwitchGiven({"qb", "x", "-silent"}));
    EXPECT_FALSE(QuorbelApplication::silentSwitchGiven({"qb"}));
    EXPECT_FALSE(QuorbelApplication::silentSwitchGiven({"qb", "-silently"}));
}

TEST_F(PanelTest, ShowsAtOnceUnlessStartedSilently)
{
    TMainPanel shown(startup());
    EXPECT_TRUE(shown.Created());
    EXPECT_TRUE(shown.isVisible());
    EXPECT_EQ(shown.size(), QSize(213, 52));
    EXPECT_TRUE(shown.windowFlags().testFlag(Qt::Tool));
    EXPECT_TRUE(shown.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(shown.windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    TMainPanel silent(startup(true));
    QTest::qWait(100);
    EXPECT_FALSE(silent.isVisible());
    EXPECT_EQ(silent.size(), QSize(213, 52));
}

TEST_F(PanelTest, MinimizeAtStartUpStartsHidden)
{
    TProgramSettings settings;
    settings.MinimizeAtStartUp = true;
    store(settings);
    TMainPanel panel(startup());
    QTest::qWait(100);
    EXPECT_FALSE(panel.isVisible());
}

TEST_F(PanelTest, TitleButtonsMoveRightWithTheOptionalButtons)
{
    TProgramSettings settings;
    settings.IncludeMagnifier = true;
    store(settings);
    {
        TMainPanel panel(startup(true));
        const auto buttons = panel.findChildren<QToolButton *>();
        ASSERT_EQ(buttons.size(), 2);
        EXPECT_EQ(buttons[0]->geometry(), QRect(195, 2, 18, 18));
        EXPECT_EQ(buttons[1]->geometry(), QRect(213, 2, 18, 18));
        EXPECT_EQ(panel.width(), 236);
    }
    settings.IncludePicker = true;
    store(settings);
    TMainPanel panel(startup(true));
    const auto buttons = panel.findChildren<QToolButton *>();
    EXPECT_EQ(buttons[0]->x(), 218);
    EXPECT_EQ(buttons[1]->x(), 236);
    EXPECT_EQ(panel.width(), 259);
}

TEST_F(PanelTest, WakeUpBringsAHiddenPanelBack)
{
    TMainPanel panel(startup(true));
    QTest::qWait(100);
    ASSERT_FALSE(panel.isVisible());

    panel.WakeUp(QByteArray("show me\0", 8));
    panel.WakeUp(QByteArray("Show Me!\0", 9));
    EXPECT_FALSE(panel.isVisible());

    panel.WakeUp(wakeUpMessage());
    EXPECT_TRUE(panel.isVisible());
    // A visible panel stays as it is.
    panel.WakeUp(wakeUpMessage());
    EXPECT_TRUE(panel.isVisible());
}

TEST_F(PanelTest, WakeUpWhileBusyLeavesThePanelHidden)
{
    TMainPanel panel(startup(true));
    QTest::qWait(100);
    panel.State().busy = true;
    panel.WakeUp(wakeUpMessage());
    EXPECT_FALSE(panel.isVisible());
}

TEST_F(PanelTest, LoadsTheSettingsAndSavesThemWithItsPlaceAtDestroy)
{
    TProgramSettings settings;
    settings.JPEGQuality = 42;
    settings.SkinNO = 9;
    store(settings);
    QPoint place;
    {
        TMainPanel panel(startup(true));
        EXPECT_EQ(panel.Settings().JPEGQuality, 42);
        EXPECT_EQ(panel.Settings().SkinNO, 2);
        EXPECT_EQ(panel.Folders().settingsFolder, settingsFolder());
        panel.move(123, 234);
        place = panel.pos();
    }
    const TProgramSettings stored = storedSettings();
    EXPECT_EQ(stored.JPEGQuality, 42);
    EXPECT_EQ(stored.SkinNO, 2);
    EXPECT_EQ(QPoint(stored.LastMainX, stored.LastMainY), place);
    const QSize desktop = QGuiApplication::primaryScreen()->virtualSize();
    EXPECT_EQ(QSize(stored.LastDeskWidth, stored.LastDeskHeight), desktop);
}

TEST_F(PanelTest, SessionSaveIsNotRepeatedAtDestroyWithinThirtySeconds)
{
    {
        TMainPanel panel(startup(true));
        panel.Settings().JPEGQuality = 55;
        panel.EndSessionSave();
        panel.Settings().JPEGQuality = 77;
    }
    EXPECT_EQ(storedSettings().JPEGQuality, 55);
}

TEST_F(PanelTest, PortableMarkerKeepsTheSettingsBesideTheProgram)
{
    QFile marker(m_root.path() + QStringLiteral("/program/Portable.db"));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    {
        TMainPanel panel(startup(true));
        EXPECT_EQ(panel.Folders().settingsFolder, m_root.path() + QStringLiteral("/program/"));
    }
    EXPECT_TRUE(QFileInfo::exists(m_root.path() + QStringLiteral("/program/qbc.db")));
    EXPECT_FALSE(QFileInfo::exists(settingsFolder()));
}

} // namespace
