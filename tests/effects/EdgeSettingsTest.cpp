/*
 * Drives the edge and watermark dialog TEdgeSettings through its widgets, and checks
 * correctEdgeSettings on its own. The fixture opens the dialog over the test's settings. It
 * replaces the file chooser with a lambda returning nextFile, and copies the dialog's edited
 * settings back on finished, so a test clicks or types with QTest and then reads plain settings.
 * Watermark files are written as BMP by the program's codecs; tests that need one skip when that
 * write fails. The tests cover the layout in settings and editor mode, the preview redrawing on
 * each control, range holding, dragging the watermark to set the offset, opacity 0, the logo
 * lookup, and reset, OK and cancel.
 */
#include "common/NumberEdit.h"
#include "effects/EdgePreview.h"
#include "effects/TEdgeSettings.h"
#include "platform/codecs/Codecs.h"
#include "settings/TProgramSettings.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <memory>

namespace {

// Presses near the left end at half height rather than at QTest's default centre point.
void clickBox(QCheckBox *box)
{
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
}

// A watermark file our own codecs read, or an empty path when they cannot write one yet.
QString writeWatermark(const QTemporaryDir &dir, const QString &name, QSize size, QRgb colour)
{
    const QString path = dir.filePath(name);
    FormatParams format;
    format.fileType = FileType::Bmp;
    // An empty result is the signal callers test with isEmpty before skipping.
    return Codecs::writeFile(path, Picture(size.width(), size.height(), false, colour), format).ok() ? path : QString();
}

} // namespace

TEST(CorrectEdgeSettings, OutOfRangeValuesGetTheirDefaults)
{
    struct Case {
        const char *name;
        // store writes one out-of-range value into fresh default settings; read takes that same
        // field back after correction.
        std::function<void(TProgramSettings &)> store;
        std::function<int(const TProgramSettings &)> read;
        int expected;
    };
    // An out-of-range value returns to its field's default, not to the nearest bound. Darkness 12
    // becomes 7, and opacity 11 becomes 9. Size 10 and x −1000 are the inclusive limits and stay.
    const Case cases[] = {
        {"size 0", [](auto &s) { s.DropShadowSize = 0; }, [](auto &s) { return s.DropShadowSize; }, 3},
        {"size 11", [](auto &s) { s.DropShadowSize = 11; }, [](auto &s) { return s.DropShadowSize; }, 3},
        {"size 10 stays", [](auto &s) { s.DropShadowSize = 10; }, [](auto &s) { return s.DropShadowSize; }, 10},
        {"blur", [](auto &s) { s.DropShadowBlur = -2; }, [](auto &s) { return s.DropShadowBlur; }, 3},
        {"darkness", [](auto &s) { s.DropShadowDark = 12; }, [](auto &s) { return s.DropShadowDark; }, 7},
        {"torn size", [](auto &s) { s.TornEdgeSize = 31; }, [](auto &s) { return s.TornEdgeSize; }, 10},
        {"torn side", [](auto &s) { s.TornEdgeBorder = 3; }, [](auto &s) { return s.TornEdgeBorder; }, 2},
        {"position", [](auto &s) { s.WatermarkPos = 7; }, [](auto &s) { return s.WatermarkPos; }, 6},
        {"x", [](auto &s) { s.WatermarkX = 1001; }, [](auto &s) { return s.WatermarkX; }, 0},
        {"y", [](auto &s) { s.WatermarkY = -1001; }, [](auto &s) { return s.WatermarkY; }, 0},
        {"x -1000 stays", [](auto &s) { s.WatermarkX = -1000; }, [](auto &s) { return s.WatermarkX; }, -1000},
        {"opacity 11", [](auto &s) { s.WatermarkTrans = 11; }, [](auto &s) { return s.WatermarkTrans; }, 9},
        {"opacity 0 is tolerated", [](auto &s) { s.WatermarkTrans = 0; }, [](auto &s) { return s.WatermarkTrans; }, 0},
    };
    for (const Case &c : cases) {
        // Fresh settings per case, so no earlier correction leaks into the next.
        TProgramSettings settings;
        c.store(settings);
        correctEdgeSettings(settings);
        EXPECT_EQ(c.read(settings), c.expected) << c.name;
    }
}

class EdgeSettingsTest : public ::testing::Test {
protected:
    // Each call replaces and destroys any earlier dialog. editorMode picks the layout checked in
    // SettingsAndEditorModes.
    void open(bool editorMode)
    {
        dialog = std::make_unique<TEdgeSettings>(settings, editorMode, nullptr);
        // Points the logo lookup at the temporary folder, where
        // TickingTheWatermarkFindsTheProgramsLogo writes its file.
        dialog->programFolder = dir.path();
        // Stands in for the file chooser so no modal window opens; the dialog receives whatever
        // nextFile holds at the time.
        dialog->chooseWatermarkFile = [this](const QString &) { return nextFile; };
        // The dialog edits a copy; like its callers, take it back when it closes.
        QObject::connect(dialog.get(), &QDialog::finished, [this] { settings = dialog->editedSettings(); });
        dialog->show();
        // Lets layout and the first preview render happen before any check reads sizes or the
        // rendered image.
        QApplication::processEvents();
    }

    QImage shown() const { return dialog->preview()->rendered(); }

    // Fails when the rendered preview is pixel for pixel the same after the change; events are
    // processed first so a deferred redraw counts.
    void expectPreviewChanges(const char *what, const std::function<void()> &change)
    {
        const QImage before = shown();
        change();
        QApplication::processEvents();
        EXPECT_NE(shown(), before) << what;
    }

    void type(NumberEdit *edit, const QString &text)
    {
        // Selecting first makes the typed text replace the old value, so typing "6" gives 6 rather
        // than an appended digit.
        edit->editor()->selectAll();
        QTest::keyClicks(edit->editor(), text);
    }

    QTemporaryDir dir;
    TProgramSettings settings;
    // Declared after settings, so it is destroyed before the settings its finished handler writes
    // into.
    std::unique_ptr<TEdgeSettings> dialog;
    // What the stubbed chooser returns on the next browse click.
    QString nextFile;
};

TEST_F(EdgeSettingsTest, SettingsAndEditorModes)
{
    settings.UseEffects = true;
    open(false);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("边缘 / 水印"));
    EXPECT_EQ(dialog->size(), QSize(594, 542));
    EXPECT_EQ(dialog->okButton()->text(), QStringLiteral("确定"));
    EXPECT_FALSE(dialog->useEffects()->isHidden());
    const int settingsTop = dialog->effectsGroup()->y();
    // UseEffects was stored true, so this click unticks it, and the effect groups, the preview and
    // reset hide with it.
    clickBox(dialog->useEffects());
    EXPECT_TRUE(dialog->effectsGroup()->isHidden());
    EXPECT_TRUE(dialog->previewGroup()->isHidden());
    EXPECT_TRUE(dialog->resetButton()->isHidden());

    // Editor mode drops the UseEffects box: the dialog is 29 shorter (542 − 513) and the effects
    // group moves up by the same 29.
    open(true);
    EXPECT_EQ(dialog->size(), QSize(594, 513));
    EXPECT_EQ(dialog->okButton()->text(), QStringLiteral("应用"));
    EXPECT_TRUE(dialog->useEffects()->isHidden());
    EXPECT_EQ(dialog->effectsGroup()->y(), settingsTop - 29);
    EXPECT_FALSE(dialog->effectsGroup()->isHidden());
}

TEST_F(EdgeSettingsTest, PreviewFollowsEveryControl)
{
    const QString mark = writeWatermark(dir, QStringLiteral("mark.bmp"), {40, 30}, qRgb(0, 0, 200));
    if (mark.isEmpty())
        GTEST_SKIP() << "no BMP writer yet";
    settings.UseEffects = true;
    settings.UseDropShadow = true;
    settings.UseTornEdge = true;
    settings.UseWatermark = true;
    settings.WatermarkFile = mark;
    open(true);
    // The sample keeps 550 × 273 whatever the effects, as the later checks after each change
    // confirm.
    EXPECT_EQ(dialog->preview()->sample().size(), QSize(550, 273));
    EXPECT_EQ(dialog->previewGroup()->title(), QStringLiteral("预览 (提示: 水印图像可以用鼠标拖动)"));

    expectPreviewChanges("shadow depth", [&] { type(dialog->dropShadowSize(), QStringLiteral("6")); });
    EXPECT_EQ(dialog->preview()->sample().size(), QSize(550, 273));
    expectPreviewChanges("shadow blur", [&] { dialog->dropShadowBlur()->stepBy(2); });
    expectPreviewChanges("darkness", [&] { type(dialog->dropShadowDark(), QStringLiteral("2")); });
    expectPreviewChanges("torn size", [&] { type(dialog->tornEdgeSize(), QStringLiteral("25")); });
    expectPreviewChanges("torn side", [&] { dialog->tornEdgeBorder()->setCurrentIndex(0); });
    expectPreviewChanges("opacity", [&] { type(dialog->watermarkTrans(), QStringLiteral("3")); });
    expectPreviewChanges("position", [&] { dialog->watermarkPos()->setCurrentIndex(0); });
    EXPECT_EQ(dialog->offset(), QPoint(0, 0));
    EXPECT_EQ(dialog->offsetLabel()->text(), QStringLiteral("(X, Y= 0, 0)"));
    // A second file of another size lets watermarkSize prove the preview loaded the new file.
    const QString other = writeWatermark(dir, QStringLiteral("other.bmp"), {60, 20}, qRgb(200, 0, 0));
    nextFile = other;
    expectPreviewChanges("watermark file", [&] { QTest::mouseClick(dialog->browseButton(), Qt::LeftButton); });
    EXPECT_EQ(dialog->watermarkFile()->text(), other);
    EXPECT_EQ(dialog->preview()->watermarkSize(), QSize(60, 20));
    // A chosen file that does not exist is not taken.
    nextFile = dir.filePath(QStringLiteral("none.bmp"));
    QTest::mouseClick(dialog->browseButton(), Qt::LeftButton);
    EXPECT_EQ(dialog->watermarkFile()->text(), other);

    expectPreviewChanges("shadow off", [&] { clickBox(dialog->useDropShadow()); });
    EXPECT_EQ(dialog->preview()->sample().size(), QSize(550, 273)); // the tear grows it by 7
    expectPreviewChanges("tear off", [&] { clickBox(dialog->useTornEdge()); });
    EXPECT_EQ(dialog->preview()->sample().size(), QSize(550, 273));
    // Nothing ticked: no preview at all.
    clickBox(dialog->useWatermark());
    EXPECT_TRUE(dialog->preview()->isHidden());
    EXPECT_EQ(dialog->previewGroup()->title(), QStringLiteral("预览"));
}

// Typing 4 then 5 asks for 45; the box holds it to its maximum 30, whereas correctEdgeSettings
// resets a stored 31 to the default 10.
TEST_F(EdgeSettingsTest, TornSizeIsHeldToItsRangeInTheBox)
{
    settings.UseTornEdge = true;
    open(true);
    type(dialog->tornEdgeSize(), QStringLiteral("45"));
    EXPECT_EQ(dialog->tornEdgeSize()->text(), QStringLiteral("30"));
}

TEST_F(EdgeSettingsTest, DraggingTheWatermarkSetsTheOffset)
{
    settings.UseWatermark = true;
    settings.WatermarkFile = writeWatermark(dir, QStringLiteral("mark.bmp"), {40, 30}, qRgb(0, 0, 200));
    settings.WatermarkPos = 6;
    settings.WatermarkX = -35;
    settings.WatermarkY = -35;
    open(true);
    EdgePreview *preview = dialog->preview();
    ASSERT_TRUE(preview->hasWatermarkLayer());
    const QSize size = preview->watermarkSize();
    // Bottom right of the 550 × 273 sample, 35 inside.
    EXPECT_EQ(preview->watermarkPosition(), QPoint(550 - size.width() - 35, 273 - size.height() - 35));
    // watermarkPosition is in sample coordinates; adding Inset + 1 turns it into widget
    // coordinates one pixel inside the watermark's top-left corner.
    const QPoint grab = preview->watermarkPosition() + QPoint(EdgePreview::Inset + 1, EdgePreview::Inset + 1);
    QTest::mousePress(preview, Qt::LeftButton, {}, grab);
    QTest::mouseMove(preview, grab + QPoint(-20, -10));
    QTest::mouseRelease(preview, Qt::LeftButton, {}, grab + QPoint(-20, -10));
    // The drag moves by (−20, −10) from the stored (−35, −35), giving (−55, −45).
    EXPECT_EQ(dialog->offset(), QPoint(-55, -45));
    EXPECT_EQ(dialog->offsetLabel()->text(), QStringLiteral("(X, Y= -55, -45)"));
    // OK closes the dialog, and the fixture's finished handler copies the dragged offset back into
    // settings.
    QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    EXPECT_EQ(settings.WatermarkX, -55);
    EXPECT_EQ(settings.WatermarkY, -45);
}

TEST_F(EdgeSettingsTest, OpacityZeroIsKeptButUsedAsOne)
{
    settings.UseWatermark = true;
    settings.WatermarkFile = writeWatermark(dir, QStringLiteral("mark.bmp"), {20, 20}, qRgb(0, 0, 0));
    if (settings.WatermarkFile.isEmpty())
        GTEST_SKIP() << "no BMP writer yet";
    settings.WatermarkTrans = 0;
    open(true);
    // Opening does not rewrite a stored 0, and the box shows it as it is.
    EXPECT_EQ(settings.WatermarkTrans, 0);
    EXPECT_EQ(dialog->watermarkTrans()->text(), QStringLiteral("0"));
    // The layer shows at opacity 1: black capped at alpha 26 over the grey sample.
    const QImage image = dialog->preview()->rendered();
    const QPoint inside = dialog->preview()->watermarkPosition() + QPoint(5, 5);
    EXPECT_EQ(qAlpha(image.pixel(inside)), 255);
    // On grey 240, black at alpha 26 gives 240 − 240 × 26 / 255 = 240 − 24 = 216, with 1 of
    // rounding allowed.
    EXPECT_NEAR(qRed(image.pixel(inside)), 240 - 240 * 26 / 255, 1);
    QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    // Only on OK does the stored 0 become 1.
    EXPECT_EQ(settings.WatermarkTrans, 1);
}

TEST_F(EdgeSettingsTest, TickingTheWatermarkFindsTheProgramsLogo)
{
    // The name is what the lookup looks for; the content is written in BMP format.
    const QString logo = writeWatermark(dir, QStringLiteral("QBLogo.png"), {8, 8}, qRgb(9, 9, 9));
    if (logo.isEmpty())
        GTEST_SKIP() << "no writer yet";
    open(true);
    EXPECT_TRUE(dialog->watermarkFile()->text().isEmpty());
    clickBox(dialog->useWatermark());
    // Ticking the watermark with an empty file field fills in the logo from programFolder.
    EXPECT_EQ(dialog->watermarkFile()->text(), QDir(dir.path()).filePath(QStringLiteral("QBLogo.png")));
}

TEST_F(EdgeSettingsTest, ResetAndOk)
{
    settings.UseEffects = true;
    settings.UseTornEdge = true;
    settings.DropShadowSize = 9;
    settings.TornEdgeBorder = 0;
    settings.WatermarkPos = 1;
    open(false);
    // Reset puts every control back to its default, including the offset (−35, −35) and position
    // index 6, whatever was stored.
    QTest::mouseClick(dialog->resetButton(), Qt::LeftButton);
    EXPECT_EQ(dialog->dropShadowSize()->number(), 3);
    EXPECT_EQ(dialog->dropShadowBlur()->number(), 3);
    EXPECT_EQ(dialog->dropShadowDark()->number(), 7);
    EXPECT_EQ(dialog->tornEdgeSize()->number(), 10);
    EXPECT_EQ(dialog->tornEdgeBorder()->currentIndex(), 2);
    EXPECT_EQ(dialog->watermarkPos()->currentIndex(), 6);
    EXPECT_EQ(dialog->watermarkTrans()->number(), 8);
    EXPECT_EQ(dialog->offset(), QPoint(-35, -35));
    EXPECT_EQ(dialog->offsetLabel()->text(), QStringLiteral("(X, Y= -35, -35)"));

    // After the selection, x replaces the darkness text, leaving text that is no number.
    type(dialog->dropShadowDark(), QStringLiteral("x"));
    QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    // Effects are on and the tear is ticked, so OK asks for the effects to be applied.
    EXPECT_TRUE(dialog->applyRequested());
    EXPECT_EQ(settings.DropShadowSize, 3);
    EXPECT_EQ(settings.DropShadowDark, 8); // text that is no number: the default
    EXPECT_EQ(settings.TornEdgeBorder, 2);
    EXPECT_EQ(settings.WatermarkPos, 6);
    EXPECT_EQ(settings.WatermarkX, -35);
}

TEST_F(EdgeSettingsTest, OkWithNothingTickedAsksForNothingAndCancelStoresNothing)
{
    settings.UseDropShadow = false;
    open(true);
    // Nothing is ticked, so OK does not ask for an apply.
    QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    EXPECT_FALSE(dialog->applyRequested());

    settings.DropShadowBlur = 55; // corrected on opening, even if cancelled
    open(true);
    clickBox(dialog->useTornEdge());
    // QDialog emits finished on cancel too, so the fixture still copies editedSettings back. That
    // copy carries the corrected blur but not the tick.
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(dialog->applyRequested());
    EXPECT_FALSE(settings.UseTornEdge);
    EXPECT_EQ(settings.DropShadowBlur, 3);
}
