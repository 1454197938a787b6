// Runs the real program on a private X display with a window manager and drags files onto its
// panel from another program of ours (quorbel_drag_source), driving the mouse through XTest, as
// a user dragging from a file manager would. The drag goes through the desktop's drag-and-drop
// protocol between the two processes.
#include "platform/codecs/Codecs.h"
#include "platform/x11/X11Desktop.h"
#include "support/ProgramFixture.h"
#include "support/ProgramWindows.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

// The keysyms of the keys the tests press.
constexpr xcb_keysym_t KeyEscape = 0xff1b, KeyReturn = 0xff0d, KeyF12 = 0xffc9;
// The private display's size. Windows of exactly this size are taken to be the viewer.
constexpr QSize Screen(1920, 1080);

bool viewerShown()
{
    return viewableProgramWindow([](const QRect &r) { return r.size() == Screen; }).has_value();
}

// The program's windows, for failure messages.
std::string windowList()
{
    QString text;
    for (const ProgramWindow &window : programWindows())
        text += QStringLiteral(" %1:%2,%3 %4x%5%6")
                    .arg(window.id)
                    .arg(window.bounds.x())
                    .arg(window.bounds.y())
                    .arg(window.bounds.width())
                    .arg(window.bounds.height())
                    .arg(window.viewable ? "" : " hidden");
    return text.toStdString();
}

bool messageBoxShown()
{
    return viewableProgramWindow([](const QRect &r) {
        // Widths above 213 leave out the panel, and widths below 1000 leave out the full-screen
        // viewer.
        return r.width() > 213 && r.width() < 1000 && r.height() > 60;
    }).has_value();
}

// A picture whose top half is blue and whose bottom half is green, so that a picture cut short
// shows at once.
QByteArray twoBandPng(QSize size)
{
    // For a height of 300, rows 0–149 are blue and rows 150–299 are green.
    Picture picture(size.width(), size.height(), false);
    for (int y = 0; y < size.height(); ++y) {
        QRgb *row = picture.row(y);
        for (int x = 0; x < size.width(); ++x)
            row[x] = y < size.height() / 2 ? qRgb(20, 40, 220) : qRgb(30, 200, 60);
    }
    FormatParams params;
    params.fileType = FileType::Png;
    return *Codecs::encode(picture, params);
}

// The window manager is started once for the whole suite and shared by its tests. Each test starts
// its own program with settings that open dropped pictures in the full-screen viewer.
class ProgramDrop : public PrivateProgramTest {
protected:
    // A window manager without key bindings of its own, so the program gets all its hotkeys.
    static void SetUpTestSuite() { s_windowManager = startWindowManager(); }
    static void TearDownTestSuite() { endProcess(s_windowManager); }

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(makeHome({QStringLiteral("files")}));
        // The settings are set here, before any test starts the program.
        m_settings.AudioNotification = false;
        m_settings.ShowMinizeTip = true;
        m_settings.DropToFullScreenViewer = true;
        m_desktop = X11Desktop::connect();
        ASSERT_TRUE(m_desktop);
    }

    QString file(const char *name) const
    {
        return m_root.path() + QStringLiteral("/files/") + QLatin1String(name);
    }

    void startProgram()
    {
        ASSERT_NO_FATAL_FAILURE(launchProgram());
        ASSERT_TRUE(m_program->waitForStarted());
        // The program counts as ready once its panel is viewable. A further 300 ms gives it time
        // to accept drops.
        ASSERT_TRUE(waitFor([] { return viewablePanel().has_value(); })) << "the panel did not show";
        QTest::qWait(300);
    }

    // Drags `files` from the other program onto the middle of the panel: press on the source,
    // move there in small steps, release. Returns what the source saw ("dropped", "refused").
    QString dragOntoPanel(const QStringList &files)
    {
        const std::optional<ProgramWindow> target = viewablePanel();
        EXPECT_TRUE(target);
        if (!target)
            return {};
        QProcess source;
        source.start(QStringLiteral(QUORBEL_DRAG_SOURCE),
            QStringList {QStringLiteral("40"), QStringLiteral("600")} + files);
        EXPECT_TRUE(source.waitForReadyRead(10000)) << "the drag source did not start";
        source.readAll();
        InputService &input = m_desktop->services().input;
        // The drag starts at (100, 660), over the source window placed at (40, 600).
        const QPoint from(100, 660);
        const QPoint to = target->bounds.center();
        EXPECT_TRUE(input.movePointer(from));
        input.sync();
        QTest::qWait(100);
        EXPECT_TRUE(input.pressButton(MouseButton::Left));
        input.sync();
        QTest::qWait(200);
        // At step 20, (to - from) * 20 / 20 lands exactly on the target, and step 10 is halfway
        // there.
        for (int step = 1; step <= 20; ++step) {
            EXPECT_TRUE(input.movePointer(from + (to - from) * step / 20));
            input.sync();
            QTest::qWait(30);
        }
        // A last wiggle over the target so that its answer to the position arrives.
        for (const QPoint wiggle : {QPoint(1, 0), QPoint(0, 1), QPoint(0, 0)}) {
            EXPECT_TRUE(input.movePointer(to + wiggle));
            input.sync();
            QTest::qWait(150);
        }
        EXPECT_TRUE(input.releaseButton(MouseButton::Left));
        input.sync();
        // The source exits once the drop is settled, either accepted or refused.
        EXPECT_TRUE(source.waitForFinished(10000)) << "the drag did not end";
        return QString::fromLatin1(source.readAll()).trimmed();
    }

    void tap(xcb_keysym_t symbol)
    {
        m_keys.tap(0, m_keys.keycode(symbol));
        m_keys.sync();
    }

    // The colour on screen at a point.
    QRgb screenPixel(QPoint point) { return m_desktop->services().screen.pixel(point).value_or(0); }

    static inline QProcess *s_windowManager = nullptr;
    std::unique_ptr<X11Desktop> m_desktop;
};

::testing::AssertionResult near(QRgb actual, QRgb expected)
{
    // The three channel differences are summed, so a total drift of 12 passes. For example, (24,
    // 44, 216) against (20, 40, 220) gives 4 + 4 + 4 = 12.
    const int d = std::abs(qRed(actual) - qRed(expected)) + std::abs(qGreen(actual) - qGreen(expected))
        + std::abs(qBlue(actual) - qBlue(expected));
    if (d <= 12)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << QString::number(actual & 0xffffff, 16).toStdString() << " is not "
                                         << QString::number(expected & 0xffffff, 16).toStdString();
}

TEST_F(ProgramDrop, DroppedPictureOpensInTheViewerAndThePanelComesBack)
{
    const QString picture = file("two-bands.png");
    QFile out(picture);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // The picture is written and closed before the program starts, so it is complete when dropped.
    out.write(twoBandPng(QSize(400, 300)));
    out.close();
    startProgram();
    // The second file is never created, yet the drop as a whole is still accepted.
    EXPECT_EQ(dragOntoPanel({picture, file("second.png")}), QStringLiteral("dropped"));
    ASSERT_TRUE(waitFor(viewerShown)) << "the viewer did not show:" << windowList();
    EXPECT_FALSE(viewablePanel()) << "the panel stays out of the way";
    QTest::qWait(500);
    // Shown at 100 % in the middle of the screen.
    const QPoint centre(Screen.width() / 2, Screen.height() / 2);
    // A 400×300 picture centred on the 1920×1080 screen spans y 390–689. Screen row 440 is picture
    // row 50, which is blue. Screen row 640 is picture row 250, which is green.
    EXPECT_TRUE(near(screenPixel(centre - QPoint(0, 100)), qRgb(20, 40, 220)));
    EXPECT_TRUE(near(screenPixel(centre + QPoint(0, 100)), qRgb(30, 200, 60)));
    if (!qEnvironmentVariableIsEmpty("QUORBEL_SCREENSHOTS"))
        runTool(QStringLiteral("import"),
            {QStringLiteral("-window"), QStringLiteral("root"),
                qEnvironmentVariable("QUORBEL_SCREENSHOTS") + QStringLiteral("/viewer-dropped.png")});

    // F12 brings the settings window up over the viewer, which stays on top of everything else.
    tap(KeyF12);
    std::optional<ProgramWindow> settingsWindow;
    ASSERT_TRUE(waitFor([&] {
        return (settingsWindow = viewableProgramWindow([](const QRect &r) {
            return r.width() > 300 && r.size() != Screen;
        })).has_value();
    })) << "no settings window:"
        << windowList();
    const std::optional<ProgramWindow> viewer
        = viewableProgramWindow([](const QRect &r) { return r.size() == Screen; });
    ASSERT_TRUE(viewer);
    // The stacking list runs from bottom to top, so a larger index means a window higher in the
    // stack.
    const QString stacking = runTool(
        QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    const auto position = [&](const QString &id) {
        // The window id is rewritten as lowercase hexadecimal without leading zeros, the form in
        // which xprop prints it, so indexOf can find it.
        return stacking.indexOf(QStringLiteral("0x") + QString::number(id.toUInt(nullptr, 16), 16));
    };
    EXPECT_GT(position(settingsWindow->id), position(viewer->id)) << stacking.toStdString();
    // The first Escape closes only the settings window. The viewer must still be shown afterwards.
    tap(KeyEscape);
    ASSERT_TRUE(waitFor([&] {
        return viewerShown()
            && !viewableProgramWindow([](const QRect &r) { return r.width() > 300 && r.size() != Screen; });
    })) << "Esc did not close the settings window";

    tap(KeyEscape);
    ASSERT_TRUE(waitFor([] { return !viewerShown(); })) << "Esc did not close the viewer";
    EXPECT_TRUE(waitFor([] { return viewablePanel().has_value(); })) << "the panel did not come back";
}

TEST_F(ProgramDrop, FileStillBeingWrittenOpensComplete)
{
    const QByteArray bytes = twoBandPng(QSize(600, 400));
    const QString picture = file("download.png");
    QFile out(picture);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // Only a fifth of the bytes exist when the program starts.
    const qsizetype head = bytes.size() / 5;
    out.write(bytes.left(head));
    out.flush();
    startProgram();
    // Another writer appends the rest over two seconds while the file is being dragged.
    std::thread writer([&] {
        const int chunks = 20;
        const qsizetype rest = bytes.size() - head;
        for (int i = 0; i < chunks; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            // Chunk i covers head + rest·i/20 up to head + rest·(i+1)/20, so the last chunk ends
            // exactly at bytes.size() and no byte is written twice. The main thread does not touch
            // out while the writer runs.
            const qsizetype from = head + rest * i / chunks;
            out.write(bytes.mid(from, head + rest * (i + 1) / chunks - from));
            out.flush();
        }
        out.close();
    });
    const QString result = dragOntoPanel({picture});
    writer.join();
    EXPECT_EQ(result, QStringLiteral("dropped"));
    ASSERT_TRUE(waitFor(viewerShown)) << "the viewer did not show:" << windowList();
    QTest::qWait(500);
    // A file still being written must not be reported as broken.
    EXPECT_FALSE(messageBoxShown());
    const QPoint centre(Screen.width() / 2, Screen.height() / 2);
    // The 600×400 picture spans y 340–739. Screen row 690 is picture row 350, which is green only
    // if the file's end was read.
    EXPECT_TRUE(near(screenPixel(centre - QPoint(0, 150)), qRgb(20, 40, 220)));
    EXPECT_TRUE(near(screenPixel(centre + QPoint(0, 150)), qRgb(30, 200, 60))) << "the picture was cut short";
    tap(KeyEscape);
    ASSERT_TRUE(waitFor([] { return !viewerShown(); }));
    EXPECT_TRUE(waitFor([] { return viewablePanel().has_value(); }));
}

TEST_F(ProgramDrop, TextFileShowsTheMessageAndThePanelComesBack)
{
    const QString text = file("notes.txt");
    QFile out(text);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("not a picture\n");
    out.close();
    startProgram();
    // The drop itself is accepted; the program rejects the file afterwards, with a message instead
    // of the viewer.
    EXPECT_EQ(dragOntoPanel({text}), QStringLiteral("dropped"));
    ASSERT_TRUE(waitFor(messageBoxShown)) << "no message";
    EXPECT_FALSE(viewerShown());
    if (!qEnvironmentVariableIsEmpty("QUORBEL_SCREENSHOTS"))
        runTool(QStringLiteral("import"),
            {QStringLiteral("-window"), QStringLiteral("root"),
                qEnvironmentVariable("QUORBEL_SCREENSHOTS") + QStringLiteral("/viewer-text-message.png")});
    tap(KeyReturn);
    ASSERT_TRUE(waitFor([] { return !messageBoxShown(); })) << "the message did not close";
    EXPECT_TRUE(waitFor([] { return viewablePanel().has_value(); })) << "the panel did not come back";
}

TEST_F(ProgramDrop, DragOfAMissingFileIsRefused)
{
    startProgram();
    // A file that does not exist is refused during the drag itself. Nothing opens, and the panel
    // stays where it was.
    EXPECT_EQ(dragOntoPanel({file("gone.png")}), QStringLiteral("refused"));
    QTest::qWait(500);
    EXPECT_FALSE(viewerShown());
    EXPECT_FALSE(messageBoxShown());
    EXPECT_TRUE(viewablePanel().has_value());
}

} // namespace
