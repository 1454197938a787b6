#include "common/AtomicFile.h"

#include <QFile>
#include <QSaveFile>

Status writeFileAtomically(const QString &path, const QByteArray &content)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Error{QStringLiteral("cannot create %1: %2").arg(path, file.errorString())};
    // A short write carries no reason; writing the rest again makes the system say why it stops.
    for (qint64 written = 0; written < content.size();) {
        const qint64 step = file.write(content.constData() + written, content.size() - written);
        if (step <= 0) {
            // The reason is taken before cancelling, which replaces it with its own.
            const QString reason = file.errorString();
            file.cancelWriting();
            file.commit();
            return Error{QStringLiteral("cannot write %1: %2").arg(path, reason)};
        }
        written += step;
    }
    if (!file.commit())
        return Error{QStringLiteral("cannot write %1: %2").arg(path, file.errorString())};
    return {};
}

std::optional<QByteArray> readWholeFile(const QString &path, qint64 maxSize)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    if (file.size() > maxSize)
        return std::nullopt;
    QByteArray content = file.read(maxSize + 1);
    if (file.error() != QFileDevice::NoError || content.size() > maxSize)
        return std::nullopt;
    return content;
}
