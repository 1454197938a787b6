#pragma once

#include "platform/picture/Result.h"

#include <QJsonDocument>
#include <QString>

#include <memory>

class QLocalSocket;

// A client of sway's IPC socket ($SWAYSOCK): the window tree sway knows, native Wayland windows
// included, and its commands. Requests block until sway answers.
class SwayIpc {
public:
    enum MessageType : quint32 { RunCommand = 0, GetTree = 4 };

    // Connects to `socketPath`, by default $SWAYSOCK; none when sway does not run.
    static Result<std::unique_ptr<SwayIpc>> connect(const QString &socketPath = {});
    ~SwayIpc();

    // Sends one message and returns sway's answer.
    Result<QJsonDocument> request(MessageType type, const QByteArray &payload = {});
    // Runs a sway command (for example "[con_id=7] focus"); fails when sway refuses it.
    Status command(const QString &text);

private:
    SwayIpc();

    std::unique_ptr<QLocalSocket> m_socket;
};
