/*
 * Tests how a file dropped onto the program is handled. Only the first path counts. A recently
 * modified file is read into memory along with its size and time, and the read first waits, for a
 * bounded time, while the file is still growing or held by a writer. ScriptedProbe stands in for
 * the file system and clock, so waits are counted rather than slept. The last test runs the real
 * DropFileProbe against shell processes that keep a file open or locked.
 */
#include "app/DroppedFile.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A file system with one file and a clock that moves only when the code under test sleeps.
// The file grows by 100 bytes every 200 ms until `writingEndsMs`, or a writer holds it until
// `heldUntilMs`.
class ScriptedProbe : public DropFileProbe {
public:
    // Fixed start instant; now() adds elapsedMs to it, and only sleep() advances elapsedMs.
    QDateTime start = QDateTime(QDate(2024, 5, 1), QTime(12, 0));
    std::int64_t elapsedMs = 0;
    QString path = QStringLiteral("/pictures/shot.png");
    // A negative age puts the modification time in the future.
    std::int64_t ageMs = 5000; // how long before `start` the file was last modified
    // 0 means the file never grows.
    std::int64_t writingEndsMs = 0;
    std::int64_t heldUntilMs = 0;
    bool readFails = false;
    // Mutable so the const sleep() can count calls and time.
    mutable int sleeps = 0;
    mutable std::int64_t sleptMs = 0;

    QDateTime now() const override { return start.addMSecs(elapsedMs); }
    bool exists(const QString &p) const override { return p == path; }
    std::optional<FileLook> look(const QString &p) const override
    {
        if (p != path)
            return std::nullopt;
        // Size and time follow the elapsed time capped at writingEndsMs. At 2300 ms, with writing
        // ending at 2000, the file has grown 10 steps: 2000 bytes, modified at start+2000 ms.
        // Before any growth the time lies ageMs before start.
        const std::int64_t written = std::min(elapsedMs, writingEndsMs);
        const std::int64_t steps = written / 200;
        return FileLook {1000 + 100 * steps, start.addMSecs(steps * 200 - (written > 0 ? 0 : ageMs))};
    }
    // The file counts as held until heldUntilMs on the scripted clock.
    bool heldByWriter(const QString &) const override { return elapsedMs < heldUntilMs; }
    std::optional<QByteArray> readAll(const QString &p) const override
    {
        if (readFails || p != path)
            return std::nullopt;
        // The contents are as many bytes as the current size, so a copy's length shows when it was
        // read.
        return QByteArray(int(look(p)->size), 'x');
    }
    void sleep(int ms) const override
    {
        ++sleeps;
        sleptMs += ms;
        // Advances the scripted clock instead of waiting; const_cast is needed because the
        // interface declares sleep const.
        const_cast<ScriptedProbe *>(this)->elapsedMs += ms;
    }
};

// Only files[0] is looked at. A missing first path refuses the drag even when a later path exists.
// An empty list accepts the drag but shows no copy effect and yields no snapshot.
TEST(DroppedFile, OnlyTheFirstFileOfTheListCounts)
{
    ScriptedProbe probe;
    const QString missing = QStringLiteral("/pictures/gone.png");
    struct Case {
        QStringList files;
        bool accepts;
        bool copyEffect;
        bool dropped;
    };
    const Case cases[] = {
        {{probe.path, missing, missing}, true, true, true},
        {{missing, probe.path}, false, false, false},
        {{}, true, false, false},
    };
    for (const Case &c : cases) {
        // Labels any failure with the joined list.
        SCOPED_TRACE(c.files.join(QLatin1Char(',')).toStdString());
        EXPECT_EQ(DroppedFiles::acceptsDrag(c.files, probe), c.accepts);
        EXPECT_EQ(DroppedFiles::showsCopyEffect(c.files, probe), c.copyEffect);
        const auto snapshot = DroppedFiles::TakeSnapshot(c.files, probe);
        ASSERT_EQ(snapshot.has_value(), c.dropped);
        if (snapshot) {
            EXPECT_EQ(snapshot->DroppedFileName, probe.path);
        }
    }
}

// Files modified 59 s ago, or 30 s in the future, are copied; 61 s or older are not. A copy
// carries size 1000 and the modification time. Without a copy the size is 0, the time is invalid
// and no sleep happens.
TEST(DroppedFile, RecentFileIsCopiedWithItsSizeAndDateOlderFileIsNot)
{
    struct Case {
        std::int64_t ageMs;
        bool copied;
    };
    const Case cases[] = {{5000, true}, {59'000, true}, {-30'000, true}, {61'000, false}, {3'600'000, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ageMs);
        ScriptedProbe probe;
        probe.ageMs = c.ageMs;
        const auto snapshot = DroppedFiles::TakeSnapshot({probe.path}, probe);
        ASSERT_TRUE(snapshot);
        EXPECT_EQ(snapshot->DroppedFileCopy.has_value(), c.copied);
        EXPECT_EQ(snapshot->DroppedFileSize, c.copied ? 1000 : 0);
        // No growth happens, so the time stays start minus ageMs.
        EXPECT_EQ(snapshot->DroppedFileTime, c.copied ? probe.start.addMSecs(-c.ageMs) : QDateTime());
        if (c.copied) {
            EXPECT_EQ(snapshot->DroppedFileCopy->size(), 1000);
        } else {
            EXPECT_EQ(probe.sleeps, 0) << "an old file is opened from disk without waiting";
        }
    }
}

// Sleep totals and copied sizes are fixed per case. Growing until 2000 ms ends the wait at 3100.
// Held until 1500 ms ends it at 2100. Endless growth or holding stops at 5100, where 5100/200 = 25
// steps give 3500 bytes.
TEST(DroppedFile, WaitsForAFileBeingWrittenButNeverLongerThanFiveSeconds)
{
    struct Case {
        const char *name;
        std::int64_t writingEndsMs;
        std::int64_t heldUntilMs;
        std::int64_t expectedSleepMs;
        std::int64_t expectedSize;
    };
    const Case cases[] = {
        {"quiet file", 0, 0, 100, 1000},
        {"growing for 2 s", 2000, 0, 3100, 2000},
        {"held by a writer for 1.5 s", 0, 1500, 2100, 1000},
        {"growing for a minute", 60'000, 0, 5100, 1000 + 100 * (5100 / 200)},
        {"held for ever", 0, 1'000'000, 5100, 1000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedProbe probe;
        probe.writingEndsMs = c.writingEndsMs;
        probe.heldUntilMs = c.heldUntilMs;
        const auto snapshot = DroppedFiles::TakeSnapshot({probe.path}, probe);
        // A copy is expected in every case, even when the wait reached its limit.
        ASSERT_TRUE(snapshot && snapshot->DroppedFileCopy);
        EXPECT_EQ(probe.sleptMs, c.expectedSleepMs);
        // No case may sleep longer than SecondLookMs plus five seconds.
        EXPECT_LE(probe.sleptMs, DroppedFiles::SecondLookMs + 5 * 1000);
        EXPECT_EQ(snapshot->DroppedFileCopy->size(), c.expectedSize);
        // The recorded size equals the bytes copied, so it is taken when the copy is read, not
        // when the file is dropped.
        EXPECT_EQ(snapshot->DroppedFileSize, c.expectedSize);
    }
}

// When reading fails, the snapshot still names the file but has no copy, a size of 0 and an
// invalid time.
TEST(DroppedFile, CopyThatFailsLeavesTheFileToBeOpenedFromDisk)
{
    ScriptedProbe probe;
    probe.readFails = true;
    const auto snapshot = DroppedFiles::TakeSnapshot({probe.path}, probe);
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->DroppedFileName, probe.path);
    EXPECT_FALSE(snapshot->DroppedFileCopy);
    EXPECT_EQ(snapshot->DroppedFileSize, 0);
    EXPECT_FALSE(snapshot->DroppedFileTime.isValid());
}

// The path contains '?', so WaitUntilUnlocked returns without sleeping even though the probe
// reports a writer until 1,000,000 ms.
TEST(DroppedFile, NamesWithAQuestionMarkAreNotWaitedFor)
{
    ScriptedProbe probe;
    probe.path = QStringLiteral("/pictures/what?.png");
    probe.heldUntilMs = 1'000'000;
    DroppedFiles::WaitUntilUnlocked(probe.path, probe);
    EXPECT_EQ(probe.sleeps, 0);
}

// The real probe sees another process that keeps the file open for writing, and one that holds
// a lock on it, and nothing once they are gone.
TEST(DroppedFile, RealProbeSeesAWriterInAnotherProcess)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("download.png"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("12345");
    }
    // The base DropFileProbe, used on the real file system.
    const DropFileProbe probe;
    // The QFile scope above has already closed the file, so nothing holds it.
    EXPECT_FALSE(probe.heldByWriter(path));
    // Each script runs as sh -c with "sh" as $0 and the path as $1. It prints ready once it holds
    // the file, then blocks on read until a line arrives.
    const QStringList writers[] = {
        // Open for writing (appending), doing nothing.
        {QStringLiteral("-c"), QStringLiteral("exec 3>>\"$1\"; echo ready; read line"), QStringLiteral("sh"),
            path},
        // An exclusive lock taken by another process.
        {QStringLiteral("-c"), QStringLiteral("exec flock -x \"$1\" sh -c 'echo ready; read line'"),
            QStringLiteral("sh"), path},
    };
    for (const QStringList &arguments : writers) {
        SCOPED_TRACE(arguments[1].toStdString());
        QProcess writer;
        writer.start(QStringLiteral("sh"), arguments);
        // Returns once "ready" is printed, so the check below runs while the writer still holds
        // the file.
        ASSERT_TRUE(writer.waitForReadyRead(10000));
        EXPECT_TRUE(probe.heldByWriter(path));
        // The line ends the read, so the script exits and drops the descriptor or lock before
        // waitForFinished returns.
        writer.write("done\n");
        writer.closeWriteChannel();
        ASSERT_TRUE(writer.waitForFinished(10000));
        EXPECT_FALSE(probe.heldByWriter(path));
    }
    // Size is the five bytes written; a missing path gives -1 and an invalid date.
    EXPECT_EQ(DroppedFiles::GetFileSize64(path, probe), 5);
    EXPECT_EQ(DroppedFiles::GetFileSize64(path + QStringLiteral(".missing"), probe), -1);
    EXPECT_FALSE(DroppedFiles::GetFileDate(path + QStringLiteral(".missing"), probe).isValid());
}

} // namespace
