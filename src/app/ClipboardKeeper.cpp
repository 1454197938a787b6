#include "app/ClipboardKeeper.h"

#include "app/Log.h"
#include "app/SingleInstance.h"

#include <QBuffer>
#include <QClipboard>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryFile>

#include <optional>

namespace {

// Larger than any screen's capture in PNG; a file beyond it was not written by us.
constexpr qint64 MaxPictureFile = qint64(1) << 31;
constexpr int HandOverTimeoutMs = 5000;
constexpr char HelperFilePrefix[] = "clipboard-";

// What the helper is handed: the picture as PNG, or the text (a colour value) as UTF-8; the
// file's extension says which.
struct Handed {
    QByteArray bytes;
    QString extension;
};

std::optional<Handed> ownedContents(QClipboard &clipboard)
{
    const QMimeData *data = clipboard.ownsClipboard() ? clipboard.mimeData(QClipboard::Clipboard) : nullptr;
    if (data && data->hasImage()) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!clipboard.image().save(&buffer, "PNG"))
            return std::nullopt;
        return Handed {png, QStringLiteral(".png")};
    }
    if (data && data->hasText())
        return Handed {data->text().toUtf8(), QStringLiteral(".txt")};
    return std::nullopt;
}

} // namespace

namespace ClipboardKeeper {

QString helperSwitch()
{
    return QStringLiteral("--keep-clipboard");
}

bool keepAfterExit(bool managerRuns)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard || managerRuns)
        return true;
    const std::optional<Handed> contents = ownedContents(*clipboard);
    if (!contents)
        return true;
    // The contents wait in the user's private runtime folder, which nobody else can read.
    const QString folder = SingleInstance::defaultRuntimeFolder();
    if (folder.isEmpty())
        return false;
    QTemporaryFile file(folder + QLatin1Char('/') + QLatin1String(HelperFilePrefix) + QStringLiteral("XXXXXX")
                        + contents->extension);
    if (!file.open() || file.write(contents->bytes) != contents->bytes.size() || !file.flush()) {
        qCWarning(lcApp, "the clipboard's picture could not be handed to the helper");
        return false;
    }
    QProcess helper;
    helper.setProgram(QCoreApplication::applicationFilePath());
    helper.setArguments({helperSwitch(), file.fileName()});
    // The helper outlives us; it must not hold the caller's pipes open (a shell pipeline would
    // never end).
    helper.setStandardInputFile(QProcess::nullDevice());
    helper.setStandardOutputFile(QProcess::nullDevice());
    helper.setStandardErrorFile(QProcess::nullDevice());
    if (!helper.startDetached()) {
        qCWarning(lcApp, "the clipboard helper did not start");
        return false;
    }
    // From here the helper removes the file once it has read it.
    file.setAutoRemove(false);
    const QDeadlineTimer deadline(HandOverTimeoutMs);
    while (clipboard->ownsClipboard() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return !clipboard->ownsClipboard();
}

int runHelper(int &argc, char **argv, const QString &path)
{
    // The file is removed once read, so only a file keepAfterExit made is ever taken: a mistyped
    // command line must not cost the user one of theirs.
    const QFileInfo info(path);
    const QString folder = SingleInstance::defaultRuntimeFolder();
    if (folder.isEmpty() || info.absolutePath() != QDir(folder).absolutePath()
        || !info.fileName().startsWith(QLatin1String(HelperFilePrefix)) || !info.isFile() || info.isSymLink())
        return 2;
    QGuiApplication application(argc, argv);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxPictureFile)
        return 2;
    QByteArray bytes = file.readAll();
    file.close();
    file.remove();
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return 2;
    QObject::connect(clipboard, &QClipboard::changed, clipboard, [clipboard](QClipboard::Mode mode) {
        if (mode == QClipboard::Clipboard && !clipboard->ownsClipboard())
            QCoreApplication::quit();
    });
    if (info.suffix() == QLatin1String("txt")) {
        clipboard->setText(QString::fromUtf8(bytes));
    } else {
        QImage picture;
        if (!picture.loadFromData(bytes, "PNG"))
            return 2;
        bytes.clear();
        clipboard->setImage(picture);
    }
    return QCoreApplication::exec();
}

} // namespace ClipboardKeeper
