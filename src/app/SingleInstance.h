#pragma once

#include <QByteArray>
#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QLocalSocket;

// One running copy per user. The first copy holds a lock file and listens on a user-only local
// socket beside it; a later copy finds the lock taken, sends its wake-up text through the socket
// and ends. Both live in the user's runtime folder, so different users never see each other.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // $XDG_RUNTIME_DIR when it is a private folder of this user; otherwise a folder of our own in
    // the temporary folder, created 0700 and checked to belong to this user. Empty when no safe
    // folder can be had.
    static QString defaultRuntimeFolder();

    explicit SingleInstance(const QString &runtimeFolder, QObject *parent = nullptr);
    ~SingleInstance() override;

    enum class Outcome {
        // This is the first copy; messages from later ones arrive through messageReceived.
        First,
        // Another copy holds the lock.
        AlreadyRunning,
        // The lock cannot be made (no safe folder, folder not writable); the program runs
        // without the single-copy guarantee.
        Unavailable,
    };
    Outcome start();

    QString lockPath() const;
    QString socketPath() const;

    // Sends the text and a closing NUL byte to the copy listening at socketPath, and waits until
    // that copy has taken it. False when no copy answered.
    static bool sendToRunningInstance(const QString &socketPath, const QByteArray &text);
    // Sends a command (commandMessage) and waits, however long it takes, until the running copy
    // answers and closes the connection. Nothing when no copy answered or the connection broke.
    static std::optional<QByteArray> requestFromRunningInstance(const QString &socketPath, const QByteArray &payload);

    // Called with each complete command a later copy sent, and how to answer it. The answer may
    // come later, from the event loop; it closes the connection. Without a handler commands are
    // answered with nothing.
    std::function<void(const QByteArray &payload, std::function<void(const QByteArray &answer)> answer)> onCommand;

signals:
    // Everything a later copy sent, up to the connection's end (the NUL byte included).
    void messageReceived(const QByteArray &payload);

private:
    void listen();
    void acceptConnections();
    void serve(QLocalSocket *peer);

    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer m_server;
};

// A command for the running copy: "Command", a NUL byte, the payload's length (4 bytes,
// big-endian) and the payload. A copy that only knows the wake-up text ignores it.
QByteArray commandMessage(const QByteArray &payload);

// The wake-up text a later copy sends: "Show Me" with its closing NUL byte.
QByteArray wakeUpMessage();
// Whether a received payload, read up to its first NUL byte, is exactly the wake-up text.
bool isWakeUpMessage(const QByteArray &payload);
