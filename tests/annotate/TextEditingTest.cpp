/*
 * Tests text editing on the annotation board: starting and ending an edit by mouse and keys,
 * formats applied to the selected characters only, each TextFormats change code touching just its
 * own attribute, and the rendered picture matching the scene on screen. The Editing fixture shows
 * and activates a real board so that key and mouse events reach its view, then adds one text box.
 * Helpers select characters through the editor's text item and read the format at a cursor
 * position. The rendering test draws the scene offscreen at 100 % and compares it pixel by pixel
 * with the layer's own render.
 */
#include "annotate/ObjectRender.h"
#include "annotate/TTextBoard.h"
#include "annotate/TTextOptionsWin.h"
#include "annotate/TextBoxEditor.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QGraphicsView>
#include <QPainter>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>

namespace {

// Builds a text box at the given bounds with a blue border 2 wide, a pale yellow solid fill and
// black Liberation Sans 12, the size later tests expect for unformatted text.
DrawingObject textBox(QRect box)
{
    DrawingObject object;
    object.Kind = ObjectKind::TextBox;
    object.setBounds(box);
    object.BorderColor = makeTColor(0, 0, 200);
    object.PenWidth = 2;
    object.BrushSolid = true;
    object.BrushColor = makeTColor(255, 255, 220);
    // Installed by the scripts on every machine that runs the tests.
    object.Font = {QStringLiteral("Liberation Sans"), 12, false, false, false, makeTColor(0, 0, 0)};
    return object;
}

QString plainText(const DrawingObject &object)
{
    // Reads the text through the document ObjectRender builds from the stored object, so it shows
    // what the object kept after editing.
    return ObjectRender::textDocument(object)->toPlainText();
}

// Selects the characters [from, to) of the edited text.
void selectText(TextBoxEditor &editor, int from, int to)
{
    QTextCursor cursor = editor.textItem()->textCursor();
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    editor.textItem()->setTextCursor(cursor);
}

// Collapses the selection at the position, which moves the editor's cursor; this is why the tests
// select again before each action.
TextFormat formatOf(TextBoxEditor &editor, int position)
{
    selectText(editor, position, position);
    return editor.formatAtCursor();
}

class Editing : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A 500 × 300 white picture at 100 %. The board is shown and made active, and both waits
        // must succeed, because the key and mouse clicks below need an exposed, active window.
        board = std::make_unique<TTextBoard>(
            Picture(500, 300, false, qRgb(255, 255, 255)), TTextBoardSettings(), nullptr);
        board->zoomTo(100);
        board->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(board.get()));
        board->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(board.get()));
        item = board->layer().addObject(textBox(QRect(40, 40, 300, 160)));
    }

    TextBoxEditor &editor() { return board->textEditor(); }
    // Sends each character as a key click with its Latin-1 code, so only characters that have one
    // can be typed.
    void type(const QString &text)
    {
        for (QChar c : text)
            QTest::keyClick(board->view(), c.toLatin1());
    }

    std::unique_ptr<TTextBoard> board;
    ObjectItem *item = nullptr;
};

TEST_F(Editing, DoubleClickStartsEditingAndShowsTheOptionsWindow)
{
    // At 100 % the point (100, 100) is meant to fall inside the box placed at (40, 40) with size
    // 300 × 160.
    QTest::mouseDClick(board->view()->viewport(), Qt::LeftButton, {}, QPoint(100, 100));
    QCoreApplication::processEvents();
    ASSERT_TRUE(editor().editing());
    EXPECT_EQ(editor().editedObject(), item);
    EXPECT_TRUE(board->textOptions()->isVisible());
    EXPECT_EQ(board->currentPage(), 1);
}

TEST_F(Editing, KeysTypeIntoTheTextAndEscEndsEditing)
{
    // At 50 %, any typed key that changed the zoom would show up in the zoom check after typing.
    board->zoomTo(50);
    editor().beginEditing(item);
    type(QStringLiteral("a1 b/"));
    QTest::keyClick(board->view(), Qt::Key_Space);
    QTest::keyClick(board->view(), Qt::Key_Delete); // nothing after the cursor: removes no object
    EXPECT_DOUBLE_EQ(board->zoom(), 50) << "keys typed into the text must not zoom";
    EXPECT_EQ(board->layer().objectCount(), 1);
    QTest::keyClick(board->view(), Qt::Key_Escape);
    EXPECT_FALSE(editor().editing());
    EXPECT_FALSE(board->textOptions()->isVisible());
    EXPECT_EQ(board->result(), 0) << "Esc while editing must not close the board";
    // The trailing space comes from the Space key; the Delete before Esc removed nothing.
    EXPECT_EQ(plainText(item->object()), QStringLiteral("a1 b/ "));
}

TEST_F(Editing, ClickOutsideEndsEditingAndOkRendersTheText)
{
    editor().beginEditing(item);
    type(QStringLiteral("xyz"));
    // The point lies to the right of and below the box, which ends at x 340 and y 200.
    QTest::mouseClick(board->view()->viewport(), Qt::LeftButton, {}, QPoint(450, 280));
    QCoreApplication::processEvents();
    EXPECT_FALSE(editor().editing());
    EXPECT_EQ(plainText(item->object()), QStringLiteral("xyz"));

    editor().beginEditing(item);
    type(QStringLiteral("w"));
    // OK is pressed with an edit still open; the board must end the edit and still yield a
    // rendered picture.
    board->okClicked();
    ASSERT_TRUE(board->renderedPicture().has_value());
    EXPECT_FALSE(editor().editing());
}

TEST_F(Editing, OptionsWindowAppliesToTheSelectedCharactersOnly)
{
    editor().beginEditing(item);
    type(QStringLiteral("one two"));
    TTextOptionsWin &options = *board->textOptions();
    // Characters 4 to 7 are "two" in "one two"; position 6 reads inside "two" and position 2
    // inside "one".
    selectText(editor(), 4, 7);
    options.SyncFromText();
    QToolButton *bold = options.styleButton(0);
    // The bold state is read rather than assumed, so the toggle checks hold whichever way the text
    // started.
    const bool before = formatOf(editor(), 6).font.Bold;

    selectText(editor(), 4, 7);
    QTest::mouseClick(bold, Qt::LeftButton);
    EXPECT_NE(formatOf(editor(), 6).font.Bold, before);
    EXPECT_EQ(formatOf(editor(), 2).font.Bold, before) << "the first word keeps its format";

    selectText(editor(), 4, 7);
    QTest::mouseClick(bold, Qt::LeftButton);
    EXPECT_EQ(formatOf(editor(), 6).font.Bold, before) << "bold twice returns to the previous state";

    selectText(editor(), 0, 3);
    // The alignment goes to the block holding "one" and is read back at position 1.
    options.alignButton(TextAlign::Centre)->click();
    EXPECT_EQ(formatOf(editor(), 1).align, TextAlign::Centre);

    // Typed text takes the format chosen with nothing selected.
    selectText(editor(), 7, 7);
    options.SyncFromText();
    options.fontSize()->setEditText(QStringLiteral("24"));
    // Applies the box's 24 as a Size change while the cursor is collapsed at the end of "two".
    options.ApplyToText(TTextOptionsWin::Source::Size, options.fontSize());
    type(QStringLiteral("x"));
    // Position 8 is just after the typed "x", which took the 24; position 3 is in "one", still at
    // the box's 12.
    EXPECT_EQ(formatOf(editor(), 8).font.Size, 24);
    EXPECT_EQ(formatOf(editor(), 3).font.Size, 12);
}

// Each change code applies its attribute and nothing else.
TEST(TextFormats, EachChangeAppliesItsAttributeOnly)
{
    const TextFormat changed {
        {QStringLiteral("Liberation Serif"), 30, true, true, true, makeTColor(200, 0, 0)}, TextAlign::Right};
    const TextFormat plain {
        {QStringLiteral("Liberation Sans"), 12, false, false, false, makeTColor(0, 0, 0)}, TextAlign::Left};
    const struct {
        TextChange change;
        TextFormat expected;
    } cases[] = {
        {TextChange::FontName,
            {{changed.font.Name, 12, false, false, false, plain.font.Color}, TextAlign::Left}},
        {TextChange::Size, {{plain.font.Name, 30, false, false, false, plain.font.Color}, TextAlign::Left}},
        {TextChange::Style, {{plain.font.Name, 12, true, true, true, plain.font.Color}, TextAlign::Left}},
        {TextChange::Colour,
            {{plain.font.Name, 12, false, false, false, changed.font.Color}, TextAlign::Left}},
        {TextChange::WholeFont, {changed.font, TextAlign::Left}},
        {TextChange::Alignment, {plain.font, TextAlign::Right}},
    };
    // Each case starts from a fresh document in plain Liberation Sans 12 and applies changed to
    // "def" (4 to 7) with one change code. It then reads at 6 inside the selection and at 2
    // outside it, where the plain font must remain.
    for (const auto &c : cases) {
        QTextDocument document;
        QFont font(plain.font.Name);
        font.setPointSize(plain.font.Size);
        document.setDefaultFont(font);
        document.setPlainText(QStringLiteral("abc def"));
        QTextCursor cursor(&document);
        cursor.setPosition(4);
        cursor.setPosition(7, QTextCursor::KeepAnchor);
        TextFormats::apply(cursor, changed, c.change);
        QTextCursor inside(&document);
        inside.setPosition(6);
        EXPECT_EQ(TextFormats::formatAt(inside, plain.font.Color), c.expected) << int(c.change);
        QTextCursor outside(&document);
        outside.setPosition(2);
        const TextFormat untouched = TextFormats::formatAt(outside, plain.font.Color);
        EXPECT_EQ(untouched.font, plain.font) << int(c.change);
    }
}

// A text box with mixed formats, as typed and formatted in the board.
DrawingObject mixedTextBox(VectorLayer &layer, TextBoxEditor &editor)
{
    // In the text below, 6 to 14 is "bold red", 25 to 29 is "word" on the second line, 32 to 33 is
    // a character of the third line whose block takes the alignment, and 45 to 49 are the four CJK
    // characters of the last line.
    ObjectItem *item = layer.addObject(textBox(QRect(20, 20, 360, 200)));
    editor.beginEditing(item);
    QTextCursor cursor = editor.textItem()->textCursor();
    cursor.insertText(QStringLiteral("Plain bold red words\nBig word\nA centred line\n中文字符 mixed"));
    editor.textItem()->setTextCursor(cursor);
    TextFormat format {{QStringLiteral("Liberation Sans"), 12, true, false, false, makeTColor(220, 0, 0)},
        TextAlign::Centre};
    selectText(editor, 6, 14);
    // Style and Colour from the same format make "bold red" bold and red; the size and alignment
    // held in the format are not applied there.
    editor.applyFormat(format, TextChange::Style);
    editor.applyFormat(format, TextChange::Colour);
    format.font.Size = 24;
    selectText(editor, 25, 29);
    editor.applyFormat(format, TextChange::Size);
    selectText(editor, 32, 33);
    editor.applyFormat(format, TextChange::Alignment);
    // Only the name reaches the CJK characters, because the change is FontName, even though the
    // format also holds size 24 and centre.
    format.font.Name = QStringLiteral("Noto Sans CJK SC");
    selectText(editor, 45, 49);
    editor.applyFormat(format, TextChange::FontName);
    editor.endEditing();
    return item->object();
}

// What the scene shows at 100 %, drawn offscreen the way the view draws it.
QImage sceneAt100(VectorLayer &layer)
{
    // Filling with black first means any pixel the scene leaves unpainted will differ from the
    // white picture in the render.
    const QSize size = layer.picture().size();
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    // Source and target rectangles are the same size, so scene units are drawn one to one onto
    // image pixels.
    static_cast<QGraphicsScene &>(layer).render(
        &painter, QRectF(QPointF(0, 0), size), QRectF(QPointF(0, 0), size));
    return image;
}

struct Difference {
    int largest = 0;
    int differing = 0; // pixels that differ in any channel
    double mean = 0; // the average of the largest channel difference over all pixels
    // Stays (-1, -1) when the images match.
    QPoint first {-1, -1};
};

// Walks every pixel of a, so b must be at least as large. Each pixel's difference is the largest
// of its three channel differences: (10, 20, 30) against (13, 18, 30) gives 3.
Difference compare(const QImage &a, const QImage &b)
{
    Difference result;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                std::abs(qBlue(p) - qBlue(q))});
            // The post-increment tests the count before counting it, so only the first differing
            // pixel in row order is kept.
            if (d > 0 && result.differing++ == 0)
                result.first = QPoint(x, y);
            result.largest = std::max(result.largest, d);
            result.mean += d;
        }
    // Dividing by at least 1 makes an empty image give a mean of 0.
    result.mean /= std::max(1, a.width() * a.height());
    return result;
}

TEST(TextRendering, MixedFormatsRenderAsTheScreenShowsThem)
{
    VectorLayer layer;
    layer.setPicture(Picture(400, 240, false, qRgb(255, 255, 255)));
    TextBoxEditor editor(layer);
    const DrawingObject object = mixedTextBox(layer, editor);
    ASSERT_TRUE(plainText(object).contains(QStringLiteral("中文")));

    layer.deselectAll(); // no selection handles on screen
    // Rendered without anti-aliasing, the picture must match the screen exactly.
    const QImage rendered = layer.render(false).image().convertToFormat(QImage::Format_RGB32);
    const QImage screen = sceneAt100(layer);
    const Difference exact = compare(rendered, screen);
    EXPECT_EQ(exact.differing, 0) << "first at " << exact.first.x() << "," << exact.first.y();

    // While the text is edited (the cursor hidden) the screen shows it in the same place.
    editor.beginEditing(layer.objectAt(0));
    // Clearing the focus hides the text cursor, which would otherwise be drawn on screen but not
    // in the render.
    editor.textItem()->clearFocus();
    layer.deselectAll();
    const Difference editing = compare(rendered, sceneAt100(layer));
    EXPECT_EQ(editing.differing, 0) << "first at " << editing.first.x() << "," << editing.first.y();
    editor.endEditing();

    // Anti-aliased, the picture is drawn at twice the size and reduced, so glyph edges differ from
    // the screen's; the text stays in place: the same text one pixel to the side averages a
    // difference of about 7 levels per pixel, this must stay well under it.
    const QImage smooth = layer.render(true).image().convertToFormat(QImage::Format_RGB32);
    const Difference antiAliased = compare(smooth, screen);
    EXPECT_LT(antiAliased.mean, 2.5) << antiAliased.differing << " differ, at most by "
                                     << antiAliased.largest;
}

} // namespace
