/*
 * Runs a GTK3 helper program under X11 and checks AtspiClient against it end to end. The X
 * window's process id leads to the accessible application, the application's frame is compared
 * with the window's geometry, and a hit test inside the window climbs to a vertical scroll bar
 * whose value must rise after real wheel input. GtkPicture owns the child process for the whole
 * test, while X11Desktop supplies the window tree and the input used alongside the client.
 */
#include "platform/atspi/AtspiClient.h"
#include "platform/x11/X11Desktop.h"
#include "platform/x11/X11Input.h"
#include "platform/x11/X11WindowTree.h"
#include "support/ProgramWindows.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {

const QString gtkTitle = QStringLiteral("quorbel-atspi-gtk-picture");

// The GTK3 scrolled picture, shown until the test ends.
class GtkPicture {
public:
    // ready() is true only once the helper has printed "ready" and is still running; a failed
    // start or an early exit leaves it false.
    GtkPicture()
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(QUORBEL_GTK_SCROLLED_PICTURE), {QStringLiteral("--title"), gtkTitle});
        if (!m_process.waitForStarted(10000))
            return;
        m_ready
            = waitFor([&] { return m_process.readAllStandardOutput().contains("ready") || !isRunning(); });
        // The wait also ends when the process dies, so this line turns an exit before or after
        // "ready" into not ready.
        m_ready = m_ready && isRunning();
    }
    ~GtkPicture()
    {
        // Killing before waiting means the helper does not outlive the test, even when an
        // assertion returned early.
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    bool ready() const { return m_ready; }
    qint64 pid() const { return m_process.processId(); }

private:
    bool isRunning() const { return m_process.state() == QProcess::Running; }
    QProcess m_process;
    bool m_ready = false;
};

// Climbs from `object` to the nearest ancestor (or itself) with `role`.
Accessible ancestorWithRole(AtspiClient &client, Accessible object, AccessibleRole role)
{
    // The depth cap of 32 bounds the climb even if the parent chain never reaches a null object,
    // and a miss returns a null Accessible. Example: if the grandparent has the role, it is
    // returned on the third pass.
    for (int depth = 0; depth < 32 && !object.isNull(); ++depth) {
        if (client.role(object) == role)
            return object;
        object = client.parent(object);
    }
    return {};
}

TEST(AtspiClientX11, FindsAGtkWindowsScrollBarAndFollowsItsPosition)
{
    auto connected = AtspiClient::connect();
    ASSERT_TRUE(connected.ok()) << connected.error().message.toStdString();
    AtspiClient &client = **connected;
    GtkPicture gtk;
    ASSERT_TRUE(gtk.ready());
    auto desktop = X11Desktop::open();
    ASSERT_TRUE(desktop);

    // The X window leads to the program's process, and the process to its accessible application.
    const QString windowId
        = runTool(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--name"), gtkTitle})
              .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
              .value(0);
    // xdotool prints matching window ids one per line in decimal, which is how toUInt reads them;
    // only the first is used.
    ASSERT_FALSE(windowId.isEmpty());
    const WindowId window(windowId.toUInt());
    EXPECT_EQ(desktop->windows().processId(window), gtk.pid());
    Accessible application;
    // The lookup is repeated until it yields a non-null object; attributes having a value then
    // shows the object answers calls.
    ASSERT_TRUE(waitFor([&] { return !(application = client.applicationForProcess(gtk.pid())).isNull(); }));
    EXPECT_TRUE(client.attributes(application).has_value());

    // Its frame lies where the X window is (with the window manager's decorations).
    const WindowSnapshot snapshot = desktop->windows().snapshot({}, false);
    const WindowNode *node = snapshot.find(window);
    ASSERT_NE(node, nullptr);
    // Removing the frame extents from the window bounds leaves the client area, which the
    // accessible frame must cover while staying inside the decorated bounds.
    const QRect clientArea = node->bounds.marginsRemoved(node->frameExtents);
    std::optional<QRect> frameExtents;
    // The frame is picked by role and by the title passed to the helper; if several match, the
    // last one's extents are kept.
    for (const Accessible &frame : client.children(application)) {
        if (client.role(frame) == AccessibleRole::Frame && client.name(frame) == gtkTitle)
            frameExtents = client.extents(frame);
    }
    ASSERT_TRUE(frameExtents.has_value());
    EXPECT_TRUE(frameExtents->contains(clientArea));
    EXPECT_TRUE(node->bounds.contains(*frameExtents));

    // From the object at a point inside, up to the scroll pane and its vertical scroll bar.
    const QPoint inside = clientArea.center();
    // The test expects the deepest object at the client area's centre to sit below a scroll pane.
    const Accessible atPoint = client.deepestAccessibleAtPoint(application, inside);
    ASSERT_FALSE(atPoint.isNull());
    const Accessible pane = ancestorWithRole(client, atPoint, AccessibleRole::ScrollPane);
    ASSERT_FALSE(pane.isNull());
    EXPECT_EQ(client.roleName(pane), QStringLiteral("scroll pane"));
    Accessible bar;
    // Only a child with the scroll bar role and the vertical state qualifies, which leaves out a
    // horizontal bar; if several qualify, the last wins.
    for (const Accessible &child : client.children(pane)) {
        const auto states = client.states(child);
        if (client.role(child) == AccessibleRole::ScrollBar && states
            && states->has(AccessibleState::Vertical))
            bar = child;
    }
    ASSERT_FALSE(bar.isNull());
    EXPECT_EQ(client.roleName(bar), QStringLiteral("scroll bar"));
    const auto paneArea = client.extents(pane);
    const auto barArea = client.extents(bar);
    ASSERT_TRUE(paneArea && barArea);
    EXPECT_TRUE(paneArea->contains(*barArea)) << "bar outside its pane";
    // Equal right edges place the vertical bar flush against the pane's right side.
    EXPECT_EQ(barArea->right(), paneArea->right());
    const auto before = client.value(bar);
    ASSERT_TRUE(before.has_value());
    // A fresh picture is expected at the top, so the value equals its minimum, and a maximum above
    // the minimum shows there is room to scroll.
    EXPECT_EQ(before->current, before->minimum);
    EXPECT_GT(before->maximum, before->minimum);

    // Real wheel clicks move the content; the bar's value follows.
    ASSERT_TRUE(desktop->input().movePointer(inside));
    // Three clicks with a negative amount are expected to scroll the content down, so the bar's
    // current value must grow past where it started.
    ASSERT_TRUE(desktop->input().wheel(-3, Qt::Vertical));
    desktop->input().sync();
    EXPECT_TRUE(waitFor([&] {
        const auto now = client.value(bar);
        return now && now->current > before->current;
    }));
}

} // namespace
