/*
 * Speaks sway's IPC protocol over a local socket and blocks on each step. A message is the magic
 * bytes, a 32-bit payload length and a 32-bit type, then the payload; the answer has the same
 * header and a JSON body, which is read in full before it is parsed. command sends RunCommand
 * through request and checks each result.
 */
#include "platform/wayland/SwayIpc.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLocalSocket>

#include <cstring>

namespace {

// The terminating zero is not part of the wire format, so only six characters are sent and
// compared.
constexpr char Magic[] = "i3-ipc";
constexpr int MagicSize = 6;
// The six magic bytes, then the length and the type, four bytes each.
constexpr int HeaderSize = MagicSize + 8;
constexpr int TimeoutMs = 5000;
// A tree of a few thousand windows is well below this; more means the stream is out of step.
constexpr quint32 LargestAnswer = 64u << 20;

} // namespace

SwayIpc::SwayIpc() : m_socket(std::make_unique<QLocalSocket>()) { }

SwayIpc::~SwayIpc() = default;

Result<std::unique_ptr<SwayIpc>> SwayIpc::connect(const QString &socketPath)
{
    const QString path = socketPath.isEmpty() ? qEnvironmentVariable("SWAYSOCK") : socketPath;
    if (path.isEmpty())
        return Error {QStringLiteral("SWAYSOCK is not set")};
    // The object is made with new because the constructor is private; it is handed out only once
    // its socket is connected.
    auto ipc = std::unique_ptr<SwayIpc>(new SwayIpc);
    ipc->m_socket->connectToServer(path);
    if (!ipc->m_socket->waitForConnected(TimeoutMs))
        return Error {QStringLiteral("sway does not answer at \"%1\"").arg(path)};
    return ipc;
}

Result<QJsonDocument> SwayIpc::request(MessageType type, const QByteArray &payload)
{
    QByteArray message(Magic, MagicSize);
    // Example: the payload "focus" with RunCommand gives a header of "i3-ipc", 5 and 0, followed
    // by the 5 bytes.
    quint32 numbers[2] = {quint32(payload.size()), quint32(type)};
    // The IPC's numbers are in the machine's own byte order.
    message.append(reinterpret_cast<const char *>(numbers), sizeof(numbers));
    message.append(payload);
    if (m_socket->write(message) != message.size() || !m_socket->waitForBytesWritten(TimeoutMs))
        return Error {QStringLiteral("sway's IPC socket does not take the request")};

    // Loops until exactly `size` bytes are in hand and waits up to 5 s whenever nothing is
    // buffered; a timeout or a closed socket yields nothing. A size of zero returns an empty array
    // at once.
    const auto readExactly = [this](qint64 size) -> std::optional<QByteArray> {
        QByteArray data;
        while (data.size() < size) {
            if (m_socket->bytesAvailable() == 0 && !m_socket->waitForReadyRead(TimeoutMs))
                return std::nullopt;
            data.append(m_socket->read(size - data.size()));
        }
        return data;
    };
    const std::optional<QByteArray> header = readExactly(HeaderSize);
    if (!header || std::memcmp(header->constData(), Magic, MagicSize) != 0)
        return Error {QStringLiteral("sway's IPC gave no answer")};
    quint32 length = 0;
    std::memcpy(&length, header->constData() + MagicSize, sizeof(length));
    if (length > LargestAnswer)
        return Error {QStringLiteral("sway's IPC answer is too large")};
    const std::optional<QByteArray> body = readExactly(length);
    if (!body)
        return Error {QStringLiteral("sway's IPC answer broke off")};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*body, &error);
    if (error.error != QJsonParseError::NoError)
        return Error {QStringLiteral("sway's IPC answer is not JSON: %1").arg(error.errorString())};
    return document;
}

Status SwayIpc::command(const QString &text)
{
    Result<QJsonDocument> answer = request(RunCommand, text.toUtf8());
    if (!answer)
        return answer.error();
    // There is one result object per command, and the first one without success true fails the
    // call with sway's error text. An answer that is not an array reads as an empty list and
    // counts as success.
    for (const QJsonValue &result : answer->array()) {
        if (!result.toObject().value(QStringLiteral("success")).toBool())
            return Error {QStringLiteral("sway refused \"%1\": %2")
                              .arg(text, result.toObject().value(QStringLiteral("error")).toString())};
    }
    return {};
}
