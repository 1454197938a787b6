#include "settings/TProgramSettings.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

namespace {

constexpr int TextLength = 2 * 1024 * 1024;

// Kills a process that saves the settings in a loop, many times, at random moments; each time the
// settings file must still be one whole save, old or new.
TEST(SettingsSave, KillDuringSaveNeverLeavesADamagedFile)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("qbc.db"));
    QRandomGenerator random(20240611);

    constexpr int Rounds = 40;
    for (int round = 0; round < Rounds; ++round) {
        QProcess saver;
        saver.start(QStringLiteral(SAVE_LOOP_HELPER), {folder.path(), QString::number(TextLength)});
        ASSERT_TRUE(saver.waitForStarted());
        // The first save completes before the kill, so the file always exists from then on.
        ASSERT_TRUE(saver.waitForReadyRead(20000)) << "the helper never saved";
        QThread::usleep(random.bounded(1000, 40000));
        ::kill(pid_t(saver.processId()), SIGKILL);
        ASSERT_TRUE(saver.waitForFinished());
        ASSERT_EQ(saver.exitStatus(), QProcess::CrashExit);

        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "round " << round;
        const auto settings = readProgramSettings(file.readAll());
        ASSERT_TRUE(settings.has_value()) << "damaged file after round " << round;
        ASSERT_EQ(settings->TemplateList.size(), TextLength);
        const QChar letter = settings->TemplateList.front();
        EXPECT_EQ(settings->TemplateList.count(letter), TextLength) << "mixed content after round " << round;
        EXPECT_EQ(letter, QLatin1Char(char('a' + settings->AutoSerial % 26)));
    }
}

} // namespace
