// The drawing board as users meet it: the real program opens a picture in its editor on a private
// X display with a window manager, XTest draws on the board and presses its buttons and keys, and
// the files the editor saves are read back.

#include "ProgramEditorTest.h"

namespace {

using X11TestSupport::waitUntil;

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

class ProgramDraw : public ProgramEditorTest {
protected:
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
    // Opens the board, draws an arrow, a highlight and a filled rectangle, and presses OK.
    void drawObjects()
    {
        const std::optional<QRect> board = openBoard();
        if (!board) {
            ADD_FAILURE() << "the board did not open";
            return;
        }
        const auto tool = [&](int slot) { click(toolButton(*board, slot)); };
        const QPoint pictureAt = onPicture(*board, QPoint(0, 0));

        tool(2); // line, with its arrow
        drag(pictureAt + QPoint(50, 60), pictureAt + QPoint(200, 130));
        tool(8); // highlight
        drag(pictureAt + QPoint(50, 200), pictureAt + QPoint(250, 240));
        tool(5); // filled rectangle
        drag(pictureAt + QPoint(300, 50), pictureAt + QPoint(450, 150));
        pressOk(*board);
    }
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
