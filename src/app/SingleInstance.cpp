#include "app/SingleInstance.h"

#include "common/Folders.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char BaseName[] = "QuorbelCapture";
// Unix socket paths are limited to 108 bytes including the terminator.
constexpr int MaxSocketPath = 100;
// A message is one short text; a peer that sends more or never finishes is dropped.
constexpr qsizetype MaxMessageSize = 1024;
constexpr int PeerTimeoutMs = 5000;

// A folder that only this user can enter: a real directory (not a link), owned by us, with no
// rights for group or others.
bool isPrivateFolder(const QString &path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

QString ownTemporaryFolder()
{
    const QString folder
        = AddTrailingBackslash(QDir::tempPath()) + QStringLiteral("quorbel-capture-%1").arg(::getuid());
    const QByteArray name = QFile::encodeName(folder);
    // mkdir with 0700 fails when the name exists; whatever exists is then checked, never trusted.
    ::mkdir(name.constData(), 0700);
    return isPrivateFolder(folder) ? folder : QString();
}

} // namespace

QByteArray wakeUpMessage()
{
    return QByteArray("Show Me", 8);
}

bool isWakeUpMessage(const QByteArray &payload)
{
    const qsizetype end = payload.indexOf('\0');
    return (end < 0 ? payload : payload.left(end)) == "Show Me";
}

QString SingleInstance::defaultRuntimeFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && isPrivateFolder(runtime)
        && runtime.size() + 30 < MaxSocketPath) {
        return runtime;
    }
    return ownTemporaryFolder();
}

SingleInstance::SingleInstance(const QString &runtimeFolder, QObject *parent)
    : QObject(parent)
    , m_folder(runtimeFolder)
{
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::lockPath() const
{
    return AddTrailingBackslash(m_folder) + QLatin1String(BaseName) + QStringLiteral(".lock");
}

QString SingleInstance::socketPath() const
{
    return AddTrailingBackslash(m_folder) + QLatin1String(BaseName) + QStringLiteral(".socket");
}

SingleInstance::Outcome SingleInstance::start()
{
    if (m_folder.isEmpty() || !QDir::isAbsolutePath(m_folder))
        return Outcome::Unavailable;
    m_lock = std::make_unique<QLockFile>(lockPath());
    // A lock is stale only when the process that took it is gone, never because of its age: the
    // first copy holds it for as long as it runs.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        const QLockFile::LockError error = m_lock->error();
        m_lock.reset();
        return error == QLockFile::LockFailedError ? Outcome::AlreadyRunning : Outcome::Unavailable;
    }
    listen();
    return Outcome::First;
}

void SingleInstance::listen()
{
    const QString path = socketPath();
    if (path.size() > MaxSocketPath)
        return;
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (m_server.listen(path))
        return;
    // A socket file left behind by a copy that crashed blocks the name. We hold the lock, so no
    // running copy can own it: remove it and listen again.
    QLocalServer::removeServer(path);
    m_server.listen(path);
}

void SingleInstance::acceptConnections()
{
    while (QLocalSocket *peer = m_server.nextPendingConnection()) {
        auto buffer = std::make_shared<QByteArray>();
        auto finished = std::make_shared<bool>(false);
        const auto finish = [this, peer, buffer, finished] {
            if (*finished)
                return;
            *finished = true;
            if (!buffer->isEmpty())
                emit messageReceived(*buffer);
            // Closing tells the sender that its message has been handled.
            peer->disconnectFromServer();
            peer->deleteLater();
        };
        connect(peer, &QLocalSocket::readyRead, this, [peer, buffer, finish] {
            buffer->append(peer->read(MaxMessageSize + 1 - buffer->size()));
            if (buffer->contains('\0'))
                finish();
            else if (buffer->size() > MaxMessageSize)
                buffer->clear(), finish();
        });
        connect(peer, &QLocalSocket::disconnected, this, finish);
        QTimer::singleShot(PeerTimeoutMs, peer, [buffer, finish] {
            buffer->clear();
            finish();
        });
    }
}

bool SingleInstance::sendToRunningInstance(const QString &socketPath, const QByteArray &text)
{
    // The first copy may still be starting: it takes the lock before it listens.
    QLocalSocket socket;
    const QDeadlineTimer deadline(3000);
    for (;;) {
        socket.connectToServer(socketPath);
        if (socket.waitForConnected(500))
            break;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    QByteArray message = text;
    if (!message.endsWith('\0'))
        message.append('\0');
    socket.write(message);
    if (!socket.waitForBytesWritten(2000))
        return false;
    // The running copy closes the connection once it has handled the message.
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(3000);
    return true;
}
