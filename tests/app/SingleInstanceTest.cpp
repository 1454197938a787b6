/*
 * Checks the lock-and-socket mechanism that lets one copy of the program stay the only running
 * one. Each fixture test gets its own temporary folder, where `start()` either makes a copy the
 * first and listening one or reports that another already holds the lock. Later copies reach the
 * first through static send and request calls. These calls block, so they run on a worker thread
 * while the main thread pumps events for the listener living in this same process. The cases cover
 * matching the wake-up text, recovering from files a crash left behind, rejecting malformed or
 * oversized commands, answers given later, and choosing a private runtime folder.
 */
#include "app/SingleInstance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

namespace {

class SingleInstanceTest : public ::testing::Test {
protected:
    // A temporary folder that could not be made would fail every later step for an unrelated
    // reason, so the test stops here.
    void SetUp() override { ASSERT_TRUE(m_folder.isValid()); }
    QString folder() const { return m_folder.path(); }

    // Runs the work of a second copy on another thread, as a second process would, while this
    // thread runs the events the first copy needs to take its message and answer or close.
    template <typename Work> static void besideEvents(Work work)
    {
        // Atomic because the worker thread writes it while this thread reads it in the loop below.
        std::atomic<bool> done = false;
        std::thread sender([&] {
            work();
            done = true;
        });
        // Caps how long events are pumped at 20 seconds. `join` below still waits for the worker
        // to return.
        const QDeadlineTimer deadline(20000);
        // Each pass handles events for at most 20 ms before checking `done` again.
        while (!done && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        sender.join();
        // One last pass delivers events queued during the final exchange, such as a
        // `messageReceived` emission, before the caller's `QSignalSpy` is read.
        QCoreApplication::processEvents();
    }

    // Returns whatever `sendToRunningInstance` reported; the listener has had its events run by
    // the time this returns.
    static bool sendAndWait(const QString &socketPath, const QByteArray &text)
    {
        bool sent = false;
        besideEvents([&] { sent = SingleInstance::sendToRunningInstance(socketPath, text); });
        return sent;
    }

    QTemporaryDir m_folder;
};

// The wake-up message is the 8 bytes "Show Me" plus a NUL. The match is case-sensitive and
// compares only up to the first NUL. So a missing NUL or bytes after it are accepted, while "show
// me", "Show Me!" and an empty array are refused.
TEST(WakeUpMessage, MatchesOnlyTheExactText)
{
    EXPECT_EQ(wakeUpMessage(), QByteArray("Show Me\0", 8));
    EXPECT_TRUE(isWakeUpMessage(QByteArray("Show Me\0", 8)));
    EXPECT_TRUE(isWakeUpMessage(QByteArray("Show Me")));
    EXPECT_TRUE(isWakeUpMessage(QByteArray("Show Me\0trailing", 16)));
    EXPECT_FALSE(isWakeUpMessage(QByteArray("show me\0", 8)));
    EXPECT_FALSE(isWakeUpMessage(QByteArray("Show Me!\0", 9)));
    EXPECT_FALSE(isWakeUpMessage(QByteArray()));
}

TEST_F(SingleInstanceTest, SecondCopyFindsTheFirstAndReachesIt)
{
    SingleInstance first(folder());
    // `First` means this object holds the lock and listens on `socketPath()`.
    ASSERT_EQ(first.start(), SingleInstance::Outcome::First);
    QSignalSpy received(&first, &SingleInstance::messageReceived);

    SingleInstance second(folder());
    // In the same folder a second object finds the lock taken, gets `AlreadyRunning` and uses the
    // same socket path to reach the first.
    EXPECT_EQ(second.start(), SingleInstance::Outcome::AlreadyRunning);
    EXPECT_TRUE(sendAndWait(second.socketPath(), wakeUpMessage()));
    ASSERT_EQ(received.count(), 1);
    EXPECT_EQ(received.at(0).at(0).toByteArray(), wakeUpMessage());

    // The socket is for this user only.
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(first.socketPath()).constData(), &info), 0);
    // Masking with 077 keeps only the group and other permission bits; zero means only the owner
    // can use the socket.
    EXPECT_EQ(info.st_mode & 077, 0u);
}

TEST_F(SingleInstanceTest, LockIsFreeAgainOnceTheFirstCopyEnds)
{
    {
        // The inner scope destroys `first`, and its destructor must release the lock so `next` can
        // become the first.
        SingleInstance first(folder());
        ASSERT_EQ(first.start(), SingleInstance::Outcome::First);
    }
    SingleInstance next(folder());
    EXPECT_EQ(next.start(), SingleInstance::Outcome::First);
}

TEST_F(SingleInstanceTest, SocketAndLockLeftByACrashDoNotBlockTheNextStart)
{
    SingleInstance probe(folder());

    // A socket file whose listener is gone, as a killed copy leaves it.
    const QByteArray socketName = QFile::encodeName(probe.socketPath());
    // Binding a Unix socket creates its file. Closing the descriptor without unlinking leaves a
    // file that nobody listens on.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    // Zero-initialised, so `sun_path` stays NUL-terminated after the `memcpy`, as long as the path
    // is shorter than the array.
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socketName.constData(), size_t(socketName.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ::close(fd);
    ASSERT_TRUE(QFileInfo::exists(probe.socketPath()));

    // A lock file naming a process that has ended.
    QProcess ended;
    ended.start(QStringLiteral("true"), {});
    ASSERT_TRUE(ended.waitForFinished());
    // After the process has finished, `processId()` can give 0; then 999999 is written instead.
    const qint64 deadPid = ended.processId() ? ended.processId() : 999999;
    QFile lock(probe.lockPath());
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    // The lock file holds a process id, a name line and the host name, one per line. `start()`
    // must see that this process has ended and take the lock over.
    lock.write(QByteArray::number(deadPid) + "\nquorbel-capture\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    lock.close();

    SingleInstance next(folder());
    ASSERT_EQ(next.start(), SingleInstance::Outcome::First);
    QSignalSpy received(&next, &SingleInstance::messageReceived);
    // The new first copy must have replaced the dead socket file with a working listener at the
    // same path.
    EXPECT_TRUE(sendAndWait(next.socketPath(), wakeUpMessage()));
    EXPECT_EQ(received.count(), 1);
}

TEST_F(SingleInstanceTest, OversizedMessageIsDropped)
{
    SingleInstance first(folder());
    ASSERT_EQ(first.start(), SingleInstance::Outcome::First);
    QSignalSpy received(&first, &SingleInstance::messageReceived);
    // The result is not checked, because only the missing `messageReceived` matters. 4096 bytes
    // exceed what the listener takes.
    sendAndWait(first.socketPath(), QByteArray(4096, 'x'));
    EXPECT_EQ(received.count(), 0);

    // The channel still works afterwards.
    EXPECT_TRUE(sendAndWait(first.socketPath(), wakeUpMessage()));
    EXPECT_EQ(received.count(), 1);
}

TEST_F(SingleInstanceTest, CommandIsAnsweredLaterAndWakeUpStillWorks)
{
    SingleInstance first(folder());
    ASSERT_EQ(first.start(), SingleInstance::Outcome::First);
    QSignalSpy woken(&first, &SingleInstance::messageReceived);
    QByteArray received;
    // `onCommand` gets the payload and a callback for the answer. The callback may be kept and
    // called after the handler has returned.
    first.onCommand = [&](const QByteArray &payload, std::function<void(const QByteArray &)> answer) {
        received = payload;
        // The answer comes from the event loop, after the handler has returned; larger than any
        // single write of the socket.
        QTimer::singleShot(50, [answer = std::move(answer), payload] { answer(payload.repeated(100000)); });
    };
    // 21 bytes: the literal's 20 characters, including the NUL in the middle, plus the terminating
    // NUL the explicit length takes in.
    const QByteArray payload("command \0 with a NUL", 21);
    std::optional<QByteArray> answer;
    // `requestFromRunningInstance` blocks until the whole answer has arrived, here 2,100,000
    // bytes, or gives an empty optional.
    besideEvents([&] { answer = SingleInstance::requestFromRunningInstance(first.socketPath(), payload); });
    EXPECT_EQ(received, payload);
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, payload.repeated(100000));
    // A command goes only to `onCommand`, never to `messageReceived`.
    EXPECT_EQ(woken.count(), 0);

    EXPECT_TRUE(sendAndWait(first.socketPath(), wakeUpMessage()));
    EXPECT_EQ(woken.count(), 1);
}

TEST_F(SingleInstanceTest, CommandWithAWrongLengthIsNeverRun)
{
    SingleInstance first(folder());
    ASSERT_EQ(first.start(), SingleInstance::Outcome::First);
    int commands = 0;
    first.onCommand = [&](const QByteArray &, std::function<void(const QByteArray &)> answer) {
        ++commands;
        answer(QByteArray("ok"));
    };
    QSignalSpy woken(&first, &SingleInstance::messageReceived);
    // The sender below ends every message with a NUL byte unless it has one at its end already.
    const QByteArray longer = commandMessage("abc") + "d";
    const QByteArray shorter = commandMessage(QByteArray("ab\0\0", 4)).chopped(1);
    // Bigger than any command may be.
    const QByteArray huge = QByteArray("Command\0\x7f\0\0\0", 12) + QByteArray(70000, 'x');
    for (const QByteArray &message : {longer, shorter, huge})
        sendAndWait(first.socketPath(), message);
    EXPECT_EQ(commands, 0);
    EXPECT_EQ(woken.count(), 0);
    // A correct frame whose body holds a NUL runs exactly once, so the earlier refusals came from
    // the framing and not from a broken handler.
    EXPECT_TRUE(sendAndWait(first.socketPath(), commandMessage(QByteArray("ab\0", 3))));
    EXPECT_EQ(commands, 1);
}

TEST_F(SingleInstanceTest, NobodyListeningMeansTheMessageIsNotDelivered)
{
    // With no socket file at the path, sending reports failure instead of blocking.
    EXPECT_FALSE(SingleInstance::sendToRunningInstance(folder() + QStringLiteral("/none.socket"), wakeUpMessage()));
}

TEST_F(SingleInstanceTest, MissingFolderMakesTheLockUnavailable)
{
    // A folder that does not exist and a relative path both leave the lock unavailable, not taken.
    SingleInstance instance(folder() + QStringLiteral("/missing"));
    EXPECT_EQ(instance.start(), SingleInstance::Outcome::Unavailable);
    SingleInstance relative(QStringLiteral("relative/folder"));
    EXPECT_EQ(relative.start(), SingleInstance::Outcome::Unavailable);
}

TEST_F(SingleInstanceTest, RuntimeFolderMustBePrivate)
{
    // The variable is restored at the end, so later tests in this process see the environment as
    // it was.
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    const QString privateFolder = folder() + QStringLiteral("/private");
    const QString openFolder = folder() + QStringLiteral("/open");
    // 0700 lets only the owner in; 0755 lets anyone enter, which makes the folder unacceptable.
    ASSERT_EQ(::mkdir(QFile::encodeName(privateFolder).constData(), 0700), 0);
    ASSERT_EQ(::mkdir(QFile::encodeName(openFolder).constData(), 0755), 0);

    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(privateFolder));
    EXPECT_EQ(SingleInstance::defaultRuntimeFolder(), privateFolder);

    // A folder others can enter is not used; our own private folder in the temporary folder is.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(openFolder));
    // The fallback folder's name carries the user id, so users sharing the temporary folder each
    // get their own.
    const QString fallback = SingleInstance::defaultRuntimeFolder();
    EXPECT_EQ(fallback, QDir::tempPath() + QStringLiteral("/quorbel-capture-%1").arg(::getuid()));
    struct stat info {};
    // `lstat` reads the entry itself and does not follow a link, so mode and owner are those of
    // the folder at that path.
    ASSERT_EQ(::lstat(QFile::encodeName(fallback).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(info.st_uid, ::getuid());

    // `isNull` tells an unset variable apart from one set to an empty value, so each is restored
    // as it was.
    if (saved.isNull())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", saved);
}

} // namespace
