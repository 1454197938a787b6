/*
 * Tests that the edge and caption commands added by wireEditorEffects run their dialogs over the
 * editor and change its picture as one undoable edit. The fixture turns on a 3-pixel drop shadow
 * with every other edge effect and the caption off, loads a 100 × 80 green picture, wires the
 * commands and shows the window. Each test registers a handler with whenShown before triggering
 * the command, because the dialog runs modally inside trigger(); the handler fills in or cancels
 * the dialog, and the test then checks the picture's size, a pixel and the undo count.
 */
#include "editor/EditorEffectCommands.h"
#include "editor/TMainWin.h"
#include "effects/TEdgeSettings.h"
#include "effects/TMyMultilineInput.h"
#include "settings/TProgramSettings.h"
#include "support/ModalWatcher.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class EditorEffectCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings.Maximized = false;
        settings.UseEffects = false; // the editor's commands work whatever this says
        settings.UseCaption = false;
        // Of the edge effects only the drop shadow is on, so the 121 × 101 result below follows
        // from these shadow values alone.
        settings.UseDropShadow = true;
        settings.DropShadowSize = 3;
        settings.DropShadowBlur = 3;
        settings.UseTornEdge = false;
        settings.UseWatermark = false;
        settings.CaptionDateTime = true;
        editor = std::make_unique<TMainWin>(settings);
        editor->loadPicture(Picture(100, 80, false, qRgb(20, 140, 60)));
        wireEditorEffects(*editor, settings);
        editor->show();
        // The dialogs open over a window that must already be exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
    }

    TProgramSettings settings;
    std::unique_ptr<TMainWin> editor;
};

} // namespace

TEST_F(EditorEffectCommands, EdgeCommandAppliesTheEffectsAsOneUndoableEdit)
{
    ASSERT_TRUE(editor->commandAction(EditorCommand::EdgeWatermark)->isEnabled());
    bool editorMode = false;
    bool dialogShowing = false;
    whenShown<TEdgeSettings>([&](TEdgeSettings *dialog) {
        // The OK button's label tells the dialog was opened in the editor's mode rather than the
        // capture settings mode.
        editorMode = dialog->okButton()->text() == QStringLiteral("应用");
        // DialogShowing is read while the dialog is open; it must be true then and false again
        // after trigger returns.
        dialogShowing = editor->DialogShowing;
        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    });
    editor->commandAction(EditorCommand::EdgeWatermark)->trigger();
    EXPECT_TRUE(editorMode);
    EXPECT_TRUE(dialogShowing);
    EXPECT_FALSE(editor->DialogShowing);
    // 100 × 80 grows to 121 × 101, and (50, 50) still lies inside the original picture's area and
    // keeps its green.
    EXPECT_EQ(editor->document().picture().size(), QSize(121, 101));
    EXPECT_EQ(editor->document().picture().image().pixel(50, 50), qRgb(20, 140, 60));
    // Every effect the dialog applies lands in a single undo entry, so one undo brings back 100 ×
    // 80.
    EXPECT_EQ(editor->document().undoCount(), 1);
    editor->commandAction(EditorCommand::Undo)->trigger();
    EXPECT_EQ(editor->document().picture().size(), QSize(100, 80));
}

TEST_F(EditorEffectCommands, CancelledEdgeDialogChangesNothing)
{
    whenShown<TEdgeSettings>([](TEdgeSettings *dialog) { QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton); });
    editor->commandAction(EditorCommand::EdgeWatermark)->trigger();
    EXPECT_EQ(editor->document().picture().size(), QSize(100, 80));
    EXPECT_EQ(editor->document().undoCount(), 0);
}

TEST_F(EditorEffectCommands, CaptionCommandAddsTheBar)
{
    ASSERT_TRUE(editor->commandAction(EditorCommand::Caption)->isEnabled());
    whenShown<TMyMultilineInput>([](TMyMultilineInput *dialog) {
        dialog->memo()->setPlainText(QStringLiteral("a caption"));
        QTest::mouseClick(dialog->addButton(), Qt::LeftButton);
    });
    editor->commandAction(EditorCommand::Caption)->trigger();
    const Picture &picture = editor->document().picture();
    // The caption run widens the 100-pixel picture to 200 and adds the bar's height.
    EXPECT_EQ(picture.width(), 200);
    EXPECT_GT(picture.height(), 80);
    EXPECT_EQ(editor->document().undoCount(), 1);

    // Cancelled: no bar, no undo point.
    whenShown<TMyMultilineInput>([](TMyMultilineInput *dialog) {
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    });
    const QSize before = editor->document().picture().size();
    editor->commandAction(EditorCommand::Caption)->trigger();
    EXPECT_EQ(editor->document().picture().size(), before);
    // Cancelling leaves the size and the single undo entry from the first run unchanged.
    EXPECT_EQ(editor->document().undoCount(), 1);
}
