#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// What the panel keeps of a file dropped on it until the viewer or the editor has opened it. A
// file modified within the last minute (a browser download may still be arriving) is read into
// memory once it stops changing, and the viewer shows the size and date of that copy.
struct DroppedFileSnapshot {
    QString DroppedFileName;
    std::optional<QByteArray> DroppedFileCopy;
    std::int64_t DroppedFileSize = 0;
    QDateTime DroppedFileTime; // invalid when there is no copy

    void clear() { *this = DroppedFileSnapshot(); }
};

// One look at a file: its size and modification time.
struct FileLook {
    std::int64_t size = -1;
    QDateTime modified;
    bool operator==(const FileLook &) const = default;
};

// The file system and the clock as the drop handling sees them; tests replace it to play a
// file that grows or a writer that holds a lock.
class DropFileProbe {
public:
    virtual ~DropFileProbe() = default;
    virtual QDateTime now() const;
    virtual bool exists(const QString &path) const;
    // None when the file cannot be found.
    virtual std::optional<FileLook> look(const QString &path) const;
    // Another process has the file open for writing (it would break a read lease) or holds a
    // write lock on it.
    virtual bool heldByWriter(const QString &path) const;
    virtual std::optional<QByteArray> readAll(const QString &path) const;
    virtual void sleep(int milliseconds) const;
};

namespace DroppedFiles {

// How long WaitUntilUnlocked sleeps between looks, and how often at most.
inline constexpr int UnlockWaitMs = 1000;
inline constexpr int UnlockWaitTries = 5;
// The short moment between the two looks that tell whether a file is still growing.
inline constexpr int SecondLookMs = 100;

// The dragged list can be dropped: empty (decided on drop), or its first file exists.
bool acceptsDrag(const QStringList &files, const DropFileProbe &probe);
// The drag shows the copy effect: its first file exists.
bool showsCopyEffect(const QStringList &files, const DropFileProbe &probe);

// Modified less than 60 seconds from now (either way); false when the time cannot be read.
bool IsRecentlyModified(const QString &path, const DropFileProbe &probe);
// Still being written: held by a writer, or its size or time changed since `previous`.
bool IsFileLocked(const QString &path, const FileLook &previous, const DropFileProbe &probe);
// Waits while the file is being written, at most UnlockWaitTries × UnlockWaitMs after the first
// SecondLookMs; only for an existing file whose name holds no "?".
void WaitUntilUnlocked(const QString &path, const DropFileProbe &probe);
// The modification time; invalid when it cannot be read.
QDateTime GetFileDate(const QString &path, const DropFileProbe &probe);
// The size, −1 when the file is not found.
std::int64_t GetFileSize64(const QString &path, const DropFileProbe &probe);

// The drop: the first file of the list, with a copy in memory when it was modified recently.
// None when the list is empty or its first file does not exist.
std::optional<DroppedFileSnapshot> TakeSnapshot(const QStringList &files, const DropFileProbe &probe);

} // namespace DroppedFiles
