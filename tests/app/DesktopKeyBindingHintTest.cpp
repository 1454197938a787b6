/*
 * Checks that the shortcut-binding hint suggests only commands the parser accepts. For each
 * executable path, every hint line containing the path as a shell would write it is cut after the
 * path, split on spaces and parsed with the raw path as the first argument. The cases cover a
 * plain path left bare, a path with a space in single quotes, and an apostrophe written as '\''.
 */
#include "app/DesktopKeyBindingHint.h"
#include "app/CommandLine.h"

#include <gtest/gtest.h>

namespace {

struct Executable {
    const char *path;
    // How the commands in the hint write it.
    const char *written;
};

class DesktopKeyBindingHintTest : public ::testing::TestWithParam<Executable> { };

// Every command the hint offers is one the program takes, started by the path a shell reads back.
TEST_P(DesktopKeyBindingHintTest, OffersCommandsTheProgramRuns)
{
    const QString hint = DesktopKeyBindingHint(QString::fromUtf8(GetParam().path));
    const QString program = QString::fromUtf8(GetParam().written) + QLatin1Char(' ');
    int commands = 0;
    for (QString line : hint.split(QLatin1Char('\n'))) {
        const qsizetype at = line.indexOf(program);
        if (at < 0)
            continue;
        ++commands;
        const QStringList options = line.mid(at + program.size()).split(QLatin1Char(' '));
        const ParsedCommandLine parsed = parseCommandLine(
            QStringList {QString::fromUtf8(GetParam().path)} + options, QStringLiteral("/"));
        EXPECT_EQ(parsed.action, ParsedCommandLine::Action::RunCommand) << line.toStdString();
    }
    // At least four such lines must be found, so a hint that writes the path differently from the
    // expected quoting fails here.
    EXPECT_GE(commands, 4);
}

INSTANTIATE_TEST_SUITE_P(Paths, DesktopKeyBindingHintTest,
    ::testing::Values(Executable {"/usr/bin/quorbel-capture", "/usr/bin/quorbel-capture"},
        Executable {"/home/li/my tools/quorbel-capture", "'/home/li/my tools/quorbel-capture'"},
        Executable {"/opt/li's/quorbel-capture", "'/opt/li'\\''s/quorbel-capture'"}));

} // namespace
