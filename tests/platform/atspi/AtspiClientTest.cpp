/*
 * Checks that AtspiClient::connect reports failure when no bus can be reached, and that
 * Accessible::isNull accepts every form of "no object" but not a real object path. Each bus case
 * gets its own ScopedEnvironment, which changes the process environment and puts it back when that
 * loop iteration ends.
 */
#include "platform/atspi/AtspiClient.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Sets environment variables for the length of a test and puts the old values back.
class ScopedEnvironment {
public:
    void set(const char *name, const QByteArray &value)
    {
        // Both the old value and whether the variable was set at all are kept, because an empty
        // variable and an unset one must be restored differently.
        m_saved.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        // A null QByteArray means "unset"; an empty but non-null one is still put, as an empty
        // value.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedEnvironment()
    {
        // Restoring newest first means a name set twice ends up with the value saved by its first
        // set.
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->wasSet)
                qputenv(it->name, it->value);
            else
                qunsetenv(it->name);
        }
    }

private:
    struct Saved {
        const char *name;
        QByteArray value;
        bool wasSet;
    };
    std::vector<Saved> m_saved;
};

TEST(AtspiClient, WithoutAReachableBusItIsNotAvailable)
{
    QTemporaryDir emptyRuntime;
    ASSERT_TRUE(emptyRuntime.isValid());
    // The file "none" is never created in the fresh folder, so this address names a socket nobody
    // listens on.
    const QByteArray nowhere = "unix:path=" + emptyRuntime.filePath("none").toUtf8();
    struct Case {
        const char *what;
        QByteArray sessionBus;
        QByteArray accessibilityBus;
    };
    const Case cases[] = {
        {"no session bus at all", QByteArray(), QByteArray()},
        {"a session bus address where nothing listens", nowhere, QByteArray()},
        {"an accessibility bus address where nothing listens", QByteArray(), nowhere},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ScopedEnvironment environment;
        environment.set("DBUS_SESSION_BUS_ADDRESS", c.sessionBus);
        environment.set("AT_SPI_BUS_ADDRESS", c.accessibilityBus);
        // Every case also points the runtime folder at the empty folder, leaving no socket there
        // to find.
        environment.set("XDG_RUNTIME_DIR", emptyRuntime.path().toUtf8());
        const auto client = AtspiClient::connect();
        EXPECT_FALSE(client.ok());
    }
}

TEST(AtspiClient, NullObjectsAnswerUnknown)
{
    // Toolkits answer "no object" with AT-SPI's null path.
    const Accessible objects[] = {{}, {QStringLiteral(":1.4"), QString()},
        {QStringLiteral(":1.4"), QStringLiteral("/org/a11y/atspi/null")}};
    for (const Accessible &object : objects)
        EXPECT_TRUE(object.isNull()) << object.service.toStdString() << object.path.toStdString();
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_FALSE(
        (Accessible {QStringLiteral(":1.4"), QStringLiteral("/org/a11y/atspi/accessible/root")}.isNull()));
}

} // namespace
