// Runs the real program on a private X display with a window manager and a tray, and drives it
// as a user would: global hotkeys and mouse clicks through XTest, another program's window in
// front, the clipboard and the automatic-save folder read back afterwards.
#include "XClientProcess.h"
#include "platform/x11/X11Desktop.h"
#include "platform/x11/X11Input.h"
#include "support/ProgramFixture.h"
#include "support/ProgramWindows.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

namespace {

constexpr xcb_keysym_t KeyDown = 0xff54, KeyUp = 0xff52, KeyReturn = 0xff0d;

bool panelViewable()
{
    return viewablePanel().has_value();
}

// The editor window, when it shows.
bool editorViewable()
{
    return viewableProgramWindow([](const QRect &r) {
        return r.width() > 400 && r.height() > 300;
    }).has_value();
}

// The program's tray icon, embedded in the tray.
std::optional<QRect> trayIcon()
{
    const std::optional<ProgramWindow> icon = viewableProgramWindow(
        [](const QRect &r) { return r.width() <= 48 && r.height() <= 48 && r.top() < 60; });
    return icon ? std::optional<QRect>(icon->bounds) : std::nullopt;
}

// A window of ours that is neither the panel nor the tray icon: a message box.
bool messageBoxShown()
{
    return viewableProgramWindow([](const QRect &r) {
        return r.width() > 100 && r.height() > 60;
    }).has_value();
}

quint32 activeWindow()
{
    const QString text = runTool(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW")});
    static const QRegularExpression id(QStringLiteral("window id # (0x[0-9a-f]+)"));
    const auto match = id.match(text);
    return match.hasMatch() ? match.captured(1).toUInt(nullptr, 16) : 0;
}

class ProgramCapture : public PrivateProgramTest {
protected:
    // A window manager without key bindings of its own, and a tray.
    static void SetUpTestSuite()
    {
        s_windowManager = startWindowManager();
        s_tray = new QProcess;
        s_tray->start(QStringLiteral("trayer"),
                      {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"), QStringLiteral("right"),
                       QStringLiteral("--widthtype"), QStringLiteral("pixel"), QStringLiteral("--width"),
                       QStringLiteral("120"), QStringLiteral("--height"), QStringLiteral("24")});
        s_tray->waitForStarted();
        QTest::qWait(800);
    }
    static void TearDownTestSuite()
    {
        endProcess(s_tray);
        endProcess(s_windowManager);
    }

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(makeHome({QStringLiteral("shots")}));
        m_settings.AudioNotification = false;
        m_settings.DelayBeforeCapture = 0;
        m_settings.AutoOutputFolder = shots();
        m_settings.AutoOutputFormat = 3;
        m_settings.FilenameTemplate = QStringLiteral("shot-###");
        m_settings.AutoSerial = 7;
        m_settings.ShowMinizeTip = true;
    }

    QString shots() const { return m_root.path() + QStringLiteral("/shots/"); }

    // Starts the program with the test's settings and waits until its panel shows.
    void startProgram()
    {
        ASSERT_NO_FATAL_FAILURE(launchProgram());
        ASSERT_TRUE(m_program->waitForStarted());
        ASSERT_TRUE(waitFor(panelViewable)) << "the panel did not show";
    }

    // Another program's window, in front.
    WindowId otherProgramWindow(const QRect &bounds)
    {
        const WindowId window = m_client.window(bounds, qRgb(40, 160, 90));
        m_client.sync();
        EXPECT_TRUE(waitFor([&] { return activeWindow() == window.value; }, 5000)) << "the window did not get the focus";
        return window;
    }

    void tap(int modifiers, xcb_keysym_t symbol)
    {
        m_keys.tap(modifiers, m_keys.keycode(symbol));
        m_keys.sync();
    }

    static inline QProcess *s_windowManager = nullptr;
    static inline QProcess *s_tray = nullptr;
    XClientProcess m_client;
};

TEST_F(ProgramCapture, PrintScreenSavesTheMonitorUnderThePointerUnderTheTemplatesName)
{
    m_settings.CaptureDestination = 3;
    startProgram();
    const QString expected = shots() + QStringLiteral("shot-007.png");
    tap(0, XSym::Print);
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(expected); })) << "no file " << expected.toStdString();
    QImage saved;
    ASSERT_TRUE(waitFor([&] { return saved.load(expected) && !saved.isNull(); }, 5000));
    EXPECT_EQ(saved.size(), QSize(1920, 1080));
    // The panel comes back after the capture.
    EXPECT_TRUE(waitFor(panelViewable));
}

TEST_F(ProgramCapture, ShiftPrintScreenCopiesTheActiveWindowWithoutTakingTheFocus)
{
    m_settings.CaptureDestination = 1;
    startProgram();
    const WindowId window = otherProgramWindow(QRect(300, 200, 320, 240));
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::qWait(200);
    tap(OtherXClient::Shift, XSym::Print);
    QImage copied;
    ASSERT_TRUE(waitFor([&] {
        copied = QGuiApplication::clipboard()->image();
        return !copied.isNull();
    })) << "nothing reached the clipboard";
    // The window with its frame: at least the client area, and its colour in the middle.
    EXPECT_GE(copied.width(), 320);
    EXPECT_GE(copied.height(), 240);
    EXPECT_LT(copied.width(), 360);
    EXPECT_EQ(QColor(copied.pixel(copied.width() / 2, copied.height() / 2)), QColor(40, 160, 90));
    EXPECT_EQ(activeWindow(), window.value) << "the capture took the focus";
    EXPECT_TRUE(waitFor(panelViewable));
}

TEST_F(ProgramCapture, CombinationHeldByAnotherProgramIsReportedAndTheOthersWork)
{
    // Ctrl+Print Screen (the rectangle capture) belongs to someone else.
    ASSERT_TRUE(m_keys.grab(m_keys.keycode(XSym::Print), XCB_MOD_MASK_CONTROL));
    m_settings.CaptureDestination = 1;
    ASSERT_NO_FATAL_FAILURE(launchProgram());
    ASSERT_TRUE(waitFor(messageBoxShown)) << "no conflict report";
    tap(0, KeyReturn);
    EXPECT_TRUE(waitFor([] { return !messageBoxShown(); }));
    ASSERT_TRUE(waitFor(panelViewable));
    m_keys.ungrab(m_keys.keycode(XSym::Print), XCB_MOD_MASK_CONTROL);

    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::qWait(200);
    tap(0, XSym::Print);
    EXPECT_TRUE(waitFor([] { return QGuiApplication::clipboard()->image().size() == QSize(1920, 1080); }));
}

TEST_F(ProgramCapture, ConflictReportComesWithThePanelShownAndARequestToEndIsHeard)
{
    ASSERT_TRUE(m_keys.grab(m_keys.keycode(XSym::Print), XCB_MOD_MASK_CONTROL));
    ASSERT_NO_FATAL_FAILURE(launchProgram());
    ASSERT_TRUE(waitFor(messageBoxShown)) << "no conflict report";
    EXPECT_TRUE(panelViewable()) << "the report hides the panel";
    // The desktop ends the session while the report is still up.
    m_program->terminate();
    EXPECT_TRUE(m_program->waitForFinished(10000)) << "the program ignored the request to end";
    m_keys.ungrab(m_keys.keycode(XSym::Print), XCB_MOD_MASK_CONTROL);
}

TEST_F(ProgramCapture, PanelStaysOnTopAndOffTheTaskbarEachTimeItShows)
{
    startProgram();
    std::optional<QRect> icon;
    ASSERT_TRUE(waitFor([&] { return (icon = trayIcon()).has_value(); })) << "no tray icon";
    auto desktop = X11Desktop::connect();
    ASSERT_TRUE(desktop);
    DesktopServices services = desktop->services();
    for (int round = 0; round < 2; ++round) {
        const std::optional<ProgramWindow> panel = viewablePanel();
        ASSERT_TRUE(panel);
        const QString states =
            runTool(QStringLiteral("xprop"), {QStringLiteral("-id"), panel->id, QStringLiteral("_NET_WM_STATE")});
        EXPECT_TRUE(states.contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR"))) << round << states.toStdString();
        EXPECT_TRUE(states.contains(QStringLiteral("_NET_WM_STATE_SKIP_PAGER"))) << round << states.toStdString();
        EXPECT_TRUE(states.contains(QStringLiteral("_NET_WM_STATE_ABOVE"))) << round << states.toStdString();
        // A click on the tray icon hides the panel, the next one brings it back.
        ASSERT_TRUE(services.input.movePointer(icon->center()));
        ASSERT_TRUE(services.input.click(MouseButton::Left));
        services.input.sync();
        ASSERT_TRUE(waitFor([] { return !panelViewable(); })) << "the tray click did not hide the panel";
        // Far enough apart not to make a double click, which is not a click on the icon.
        QTest::qWait(800);
        ASSERT_TRUE(services.input.click(MouseButton::Left));
        services.input.sync();
        ASSERT_TRUE(waitFor(panelViewable)) << "the tray click did not bring the panel back";
        QTest::qWait(800);
    }
}

TEST_F(ProgramCapture, TrayStaysReachableWhileTheEditorShowsACapture)
{
    m_settings.CaptureDestination = 0;
    startProgram();
    std::optional<QRect> icon;
    ASSERT_TRUE(waitFor([&] { return (icon = trayIcon()).has_value(); })) << "no tray icon";
    tap(0, XSym::Print);
    ASSERT_TRUE(waitFor(editorViewable)) << "the capture did not open the editor";
    EXPECT_FALSE(panelViewable());

    auto desktop = X11Desktop::connect();
    ASSERT_TRUE(desktop);
    DesktopServices services = desktop->services();
    const WindowId editor = services.windows.foregroundWindow();
    ASSERT_TRUE(editor);
    // The user minimises the editor; a click on the tray icon brings it back, not the panel.
    runTool(QStringLiteral("xdotool"), {QStringLiteral("windowminimize"), QString::number(editor.value)});
    ASSERT_TRUE(waitFor([] { return !editorViewable(); }, 5000)) << "the editor did not minimise";
    ASSERT_TRUE(services.input.movePointer(icon->center()));
    ASSERT_TRUE(services.input.click(MouseButton::Left));
    services.input.sync();
    EXPECT_TRUE(waitFor(editorViewable, 5000)) << "the tray click did not bring the editor back";
    EXPECT_FALSE(panelViewable());

    // "退出" at the bottom of the tray menu closes the editor, then the program.
    QTest::qWait(800);
    ASSERT_TRUE(services.input.click(MouseButton::Right));
    services.input.sync();
    QTest::qWait(600);
    tap(0, KeyUp);
    tap(0, KeyReturn);
    EXPECT_TRUE(m_program->waitForFinished(10000)) << "the tray's exit did not end the program";
}

TEST_F(ProgramCapture, TrayMenuRunsACaptureAndThePanelComesBack)
{
    m_settings.CaptureDestination = 3;
    startProgram();
    std::optional<QRect> icon;
    ASSERT_TRUE(waitFor([&] { return (icon = trayIcon()).has_value(); })) << "no tray icon";
    auto desktop = X11Desktop::connect();
    ASSERT_TRUE(desktop);
    DesktopServices services = desktop->services();
    ASSERT_TRUE(services.input.movePointer(icon->center()));
    ASSERT_TRUE(services.input.click(MouseButton::Right));
    services.input.sync();
    QTest::qWait(600);
    // "最小化", then "捕捉活动窗口".
    tap(0, KeyDown);
    tap(0, KeyDown);
    tap(0, KeyReturn);
    const QString expected = shots() + QStringLiteral("shot-007.png");
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(expected); })) << "the tray item made no capture";
    EXPECT_TRUE(waitFor(panelViewable));
}

} // namespace
