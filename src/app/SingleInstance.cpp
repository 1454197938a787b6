#include "app/SingleInstance.h"

#include "common/Folders.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QPointer>
#include <QtEndian>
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
// A command: its name, a NUL byte, its length and a payload of at most this size.
constexpr char CommandName[] = "Command";
constexpr qsizetype HeaderSize = 8 + 4;
constexpr qsizetype MaxCommandSize = 256 * 1024;
// A picture on its way back to the caller's standard output may be large, but not boundless.
constexpr qsizetype MaxAnswerSize = qsizetype(1) << 30;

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

bool connectToRunningCopy(QLocalSocket &socket, const QString &socketPath)
{
    // The first copy may still be starting: it takes the lock before it listens.
    const QDeadlineTimer deadline(3000);
    for (;;) {
        socket.connectToServer(socketPath);
        if (socket.waitForConnected(500))
            return true;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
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
    while (QLocalSocket *peer = m_server.nextPendingConnection())
        serve(peer);
}

void SingleInstance::serve(QLocalSocket *peer)
{
    struct Connection {
        QByteArray buffer;
        bool finished = false;
    };
    auto connection = std::make_shared<Connection>();
    auto timeout = new QTimer(peer);
    timeout->setSingleShot(true);
    // Closing tells the sender that its message has been handled. An answer still being written
    // goes out first; the connection goes once it is closed.
    const auto close = [peer] {
        connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        peer->disconnectFromServer();
        if (peer->state() == QLocalSocket::UnconnectedState)
            peer->deleteLater();
    };
    const auto drop = [connection, close] {
        if (connection->finished)
            return;
        connection->finished = true;
        close();
    };
    const auto finishMessage = [this, connection, close] {
        if (connection->finished)
            return;
        connection->finished = true;
        emit messageReceived(connection->buffer);
        close();
    };
    const auto finishCommand = [this, connection, timeout, close, peer](QByteArray payload) {
        connection->finished = true;
        // A command may wait for the user as long as it likes; the sender waits with it.
        timeout->stop();
        QPointer<QLocalSocket> alive(peer);
        auto answer = [alive, close](const QByteArray &bytes) {
            if (!alive)
                return;
            alive->write(bytes);
            close();
        };
        if (onCommand)
            onCommand(payload, std::move(answer));
        else
            answer(QByteArray());
    };
    connect(peer, &QLocalSocket::readyRead, this, [peer, connection, drop, finishMessage, finishCommand] {
        if (connection->finished) {
            peer->readAll();
            return;
        }
        QByteArray &buffer = connection->buffer;
        buffer.append(peer->read(MaxCommandSize + HeaderSize + 1 - buffer.size()));
        const qsizetype nul = buffer.indexOf('\0');
        if (nul < 0) {
            if (buffer.size() > MaxMessageSize)
                drop();
            return;
        }
        if (buffer.left(nul) != CommandName) {
            if (nul < MaxMessageSize)
                finishMessage();
            else
                drop();
            return;
        }
        const qsizetype header = nul + 1 + 4;
        if (buffer.size() < header)
            return;
        const quint32 size = qFromBigEndian<quint32>(buffer.constData() + nul + 1);
        if (size > quint32(MaxCommandSize) || buffer.size() > header + qsizetype(size)) {
            drop();
            return;
        }
        if (buffer.size() == header + qsizetype(size))
            finishCommand(buffer.mid(header));
    });
    connect(peer, &QLocalSocket::disconnected, this, [connection, finishMessage, drop] {
        // A sender that hangs up after a plain text has still said it; a command cut short is
        // not run.
        const qsizetype nul = connection->buffer.indexOf('\0');
        if (!connection->buffer.isEmpty() && (nul < 0 || connection->buffer.left(nul) != CommandName))
            finishMessage();
        else
            drop();
    });
    connect(timeout, &QTimer::timeout, this, drop);
    timeout->start(PeerTimeoutMs);
}

QByteArray commandMessage(const QByteArray &payload)
{
    QByteArray message(CommandName);
    message.append('\0');
    char size[4];
    qToBigEndian(quint32(payload.size()), size);
    message.append(size, 4);
    message.append(payload);
    return message;
}

bool SingleInstance::sendToRunningInstance(const QString &socketPath, const QByteArray &text)
{
    QLocalSocket socket;
    if (!connectToRunningCopy(socket, socketPath))
        return false;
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

std::optional<QByteArray> SingleInstance::requestFromRunningInstance(const QString &socketPath, const QByteArray &payload)
{
    QLocalSocket socket;
    if (!connectToRunningCopy(socket, socketPath))
        return std::nullopt;
    socket.write(commandMessage(payload));
    if (!socket.waitForBytesWritten(5000))
        return std::nullopt;
    QByteArray answer;
    while (socket.state() == QLocalSocket::ConnectedState) {
        socket.waitForReadyRead(-1);
        answer.append(socket.readAll());
        if (answer.size() > MaxAnswerSize)
            return std::nullopt;
    }
    answer.append(socket.readAll());
    if (answer.isEmpty())
        return std::nullopt;
    return answer;
}
