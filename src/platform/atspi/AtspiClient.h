#pragma once

#include "platform/atspi/Accessible.h"
#include "platform/picture/Result.h"

#include <QDBusConnection>
#include <QMap>
#include <QPoint>
#include <QRect>

#include <memory>
#include <optional>
#include <vector>

class QDBusMessage;

// A connection to the session's accessibility bus and the questions the program asks other
// programs' accessible objects. Every call waits at most the client's timeout, so a program that
// hangs cannot hang us; a call that fails or times out answers "unknown" (an empty optional, a
// null accessible, an empty list). Coordinates are screen coordinates throughout.
class AtspiClient {
public:
    // Connects to the accessibility bus: AT_SPI_BUS_ADDRESS when set, else the address the
    // session bus's org.a11y.Bus gives (which starts the bus if need be). Fails, without
    // starting a session bus, where there is none or it offers no accessibility bus.
    static Result<std::unique_ptr<AtspiClient>> connect(int timeoutMs = 500);
    ~AtspiClient();
    AtspiClient(const AtspiClient &) = delete;
    AtspiClient &operator=(const AtspiClient &) = delete;

    int timeout() const { return m_timeoutMs; }

    std::optional<AccessibleRole> role(const Accessible &object);
    // The role in words ("scroll bar"), for logs and tests.
    QString roleName(const Accessible &object);
    std::optional<QString> name(const Accessible &object);
    std::optional<AccessibleStates> states(const Accessible &object);
    Accessible parent(const Accessible &object);
    std::vector<Accessible> children(const Accessible &object);
    // Key/value attributes of the object. Asked of an application's root, this is also what
    // makes Chromium put its page on the bus.
    std::optional<QMap<QString, QString>> attributes(const Accessible &object);

    // Component: where the object lies on the screen.
    std::optional<QRect> extents(const Accessible &object);
    // The direct child of `object` at `point` (toolkits answer one level at a time).
    Accessible accessibleAtPoint(const Accessible &object, QPoint point);
    // The deepest object at `point` under `application`'s showing windows.
    Accessible deepestAccessibleAtPoint(const Accessible &application, QPoint point);
    // Scrolls the object's nearest scrollable ancestors so that its top left lies at `point`.
    bool scrollToPoint(const Accessible &object, QPoint point);

    // Value: a scroll bar's position and range.
    std::optional<AccessibleValue> value(const Accessible &object);

    // The applications the registry knows, as the roots of their trees.
    std::vector<Accessible> applications();
    // The process that owns a connection to the accessibility bus.
    std::optional<qint64> processId(const QString &service);
    // The application the process `pid` runs (as a window's _NET_WM_PID names it), or null.
    Accessible applicationForProcess(qint64 pid);
    // The root object of the application connected as `service`.
    static Accessible applicationRoot(const QString &service);

private:
    AtspiClient(QDBusConnection bus, QString connectionName, int timeoutMs);

    std::optional<QDBusMessage> call(const Accessible &object, const char *interface, const char *method,
        const QVariantList &arguments = {});
    std::optional<QVariant> property(const Accessible &object, const char *interface, const char *name);

    QDBusConnection m_bus;
    QString m_connectionName;
    int m_timeoutMs;
};
