// The window/object, rectangle and freehand captures and the two screen tools as users meet them:
// the real program runs on a private X display with a window manager, another program's windows
// are on screen, the hotkeys and the panel's buttons start the overlays, XTest drives the pointer,
// and the screen, the clipboard and the automatic-save folder are read back.

#include "capture/FreeHandPath.h"
#include "support/ProgramFixture.h"
#include "support/ProgramWindows.h"
#include "X11TestSupport.h"
#include "XClientProcess.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace {

using X11TestSupport::waitUntil;

// X keysyms; each is passed through m_keys.keycode() before it is tapped, alone or with
// OtherXClient modifiers.
constexpr xcb_keysym_t KeyEscape = 0xff1b, KeyReturn = 0xff0d, KeyM = 0x6d, KeyC = 0x63;

// Adds a second X client, m_client, that puts plain-coloured windows on the test display. SetUp
// fails the test when that client has not started, and a fatal failure in SetUp keeps the test
// body from running.
class ProgramCaptureModes : public ProgramFixture {
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        ASSERT_TRUE(m_client.started());
    }

    // Another program's window of one colour, with its client area where the window manager put it.
    QRect otherWindow(const QRect &bounds, QRgb color, WindowId *id = nullptr)
    {
        // The bounds come from the snapshot that waitForWindows takes on the program's desktop,
        // not from the requested rectangle, so the tests aim at where the window actually is.
        const WindowId window = m_client.window(bounds, color);
        const WindowSnapshot snapshot = X11TestSupport::waitForWindows(*m_desktop, {window});
        if (id)
            *id = window;
        const auto *info = snapshot.find(window);
        // A null info gives an empty QRect at (0, 0); tests that add offsets to its topLeft would
        // then aim at the screen's origin.
        return info ? info->bounds : QRect();
    }

    XClientProcess m_client;
};

// True when every pixel of the image has `color`.
bool allOf(const QImage &image, QRgb color)
{
    // Only RGB is compared: alpha is masked off both sides. An empty image gives true, so callers
    // check isNull or the size first.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xffffff) != (color & 0xffffff))
                return false;
    return true;
}

TEST_F(ProgramCaptureModes, CtrlPrintScreenDragsARectangleOntoTheClipboard)
{
    const QRgb green = qRgb(40, 160, 90);
    const QRect window = otherWindow(QRect(300, 200, 500, 400), green);
    startProgram();
    // The modifier chooses the capture: Ctrl here, Alt for the control under the pointer and Ctrl
    // with Shift for freehand, as the test names give them.
    startOverlay(OtherXClient::Ctrl);
    // Up and to the left, both corners included.
    const QPoint from = window.topLeft() + QPoint(400, 300), to = window.topLeft() + QPoint(50, 40);
    moveTo(from);
    // The button goes down before the pointer moves, so the overlay sees a drag that starts at
    // `from`; sync follows each button change.
    ASSERT_TRUE(input().pressButton(MouseButton::Left));
    input().sync();
    // A move halfway gives the overlay motion between the two corners, not a single jump.
    moveTo((from + to) / 2);
    moveTo(to);
    ASSERT_TRUE(input().releaseButton(MouseButton::Left));
    input().sync();
    const QImage copied = clipboardImage();
    ASSERT_FALSE(copied.isNull()) << "nothing reached the clipboard";
    // Both corners are counted: 400 - 50 + 1 = 351 wide and 300 - 40 + 1 = 261 high. Both corners
    // lie inside the 500 × 400 window, so every pixel is green.
    EXPECT_EQ(copied.size(), QSize(351, 261));
    EXPECT_TRUE(allOf(copied, green));
    // Once the capture is done, the overlay has to close and the panel has to come back, within 15
    // seconds.
    EXPECT_TRUE(waitUntil([] { return !overlayShown() && panelBounds().has_value(); }, 15000));
}

TEST_F(ProgramCaptureModes, AltPrintScreenCapturesTheControlUnderThePointer)
{
    const QRgb blue = qRgb(0, 0, 200), yellow = qRgb(230, 210, 20);
    WindowId dialog;
    const QRect dialogBounds = otherWindow(QRect(600, 300, 400, 300), blue, &dialog);
    // The yellow child window, 120 × 60 at (30, 40) inside the dialog, is the control that the Alt
    // capture should pick out instead of the whole blue dialog.
    const WindowId control = m_client.child(dialog, QRect(30, 40, 120, 60), yellow);
    X11TestSupport::waitForWindows(*m_desktop, {dialog, control});
    startProgram();
    startOverlay(OtherXClient::Alt);
    // The pointer goes first to (200, 200) in the dialog, past the child's right edge at 150, then
    // to (90, 70), inside the child's 30..149 × 40..99. The 200 ms wait comes before the click.
    moveTo(dialogBounds.topLeft() + QPoint(200, 200));
    moveTo(dialogBounds.topLeft() + QPoint(90, 70));
    QTest::qWait(200);
    click();
    const QImage copied = clipboardImage();
    ASSERT_FALSE(copied.isNull()) << "nothing reached the clipboard";
    // Only the child's 120 × 60 is copied, none of the blue dialog around it.
    EXPECT_EQ(copied.size(), QSize(120, 60));
    EXPECT_TRUE(allOf(copied, yellow));
    EXPECT_TRUE(waitUntil([] { return !overlayShown() && panelBounds().has_value(); }, 15000));
}

TEST_F(ProgramCaptureModes, CtrlShiftPrintScreenSavesAFreehandTriangleWithWhiteAround)
{
    // Under this CaptureDestination the result is read back as a file from shots(), not from the
    // clipboard.
    m_settings.CaptureDestination = 3;
    const QRgb red = qRgb(200, 30, 30);
    const QRect window = otherWindow(QRect(200, 150, 700, 600), red);
    startProgram();
    startOverlay(OtherXClient::Ctrl | OtherXClient::Shift);
    const QPoint a = window.topLeft() + QPoint(100, 100), b = window.topLeft() + QPoint(500, 120),
                 c = window.topLeft() + QPoint(260, 420);
    // A 600 ms pause follows each of the first two corner clicks, unlike the two quick clicks at c
    // that end the path.
    for (const QPoint point : {a, b}) {
        moveTo(point);
        click();
        QTest::qWait(600);
    }
    moveTo(c);
    // The third point and a double click close the triangle.
    click();
    click();
    const QString expected = shots() + QStringLiteral("shot-007.png");
    // Existence and loading are checked apart: the file can exist before it loads, so the load is
    // retried until it gives an image.
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(expected); }, 15000)) << "no file";
    QImage saved;
    ASSERT_TRUE(waitUntil([&] { return saved.load(expected) && !saved.isNull(); }));
    // The expected shape comes from correctFreeHandPath and freeHandRegion on the closed path a,
    // b, c, a. The region's bounding box must match the saved image's size; pixels inside the
    // region are red and all the others white.
    std::vector<QPoint> path = {a, b, c, a};
    correctFreeHandPath(path);
    const QRegion region = freeHandRegion(path);
    const QRect box = region.boundingRect();
    ASSERT_EQ(saved.size(), box.size());
    // ASSERT stops at the first wrong pixel and reports its x, y.
    for (int y = 0; y < box.height(); ++y)
        for (int x = 0; x < box.width(); ++x)
            ASSERT_EQ(saved.pixel(x, y) & 0xffffff,
                (region.contains(box.topLeft() + QPoint(x, y)) ? red : qRgb(255, 255, 255)) & 0xffffff)
                << x << "," << y;
    EXPECT_TRUE(waitUntil([] { return !overlayShown() && panelBounds().has_value(); }, 15000));
}

TEST_F(ProgramCaptureModes, PanelButtonsOpenTheOverlaysAndEscapeBringsThePanelBack)
{
    startProgram();
    // The window/object, rectangle and freehand buttons, second to fourth of the row.
    for (const int slot : {2, 3, 4}) {
        const std::optional<QRect> panel = panelBounds();
        ASSERT_TRUE(panel);
        // Aims inside each button from the panel's top left: buttons start at x = 2, 23 pixels
        // apart, in a row at y = 26. For slot 2 that is (2 + 23 + 11, 26 + 11) = (36, 37).
        moveTo(panel->topLeft() + QPoint(2 + 23 * (slot - 1) + 11, 26 + 11));
        click();
        ASSERT_TRUE(waitUntil(overlayShown, 15000)) << "no overlay for button " << slot;
        // The panel has to be gone while an overlay is up and back once Escape has closed it,
        // before the next button is tried.
        ASSERT_FALSE(panelBounds()) << "the panel stayed up during the capture";
        QTest::qWait(400);
        m_keys.tap(0, m_keys.keycode(KeyEscape));
        m_keys.sync();
        ASSERT_TRUE(waitUntil([] { return !overlayShown() && panelBounds().has_value(); }, 15000)) << slot;
    }
    // None of the three cancelled overlays changed the clipboard, which still holds "before", or
    // wrote to the shots folder.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    EXPECT_TRUE(QDir(shots()).isEmpty());
}

TEST_F(ProgramCaptureModes, MagnifierHotkeyShowsTheBlockUnderThePointerDoubledWhileTheButtonIsHeld)
{
    // Ctrl+Alt+M starts the magnifier. The lens settings are fixed, smoothing included, so that
    // the lens is a plain doubling of pixels, as the check below expects.
    m_settings.HotkeyCtrl7 = OtherXClient::Ctrl | OtherXClient::Alt;
    m_settings.HotkeyCode7 = 'M';
    m_settings.MagnifierSize = 2;
    m_settings.MagnifierRatio = 1;
    m_settings.MagnifierShape = 0;
    m_settings.SmoothMagnifier = false;
    const QRgb blue = qRgb(20, 60, 200);
    const QRect window = otherWindow(QRect(300, 200, 500, 400), blue);
    startProgram();
    // Near the window's right edge, so the lens shows where the blue ends, doubled.
    const QPoint pointer(window.right() - 30, window.center().y());
    moveTo(pointer);
    m_keys.tap(OtherXClient::Ctrl | OtherXClient::Alt, m_keys.keycode(KeyM));
    m_keys.sync();
    ASSERT_TRUE(waitUntil(overlayShown, 15000)) << "no magnifier";
    QTest::qWait(400);
    // The row through the pointer, from 100 left of it to 100 right: the lens's width.
    auto screenRow = [&] {
        Picture row;
        EXPECT_TRUE(m_desktop->services().screen.grab(QRect(pointer.x() - 100, pointer.y(), 200, 1), row));
        return row;
    };
    const Picture before = screenRow();
    auto rgb = [](const Picture &row, int x) { return row.constRow(0)[x] & 0xffffffu; };
    // Scans right from the pointer's column while the pixel is blue. If window.right() is the last
    // blue column, that column is at index 130, so blueEnd is 131, well inside the asserted range
    // of 101 to 149.
    int blueEnd = 100;
    while (blueEnd < 200 && rgb(before, blueEnd) == (blue & 0xffffffu))
        ++blueEnd;
    ASSERT_GT(blueEnd, 100);
    ASSERT_LT(blueEnd, 150) << "the window's edge is not within 50 pixels of the pointer";

    // The lens is expected only while the left button is held.
    ASSERT_TRUE(input().pressButton(MouseButton::Left));
    input().sync();
    Picture lens;
    // The lens shows the 100 pixels around the pointer, each twice: the blue reaches further.
    const int lensBlueEnd = 2 * (blueEnd - 50);
    EXPECT_TRUE(waitUntil(
        [&] {
            lens = screenRow();
            return rgb(lens, lensBlueEnd - 1) == (blue & 0xffffffu);
        },
        10000))
        << "no lens";
    // Every lens pixel must equal the source pixel it doubles, for example screen pixels 0 and 1
    // both from source 50.
    for (int x = 0; x < 200; ++x)
        EXPECT_EQ(rgb(lens, x), rgb(before, 50 + x / 2)) << x;

    ASSERT_TRUE(input().releaseButton(MouseButton::Left));
    input().sync();
    moveTo(pointer);
    // After release, the row must return to exactly what it was before the lens.
    EXPECT_TRUE(waitUntil([&] { return screenRow() == before; }, 10000)) << "the lens stayed";
    m_keys.tap(0, m_keys.keycode(KeyEscape));
    m_keys.sync();
    EXPECT_TRUE(waitUntil([] { return !overlayShown() && panelBounds().has_value(); }, 15000));
}

TEST_F(ProgramCaptureModes, ColourPickerHotkeyEnterAndTheHexButtonPutTheColourOnTheClipboard)
{
    m_settings.HotkeyCtrl8 = OtherXClient::Ctrl | OtherXClient::Alt;
    m_settings.HotkeyCode8 = 'C';
    const QRect window = otherWindow(QRect(400, 300, 300, 200), qRgb(12, 34, 56));
    startProgram();
    moveTo(window.center());
    m_keys.tap(OtherXClient::Ctrl | OtherXClient::Alt, m_keys.keycode(KeyC));
    m_keys.sync();
    ASSERT_TRUE(waitUntil(overlayShown, 15000)) << "no colour picker";
    QTest::qWait(400);
    // Return picks the colour under the pointer, at the window's centre. The result dialog is then
    // found by its size of 397 × 341.
    m_keys.tap(0, m_keys.keycode(KeyReturn));
    m_keys.sync();
    std::optional<QRect> dialog;
    ASSERT_TRUE(waitUntil([&] { return (dialog = windowOfSize(QSize(397, 341))).has_value(); }, 15000))
        << "no result dialog";
    EXPECT_FALSE(overlayShown());
    QTest::qWait(300);
    // The copy button after "Hex:".
    moveTo(dialog->topLeft() + QPoint(362 + 11, 271 + 11));
    click();
    QString copied;
    EXPECT_TRUE(waitUntil(
        [&] {
            // The clipboard is read through the xclip tool and polled until it gives 0C2238, the
            // window's colour (12, 34, 56) as two hex digits per channel: 12 is 0C, 34 is 22 and
            // 56 is 38.
            copied = runTool(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"),
                                                          QStringLiteral("clipboard")});
            return copied == QStringLiteral("0C2238");
        },
        10000))
        << qPrintable(copied);
    // Afterwards the dialog has to be gone and the panel back.
    EXPECT_TRUE(waitUntil([] { return !windowOfSize(QSize(397, 341)) && panelBounds().has_value(); }, 15000));
}

} // namespace

// Outside the anonymous namespace; the test bodies rely on ScrollingFixture for the terminal,
// browser and capture helpers.
class ScrollingCaptures : public ScrollingFixture { };
constexpr int LineCount = 300;

TEST_F(ScrollingCaptures, TerminalHasEveryLineOnceInOrder)
{
    QProcess xterm;
    // Without xterm the test is skipped, not failed.
    if (!startTerminal(xterm, LineCount))
        GTEST_SKIP() << "xterm is not installed (scripts/install-deps.sh installs it)";
    // The terminal has to show its last line before the capture starts.
    ASSERT_TRUE(showsLine(LineCount - 1)) << "the terminal did not show its lines";
    const QImage copied = scrollingCapture(QPoint(450, 300));
    xterm.kill();
    xterm.waitForFinished(5000);
    ASSERT_FALSE(copied.isNull()) << "nothing reached the clipboard";
    const std::vector<std::pair<int, int>> lines = terminalLines(copied, copied.width() - 12);
    ASSERT_EQ(int(lines.size()), LineCount) << "picture " << copied.width() << "x" << copied.height();
    for (int i = 0; i < LineCount; ++i) {
        EXPECT_EQ(lines[std::size_t(i)].first, i % CubeColors) << "line " << i;
        EXPECT_EQ(lines[std::size_t(i)].second, lines[0].second) << "line " << i;
    }
    EXPECT_TRUE(waitUntil([] { return !overlayShown() && panelBounds().has_value(); }, 15000));
}

TEST_F(ScrollingCaptures, KeyPressedMidCaptureKeepsTheLinesAssembledSoFar)
{
    // Fewer lines than colours, so that a line seen tells where the terminal stands.
    constexpr int Lines = 200;
    QProcess xterm;
    if (!startTerminal(xterm, Lines))
        GTEST_SKIP() << "xterm is not installed (scripts/install-deps.sh installs it)";
    ASSERT_TRUE(showsLine(Lines - 1)) << "the terminal did not show its lines";
    const QImage copied = scrollingCapture(QPoint(450, 300), [this] {
        // Once the capture has scrolled back to the top and some way down again.
        showsLine(0);
        showsLine(60);
        m_keys.tap(0, m_keys.keycode(KeyEscape));
        m_keys.sync();
    });
    xterm.kill();
    xterm.waitForFinished(5000);
    ASSERT_FALSE(copied.isNull()) << "nothing reached the clipboard";
    const std::vector<std::pair<int, int>> lines = terminalLines(copied, copied.width() - 12);
    ASSERT_GT(lines.size(), 60u);
    ASSERT_LT(lines.size(), std::size_t(Lines)) << "the capture did not stop";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].first, int(i)) << "line " << i;
        if (i + 1 < lines.size()) {
            EXPECT_EQ(lines[i].second, lines[0].second) << "line " << i;
        }
    }
}

TEST_F(ScrollingCaptures, QtScrollAreaHasEveryRowOnceInOrder)
{
    constexpr int ContentHeight = 3000;
    QProcess program;
    // The scroll area's output goes straight to the test's own output.
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(QUORBEL_SCROLL_AREA),
        {QStringLiteral("300"), QStringLiteral("150"), QStringLiteral("600"), QStringLiteral("400"),
            QStringLiteral("560"), QString::number(ContentHeight)});
    ASSERT_TRUE(program.waitForStarted());
    // Until the content shows: row 0's first pixels somewhere near the window's top left.
    ASSERT_TRUE(waitUntil(
        [&] {
            Picture screen;
            if (!m_desktop->services().screen.grab(QRect(300, 150, 600, 400), screen))
                return false;
            // The content counts as shown when grab pixel (200, 200) is not black, has no green,
            // and the pixel one row down has one more red.
            return (screen.constRow(200)[200] & 0xffffff) != 0 && qGreen(screen.constRow(200)[200]) == 0
                && qRed(screen.constRow(201)[200]) == qRed(screen.constRow(200)[200]) + 1;
        },
        20000))
        << "the scroll area did not show";
    const QImage copied = scrollingCapture(QPoint(550, 350));
    program.kill();
    program.waitForFinished(5000);
    ASSERT_FALSE(copied.isNull()) << "nothing reached the clipboard";
    // contentRows must give 0 to 2999 in order, each once, so the stitching neither lost nor
    // repeated a row.
    const std::vector<int> rows = contentRows(copied, 200);
    ASSERT_EQ(int(rows.size()), ContentHeight) << "picture " << copied.width() << "x" << copied.height();
    for (int i = 0; i < ContentHeight; ++i)
        ASSERT_EQ(rows[std::size_t(i)], i) << "row " << i;
}

// A page of Chromium with a canvas whose pixels tell their position, 1000 × 6000, scrolled
// smoothly by Chromium itself; with a sticky header above it in its own colour.
TEST_F(ScrollingCaptures, ChromiumPageHasEveryRowOnceInOrderAndItsStickyHeaderOnce)
{
    constexpr int ContentHeight = 6000;
    // Runs once without a sticky header and once with a 40-row header; a failure is traced to its
    // round.
    for (const int headerHeight : {0, 40}) {
        SCOPED_TRACE(headerHeight);
        const QString page = canvasPage(m_root.path(), headerHeight);
        ASSERT_FALSE(page.isEmpty());
        QProcess chromium;
        if (!startChromium(chromium, page, QRect(200, 100, 1100, 800)))
            GTEST_SKIP() << "chromium is not installed (scripts/install-deps.sh installs it)";
        ASSERT_TRUE(showsCanvas(QPoint(600, 500))) << "the page did not show";
        const QImage copied = scrollingCapture(QPoint(700, 500));
        chromium.kill();
        chromium.waitForFinished(5000);
        // The program is stopped inside the loop, after each round's capture.
        stopProgram();
        ASSERT_FALSE(copied.isNull()) << "nothing reached the clipboard";
        const std::vector<int> rows = contentRows(copied, 300);
        ASSERT_EQ(int(rows.size()), ContentHeight) << "picture " << copied.width() << "x" << copied.height();
        for (int i = 0; i < ContentHeight; ++i)
            ASSERT_EQ(rows[std::size_t(i)], i) << "row " << i;
        // The header once, right above the content.
        int headerRows = 0;
        // Counts the rows whose pixel in column 300 has the header's colour; the total must equal
        // headerHeight, so the header appears once and not on every scrolled frame.
        for (int y = 0; y < copied.height(); ++y)
            headerRows += (copied.pixel(300, y) & 0xffffff) == 0x0afb1e;
        EXPECT_EQ(headerRows, headerHeight);
    }
}
