#pragma once

#include "platform/picture/Result.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Replaces a file's content through a temporary file in the same folder that is renamed over it,
// so a failed write or a crash in the middle leaves either the old file or the new one, never a
// truncated file. When the file could not be written the old file stays, and the error names the
// path and the system's reason.
Status writeFileAtomically(const QString &path, const QByteArray &content);

// The whole content of a file, or nothing when it cannot be opened or read, or is larger than
// maxSize bytes (checked before reading, so a huge file is never loaded).
std::optional<QByteArray> readWholeFile(const QString &path, qint64 maxSize);
