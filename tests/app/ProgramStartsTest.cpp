// Starts the real program several times on a private X display and watches its windows from the
// outside, as the desktop sees them.
#include "settings/TProgramSettings.h"
#include "support/ProgramWindows.h"

#include <QDir>
#include <QFileInfo>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

namespace {

class ProgramStarts : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        ASSERT_TRUE(QDir(m_root.path()).mkdir(QStringLiteral("config")));
        ASSERT_TRUE(QDir(m_root.path()).mkdir(QStringLiteral("run")));
        QFile::setPermissions(m_root.path() + QStringLiteral("/run"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_root.path() + QStringLiteral("/config"));
        m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_root.path() + QStringLiteral("/run"));
        m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        m_environment.remove(QStringLiteral("SESSION_MANAGER"));
    }

    void TearDown() override
    {
        for (auto &process : m_processes) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished();
            }
        }
    }

    // The window manager of these displays claims Print Screen for itself. These tests are about
    // starting, so the program registers no hotkeys here and shows no conflict report.
    static void clearHotkeys(TProgramSettings &settings)
    {
        for (int *code : {&settings.HotkeyCode1, &settings.HotkeyCode2, &settings.HotkeyCode3, &settings.HotkeyCode4,
                          &settings.HotkeyCode5, &settings.HotkeyCode6, &settings.HotkeyCode7, &settings.HotkeyCode8})
            *code = 0;
    }

    QProcess *start(const QStringList &arguments = {})
    {
        if (!QFileInfo::exists(settingsFile())) {
            TProgramSettings settings;
            clearHotkeys(settings);
            QDir().mkpath(QFileInfo(settingsFile()).path());
            EXPECT_TRUE(SaveSettings(settings, QFileInfo(settingsFile()).path()));
        }
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(m_environment);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(QStringLiteral(QUORBEL_CAPTURE_EXE), arguments);
        EXPECT_TRUE(process->waitForStarted());
        m_processes.push_back(std::move(process));
        return m_processes.back().get();
    }

    // A later start must end by itself, successfully, without ever showing a panel of its own.
    void startAgainAndExpectItToEnd(const QStringList &arguments = {})
    {
        QProcess *again = start(arguments);
        ASSERT_TRUE(again->waitForFinished(15000));
        EXPECT_EQ(again->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(again->exitCode(), 0);
    }

    QString settingsFile() const { return m_root.path() + QStringLiteral("/config/Quorbel/QBC/qbc.db"); }

    QTemporaryDir m_root;
    QProcessEnvironment m_environment;
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

TEST_F(ProgramStarts, SecondStartWakesTheHiddenPanelAndEnds)
{
    QProcess *first = start({QStringLiteral("-Silent")});
    // The hidden panel's window exists once the first copy is up.
    ASSERT_TRUE(waitFor([] { return programWindows().size() == 1; }));
    QThread::msleep(300);
    ASSERT_FALSE(programWindows().front().viewable) << "a silent start showed the panel";

    const QString wmClass = runTool(QStringLiteral("xprop"),
                                    {QStringLiteral("-id"), programWindows().front().id, QStringLiteral("WM_CLASS")});
    EXPECT_TRUE(wmClass.contains(QStringLiteral("\"QuorbelScreenCapturePanel\""))) << wmClass.toStdString();

    startAgainAndExpectItToEnd();
    EXPECT_TRUE(waitFor([] {
        const auto windows = programWindows();
        return windows.size() == 1 && windows.front().viewable;
    })) << "the hidden panel did not come back";
    EXPECT_EQ(first->state(), QProcess::Running);

    // Starting again while the panel is visible changes nothing.
    startAgainAndExpectItToEnd({QStringLiteral("-silent")});
    QThread::msleep(300);
    const auto windows = programWindows();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_TRUE(windows.front().viewable);
    EXPECT_EQ(first->state(), QProcess::Running);
}

TEST_F(ProgramStarts, SettingsWrittenAtLogoutAreReadAtTheNextStart)
{
    // A saved place from another desktop size is ignored; the panel goes to its default place.
    TProgramSettings seeded;
    seeded.LastDeskWidth = 800;
    seeded.LastDeskHeight = 600;
    seeded.LastMainX = 5;
    seeded.LastMainY = 5;
    seeded.JPEGQuality = 61;
    seeded.AutoSerial = 1234;
    seeded.DelayBeforeCapture = 601;
    clearHotkeys(seeded);
    QDir().mkpath(QFileInfo(settingsFile()).path());
    ASSERT_TRUE(SaveSettings(seeded, QFileInfo(settingsFile()).path()));

    QProcess *first = start();
    ASSERT_TRUE(waitFor([] {
        const auto windows = programWindows();
        return windows.size() == 1 && windows.front().viewable;
    }));
    const QPoint defaultPlace = programWindows().front().bounds.topLeft();
    EXPECT_EQ(defaultPlace.y(), 150);

    // The desktop ends the session.
    ::kill(pid_t(first->processId()), SIGTERM);
    ASSERT_TRUE(first->waitForFinished(15000));
    EXPECT_EQ(first->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first->exitCode(), 0);

    const TProgramSettings saved = LoadSettings(QFileInfo(settingsFile()).path(), QString());
    EXPECT_EQ(saved.JPEGQuality, 61);
    EXPECT_EQ(saved.AutoSerial, 1234);
    EXPECT_EQ(saved.DelayBeforeCapture, 0);
    EXPECT_EQ(QPoint(saved.LastMainX, saved.LastMainY), defaultPlace);
    EXPECT_NE(saved.LastDeskWidth, 800);

    // Next start: the place saved at logout is used, because the desktop has the same size.
    TProgramSettings moved = saved;
    moved.LastMainX = 300;
    moved.LastMainY = 400;
    ASSERT_TRUE(SaveSettings(moved, QFileInfo(settingsFile()).path()));
    QProcess *next = start();
    ASSERT_TRUE(waitFor([] {
        const auto windows = programWindows();
        return windows.size() == 1 && windows.front().viewable;
    }));
    EXPECT_EQ(programWindows().front().bounds.topLeft(), QPoint(300, 400));
    ::kill(pid_t(next->processId()), SIGHUP);
    ASSERT_TRUE(next->waitForFinished(15000));
    EXPECT_EQ(next->exitCode(), 0);
    EXPECT_EQ(LoadSettings(QFileInfo(settingsFile()).path(), QString()).LastMainX, 300);
}

TEST_F(ProgramStarts, CopyKilledByACrashDoesNotBlockTheNextStart)
{
    QProcess *crashed = start();
    ASSERT_TRUE(waitFor([] { return programWindows().size() == 1; }));
    ASSERT_TRUE(waitFor([this] { return QFileInfo::exists(m_root.path() + QStringLiteral("/run/QuorbelCapture.socket")); }));
    crashed->kill();
    ASSERT_TRUE(crashed->waitForFinished());
    ASSERT_TRUE(waitFor([] { return programWindows().empty(); }));
    // The crash left its lock and socket behind.
    EXPECT_TRUE(QFileInfo::exists(m_root.path() + QStringLiteral("/run/QuorbelCapture.socket")));

    QProcess *next = start({QStringLiteral("-SILENT")});
    ASSERT_TRUE(waitFor([] { return programWindows().size() == 1; }));
    QThread::msleep(300);
    EXPECT_EQ(next->state(), QProcess::Running);

    // And it is the one a later start wakes.
    startAgainAndExpectItToEnd();
    EXPECT_TRUE(waitFor([] {
        const auto windows = programWindows();
        return windows.size() == 1 && windows.front().viewable;
    }));
}

} // namespace
