/*
 * Tests for ImageDocument's undo and redo history and for Selection's geometry. Each document test
 * loads a test picture, changes it through edit(), replacePicture() or the brighten helper, and
 * then checks the undo and redo counts, the modified flag and that every restored picture equals a
 * copy saved earlier, pixel for pixel. The cases cover the cap on undo entries, redo surviving a
 * new edit, tiny pictures, area changes, region edits, compressed entries, the preview cycle of
 * restore, edit and drop, pausing undo, and dropping the selection on a size change. The Selection
 * test checks bounding boxes, regions and inversion against a 100 × 80 picture.
 */
#include "editor/ImageDocument.h"
#include "editor/Selection.h"
#include "platform/imaging/ColourFilters.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using TestSupport::patternPicture;

namespace {

// An edit that changes every pixel and is easy to tell apart: adds `step` to red.
void brighten(ImageDocument &doc, int step)
{
    doc.edit([step](Picture &p) {
        for (int y = 0; y < p.height(); ++y)
            for (int x = 0; x < p.width(); ++x) {
                const QRgb v = p.constRow(y)[x];
                // The & 255 wraps red instead of clamping it, so 254 + 3 gives 1 and each call
                // changes every pixel, which keeps each saved state different from the one before.
                p.row(y)[x] = qRgba((qRed(v) + step) & 255, qGreen(v), qBlue(v), qAlpha(v));
            }
    });
}

} // namespace

// Sixteen edits leave only fifteen entries, so states[0], the loaded picture, can no longer be
// reached.
TEST(ImageDocument, SixteenEditsLeaveFifteenUndos)
{
    ImageDocument doc;
    doc.setPicture(patternPicture(40, 30));
    std::vector<Picture> states{doc.picture()};
    for (int i = 0; i < 16; ++i) {
        brighten(doc, 1);
        states.push_back(doc.picture());
    }
    EXPECT_EQ(doc.undoCount(), 15);
    EXPECT_TRUE(doc.isModified());
    // states[i] is the picture after i edits; the first undo goes from 16 back to 15.
    for (int i = 15; i >= 1; --i) {
        ASSERT_TRUE(doc.canUndo());
        doc.undo();
        EXPECT_TRUE(doc.picture() == states[std::size_t(i)]) << "after undo to state " << i;
    }
    EXPECT_FALSE(doc.canUndo());
    // With nothing left to undo the document reports itself unmodified, even though state 1 still
    // differs from the loaded picture.
    EXPECT_FALSE(doc.isModified());
    EXPECT_EQ(doc.redoCount(), 15);
    doc.redo();
    EXPECT_TRUE(doc.picture() == states[2]);
}

// A new edit after an undo keeps the redo entry: redo replaces the brighten-by-9 result with the
// picture of the first edit.
TEST(ImageDocument, AnEditAfterUndoKeepsRedo)
{
    ImageDocument doc;
    doc.setPicture(patternPicture(20, 20));
    brighten(doc, 5);
    const Picture edited = doc.picture();
    doc.undo();
    brighten(doc, 9);
    EXPECT_TRUE(doc.canRedo());
    doc.redo();
    EXPECT_TRUE(doc.picture() == edited);
}

// A 1 × 50 picture gets no undo entry while a 2 × 2 one does, so one side of a single pixel is
// enough to skip saving.
TEST(ImageDocument, TinyPicturesAreNotPushed)
{
    ImageDocument doc;
    EXPECT_TRUE(doc.isEmpty());
    doc.setPicture(Picture(1, 50));
    brighten(doc, 1);
    EXPECT_EQ(doc.undoCount(), 0);
    doc.setPicture(Picture(2, 2));
    brighten(doc, 1);
    EXPECT_EQ(doc.undoCount(), 1);
}

// undo() returns true only when the area changes: a crop from 30 × 20 (600 pixels) to 10 × 10
// (100), undone, gives true, while 20 × 30 back to 30 × 20 keeps 600 pixels and gives false
// although the shape differs.
TEST(ImageDocument, UndoReportsAreaChanges)
{
    ImageDocument doc;
    doc.setPicture(patternPicture(30, 20));
    doc.replacePicture(doc.picture().copy(QRect(0, 0, 10, 10)));
    EXPECT_TRUE(doc.undo()); // crop undone: 100 → 600 pixels
    doc.replacePicture(Picture(20, 30)); // same area, other shape
    EXPECT_FALSE(doc.undo());
}

// Six 50 × 60 negatives at staggered spots of a 300 × 4000 picture, each passed with its region so
// the entry can keep only the changed strips.
TEST(ImageDocument, RegionEditsShareUntouchedStripsAndRestoreExactly)
{
    ImageDocument doc;
    doc.setPicture(patternPicture(300, 4000));
    std::vector<Picture> states{doc.picture()};
    for (int i = 0; i < 6; ++i) {
        // For i = 5 the area is (50, 2500, 50, 60), so each edit touches rows far apart from the
        // others.
        const QRect area(10 * i, 500 * i, 50, 60);
        doc.edit([&](Picture &p) { Imaging::negative(p, QRegion(area)); }, QRegion(area));
        states.push_back(doc.picture());
    }
    const std::size_t bytes = doc.undoBytes();
    // One full copy (4.8 MB raw) plus a strip or two per edit, not six full copies.
    EXPECT_LT(bytes, std::size_t(300 * 4000 * 4) * 2);
    for (int i = 5; i >= 0; --i) {
        doc.undo();
        ASSERT_TRUE(doc.picture() == states[std::size_t(i)]) << i;
    }
    for (int i = 1; i <= 6; ++i) {
        doc.redo();
        ASSERT_TRUE(doc.picture() == states[std::size_t(i)]) << i;
    }
}

// The undo entry is unpacked from its compressed form and must still give back the original
// exactly.
TEST(ImageDocument, CompressedSnapshotsRestoreExactly)
{
    ImageDocument doc;
    doc.setPicture(patternPicture(200, 300, true));
    const Picture original = doc.picture();
    brighten(doc, 3);
    doc.undoBytes(true); // let the background compression finish
    doc.undo();
    EXPECT_TRUE(doc.picture() == original);
}

TEST(ImageDocument, TheNewestEntriesStayExactThroughPreviewsAndEditsInPlace)
{
    // A dialog's preview restores the newest undo entry and edits the picture in place, again
    // and again; what undo and redo give back afterwards is still exactly what was saved,
    // whether the entry's picture was at hand or had to be unpacked.
    ImageDocument doc;
    doc.setPicture(patternPicture(200, 300));
    const Picture original = doc.picture();
    brighten(doc, 3);
    doc.undoBytes(true);
    // Each round restores the newest entry, makes a one-pixel edit and drops the entry that edit
    // pushed, so the brighten entry stays the newest.
    for (int i = 0; i < 3; ++i) {
        doc.restoreFromUndo();
        ASSERT_TRUE(doc.picture() == original) << i;
        doc.edit([](Picture &p) { p.row(5)[7] = qRgb(1, 2, 3); }, QRegion(7, 5, 1, 1));
        doc.dropUndo();
    }
    // This last restore and drop also removes the brighten entry, leaving the original picture.
    doc.restoreFromUndo();
    doc.dropUndo();
    ASSERT_TRUE(doc.picture() == original);

    brighten(doc, 5);
    const Picture edited = doc.picture();
    // undoBytes(true) between rounds lets compression run, so the second round may restore entries
    // that were compressed meanwhile.
    for (int i = 0; i < 2; ++i) {
        doc.undo();
        ASSERT_TRUE(doc.picture() == original) << i;
        doc.redo();
        ASSERT_TRUE(doc.picture() == edited) << i;
        doc.undoBytes(true);
    }
}

// Edits inside the pause's scope save nothing, and automatic undo is on again once the pause is
// destroyed.
TEST(ImageDocument, AutoUndoPauseSavesNothing)
{
    ImageDocument doc;
    doc.setPicture(patternPicture(10, 10));
    {
        AutoUndoPause pause(doc);
        brighten(doc, 1);
    }
    EXPECT_EQ(doc.undoCount(), 0);
    EXPECT_TRUE(doc.autoUndo());
}

// A same-size edit keeps the selection; a picture of another size drops it.
TEST(ImageDocument, SelectionIsDroppedWhenTheSizeChanges)
{
    ImageDocument doc;
    doc.setPicture(Picture(50, 40));
    doc.setSelection(Selection::rectangle(QRect(5, 5, 10, 10)));
    brighten(doc, 1);
    EXPECT_TRUE(doc.hasSelection());
    doc.replacePicture(Picture(10, 10));
    EXPECT_FALSE(doc.hasSelection());
}

// The ellipse's box is the rectangle it was made from; its corner (10, 10) lies outside the
// ellipse and its centre (20, 15) inside, and inversion flips both.
TEST(Selection, BoxRegionAndInversion)
{
    const QSize pic(100, 80);
    const Selection e = Selection::ellipse(QRect(10, 10, 21, 11));
    EXPECT_EQ(e.boundingBox(pic), QRect(10, 10, 21, 11));
    EXPECT_FALSE(e.region(pic).contains(QPoint(10, 10)));
    EXPECT_TRUE(e.region(pic).contains(QPoint(20, 15)));
    const Selection inv = e.inverted();
    EXPECT_EQ(inv.boundingBox(pic), QRect(0, 0, 100, 80));
    EXPECT_TRUE(inv.region(pic).contains(QPoint(10, 10)));
    EXPECT_TRUE(inv.inverted() == e);
    // Inverting a selection of everything leaves nothing.
    EXPECT_TRUE(Selection::rectangle(QRect(0, 0, 100, 80)).inverted().isEmptyOn(pic));
    // The points run from 0 to 9 inclusive, so the box is 10 × 10.
    const Selection poly = Selection::polygon(QPolygon({{0, 0}, {9, 0}, {0, 9}}));
    EXPECT_EQ(poly.pointCount(), 3);
    EXPECT_EQ(poly.boundingBox(pic), QRect(0, 0, 10, 10));
}
