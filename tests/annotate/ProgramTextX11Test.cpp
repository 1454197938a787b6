// Text boxes as users meet them: the real program opens a picture in its editor on a private X
// display with a window manager; XTest places a text box on the board, types into it, makes a
// word bold through the text options window and presses OK, and the saved file is read back.

#include "ProgramEditorTest.h"

namespace {

using X11TestSupport::waitUntil;

constexpr xcb_keysym_t KeyEnd = 0xff57, KeyLeft = 0xff51;
// Where the text options window keeps its bold toggle (client coordinates).
const QPoint BoldButtonCentre(274 + 13, 4 + 12);

// Whether the window manager has given the focus back to the board (the options window hands
// it back after each click, and keys typed before that would go to the options window).
bool boardHasTheFocus()
{
    const QString active = runTool(QStringLiteral("xprop"),
        {QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW")}).section(QLatin1Char(' '), -1).trimmed();
    bool ok = false;
    const qulonglong activeId = active.toULongLong(&ok, 16);
    if (!ok || activeId == 0)
        return false;
    for (const ProgramWindow &window : programWindows())
        if (window.id.toULongLong(nullptr, 16) == activeId)
            return runTool(QStringLiteral("xprop"), {QStringLiteral("-id"), window.id, QStringLiteral("_NET_WM_NAME")})
                .contains(QStringLiteral("绘画"));
    return false;
}

bool isText(QRgb pixel)
{
    return qRed(pixel) < 110 && qGreen(pixel) < 110 && qBlue(pixel) < 110;
}

class ProgramText : public ProgramEditorTest {
protected:
    void adjustEnvironment(QProcessEnvironment &environment) override
    {
        // A desktop set up for an input method whose daemon is not running: typing still works.
        environment.insert(QStringLiteral("QT_IM_MODULE"), QStringLiteral("ibus"));
        environment.insert(QStringLiteral("XMODIFIERS"), QStringLiteral("@im=ibus"));
    }
};

TEST_F(ProgramText, TypedTextWithABoldWordIsSaved)
{
    const std::optional<QRect> board = openBoard();
    ASSERT_TRUE(board) << "the board did not open";
    const QPoint pictureAt = onPicture(*board, QPoint(0, 0));

    click(toolButton(*board, 1)); // the text tool
    click(pictureAt + QPoint(100, 100)); // a 200 × 80 text box
    // The board goes back to the select tool once the new box's events are done; a loaded
    // machine may deliver the double-click before that, so give it time and try again.
    QTest::qWait(1000);
    std::optional<QRect> options;
    for (int attempt = 0; attempt < 3 && !options; ++attempt) {
        click(pictureAt + QPoint(150, 130), 2);
        waitUntil([&] { return (options = windowTitled(QStringLiteral("文本样式"))).has_value(); }, 5000);
    }
    ASSERT_TRUE(options) << "editing did not show the text options window";
    // Typed keys reach the text even though the options window has just been shown; "1" is one
    // of the board's zoom keys.
    type(QStringLiteral("l1 l1"));
    // The text tool starts bold: all plain first, then the last word bold.
    key(OtherXClient::Ctrl, 'a');
    click(options->topLeft() + BoldButtonCentre);
    EXPECT_TRUE(waitUntil(boardHasTheFocus, 5000)) << "the options window kept the focus";
    key(0, KeyEnd);
    key(OtherXClient::Shift, KeyLeft);
    key(OtherXClient::Shift, KeyLeft);
    QTest::qWait(300);
    click(options->topLeft() + BoldButtonCentre);
    EXPECT_TRUE(waitUntil(boardHasTheFocus, 5000)) << "the options window kept the focus";
    QTest::qWait(300);
    if (const QByteArray shots = qgetenv("QUORBEL_SCREENSHOTS"); !shots.isEmpty())
        runTool(QStringLiteral("import"),
            {QStringLiteral("-window"), QStringLiteral("root"),
                QString::fromLocal8Bit(shots) + "/text-editing.png"});

    pressOk(*board);
    EXPECT_FALSE(windowTitled(QStringLiteral("文本样式")).has_value());

    const QImage saved = saveAs(QStringLiteral("text.png"));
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
