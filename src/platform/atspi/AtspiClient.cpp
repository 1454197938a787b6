/*
 * Finds the accessibility bus, opens a private named connection to it, and wraps AT-SPI2 method
 * calls and property reads as blocking D-Bus calls bounded by the client's timeout. Every query
 * goes through call(), which turns a null target, an error reply or an empty reply into "no
 * answer". property() adds the Properties.Get wrapper on top of call(), and the typed getters
 * decode the first reply argument. The marshalling operators and registerTypes() let Qt D-Bus read
 * (bus name, object path) structs as Accessible, and connect() registers them before any query
 * runs. Connections get unique names so each one can be torn down without touching another.
 */
#include "platform/atspi/AtspiClient.h"

#include <QAtomicInt>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QFileInfo>

#include <algorithm>

namespace {

const char *const accessibleInterface = "org.a11y.atspi.Accessible";
const char *const componentInterface = "org.a11y.atspi.Component";
const char *const valueInterface = "org.a11y.atspi.Value";
const char *const propertiesInterface = "org.freedesktop.DBus.Properties";
const QString registryService = QStringLiteral("org.a11y.atspi.Registry");
const QString rootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
// Passed as the coordinate type to GetExtents, GetAccessibleAtPoint and ScrollToPoint, so every
// rectangle and point exchanged is in screen coordinates.
constexpr unsigned screenCoordinates = 0;
// Starting the accessibility bus may take its launcher a while on a loaded machine.
constexpr int busStartTimeoutMs = 5000;
// Guards against toolkits whose "object at point" answers with the object itself or a cycle.
constexpr int deepestSearchLimit = 64;

} // namespace

// An AT-SPI object reference arrives as a struct of bus name and object path; the path is kept as
// its plain string.
const QDBusArgument &operator>>(const QDBusArgument &argument, Accessible &object)
{
    QDBusObjectPath path;
    argument.beginStructure();
    argument >> object.service >> path;
    argument.endStructure();
    object.path = path.path();
    return argument;
}

// qDBusRegisterMetaType needs both directions, so the writer mirrors the reader field for field.
QDBusArgument &operator<<(QDBusArgument &argument, const Accessible &object)
{
    argument.beginStructure();
    argument << object.service << QDBusObjectPath(object.path);
    argument.endStructure();
    return argument;
}

namespace {

void registerTypes()
{
    // The function-local static makes registration run once per process, even if connect() is
    // called from several threads; the list and map types are what qdbus_cast needs for
    // GetChildren and GetAttributes replies.
    static const bool registered = [] {
        qDBusRegisterMetaType<Accessible>();
        qDBusRegisterMetaType<QList<Accessible>>();
        qDBusRegisterMetaType<QMap<QString, QString>>();
        return true;
    }();
    Q_UNUSED(registered);
}

// The session bus's address without letting libdbus "autolaunch" a new session bus.
QString sessionBusAddress()
{
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (!address.isEmpty())
        return address;
    // Without the variable, only the conventional per-user socket is tried, and only if it exists;
    // answering empty instead is what lets accessibilityBusAddress fail without anything being
    // launched.
    const QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString socket = runtimeDir + QStringLiteral("/bus");
    if (!runtimeDir.isEmpty() && QFileInfo::exists(socket))
        return QStringLiteral("unix:path=") + socket;
    return {};
}

QString uniqueConnectionName(const char *what)
{
    static QAtomicInt counter;
    // connectToBus hands back an existing connection when given a name already in use, so each
    // call takes a fresh number; the atomic keeps numbers distinct across threads.
    return QStringLiteral("quorbel-atspi-%1-%2").arg(QLatin1String(what)).arg(counter.fetchAndAddRelaxed(1));
}

Result<QString> accessibilityBusAddress()
{
    const QString fromEnvironment = qEnvironmentVariable("AT_SPI_BUS_ADDRESS");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    const QString sessionAddress = sessionBusAddress();
    if (sessionAddress.isEmpty())
        return Error {QStringLiteral("no session bus")};
    const QString name = uniqueConnectionName("session");
    QString address;
    QString failure;
    {
        // The inner scope destroys this QDBusConnection before disconnectFromBus below, so the
        // one-off lookup connection can actually close.
        QDBusConnection session = QDBusConnection::connectToBus(sessionAddress, name);
        if (!session.isConnected()) {
            failure = QStringLiteral("the session bus does not answer: ") + session.lastError().message();
        } else {
            const QDBusMessage reply
                = session.call(QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"),
                                   QStringLiteral("/org/a11y/bus"), QStringLiteral("org.a11y.Bus"),
                                   QStringLiteral("GetAddress")),
                    QDBus::Block, busStartTimeoutMs);
            // The address is the first reply argument; an empty string here also ends as a failure
            // below.
            if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
                address = reply.arguments().constFirst().toString();
            else
                failure = QStringLiteral("no accessibility bus: ") + reply.errorMessage();
        }
    }
    // Runs on every path, including a connection that never came up, because connectToBus
    // registers the name even when it fails.
    QDBusConnection::disconnectFromBus(name);
    if (address.isEmpty())
        return Error {failure.isEmpty() ? QStringLiteral("no accessibility bus") : failure};
    return address;
}

} // namespace

Result<std::unique_ptr<AtspiClient>> AtspiClient::connect(int timeoutMs)
{
    registerTypes();
    const Result<QString> address = accessibilityBusAddress();
    if (!address)
        return address.error();
    const QString name = uniqueConnectionName("bus");
    QDBusConnection bus = QDBusConnection::connectToBus(*address, name);
    if (!bus.isConnected()) {
        const QString message = bus.lastError().message();
        // A failed connectToBus still leaves its name registered, so it is released before the
        // error is returned.
        QDBusConnection::disconnectFromBus(name);
        return Error {QStringLiteral("the accessibility bus does not answer: ") + message};
    }
    // The constructor is private, so the object is created with new here rather than through
    // make_unique.
    return std::unique_ptr<AtspiClient>(new AtspiClient(bus, name, timeoutMs));
}

AtspiClient::AtspiClient(QDBusConnection bus, QString connectionName, int timeoutMs)
    : m_bus(std::move(bus)), m_connectionName(std::move(connectionName)), m_timeoutMs(timeoutMs)
{
}

AtspiClient::~AtspiClient()
{
    // Qt closes a named connection only once no QDBusConnection refers to it, so m_bus lets go
    // first and disconnectFromBus can then close it.
    m_bus = QDBusConnection(QString());
    QDBusConnection::disconnectFromBus(m_connectionName);
}

std::optional<QDBusMessage> AtspiClient::call(
    const Accessible &object, const char *interface, const char *method, const QVariantList &arguments)
{
    // A null target costs no round trip, so chains such as parent() of "none" stay "none".
    if (object.isNull())
        return std::nullopt;
    QDBusMessage message = QDBusMessage::createMethodCall(
        object.service, object.path, QLatin1String(interface), QLatin1String(method));
    message.setArguments(arguments);
    QDBusMessage reply = m_bus.call(message, QDBus::Block, m_timeoutMs);
    // Error replies, timeouts included, and replies with no arguments all become nullopt, so
    // callers may read constFirst() without checking the size.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return reply;
}

std::optional<QVariant> AtspiClient::property(
    const Accessible &object, const char *interface, const char *name)
{
    const auto reply
        = call(object, propertiesInterface, "Get", {QLatin1String(interface), QLatin1String(name)});
    if (!reply)
        return std::nullopt;
    // Properties.Get wraps its value in a variant; unwrapping the QDBusVariant gives callers the
    // bare value.
    return reply->arguments().constFirst().value<QDBusVariant>().variant();
}

std::optional<AccessibleRole> AtspiClient::role(const Accessible &object)
{
    const auto reply = call(object, accessibleInterface, "GetRole");
    if (!reply)
        return std::nullopt;
    // Role numbers not listed in AccessibleRole still pass through and compare unequal to every
    // named role.
    return static_cast<AccessibleRole>(reply->arguments().constFirst().toUInt());
}

QString AtspiClient::roleName(const Accessible &object)
{
    const auto reply = call(object, accessibleInterface, "GetRoleName");
    return reply ? reply->arguments().constFirst().toString() : QString();
}

std::optional<QString> AtspiClient::name(const Accessible &object)
{
    const auto value = property(object, accessibleInterface, "Name");
    if (!value)
        return std::nullopt;
    return value->toString();
}

std::optional<AccessibleStates> AtspiClient::states(const Accessible &object)
{
    const auto reply = call(object, accessibleInterface, "GetState");
    if (!reply)
        return std::nullopt;
    const auto words = qdbus_cast<QList<uint>>(reply->arguments().constFirst());
    std::uint64_t bits = 0;
    // Word i holds states 32*i to 32*i+31: Showing (25) is bit 25 of word 0, and a state 33 would
    // be bit 1 of word 1. A shorter array leaves the missing bits zero.
    for (qsizetype i = 0; i < std::min<qsizetype>(words.size(), 2); ++i)
        bits |= std::uint64_t(words[i]) << (32 * i);
    return AccessibleStates(bits);
}

Accessible AtspiClient::parent(const Accessible &object)
{
    const auto value = property(object, accessibleInterface, "Parent");
    if (!value)
        return {};
    // A parent reported as AT-SPI's null path yields an Accessible whose isNull() is true.
    return qdbus_cast<Accessible>(*value);
}

std::vector<Accessible> AtspiClient::children(const Accessible &object)
{
    const auto reply = call(object, accessibleInterface, "GetChildren");
    if (!reply)
        return {};
    const auto list = qdbus_cast<QList<Accessible>>(reply->arguments().constFirst());
    return {list.begin(), list.end()};
}

std::optional<QMap<QString, QString>> AtspiClient::attributes(const Accessible &object)
{
    const auto reply = call(object, accessibleInterface, "GetAttributes");
    if (!reply)
        return std::nullopt;
    return qdbus_cast<QMap<QString, QString>>(reply->arguments().constFirst());
}

std::optional<QRect> AtspiClient::extents(const Accessible &object)
{
    const auto reply
        = call(object, componentInterface, "GetExtents", {QVariant::fromValue(screenCoordinates)});
    if (!reply)
        return std::nullopt;
    // The reply is an (iiii) struct read in x, y, width, height order.
    const QDBusArgument argument = reply->arguments().constFirst().value<QDBusArgument>();
    int x = 0, y = 0, width = 0, height = 0;
    argument.beginStructure();
    argument >> x >> y >> width >> height;
    argument.endStructure();
    return QRect(x, y, width, height);
}

Accessible AtspiClient::accessibleAtPoint(const Accessible &object, QPoint point)
{
    const auto reply = call(object, componentInterface, "GetAccessibleAtPoint",
        {point.x(), point.y(), QVariant::fromValue(screenCoordinates)});
    if (!reply)
        return {};
    return qdbus_cast<Accessible>(reply->arguments().constFirst());
}

Accessible AtspiClient::deepestAccessibleAtPoint(const Accessible &application, QPoint point)
{
    Accessible current;
    // Windows whose states or extents cannot be read are skipped; when showing windows overlap at
    // the point, the first in child order wins.
    for (const Accessible &window : children(application)) {
        const auto windowStates = states(window);
        const auto area = extents(window);
        if (windowStates && windowStates->has(AccessibleState::Showing) && area && area->contains(point)) {
            current = window;
            break;
        }
    }
    // If no window matched, current stays null and this loop never runs; otherwise the last object
    // reached before a null answer, a self-answer or the depth limit is returned.
    for (int depth = 0; !current.isNull() && depth < deepestSearchLimit; ++depth) {
        const Accessible child = accessibleAtPoint(current, point);
        if (child.isNull() || child == current)
            break;
        current = child;
    }
    return current;
}

bool AtspiClient::scrollToPoint(const Accessible &object, QPoint point)
{
    const auto reply = call(object, componentInterface, "ScrollToPoint",
        {QVariant::fromValue(screenCoordinates), point.x(), point.y()});
    // True only when the call got through and the object reported that it scrolled.
    return reply && reply->arguments().constFirst().toBool();
}

std::optional<AccessibleValue> AtspiClient::value(const Accessible &object)
{
    const auto current = property(object, valueInterface, "CurrentValue");
    // Each property is asked only if the previous one answered, so a missing Value interface costs
    // one round trip and yields nullopt.
    const auto minimum = current ? property(object, valueInterface, "MinimumValue") : std::nullopt;
    const auto maximum = minimum ? property(object, valueInterface, "MaximumValue") : std::nullopt;
    if (!maximum)
        return std::nullopt;
    return AccessibleValue {current->toDouble(), minimum->toDouble(), maximum->toDouble()};
}

std::vector<Accessible> AtspiClient::applications()
{
    // The registry's root lists each connected application as a child.
    return children(Accessible {registryService, rootPath});
}

std::optional<qint64> AtspiClient::processId(const QString &service)
{
    // Asks the bus daemon itself over the accessibility bus connection, so `service` must be a
    // name known on that bus.
    const auto reply
        = call(Accessible {QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus")},
            "org.freedesktop.DBus", "GetConnectionUnixProcessID", {service});
    if (!reply)
        return std::nullopt;
    return reply->arguments().constFirst().toLongLong();
}

Accessible AtspiClient::applicationForProcess(qint64 pid)
{
    // One processId round trip per application; the first match wins, and the result is rebuilt as
    // that service's root.
    for (const Accessible &application : applications()) {
        if (processId(application.service) == pid)
            return applicationRoot(application.service);
    }
    return {};
}

Accessible AtspiClient::applicationRoot(const QString &service)
{
    // Every application exposes its root at the same fixed path, so the bus name alone tells
    // applications apart.
    return Accessible {service, rootPath};
}
