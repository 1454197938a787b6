// Text boxes as users meet them: the real program opens a picture in its editor on a private X
// display with a window manager; XTest places a text box on the board, types into it, makes a
// word bold through the text options window and presses OK, and the saved file is read back.

#include "OtherXClient.h"
#include "X11TestSupport.h"
#include "platform/x11/X11Desktop.h"
#include "support/ProgramWindows.h"
#include "support/TestSupport.h"

#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

using X11TestSupport::waitUntil;

constexpr xcb_keysym_t KeyReturn = 0xff0d, KeyEnd = 0xff57, KeyLeft = 0xff51;
const QRgb Grey = qRgb(180, 180, 180);
// Where the text options window keeps its bold toggle (client coordinates).
const QPoint BoldButtonCentre(274 + 13, 4 + 12);

std::optional<QRect> windowTitled(const QString &title)
{
    for (const ProgramWindow &window : programWindows())
        if (window.viewable && runTool(QStringLiteral("xprop"), {QStringLiteral("-id"), window.id,
                                                                  QStringLiteral("_NET_WM_NAME")})
                                   .contains(title))
            return window.bounds;
    return std::nullopt;
}

bool isText(QRgb pixel)
{
    return qRed(pixel) < 110 && qGreen(pixel) < 110 && qBlue(pixel) < 110;
}

class ProgramText : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        std::optional<QProcessEnvironment> environment =
            privateProgramEnvironment(m_root.path(), {QStringLiteral("pictures")});
        ASSERT_TRUE(environment);
        // A desktop set up for an input method whose daemon is not running: typing still works.
        environment->insert(QStringLiteral("QT_IM_MODULE"), QStringLiteral("ibus"));
        environment->insert(QStringLiteral("XMODIFIERS"), QStringLiteral("@im=ibus"));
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
    void click(QPoint point, int clicks = 1)
    {
        moveTo(point);
        for (int i = 0; i < clicks; ++i)
            ASSERT_TRUE(input().click(MouseButton::Left));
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

    QTemporaryDir m_root;
    std::unique_ptr<X11Desktop> m_desktop;
    OtherXClient m_keys;
    std::unique_ptr<QProcess> m_program;
};

TEST_F(ProgramText, TypedTextWithABoldWordIsSaved)
{
    key(0, 'd');
    std::optional<QRect> board;
    ASSERT_TRUE(waitUntil([&] { return (board = windowTitled(QStringLiteral("绘画"))).has_value(); }, 10000))
        << "the board did not open";
    QTest::qWait(800);
    board = windowTitled(QStringLiteral("绘画"));
    ASSERT_TRUE(board);
    const QPoint origin = board->topLeft();
    const int top = std::min(70, (board->height() - 300) / 2);
    const QPoint pictureAt = origin + QPoint(34, 1);

    click(origin + QPoint(17, top + 30 * 1 + 14)); // the text tool
    click(pictureAt + QPoint(100, 100));           // a 200 × 80 text box
    click(pictureAt + QPoint(150, 130), 2);
    std::optional<QRect> options;
    ASSERT_TRUE(waitUntil([&] { return (options = windowTitled(QStringLiteral("文本样式"))).has_value(); }, 10000))
        << "editing did not show the text options window";
    // Typed keys reach the text even though the options window has just been shown; "1" is one
    // of the board's zoom keys.
    type(QStringLiteral("l1 l1"));
    // The text tool starts bold: all plain first, then the last word bold.
    key(OtherXClient::Ctrl, 'a');
    click(options->topLeft() + BoldButtonCentre);
    key(0, KeyEnd);
    key(OtherXClient::Shift, KeyLeft);
    key(OtherXClient::Shift, KeyLeft);
    click(options->topLeft() + BoldButtonCentre);
    if (const QByteArray shots = qgetenv("QUORBEL_SCREENSHOTS"); !shots.isEmpty())
        runTool(QStringLiteral("import"),
                {QStringLiteral("-window"), QStringLiteral("root"), QString::fromLocal8Bit(shots) + "/text-editing.png"});

    click(origin + QPoint(board->width() - 74 + 35, board->height() - 62 + 13)); // OK
    ASSERT_TRUE(waitUntil([] { return !windowTitled(QStringLiteral("绘画")).has_value(); }, 10000))
        << "OK did not close the board";
    EXPECT_FALSE(windowTitled(QStringLiteral("文本样式")).has_value());

    key(OtherXClient::Ctrl, 's');
    ASSERT_TRUE(waitUntil([] { return windowTitled(QStringLiteral("另存为")).has_value(); }, 10000));
    QTest::qWait(500);
    type(QStringLiteral("text.png"));
    key(0, KeyReturn);
    const QString path = picture(QStringLiteral("text.png"));
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(path).size() > 0; }, 10000)) << "not saved";
    QTest::qWait(500);
    const QImage saved = QImage(path).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(saved.size(), QSize(500, 350));

    // The text inside the box: its first word plain, the second (as wide) bold, so darker.
    int left = 500, right = -1;
    for (int y = 105; y < 175; ++y)
        for (int x = 105; x < 295; ++x)
            if (isText(saved.pixel(x, y))) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    ASSERT_GE(right, left) << "no text in the saved picture";
    const int middle = (left + right) / 2;
    int plain = 0, bold = 0;
    for (int y = 105; y < 175; ++y)
        for (int x = left; x <= right; ++x)
            if (isText(saved.pixel(x, y)))
                ++(x < middle ? plain : bold);
    EXPECT_GT(plain, 0);
    EXPECT_GT(bold, plain * 5 / 4) << "plain " << plain << ", bold " << bold;
    EXPECT_EQ(saved.pixel(20, 330), Grey) << "away from the text box";
}

} // namespace
