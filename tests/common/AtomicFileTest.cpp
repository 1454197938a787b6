// Replacing a file through a temporary file: what a failed write reports and leaves behind.
#include "common/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/resource.h>

namespace {

// Returns an empty array when the file cannot be opened, so a missing file compares unequal to any
// real content.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The error names the file and gives the system's own reason.
::testing::AssertionResult failedWith(const Status &status, const QString &path, int error)
{
    if (status.ok())
        return ::testing::AssertionFailure() << "the write succeeded";
    // Both the path and the C library's strerror text for the expected errno must appear in the
    // message. A failure caused by some other error does not pass.
    const QString &message = status.error().message;
    const QString reason = QString::fromLocal8Bit(std::strerror(error));
    if (!message.contains(path) || !message.contains(reason))
        return ::testing::AssertionFailure()
            << '"' << message.toStdString() << "\" does not name " << path.toStdString() << " and "
            << reason.toStdString();
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(AtomicFile, MissingFolderIsReportedAndNotCreated)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString path = root.filePath(QStringLiteral("missing/settings.db"));
    EXPECT_TRUE(failedWith(writeFileAtomically(path, "content"), path, ENOENT));
    // The write must not create missing parent folders on its way to failing.
    EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral("missing"))));
}

TEST(AtomicFile, WriteThatFailsHalfWayKeepsTheOldFile)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString path = root.filePath(QStringLiteral("settings.db"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the earlier content");
    }
    // A file-size limit makes the write fail after its first few kilobytes, for root too.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // With SIGXFSZ ignored, going past the size limit makes the write fail with EFBIG instead of
    // ending the test process.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const Status written = writeFileAtomically(path, QByteArray(256 * 1024, 'x'));
    // The limit and the signal handler are restored before any check. This lets the later reads
    // and other tests run without the 4096-byte cap.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_TRUE(failedWith(written, path, EFBIG));
    EXPECT_EQ(fileBytes(path), QByteArray("the earlier content"));
    // Hidden entries are listed too, so a dot-named temporary file left behind would make this
    // fail.
    EXPECT_EQ(QDir(root.path()).entryList(QDir::Files | QDir::Hidden),
        QStringList{QStringLiteral("settings.db")});
}
