#include "platform/loader/PlatformLoader.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <optional>

namespace {

struct Choice {
    const char *name;
    std::optional<QByteArray> requested;
    const char *chosen;
};

class WaylandSession : public ::testing::TestWithParam<Choice> { };

// Inside sway with its XWayland both desktops answer: the session picks Wayland, the variable
// either.
TEST_P(WaylandSession, ChoosesTheDesktopTheSessionOrTheVariableNames)
{
    if (GetParam().requested)
        qputenv("QUORBEL_DESKTOP", *GetParam().requested);
    else
        qunsetenv("QUORBEL_DESKTOP");
    EXPECT_EQ(openDesktopBackend()->name(), QLatin1String(GetParam().chosen));
    qunsetenv("QUORBEL_DESKTOP");
}

INSTANTIATE_TEST_SUITE_P(Requests, WaylandSession,
    ::testing::Values(Choice {"Automatic", std::nullopt, "wayland"},
        Choice {"Wayland", QByteArray("wayland"), "wayland"}, Choice {"X11", QByteArray("x11"), "x11"},
        Choice {"Memory", QByteArray("memory"), "memory"}),
    [](const ::testing::TestParamInfo<Choice> &info) { return std::string(info.param.name); });

} // namespace
