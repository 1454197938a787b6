/*
 * Tests for the colour adjustment dialog and the AdjustSession behind it. When a dialog opens, the
 * session pushes a saved point onto the document's undo stack and turns automatic undo off. It
 * shows previews by changing the document and putting it back, and on close it either keeps one
 * undo step or drops the saved point. Each dialog test builds a fresh Fixture, a document with one
 * earlier edit, so the expected undo counts start from 1. Other tests cover the order of the
 * adjustment steps, the arrow steps, the kept settings, and the debounced "after" thumbnail.
 */
#include "editor/AdjustSession.h"
#include "editor/ImageDocument.h"
#include "editor/TAdjustDialog.h"
#include "platform/imaging/SharpenBlur.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

namespace {

constexpr QRgb Background = qRgb(200, 200, 200);

// The red channel grows 7 per column, the green 5 per row, and the blue is fixed at 90. The
// adjustment results below are easy to predict from these values, for example red 70 at x = 10.
Picture pattern(int width, int height)
{
    Picture picture(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.row(y)[x] = qRgb((x * 7) % 256, (y * 5) % 256, 90);
    return picture;
}

struct Fixture {
    Fixture()
    {
        document.setPicture(pattern(120, 80));
        // One earlier edit, so a stray restore or drop would show in the stack.
        document.edit([](Picture &picture) { picture.row(0)[0] = qRgb(1, 2, 3); });
        // The picture after the earlier edit is the reference that every cancelled or undone
        // adjustment must return to.
        before = document.picture();
    }
    ImageDocument document;
    TProgramSettings settings;
    Picture before;
};

} // namespace

TEST(AdjustDialog, OnlyAnAdjustedOkLeavesAStep)
{
    enum class End { Cancel, NeutralOk, AdjustedOk, AdjustedThenResetOk };
    for (const End end : {End::Cancel, End::NeutralOk, End::AdjustedOk, End::AdjustedThenResetOk}) {
        Fixture f;
        TAdjustDialog dialog(rgbDesign(), f.document, f.settings, Background);
        dialog.show();
        // The saved point raises the count from 1 to 2 as soon as the dialog is shown, before any
        // slider moves.
        EXPECT_EQ(f.document.undoCount(), 2); // the session's saved point
        EXPECT_FALSE(f.document.autoUndo());
        if (end != End::NeutralOk)
            dialog.slider(0)->setValue(40);
        if (end == End::AdjustedThenResetOk)
            dialog.BntResetClick();
        if (end == End::Cancel)
            dialog.reject();
        else
            dialog.BntOKClick();
        EXPECT_TRUE(f.document.autoUndo());
        if (end == End::AdjustedOk) {
            // An adjusted OK keeps the count at 2, because the saved point becomes the step. Red
            // at x = 10 rises from 70 to 110, and one undo returns to the reference.
            EXPECT_EQ(f.document.undoCount(), 2);
            EXPECT_EQ(
                qRed(f.document.picture().image().pixel(10, 10)), qRed(f.before.image().pixel(10, 10)) + 40);
            f.document.undo();
        }
        // Every ending must restore automatic undo and leave exactly the earlier edit on the
        // stack. For the non-adjusted endings, this means the saved point was dropped.
        EXPECT_EQ(f.document.undoCount(), 1) << int(end);
        EXPECT_EQ(f.document.picture(), f.before) << int(end);
    }
}

TEST(AdjustDialog, HeldPreviewShowsTheFullResultAndPutsItBack)
{
    Fixture f;
    TAdjustDialog dialog(bcgDesign(), f.document, f.settings, Background);
    dialog.show();
    dialog.slider(0)->setValue(50);
    // While the preview button is held, the dialog hides, the document shows the full result, and
    // the session keeps that result for the current values.
    dialog.previewPressed();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_NE(f.document.picture(), f.before);
    EXPECT_TRUE(dialog.session().cached(dialog.values()));
    dialog.previewReleased();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(f.document.picture(), f.before);
    // Releasing the button restores the picture but not the stack. The saved point is only removed
    // by reject.
    EXPECT_EQ(f.document.undoCount(), 2);
    dialog.reject();
    EXPECT_EQ(f.document.undoCount(), 1);
}

TEST(AdjustSession, PreviewIsComputedOnceAndReusedByApply)
{
    Fixture f;
    AdjustSession session(f.document, AdjustKind::HueSaturationLightness);
    const AdjustValues values {30, -20, 10};
    int computed = 0;
    int copied = 0;
    // Each callback counts only its 100 percent reports, that is, one per completed computation or
    // copy.
    const Imaging::Progress compute = [&](int percent) { computed += percent == 100; };
    const Imaging::Progress copy = [&](int percent) { copied += percent == 100; };
    // The first preview returns false and later calls with the same values return true. Over the
    // three calls, the copy completes twice and the computation at least once.
    EXPECT_FALSE(session.preview(values, compute, copy));
    const Picture result = f.document.picture();
    session.endPreview();
    EXPECT_TRUE(session.preview(values, compute, copy));
    session.endPreview();
    EXPECT_TRUE(session.apply(values, compute, copy));
    EXPECT_GE(computed, 1);
    EXPECT_EQ(copied, 2);
    EXPECT_EQ(f.document.picture(), result);
    session.close();
    // After apply and close, the applied step sits above the earlier edit, and one undo brings
    // back the reference.
    EXPECT_EQ(f.document.undoCount(), 2);
    f.document.undo();
    EXPECT_EQ(f.document.picture(), f.before);
}

TEST(AdjustSession, PictureTooThinForTheUndoStackIsStillPutBack)
{
    ImageDocument document;
    // A 1 pixel wide picture gets no undo entry at all, so the count stays 0.
    document.setPicture(pattern(1, 30));
    const Picture before = document.picture();
    {
        AdjustSession session(document, AdjustKind::RgbLevels);
        session.preview({100, 0, 0});
        session.endPreview();
        EXPECT_EQ(document.picture(), before);
        // The session is destroyed while this preview is still shown. Its destruction must still
        // restore the picture.
        session.preview({100, 0, 0});
    }
    EXPECT_EQ(document.picture(), before);
    EXPECT_EQ(document.undoCount(), 0);
}

TEST(AdjustDialog, EllipseSelectionThumbnailAndArea)
{
    Fixture f;
    const QRect frame(20, 10, 60, 40);
    f.document.setSelection(Selection::ellipse(frame));
    TAdjustDialog dialog(rgbDesign(), f.document, f.settings, Background);
    dialog.show();
    const Picture &thumbnail = dialog.beforeThumbnail();
    // The 60 × 40 box fills the 200 wide view.
    EXPECT_EQ(thumbnail.size(), QSize(200, 133));
    EXPECT_EQ(thumbnail.image().pixel(0, 0), Background);
    EXPECT_NE(thumbnail.image().pixel(100, 66), Background);
    dialog.slider(2)->setValue(100);
    dialog.BntOKClick();
    const QImage &after = f.document.picture().image();
    const QImage &before = f.before.image();
    // The blue slider at 100 lifts the pattern's blue from 90 to 190 inside the ellipse. Pixels in
    // the box but outside the ellipse stay as they were.
    EXPECT_EQ(qBlue(after.pixel(50, 30)), 190); // inside the ellipse
    EXPECT_EQ(after.pixel(21, 11), before.pixel(21, 11)); // in the box, outside the ellipse
    EXPECT_EQ(after.pixel(5, 5), before.pixel(5, 5));
}

TEST(AdjustOperation, BrightnessComesBeforeContrastAndGamma)
{
    Picture picture(1, 1, false, qRgb(200, 100, 50));
    // Brightness +100 takes 200,100,50 to 300 (capped at 255),200,150. Contrast 0 and gamma 100
    // leave it there.
    applyAdjustment(AdjustKind::BrightnessContrastGamma, {100, 0, 100}, picture, QRegion(0, 0, 1, 1));
    EXPECT_EQ(picture.image().pixel(0, 0), qRgb(255, 200, 150));
}

TEST(AdjustOperation, SharpenBlurSignChoosesTheOperation)
{
    const Picture source = pattern(40, 30);
    const QRegion all(source.rect());
    Picture blurred = source;
    // A negative value blurs by its magnitude, and a positive value sharpens with the same
    // magnitude and a fixed second argument of 4.
    applyAdjustment(AdjustKind::SharpenBlur, {-3, 0, 0}, blurred, all);
    Picture expectedBlur = source;
    Imaging::blur(expectedBlur, all, 3);
    EXPECT_EQ(blurred, expectedBlur);
    Picture sharpened = source;
    applyAdjustment(AdjustKind::SharpenBlur, {3, 0, 0}, sharpened, all);
    Picture expectedSharp = source;
    Imaging::sharpen(expectedSharp, all, 3, 4);
    EXPECT_EQ(sharpened, expectedSharp);
    EXPECT_NE(sharpened, source);
}

TEST(AdjustDialog, ArrowsStepByTheSliderStep)
{
    const struct {
        AdjustDialogDesign design;
        int slider;
        const char *shown;
    } cases[] = {{bcgDesign(), 2, "1.1"}, {bcgDesign(), 0, "1"}, {hslDesign(), 2, "10"},
        {rgbDesign(), 2, "10"}, {rgbDesign(), 1, "1"}, {sharpenBlurDesign(), 0, "1"}};
    for (const auto &c : cases) {
        Fixture f;
        TAdjustDialog dialog(c.design, f.document, f.settings, Background);
        // One arrow click moves the chosen slider by one step from its default. The gamma slider
        // shows in tenths, so 1.0 becomes 1.1; the others show whole numbers.
        dialog.arrowClick(c.slider, 1);
        EXPECT_EQ(dialog.valueBox(c.slider)->text(), QString::fromLatin1(c.shown)) << c.design.objectName;
    }
    Fixture f;
    TAdjustDialog dialog(bcgDesign(), f.document, f.settings, Background);
    dialog.slider(2)->setValue(1000);
    dialog.arrowClick(2, 1);
    // A click past the top of the gamma range still shows 10.0.
    EXPECT_EQ(dialog.valueBox(2)->text(), QStringLiteral("10.0"));
}

TEST(AdjustDialog, KeepSettingsBothWays)
{
    Fixture f;
    f.settings.LastBrightness = 30;
    // Settings store gamma at ten times the slider value, so 2000 appears as slider 200 and text
    // "2.0".
    f.settings.LastGamma = 2000;
    {
        TAdjustDialog dialog(bcgDesign(), f.document, f.settings, Background);
        dialog.show();
        EXPECT_TRUE(dialog.keepSettingsBox()->isChecked());
        EXPECT_EQ(dialog.values(), (AdjustValues {30, 0, 200}));
        EXPECT_EQ(dialog.valueBox(2)->text(), QStringLiteral("2.0"));
        // Kept non-neutral values are already applied to the after thumbnail when the dialog
        // opens.
        EXPECT_NE(dialog.afterThumbnail(), dialog.beforeThumbnail());
        dialog.slider(1)->setValue(-20);
        dialog.BntOKClick();
        EXPECT_EQ(dialog.editedSettings().LastContrast, -20);
        EXPECT_EQ(dialog.editedSettings().LastGamma, 2000);
        f.settings = dialog.editedSettings();
    }
    {
        TAdjustDialog dialog(bcgDesign(), f.document, f.settings, Background);
        dialog.show();
        EXPECT_EQ(dialog.values(), (AdjustValues {30, -20, 200}));
        dialog.keepSettingsBox()->setChecked(false);
        dialog.BntOKClick();
        f.settings = dialog.editedSettings();
    }
    // Unchecking the box on OK resets the stored values to the neutral 0 brightness and 1000
    // gamma, so the next dialog opens neutral with matching thumbnails.
    EXPECT_FALSE(f.settings.BCGKeepSettings);
    EXPECT_EQ(f.settings.LastBrightness, 0);
    EXPECT_EQ(f.settings.LastGamma, 1000);
    TAdjustDialog dialog(bcgDesign(), f.document, f.settings, Background);
    dialog.show();
    EXPECT_FALSE(dialog.keepSettingsBox()->isChecked());
    EXPECT_EQ(dialog.values(), (AdjustValues {0, 0, 100}));
    EXPECT_EQ(dialog.afterThumbnail(), dialog.beforeThumbnail());
}

TEST(AdjustDialog, SliderMovesReachTheAfterThumbnailAfterTheDebounce)
{
    Fixture f;
    TAdjustDialog dialog(hslDesign(), f.document, f.settings, Background);
    dialog.show();
    const Picture unchanged = dialog.afterThumbnail();
    dialog.slider(2)->setValue(40);
    // The thumbnail does not change inside setValue itself. It changes only once the event loop
    // has run past the debounce.
    EXPECT_EQ(dialog.afterThumbnail(), unchanged);
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.afterThumbnail() != unchanged; }));
    EXPECT_EQ(f.document.picture(), f.before);
    dialog.BntResetClick();
    // Reset brings the thumbnail back at once, without waiting for the debounce.
    EXPECT_EQ(dialog.afterThumbnail(), unchanged);
    dialog.reject();
}
