/*
 * Tests for message placeholder filling and dialog sizing and centring. FormatMessageArgs replaces
 * each %N% that has an argument and leaves the others. The centring tests compute the expected
 * position from the monitor of the panel, with halves rounded to the even neighbour.
 */
#include "common/DialogPlacement.h"
#include "common/TextHelpers.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

namespace {

TEST(FormatMessageArgs, ReplacesEveryPlaceholderThatIsGiven)
{
    EXPECT_EQ(FormatMessageArgs(QStringLiteral("%1% and %1%"), QStringLiteral("a")), QStringLiteral("a and a"));
    EXPECT_EQ(FormatMessageArgs(QStringLiteral("%1%-%2%-%3%"), QStringLiteral("a")), QStringLiteral("a-%2%-%3%"));
    EXPECT_EQ(FormatMessageArgs(QStringLiteral("%1%-%2%-%3%"), QStringLiteral("a"), QStringLiteral("b"),
                                QStringLiteral("c")),
              QStringLiteral("a-b-c"));
    // An empty second argument still counts as given, so %2% becomes empty. %3% takes the third
    // argument.
    EXPECT_EQ(FormatMessageArgs(QStringLiteral("%3%%2%"), QStringLiteral("x"), QString(), QStringLiteral("文件")),
              QStringLiteral("文件"));
}

TEST(DialogPlacement, ClientSizeIsExact)
{
    QDialog dialog;
    // The requested size must become the dialog's whole size, with nothing added.
    SetDialogClientSize(&dialog, 254, 200);
    EXPECT_EQ(dialog.size(), QSize(254, 200));
}

TEST(DialogPlacement, CentresOnTheMonitorOfTheGivenWindow)
{
    QWidget panel;
    panel.setGeometry(10, 10, 213, 52);
    QDialog dialog;
    dialog.resize(341, 317);
    CentreOnPanelMonitor(&dialog, &panel);
    const QRect monitor = panel.screen()->geometry();
    // Odd differences round their halves to the even neighbour.
    const auto half = [](int n) { return (n % 2 == 0) ? n / 2 : ((n / 2) % 2 == 0 ? n / 2 : n / 2 + 1); };
    EXPECT_EQ(dialog.pos(), QPoint(half(monitor.width() - 341) + monitor.left(),
                                   half(monitor.height() - 317) + monitor.top()));

    // With no window given, the dialog is expected at the same place as when it is centred on the
    // panel's monitor.
    CentreOnEditorMonitor(&dialog, nullptr);
    EXPECT_EQ(dialog.pos(), QPoint(half(monitor.width() - 341) + monitor.left(),
                                   half(monitor.height() - 317) + monitor.top()));
}

} // namespace
