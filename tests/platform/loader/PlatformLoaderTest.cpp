/*
 * Checks how the platform loader picks a desktop: QUORBEL_DESKTOP set to "memory" gives the
 * in-memory desktop with no warning, while a missing X server or Wayland compositor makes it fall
 * back to that desktop and log warnings that give the reason. ScopedEnvironment sets the variables
 * a case needs and puts back what was there before. PlatformLog keeps the warnings of the
 * "quorbel.platform" category for the case to inspect. Each test builds its ScopedEnvironment
 * objects before its PlatformLog, so the message handler is removed before the variables are
 * restored. Each parameterised case is named after its `name` field, both in test names and
 * through PrintTo.
 */
#include "platform/loader/PlatformLoader.h"

#include "platform/fake/FakeHotkeyService.h"
#include "platform/fake/FakeKeyboardGrab.h"

#include <QByteArray>
#include <QStringList>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

namespace {

// Sets or removes an environment variable for the life of the object.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char *name, std::optional<QByteArray> value)
        : m_name(name), m_saved(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt)
    {
        set(value);
    }
    // Restores the saved state: the old value, or no variable when none was set.
    ~ScopedEnvironment() { set(m_saved); }

private:
    void set(const std::optional<QByteArray> &value)
    {
        if (value)
            qputenv(m_name, *value);
        else
            qunsetenv(m_name);
    }

    const char *m_name;
    std::optional<QByteArray> m_saved;
};

// Collects what the platform category logs while it lives.
class PlatformLog {
public:
    // s_lines is static and shared by every PlatformLog, so each new log empties it before
    // catching messages.
    PlatformLog() { s_lines.clear(), m_previous = qInstallMessageHandler(&PlatformLog::handle); }
    ~PlatformLog() { qInstallMessageHandler(m_previous); }
    // Reads the static list, so it also holds lines caught while another PlatformLog was
    // installed.
    const QStringList &warnings() const { return s_lines; }

private:
    // Static because qInstallMessageHandler takes a plain function pointer; that is also why the
    // lines live in a static member.
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        // Every other type and category is dropped here and never reaches the previous handler, so
        // it is not printed while a log is alive.
        if (type == QtWarningMsg && qstrcmp(context.category, "quorbel.platform") == 0)
            s_lines.append(message);
    }

    // Declared inline so the static needs no definition outside the class.
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

TEST(PlatformLoader, InMemoryDesktopOnRequestWithoutAWord)
{
    // Forcing "memory" must succeed without the loader probing a display, so it produces no
    // warning.
    ScopedEnvironment memory("QUORBEL_DESKTOP", "memory");
    PlatformLog log;
    EXPECT_EQ(openDesktopBackend()->name(), QStringLiteral("memory"));
    // Hotkeys and the keyboard grab follow the chosen desktop and come from the fakes.
    EXPECT_NE(dynamic_cast<FakeHotkeyService *>(openHotkeyService().get()), nullptr);
    EXPECT_NE(dynamic_cast<FakeKeyboardGrab *>(openKeyboardGrab().get()), nullptr);
    EXPECT_NE(openSoundService(), nullptr);
    // On failure, the streamed text prints every caught warning, one per line.
    EXPECT_TRUE(log.warnings().isEmpty()) << log.warnings().join('\n').toStdString();
}

// One way of having no X server; a `display` of nullopt unsets DISPLAY.
struct MissingServer {
    const char *name;
    std::optional<QByteArray> display;
    // What the warning must say about the reason.
    const char *reason;
};

// Used by gtest when it prints a parameter, so failure messages show the case name and not the raw
// bytes.
void PrintTo(const MissingServer &server, std::ostream *out)
{
    *out << server.name;
}

class PlatformLoaderWithoutServer : public ::testing::TestWithParam<MissingServer> { };

TEST_P(PlatformLoaderWithoutServer, FallsBackToTheInMemoryDesktopAndSaysWhy)
{
    // With QUORBEL_DESKTOP unset, the loader chooses for itself and has to discover that the
    // server is missing.
    ScopedEnvironment notForced("QUORBEL_DESKTOP", std::nullopt);
    ScopedEnvironment display("DISPLAY", GetParam().display);
    PlatformLog log;
    EXPECT_EQ(openDesktopBackend()->name(), QStringLiteral("memory"));
    EXPECT_NE(dynamic_cast<FakeHotkeyService *>(openHotkeyService().get()), nullptr);
    // Exactly two warnings, in order: one when the desktop falls back and one for the hotkeys.
    // Each must carry the case's reason.
    ASSERT_EQ(log.warnings().size(), 2) << log.warnings().join('\n').toStdString();
    EXPECT_TRUE(log.warnings()[0].contains(QLatin1String("in-memory desktop")));
    EXPECT_TRUE(log.warnings()[1].contains(QLatin1String("hotkeys")));
    for (const QString &warning : log.warnings())
        EXPECT_TRUE(warning.contains(QLatin1String(GetParam().reason))) << warning.toStdString();
}

// Unit tests run on Qt's offscreen platform, so the loader has to reach the X server itself.
INSTANTIATE_TEST_SUITE_P(Displays, PlatformLoaderWithoutServer,
    ::testing::Values(MissingServer {"NoDisplay", std::nullopt, "DISPLAY is not set"},
        // A display number no server uses: nothing listens on its socket.
        MissingServer {"SilentDisplay", QByteArray(":64999"), "\":64999\""}),
    [](const ::testing::TestParamInfo<MissingServer> &info) { return std::string(info.param.name); });

// One way a Wayland session is detected without a compositor to answer. Each field is the value
// for one variable, and nullopt unsets it.
struct MissingCompositor {
    const char *name;
    std::optional<QByteArray> forced;
    std::optional<QByteArray> waylandDisplay;
    std::optional<QByteArray> sessionType;
    // What the warning must say about the reason.
    const char *reason;
};

void PrintTo(const MissingCompositor &compositor, std::ostream *out)
{
    *out << compositor.name;
}

class PlatformLoaderWithoutCompositor : public ::testing::TestWithParam<MissingCompositor> { };

TEST_P(PlatformLoaderWithoutCompositor, TriesWaylandFirstThenFallsBackAndSaysWhy)
{
    ScopedEnvironment forced("QUORBEL_DESKTOP", GetParam().forced);
    ScopedEnvironment wayland("WAYLAND_DISPLAY", GetParam().waylandDisplay);
    ScopedEnvironment session("XDG_SESSION_TYPE", GetParam().sessionType);
    // With DISPLAY unset, the X11 attempt cannot succeed either, so every case ends at the
    // in-memory desktop.
    ScopedEnvironment display("DISPLAY", std::nullopt);
    PlatformLog log;
    EXPECT_EQ(openDesktopBackend()->name(), QStringLiteral("memory"));
    // The first warning reports the Wayland failure with its reason and the second reports the
    // fall back to the in-memory desktop.
    ASSERT_EQ(log.warnings().size(), 2) << log.warnings().join('\n').toStdString();
    EXPECT_TRUE(log.warnings()[0].contains(QLatin1String("Wayland"))) << log.warnings()[0].toStdString();
    EXPECT_TRUE(log.warnings()[0].contains(QLatin1String(GetParam().reason))) << log.warnings()[0].toStdString();
    EXPECT_TRUE(log.warnings()[1].contains(QLatin1String("in-memory desktop")));
}

// With WAYLAND_DISPLAY set, the warning must quote that path. When only the session type or the
// variable points at Wayland, WAYLAND_DISPLAY is unset and the warning must quote "wayland-0".
INSTANTIATE_TEST_SUITE_P(Sessions, PlatformLoaderWithoutCompositor,
    ::testing::Values(
        MissingCompositor {"WaylandDisplaySet", std::nullopt, QByteArray("/nonexistent/wayland-9"), std::nullopt,
            "\"/nonexistent/wayland-9\""},
        MissingCompositor {"SessionTypeSaysWayland", std::nullopt, std::nullopt, QByteArray("wayland"), "\"wayland-0\""},
        MissingCompositor {"ForcedByTheVariable", QByteArray("wayland"), std::nullopt, std::nullopt, "\"wayland-0\""}),
    [](const ::testing::TestParamInfo<MissingCompositor> &info) { return std::string(info.param.name); });

} // namespace
