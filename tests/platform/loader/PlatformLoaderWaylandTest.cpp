#include "platform/loader/PlatformLoader.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

struct Choice {
    const char *name;
    std::optional<QByteArray> requested;
    const char *chosen;
    // Other programs' windows can be listed: through X11, or sway's IPC tree (SWAYSOCK).
    bool seesOtherWindows;
    bool swaySocket = true;
};

class WaylandSession : public ::testing::TestWithParam<Choice> { };

// Inside sway with its XWayland both desktops answer: the session picks Wayland, the variable
// either. Without sway's socket the Wayland desktop stands for GNOME or KDE, which let a program
// see XWayland's windows only.
TEST_P(WaylandSession, ChoosesTheDesktopTheSessionOrTheVariableNames)
{
    if (GetParam().requested)
        qputenv("QUORBEL_DESKTOP", *GetParam().requested);
    else
        qunsetenv("QUORBEL_DESKTOP");
    const QByteArray swaySocket = qgetenv("SWAYSOCK");
    ASSERT_FALSE(swaySocket.isEmpty());
    if (!GetParam().swaySocket)
        qunsetenv("SWAYSOCK");
    const std::unique_ptr<DesktopBackend> backend = openDesktopBackend();
    EXPECT_EQ(backend->name(), QLatin1String(GetParam().chosen));
    EXPECT_EQ(backend->services().seesOtherWindows, GetParam().seesOtherWindows);
    qputenv("SWAYSOCK", swaySocket);
    qunsetenv("QUORBEL_DESKTOP");
}

INSTANTIATE_TEST_SUITE_P(Requests, WaylandSession,
    ::testing::Values(Choice {"Automatic", std::nullopt, "wayland", true},
        Choice {"Wayland", QByteArray("wayland"), "wayland", true}, Choice {"X11", QByteArray("x11"), "x11", true},
        Choice {"Memory", QByteArray("memory"), "memory", true},
        Choice {"WaylandWithoutSwaysTree", std::nullopt, "wayland", false, false}),
    [](const ::testing::TestParamInfo<Choice> &info) { return std::string(info.param.name); });

} // namespace
