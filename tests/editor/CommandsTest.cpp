/*
 * Tests for the editor commands that act on an ImageDocument and its selection: crop, cut, copy,
 * paste, the colour filters, rotation, selection changes, background transparency, selection
 * bitmaps and redaction. Each fixture test starts with an empty clipboard and a 40 by 30 opaque
 * picture. The expected undo counts show which commands push a step. Where undo returns a value,
 * it reports whether the picture's area changed.
 */
#include "common/CapturedPicture.h"
#include "editor/EditorCommands.h"
#include "editor/ImageDocument.h"
#include "platform/codecs/Codecs.h"
#include "platform/imaging/ColourFilters.h"
#include "support/TestSupport.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

using TestSupport::patternPicture;
using TestSupport::picturesMatch;

namespace {

constexpr QRgb White = 0xffffffffu;

class Commands : public ::testing::Test {
protected:
    void SetUp() override
    {
        QGuiApplication::clipboard()->clear();
        doc.setPicture(Picture(40, 30, false, qRgb(10, 20, 30)));
    }

    // Reads the raw pixel with its alpha. Tests mask with 0xffffff or OR with 0xff000000 when only
    // the colour matters.
    QRgb at(int x, int y) const { return doc.picture().constRow(y)[x]; }

    ImageDocument doc;
    EditorCommands commands{doc};
};

} // namespace

TEST_F(Commands, CropOfAnEllipseLeavesWhiteCorners)
{
    // Without a selection crop returns false and pushes nothing.
    EXPECT_FALSE(commands.crop()); // no selection: the caller asks for one
    EXPECT_EQ(doc.undoCount(), 0);
    doc.setSelection(Selection::ellipse(QRect(5, 5, 20, 10)));
    ASSERT_TRUE(commands.crop());
    EXPECT_EQ(doc.picture().size(), QSize(20, 10));
    // The ellipse's bounding-box corners lie outside the shape and come out white. The centre
    // keeps the original colour.
    EXPECT_EQ(at(0, 0) | 0xff000000u, White);
    EXPECT_EQ(at(19, 9) | 0xff000000u, White);
    EXPECT_EQ(at(10, 5) & 0xffffffu, qRgb(10, 20, 30) & 0xffffffu);
    EXPECT_FALSE(doc.hasSelection());
    EXPECT_EQ(doc.undoCount(), 1);
    // Going from 40 by 30 back to 20 by 10 changes the area, so undo reports true.
    EXPECT_TRUE(doc.undo()); // the area changed
    EXPECT_EQ(doc.picture().size(), QSize(40, 30));
}

TEST_F(Commands, CutLeavesAWhiteHoleWithoutAlphaAndATransparentOneWithIt)
{
    doc.setSelection(Selection::rectangle(QRect(2, 2, 4, 4)));
    ASSERT_TRUE(commands.cut());
    EXPECT_EQ(at(3, 3), White);
    EXPECT_EQ(at(0, 0) & 0xffffffu, qRgb(10, 20, 30) & 0xffffffu);
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(4, 4));
    EXPECT_EQ(doc.undoCount(), 1);

    // With an alpha channel the hole becomes fully transparent instead of white. The pixels around
    // it stay opaque.
    doc.setPicture(Picture(40, 30, true, qRgba(10, 20, 30, 255)));
    doc.clearUndoRedo();
    doc.setSelection(Selection::rectangle(QRect(2, 2, 4, 4)));
    ASSERT_TRUE(commands.cut());
    EXPECT_EQ(qAlpha(at(3, 3)), 0);
    EXPECT_EQ(qAlpha(at(0, 0)), 255);
    EXPECT_EQ(doc.undoCount(), 1);
}

TEST_F(Commands, CutDeleteAndSelectionCommandsDoNothingWithoutASelection)
{
    // None of these commands, including invert, may add a selection or an undo step when nothing
    // is selected.
    EXPECT_FALSE(commands.cut());
    EXPECT_FALSE(commands.deleteSelection());
    commands.invertSelection();
    EXPECT_FALSE(doc.hasSelection());
    EXPECT_EQ(doc.undoCount(), 0);
}

TEST_F(Commands, CopyPutsTheSelectionWithWhiteOutsideOrTheWholePicture)
{
    // With no selection, copy puts the whole picture on the clipboard.
    ASSERT_TRUE(commands.copy());
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(40, 30));
    doc.setSelection(Selection::ellipse(QRect(0, 0, 10, 8)));
    ASSERT_TRUE(commands.copy());
    const QImage copied = QGuiApplication::clipboard()->image();
    ASSERT_EQ(copied.size(), QSize(10, 8));
    // Copying an ellipse gives its bounding box, with white outside the shape. Copying never
    // pushes an undo step.
    EXPECT_EQ(copied.pixel(0, 0) | 0xff000000u, White);
    EXPECT_EQ(copied.pixel(5, 4) & 0xffffffu, qRgb(10, 20, 30) & 0xffffffu);
    EXPECT_EQ(doc.undoCount(), 0);
}

TEST_F(Commands, PasteReplacesThePictureAndReportsAreaChanges)
{
    // An empty clipboard gives pasted false.
    EXPECT_FALSE(commands.paste().pasted);
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(qRgb(1, 2, 3));
    QGuiApplication::clipboard()->setImage(image);
    doc.setPicture(Picture(100, 200));
    const auto same = commands.paste();
    EXPECT_TRUE(same.pasted);
    // The area here is 200 × 100 = 100 × 200 = 20000 pixels. Pasting onto the 10 by 10 picture
    // changes the area.
    EXPECT_FALSE(same.areaChanged); // 200 × 100 over 100 × 200 keeps the zoom
    EXPECT_EQ(doc.picture().size(), QSize(200, 100));
    EXPECT_FALSE(doc.picture().hasAlpha());
    doc.setPicture(Picture(10, 10));
    doc.clearUndoRedo();
    EXPECT_TRUE(commands.paste().areaChanged);
    EXPECT_EQ(doc.undoCount(), 1);
}

TEST_F(Commands, SepiaOfAnEllipseTonesTheWholeBoundingBox)
{
    doc.setPicture(Picture(20, 20, false, qRgb(255, 255, 255)));
    doc.setSelection(Selection::ellipse(QRect(2, 2, 10, 10)));
    commands.sepiaTone();
    // Pixel 2,2 is a corner of the box, outside the ellipse, yet it is still toned. White turns to
    // 255,230,160.
    EXPECT_EQ(at(2, 2) & 0xffffffu, qRgb(255, 230, 160) & 0xffffffu); // a corner of the box
    EXPECT_EQ(at(0, 0) & 0xffffffu, qRgb(255, 255, 255) & 0xffffffu);
    EXPECT_EQ(doc.undoCount(), 1);
}

TEST_F(Commands, GrayAndNegativeFollowTheExactShape)
{
    doc.setPicture(Picture(20, 20, false, qRgb(200, 0, 0)));
    doc.setSelection(Selection::ellipse(QRect(0, 0, 20, 20)));
    commands.grayscale();
    // Pixel 0,0 lies outside the ellipse and stays red through grayscale. After deselect, negative
    // covers the whole picture: 255 − 200 = 55 in red, 255 in green and blue.
    EXPECT_EQ(at(0, 0) & 0xffffffu, qRgb(200, 0, 0) & 0xffffffu);
    EXPECT_EQ(at(10, 10) & 0xffffffu, qRgb(42, 42, 42) & 0xffffffu);
    doc.deselect();
    commands.negative();
    EXPECT_EQ(at(0, 0) & 0xffffffu, qRgb(55, 255, 255) & 0xffffffu);
    EXPECT_EQ(doc.undoCount(), 2);
}

TEST_F(Commands, RotateLeftThenRightRestoresExactlyAndBothUndo)
{
    doc.setPicture(patternPicture(31, 17));
    const Picture original = doc.picture();
    commands.rotateLeft();
    const Picture left = doc.picture();
    commands.rotateRight();
    EXPECT_TRUE(picturesMatch(original, doc.picture()));
    EXPECT_EQ(doc.undoCount(), 2);
    // 31 by 17 turned to 17 by 31 keeps 527 pixels, so undo reports false. Each undo still steps
    // back one picture.
    EXPECT_FALSE(doc.undo()); // same area after a right-angle turn
    EXPECT_TRUE(doc.picture() == left);
    doc.undo();
    EXPECT_TRUE(doc.picture() == original);
}

TEST_F(Commands, SelectAllAndInvertOfEverythingRemovesTheSelection)
{
    commands.selectAll();
    EXPECT_EQ(doc.selectionBox(), QRect(0, 0, 40, 30));
    // Inverting a selection that covers everything leaves nothing selected, rather than an empty
    // selection.
    commands.invertSelection();
    EXPECT_FALSE(doc.hasSelection());
}

TEST_F(Commands, BackgroundTransparencyNeedsTheLatestShapedCaptureOfThisSize)
{
    const QRgb key = qRgb(17, 77, 177);
    doc.setPicture(Picture(10, 10, false, qRgb(50, 50, 50)));
    doc.edit([&](Picture &p) { p.row(2)[2] = key; });
    doc.clearUndoRedo();
    EXPECT_FALSE(commands.canMakeBackgroundTransparent());
    PictureShape shape;
    // The command is offered only when the document has a valid outline whose frame size matches
    // the picture. A 10 by 11 frame on a 10 by 10 picture is refused.
    shape.outlineValid = true;
    shape.outline = QRegion(QRect(0, 0, 5, 10)); // the left half was captured
    shape.frame = QRect(100, 100, 10, 11);        // another size
    doc.setShape(shape);
    EXPECT_FALSE(commands.canMakeBackgroundTransparent());
    shape.frame = QRect(100, 100, 10, 10);
    doc.setShape(shape);
    ASSERT_TRUE(commands.canMakeBackgroundTransparent());
    commands.makeBackgroundTransparent();
    ASSERT_TRUE(doc.picture().hasAlpha());
    EXPECT_EQ(qAlpha(at(1, 1)), 255);
    // Outside the outline everything becomes transparent. Inside it, only key-coloured pixels do,
    // and other pixels stay opaque.
    EXPECT_EQ(qAlpha(at(2, 2)), 0); // the key colour inside the outline goes too
    EXPECT_EQ(qAlpha(at(7, 7)), 0); // outside the outline
    EXPECT_EQ(doc.undoCount(), 1);
    EXPECT_TRUE(doc.autoUndo());
    // A crop gives another size: the command is no longer offered.
    doc.setSelection(Selection::rectangle(QRect(0, 0, 4, 4)));
    commands.crop();
    // After the 4 by 4 crop, the 10 by 10 frame no longer matches, so the command is withdrawn.
    EXPECT_FALSE(commands.canMakeBackgroundTransparent());
}

TEST_F(Commands, SelectionBitmapOfAFreehandShape)
{
    doc.setPicture(Picture(20, 20, false, qRgb(0, 0, 0)));
    doc.setSelection(Selection::polygon(QPolygon({{0, 0}, {19, 0}, {0, 19}})));
    // Pixels inside the triangle come out black and those outside take the given colour. Pixel 1,1
    // is inside, and 19,19 lies past the diagonal.
    const Picture bitmap = commands.selectionBitmap(qRgb(255, 0, 0));
    ASSERT_EQ(bitmap.size(), QSize(20, 20));
    EXPECT_EQ(bitmap.constRow(1)[1] & 0xffffffu, 0u);
    EXPECT_EQ(bitmap.constRow(19)[19] & 0xffffffu, qRgb(255, 0, 0) & 0xffffffu);
}

TEST(Redaction, RedactedSelectionSavedAsPngHoldsNoneOfItsPixels)
{
    const struct {
        EditorCommands::Redaction kind;
        Selection selection;
        // The allowed fraction of the selected area's pixels that may keep their old colour.
        double unchangedShare; // of the area's pixels that may keep their value
    } cases[] = {{EditorCommands::Redaction::Pixelate, Selection::rectangle(QRect(24, 12, 48, 36)), 0},
        {EditorCommands::Redaction::BlurOut, Selection::rectangle(QRect(24, 12, 48, 36)), 0},
        {EditorCommands::Redaction::BlackOut, Selection::rectangle(QRect(24, 12, 48, 36)), 0.5},
        // Blocks cut by a curved edge may hold a pixel or two whose mean stays white.
        {EditorCommands::Redaction::Pixelate, Selection::ellipse(QRect(10, 5, 70, 40)), 0.05},
        {EditorCommands::Redaction::BlurOut, Selection::polygon(QPolygon({{5, 5}, {90, 10}, {40, 55}})), 0.05}};
    for (const auto &c : cases) {
        ImageDocument doc;
        EditorCommands commands(doc);
        const Picture original = TestSupport::checkerboardPicture(100, 60);
        doc.setPicture(original);
        EXPECT_FALSE(commands.redact(c.kind)); // nothing selected
        doc.setSelection(c.selection);
        const QRegion area = doc.selectionRegion();
        ASSERT_TRUE(commands.redact(c.kind));
        EXPECT_EQ(doc.undoCount(), 1);

        FormatParams params;
        params.fileType = FileType::Png;
        // The check runs on a PNG encoded and read back, so it tests what a saved file holds, not
        // only the in-memory picture.
        const Result<QByteArray> png = Codecs::encode(doc.picture(), params);
        ASSERT_TRUE(png.ok());
        const Result<LoadedPicture> saved = Codecs::read(*png);
        ASSERT_TRUE(saved.ok());
        const Picture &result = saved->picture;
        int unchanged = 0;
        int inside = 0;
        for (int y = 0; y < 60; ++y) {
            for (int x = 0; x < 100; ++x) {
                const QRgb was = original.constRow(y)[x] & 0xffffff;
                const QRgb now = result.constRow(y)[x] & 0xffffff;
                if (area.contains(QPoint(x, y))) {
                    ++inside;
                    unchanged += now == was;
                } else {
                    // Pixels outside the selected area must keep their exact colour.
                    ASSERT_EQ(now, was) << x << "," << y;
                }
            }
        }
        // Within the area, at most the case's share of pixels may keep their old colour. Undo must
        // then restore the original exactly.
        EXPECT_LE(unchanged, c.unchangedShare * inside) << int(c.kind);
        doc.undo();
        EXPECT_EQ(doc.picture(), original);
    }
}
