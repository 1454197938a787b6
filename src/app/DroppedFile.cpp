/*
 * Gives DropFileProbe its real behaviour on the local file system and clock, and builds the drop
 * handling of DroppedFiles on top of it. TakeSnapshot is the entry point: it checks the first
 * dropped file with exists, and only a file modified within the last minute goes through
 * WaitUntilUnlocked, which alternates look and sleep until IsFileLocked reports a quiet file,
 * before readAll copies it and a last look records its size and time. Every file access and every
 * pause goes through the probe, so a test probe decides each answer.
 */
#include "app/DroppedFile.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

QDateTime DropFileProbe::now() const
{
    return QDateTime::currentDateTime();
}

bool DropFileProbe::exists(const QString &path) const
{
    // Only files count: an empty path or a folder is not something to drop.
    return !path.isEmpty() && QFileInfo(path).isFile();
}

std::optional<FileLook> DropFileProbe::look(const QString &path) const
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return std::nullopt;
    return FileLook {info.size(), info.lastModified()};
}

bool DropFileProbe::heldByWriter(const QString &path) const
{
    const QByteArray name = QFile::encodeName(path);
    // O_NONBLOCK keeps the open from waiting; a file that cannot be opened for reading is reported
    // as not held.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool held = false;
    // A read lease is refused while any process has the file open for writing; other refusals
    // (a file system without leases, someone else's file) tell nothing. A writer that opens the
    // file in the moment the lease is held breaks it with a signal, SIGIO unless told otherwise,
    // which would end the program: SIGURG is ignored unless handled.
    ::fcntl(fd, F_SETSIG, SIGURG);
    if (::fcntl(fd, F_SETLEASE, F_RDLCK) == 0)
        ::fcntl(fd, F_SETLEASE, F_UNLCK);
    else if (errno == EAGAIN)
        held = true;
    // With l_start and l_len left at zero the query covers the whole file; F_GETLK reports a lock
    // that would block a read lock, which is a write lock held by another process, and leaves
    // l_type as F_UNLCK when there is none.
    struct flock lock { };
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    if (!held && ::fcntl(fd, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK)
        held = true;
    // flock locks are separate from the fcntl locks checked above, so a writer using them is only
    // seen here: a refused shared lock means an exclusive one is held.
    if (!held) {
        if (::flock(fd, LOCK_SH | LOCK_NB) == 0)
            ::flock(fd, LOCK_UN);
        else if (errno == EWOULDBLOCK)
            held = true;
    }
    ::close(fd);
    return held;
}

std::optional<QByteArray> DropFileProbe::readAll(const QString &path) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFile::NoError)
        return std::nullopt;
    return bytes;
}

void DropFileProbe::sleep(int milliseconds) const
{
    QThread::msleep(static_cast<unsigned long>(milliseconds));
}

namespace DroppedFiles {

bool acceptsDrag(const QStringList &files, const DropFileProbe &probe)
{
    return files.isEmpty() || probe.exists(files.first());
}

bool showsCopyEffect(const QStringList &files, const DropFileProbe &probe)
{
    return !files.isEmpty() && probe.exists(files.first());
}

bool IsRecentlyModified(const QString &path, const DropFileProbe &probe)
{
    const QDateTime modified = GetFileDate(path, probe);
    if (!modified.isValid())
        return false;
    // abs counts future times too: modified 30 seconds ago or 30 seconds ahead gives 30000 ms,
    // under the 60000 limit.
    return std::abs(modified.msecsTo(probe.now())) < 60 * 1000;
}

bool IsFileLocked(const QString &path, const FileLook &previous, const DropFileProbe &probe)
{
    if (probe.heldByWriter(path))
        return true;
    const std::optional<FileLook> now = probe.look(path);
    return !now || *now != previous;
}

void WaitUntilUnlocked(const QString &path, const DropFileProbe &probe)
{
    if (!probe.exists(path) || path.contains(QLatin1Char('?')))
        return;
    // The first look comes before the short sleep, so the first IsFileLocked compares two looks
    // 100 ms apart; the wait ends at the latest after 100 + 5 × 1000 ms, whether or not the file
    // settled.
    std::optional<FileLook> previous = probe.look(path);
    probe.sleep(SecondLookMs);
    for (int attempt = 0; attempt < UnlockWaitTries; ++attempt) {
        // When a look failed, previous is empty and the attempt only looks again, so a file that
        // vanished uses up the tries without being reported quiet.
        if (previous && !IsFileLocked(path, *previous, probe))
            return;
        previous = probe.look(path);
        probe.sleep(UnlockWaitMs);
    }
}

QDateTime GetFileDate(const QString &path, const DropFileProbe &probe)
{
    const std::optional<FileLook> look = probe.look(path);
    return look ? look->modified : QDateTime();
}

std::int64_t GetFileSize64(const QString &path, const DropFileProbe &probe)
{
    const std::optional<FileLook> look = probe.look(path);
    return look ? look->size : -1;
}

std::optional<DroppedFileSnapshot> TakeSnapshot(const QStringList &files, const DropFileProbe &probe)
{
    if (files.isEmpty() || !probe.exists(files.first()))
        return std::nullopt;
    DroppedFileSnapshot snapshot;
    snapshot.DroppedFileName = files.first();
    // Older files keep only their name, with no copy, size 0 and an invalid time.
    if (!IsRecentlyModified(snapshot.DroppedFileName, probe))
        return snapshot;
    WaitUntilUnlocked(snapshot.DroppedFileName, probe);
    std::optional<QByteArray> bytes = probe.readAll(snapshot.DroppedFileName);
    // The look after the read gives the size and time shown for the copy; a failed read or look
    // leaves the snapshot without a copy.
    const std::optional<FileLook> after = probe.look(snapshot.DroppedFileName);
    if (!bytes || !after) {
        // Without a copy the file itself is opened later.
        return snapshot;
    }
    snapshot.DroppedFileCopy = std::move(*bytes);
    snapshot.DroppedFileSize = after->size;
    snapshot.DroppedFileTime = after->modified;
    return snapshot;
}

} // namespace DroppedFiles
