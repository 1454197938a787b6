// The drawing board as users meet it: the real program opens a picture in its editor on a private
// X display with a window manager, XTest draws on the board and presses its buttons and keys, and
// the files the editor saves are read back.

#include "OtherXClient.h"
#include "X11TestSupport.h"
#include "platform/x11/X11Desktop.h"
#include "support/ProgramWindows.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

using X11TestSupport::waitUntil;

constexpr xcb_keysym_t KeyReturn = 0xff0d;
const QRgb Grey = qRgb(180, 180, 180);

// The client area of the program's viewable window whose title holds `title`.
std::optional<QRect> windowTitled(const QString &title)
{
    for (const ProgramWindow &window : programWindows())
        if (window.viewable && runTool(QStringLiteral("xprop"), {QStringLiteral("-id"), window.id,
                                                                  QStringLiteral("_NET_WM_NAME")})
                                   .contains(title))
            return window.bounds;
    return std::nullopt;
}

bool isRed(QRgb pixel)
{
    return qRed(pixel) > 200 && qGreen(pixel) < 80 && qBlue(pixel) < 80;
}

// Whether a red pixel lies within `reach` pixels of `centre`.
bool redNear(const QImage &image, QPoint centre, int reach)
{
    for (int y = centre.y() - reach; y <= centre.y() + reach; ++y)
        for (int x = centre.x() - reach; x <= centre.x() + reach; ++x)
            if (image.rect().contains(x, y) && isRed(image.pixel(x, y)))
                return true;
    return false;
}

class ProgramDraw : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        const std::optional<QProcessEnvironment> environment =
            privateProgramEnvironment(m_root.path(), {QStringLiteral("pictures")});
        ASSERT_TRUE(environment);
        QImage start(500, 350, QImage::Format_RGB32);
        start.fill(Grey);
        ASSERT_TRUE(start.save(picture(QStringLiteral("start.png"))));
        m_desktop = X11Desktop::connect();
        ASSERT_TRUE(m_desktop);
        ASSERT_TRUE(m_keys.ok());
        m_program = std::make_unique<QProcess>();
        m_program->setProcessEnvironment(*environment);
        m_program->setProcessChannelMode(QProcess::ForwardedChannels);
        m_program->start(QStringLiteral(QUORBEL_CAPTURE_EXE), {picture(QStringLiteral("start.png"))});
        ASSERT_TRUE(m_program->waitForStarted());
        ASSERT_TRUE(waitUntil([] { return windowTitled(QStringLiteral("start.png")).has_value(); }, 20000))
            << "the editor did not open";
        // The editor brings itself forward once it is shown.
        QTest::qWait(1000);
    }

    void TearDown() override
    {
        if (m_program && m_program->state() != QProcess::NotRunning) {
            m_program->terminate();
            if (!m_program->waitForFinished(10000))
                m_program->kill();
        }
    }

    QString picture(const QString &name) const { return m_root.filePath(QStringLiteral("pictures/") + name); }
    InputService &input() { return m_desktop->services().input; }

    void moveTo(QPoint point)
    {
        ASSERT_TRUE(input().movePointer(point));
        input().sync();
        QTest::qWait(60);
    }
    void click(QPoint point)
    {
        moveTo(point);
        ASSERT_TRUE(input().click(MouseButton::Left));
        input().sync();
        QTest::qWait(200);
    }
    void drag(QPoint from, QPoint to)
    {
        moveTo(from);
        ASSERT_TRUE(input().pressButton(MouseButton::Left));
        input().sync();
        for (int step = 1; step <= 4; ++step)
            moveTo(from + (to - from) * step / 4);
        ASSERT_TRUE(input().releaseButton(MouseButton::Left));
        input().sync();
        QTest::qWait(300);
    }
    void key(int modifiers, xcb_keysym_t symbol)
    {
        m_keys.tap(modifiers, m_keys.keycode(symbol));
        m_keys.sync();
        QTest::qWait(100);
    }
    void type(const QString &text)
    {
        for (const QChar character : text)
            key(0, xcb_keysym_t(character.unicode()));
    }

    // "另存为" with a bare name: the dialog opens in the picture's folder.
    QImage saveAs(const QString &name)
    {
        key(OtherXClient::Ctrl, 's');
        EXPECT_TRUE(waitUntil([] { return windowTitled(QStringLiteral("另存为")).has_value(); }, 10000));
        QTest::qWait(500);
        type(name);
        key(0, KeyReturn);
        const QString path = picture(name);
        EXPECT_TRUE(waitUntil([&] { return QFileInfo(path).size() > 0; }, 10000)) << "not saved";
        QTest::qWait(500);
        return QImage(path).convertToFormat(QImage::Format_RGB32);
    }

    // Opens the board, draws an arrow, a highlight and a filled rectangle, and presses OK.
    void drawObjects()
    {
        key(0, 'd');
        std::optional<QRect> board;
        EXPECT_TRUE(waitUntil([&] { return (board = windowTitled(QStringLiteral("绘画"))).has_value(); }, 10000))
            << "the board did not open";
        QTest::qWait(800);
        board = windowTitled(QStringLiteral("绘画"));
        if (!board) {
            ADD_FAILURE() << "no board";
            return;
        }
        const QPoint origin = board->topLeft();
        const int top = std::min(70, (board->height() - 300) / 2);
        const auto tool = [&](int slot) { click(origin + QPoint(17, top + 30 * slot + 14)); };
        // The view starts at x = 33 behind its frame, at 100 %.
        const QPoint pictureAt = origin + QPoint(34, 1);

        tool(2); // line, with its arrow
        drag(pictureAt + QPoint(50, 60), pictureAt + QPoint(200, 130));
        tool(8); // highlight
        drag(pictureAt + QPoint(50, 200), pictureAt + QPoint(250, 240));
        tool(5); // filled rectangle
        drag(pictureAt + QPoint(300, 50), pictureAt + QPoint(450, 150));
        click(origin + QPoint(board->width() - 74 + 35, board->height() - 62 + 13));
        EXPECT_TRUE(waitUntil([] { return !windowTitled(QStringLiteral("绘画")).has_value(); }, 10000))
            << "OK did not close the board";
    }

    QTemporaryDir m_root;
    std::unique_ptr<X11Desktop> m_desktop;
    OtherXClient m_keys;
    std::unique_ptr<QProcess> m_program;
};

TEST_F(ProgramDraw, ObjectsDrawnOnTheBoardAreSavedAndUndoRestoresThePicture)
{
    drawObjects();
    // Saving marks the picture unchanged and forgets its undo and redo steps, so the undo is
    // checked first and the objects are then drawn again.
    key(OtherXClient::Ctrl, 'z');
    const QImage undone = saveAs(QStringLiteral("undone.png"));
    QImage original(500, 350, QImage::Format_RGB32);
    original.fill(Grey);
    EXPECT_TRUE(TestSupport::picturesMatch(Picture(original), Picture(undone)));

    drawObjects();
    const QImage drawn = saveAs(QStringLiteral("drawn.png"));
    ASSERT_EQ(drawn.size(), QSize(500, 350));
    EXPECT_EQ(drawn.pixel(375, 100), qRgb(255, 255, 255)) << "the filled rectangle's inside";
    EXPECT_TRUE(redNear(drawn, QPoint(301, 100), 3)) << "the filled rectangle's outline";
    EXPECT_EQ(drawn.pixel(150, 220), qRgb(180, 180, 0)) << "the highlight AND-ed with yellow";
    EXPECT_TRUE(redNear(drawn, QPoint(125, 95), 3)) << "the line";
    EXPECT_TRUE(redNear(drawn, QPoint(196, 128), 3)) << "the arrow head";
    EXPECT_EQ(drawn.pixel(20, 330), Grey) << "away from the objects";
}

} // namespace
