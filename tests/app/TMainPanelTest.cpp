/*
 * Tests the main capture panel and the helpers it uses. Static layout, placement, save-timing,
 * language and argument rules are called directly. Widget tests go through `PanelFixture`:
 * `store()` writes settings into a temporary settings folder before a `QuorbelApp` is built from
 * `startup()` (passing true starts it hidden) and from fake desktop, hotkey and sound services,
 * and `storedSettings()` reads back what the panel wrote. Dialogs and balloons are observed by
 * replacing the panel's callback members, such as `showBalloon`, `informationMessage` and an
 * editor's `askSaveBeforeClose`, with lambdas that count calls or give answers.
 */
#include "app/CustomCursors.h"
#include "app/OutputDestinations.h"
#include "app/PanelSkins.h"
#include "app/QuorbelApplication.h"
#include "app/SingleInstance.h"
#include "app/TMainPanel.h"
#include "app/TXPHintWindow.h"
#include "capture/CaptureOverlay.h"
#include "common/CursorTable.h"
#include "editor/TMainWin.h"
#include "editor/TimgFrame.h"
#include "PanelFixture.h"
#include "settings/HotkeyCodes.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHelpEvent>
#include <QImage>
#include <QPushButton>
#include <QTranslator>
#include <QMenu>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using PanelTest = PanelFixture;

// The base width is 213, and each optional button adds 23: one adds up to 236 and both to 259.
TEST(PanelLayout, WidthGrowsWithTheOptionalButtons)
{
    const struct {
        bool magnifier, picker;
        int width;
    } cases[] = {{false, false, 213}, {true, false, 236}, {false, true, 236}, {true, true, 259}};
    for (const auto &c : cases) {
        TProgramSettings settings;
        settings.IncludeMagnifier = c.magnifier;
        settings.IncludePicker = c.picker;
        EXPECT_EQ(TMainPanel::PanelWidth(settings), c.width) << c.magnifier << c.picker;
    }
    EXPECT_EQ(TMainPanel::PanelHeight, 52);
}

TEST(PanelLayout, StartsAtTheSavedPlaceOnlyOnTheSameDesktop)
{
    TProgramSettings settings;
    settings.LastMainX = 40;
    settings.LastMainY = 70;
    settings.LastDeskWidth = 1920;
    settings.LastDeskHeight = 1080;
    const QRect primary(0, 0, 1920, 1080);
    // The saved place is used only when the saved desktop size equals the current one.
    EXPECT_EQ(TMainPanel::StartPosition(settings, QSize(1920, 1080), primary, 213), QPoint(40, 70));
    // The resolution changed between two runs.
    EXPECT_EQ(TMainPanel::StartPosition(settings, QSize(1280, 1024), QRect(0, 0, 1280, 1024), 213),
              QPoint(1280 - 213 - 15, 150));
    EXPECT_EQ(TMainPanel::StartPosition(settings, QSize(1920, 1200), QRect(0, 0, 1920, 1200), 259),
              QPoint(1920 - 259 - 15, 150));
    // A primary screen to the right of another one.
    EXPECT_EQ(TMainPanel::StartPosition(TProgramSettings(), QSize(3200, 1080), QRect(1280, 0, 1920, 1080), 213),
              QPoint(1280 + 1920 - 213 - 15, 150));
}

// A session save 0 to 30000 ms ago (30000 included) skips the save at destroy. No session save, or
// one older than that, means saving again.
TEST(PanelLifetime, SavesAtDestroyUnlessTheSessionSaveIsRecent)
{
    EXPECT_TRUE(TMainPanel::SaveDueAtDestroy(std::nullopt));
    EXPECT_FALSE(TMainPanel::SaveDueAtDestroy(0));
    EXPECT_FALSE(TMainPanel::SaveDueAtDestroy(30000));
    EXPECT_TRUE(TMainPanel::SaveDueAtDestroy(30001));
}

TEST(ProgramLanguage, ToolkitButtonsAndFileDialogSpeakChinese)
{
    // Gives null when the toolkit's Chinese catalogue cannot be loaded; otherwise the caller owns
    // it and removes and deletes it at the end, so later tests see untranslated text.
    QTranslator *translator = QuorbelApplication::installToolkitTranslation(*QCoreApplication::instance());
    ASSERT_NE(translator, nullptr) << "qtbase_zh_CN.qm is not installed";
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Ok)->text(), QStringLiteral("确定"));
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
    QFileDialog dialog;
    // Without the native dialog, the labels come from the toolkit's own widgets, which the
    // installed translator affects.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    EXPECT_EQ(dialog.labelText(QFileDialog::Reject), QStringLiteral("取消"));
    EXPECT_FALSE(dialog.labelText(QFileDialog::FileName).contains(QStringLiteral("File")))
        << dialog.labelText(QFileDialog::FileName).toStdString();
    QCoreApplication::removeTranslator(translator);
    delete translator;
}

TEST(PanelLifetime, SilentSwitchIsTheFirstArgumentInAnyCase)
{
    // Only `argv[1]` counts. It must be exactly "-silent" in any letter case: a later position or
    // a longer word does not count.
    EXPECT_TRUE(QuorbelApplication::silentSwitchGiven({"qb", "-SILENT"}));
    EXPECT_TRUE(QuorbelApplication::silentSwitchGiven({"qb", "-Silent"}));
    EXPECT_TRUE(QuorbelApplication::silentSwitchGiven({"qb", "-silent", "x"}));
    EXPECT_FALSE(QuorbelApplication::silentSwitchGiven({"qb", "x", "-silent"}));
    EXPECT_FALSE(QuorbelApplication::silentSwitchGiven({"qb"}));
    EXPECT_FALSE(QuorbelApplication::silentSwitchGiven({"qb", "-silently"}));
}

TEST_F(PanelTest, ShowsAtOnceUnlessStartedSilently)
{
    // Started without the silent switch, the panel is created, shown at once and sized 213 × 52
    // for the default buttons.
    QuorbelApp shownApp(startup(), services());
    TMainPanel &shown = shownApp.panel();
    EXPECT_TRUE(shown.Created());
    EXPECT_TRUE(shown.isVisible());
    EXPECT_EQ(shown.size(), QSize(213, 52));
    EXPECT_TRUE(shown.windowFlags().testFlag(Qt::Tool));
    EXPECT_TRUE(shown.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(shown.windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    // A second panel has hotkeys of its own.
    FakeHotkeyService otherHotkeys;
    // Built with `startup(true)`, this panel must stay hidden.
    QuorbelApp silentApp(startup(true), {desktop.services(), otherHotkeys, sound});
    TMainPanel &silent = silentApp.panel();
    // Waits so that any show scheduled on the event loop has had its chance before hiddenness is
    // checked.
    QTest::qWait(100);
    EXPECT_FALSE(silent.isVisible());
    EXPECT_EQ(silent.size(), QSize(213, 52));
}

TEST_F(PanelTest, MinimizeAtStartUpStartsHidden)
{
    TProgramSettings settings;
    settings.MinimizeAtStartUp = true;
    // The stored setting hides the panel even though `startup()` is called without the silent
    // switch.
    store(settings);
    QuorbelApp app(startup(), services());
    TMainPanel &panel = app.panel();
    QTest::qWait(100);
    EXPECT_FALSE(panel.isVisible());
}

TEST_F(PanelTest, TitleButtonsMoveRightWithTheOptionalButtons)
{
    TProgramSettings settings;
    settings.IncludeMagnifier = true;
    store(settings);
    {
        QuorbelApp app(startup(true), services());
        TMainPanel &panel = app.panel();
        // The title buttons are 18 × 18 at y 2. The minimize button's left edge is the width − 41
        // and the close button's is the width − 23: 195 and 213 for 236.
        EXPECT_EQ(panel.minimizeButton()->geometry(), QRect(195, 2, 18, 18));
        EXPECT_EQ(panel.closeButton()->geometry(), QRect(213, 2, 18, 18));
        EXPECT_EQ(panel.width(), 236);
    }
    settings.IncludePicker = true;
    store(settings);
    QuorbelApp app(startup(true), services());
    TMainPanel &panel = app.panel();
    // With both optional buttons the width is 259, so the lefts are 218 and 236.
    EXPECT_EQ(panel.minimizeButton()->x(), 218);
    EXPECT_EQ(panel.closeButton()->x(), 236);
    EXPECT_EQ(panel.width(), 259);
}

TEST_F(PanelTest, WakeUpBringsAHiddenPanelBack)
{
    QuorbelApp app(startup(true), services());
    TMainPanel &panel = app.panel();
    QTest::qWait(100);
    ASSERT_FALSE(panel.isVisible());

    // Texts differing in case or by an added character are not the wake-up message and must not
    // show the panel.
    panel.WakeUp(QByteArray("show me\0", 8));
    panel.WakeUp(QByteArray("Show Me!\0", 9));
    EXPECT_FALSE(panel.isVisible());

    panel.WakeUp(wakeUpMessage());
    EXPECT_TRUE(panel.isVisible());
    // A visible panel stays as it is.
    panel.WakeUp(wakeUpMessage());
    EXPECT_TRUE(panel.isVisible());
}

TEST_F(PanelTest, WakeUpWhileBusyLeavesThePanelHidden)
{
    QuorbelApp app(startup(true), services());
    TMainPanel &panel = app.panel();
    QTest::qWait(100);
    // While the panel is busy, even the exact wake-up message is ignored.
    panel.Busy().setBusy(true);
    panel.WakeUp(wakeUpMessage());
    EXPECT_FALSE(panel.isVisible());
}

TEST_F(PanelTest, LoadsTheSettingsAndSavesThemWithItsPlaceAtDestroy)
{
    TProgramSettings settings;
    settings.JPEGQuality = 42;
    settings.SkinNO = 9;
    store(settings);
    QPoint place;
    {
        QuorbelApp app(startup(true), services());
        TMainPanel &panel = app.panel();
        EXPECT_EQ(panel.Settings().JPEGQuality, 42);
        // A stored skin number of 9 comes back as 2, and 2 is also what gets saved again.
        EXPECT_EQ(panel.Settings().SkinNO, 2);
        EXPECT_EQ(panel.Folders().settingsFolder, settingsFolder());
        // `move` before destruction checks that the panel writes its own current position,
        // together with the virtual desktop size used to check that position at the next start.
        panel.move(123, 234);
        place = panel.pos();
    }
    const TProgramSettings stored = storedSettings();
    EXPECT_EQ(stored.JPEGQuality, 42);
    EXPECT_EQ(stored.SkinNO, 2);
    EXPECT_EQ(QPoint(stored.LastMainX, stored.LastMainY), place);
    const QSize desktop = QGuiApplication::primaryScreen()->virtualSize();
    EXPECT_EQ(QSize(stored.LastDeskWidth, stored.LastDeskHeight), desktop);
}

TEST_F(PanelTest, SessionSaveIsNotRepeatedAtDestroyWithinThirtySeconds)
{
    {
        QuorbelApp app(startup(true), services());
        TMainPanel &panel = app.panel();
        panel.Settings().JPEGQuality = 55;
        // The session save writes 55. Destroying the app right after counts as within 30 seconds,
        // so the 77 set later is never written.
        panel.EndSessionSave();
        panel.Settings().JPEGQuality = 77;
    }
    EXPECT_EQ(storedSettings().JPEGQuality, 55);
}

TEST_F(PanelTest, PortableMarkerKeepsTheSettingsBesideTheProgram)
{
    // A `Portable.db` file beside the program makes the program folder, with a trailing slash, the
    // settings folder.
    QFile marker(m_root.path() + QStringLiteral("/program/Portable.db"));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    {
        QuorbelApp app(startup(true), services());
        TMainPanel &panel = app.panel();
        EXPECT_EQ(panel.Folders().settingsFolder, m_root.path() + QStringLiteral("/program/"));
    }
    // The settings went beside the program, and the per-user settings folder was never created.
    EXPECT_TRUE(QFileInfo::exists(m_root.path() + QStringLiteral("/program/qbc.db")));
    EXPECT_FALSE(QFileInfo::exists(settingsFolder()));
}


TEST(PanelLayout, ToolbarButtonsFollowTheOptionalButtons)
{
    // Each row gives the panel width and the left edges of the minimize and close buttons for one
    // choice of optional buttons.
    const struct {
        bool magnifier, picker;
        int width, minimizeLeft, closeLeft;
    } cases[] = {{false, false, 213, 172, 190}, {true, false, 236, 195, 213}, {true, true, 259, 218, 236}};
    for (const auto &c : cases) {
        TProgramSettings settings;
        settings.IncludeMagnifier = c.magnifier;
        settings.IncludePicker = c.picker;
        const ToolbarGeometry g = TMainPanel::toolbarGeometry(settings);
        EXPECT_EQ(g.minimizeButton, QRect(c.minimizeLeft, 2, 18, 18));
        EXPECT_EQ(g.closeButton, QRect(c.closeLeft, 2, 18, 18));
        // One 23-pixel button after the other from the left edge, in slot order.
        int left = 2;
        for (int slot = 1; slot <= 8; ++slot) {
            const bool shown = slot <= 6 || (slot == 7 && c.magnifier) || (slot == 8 && c.picker);
            EXPECT_EQ(g.buttons[std::size_t(slot)].isEmpty(), !shown) << slot;
            if (!shown)
                continue;
            EXPECT_EQ(g.buttons[std::size_t(slot)], QRect(left, 26, 23, 22)) << slot;
            left += 23;
        }
        // The output button starts 6 pixels after the last command button, and the settings button
        // 6 pixels after the output button's right edge.
        EXPECT_EQ(g.outputButton.left(), left + 6);
        EXPECT_EQ(g.settingsButton.left(), g.outputButton.right() + 1 + 6);
        // The row ends inside the panel's frame.
        EXPECT_LE(g.settingsButton.right(), c.width - 3);
        EXPECT_GE(g.settingsButton.right(), c.width - 5);
    }
}

TEST(PanelHints, HintNearTheDesktopCornerMovesInside)
{
    const QRect desktop(0, 0, 1920, 1080);
    // 100 × 20 asked for near the bottom-right corner: 4 pixels taller, then moved in.
    EXPECT_EQ(hintGeometry(QRect(1900, 1070, 100, 20), desktop), QRect(1920 - 100 - 5, 1080 - 24 - 32, 100, 24));
    // Room enough: it stays where it was asked for.
    EXPECT_EQ(hintGeometry(QRect(300, 400, 100, 20), desktop), QRect(300, 400, 100, 24));
    // Just fits at the bottom (5 pixels of slack are allowed).
    EXPECT_EQ(hintGeometry(QRect(300, 1080 + 5 - 24, 100, 20), desktop).top(), 1061);
    EXPECT_EQ(hintGeometry(QRect(300, 1080 + 6 - 24, 100, 20), desktop).top(), 1080 - 24 - 32);
    // Wider than the desktop: never left of it.
    EXPECT_EQ(hintGeometry(QRect(50, 10, 3000, 20), desktop).left(), 0);
    // A desktop that starts left of the primary screen.
    EXPECT_EQ(hintGeometry(QRect(-1000, 10, 100, 20), QRect(-1280, 0, 3200, 1080)).left(), -1000);
    // The right limit is the desktop's right edge, −1280 + 3200 = 1920, so the left becomes 1920 −
    // 100 − 5 = 1815.
    EXPECT_EQ(hintGeometry(QRect(1900, 10, 100, 20), QRect(-1280, 0, 3200, 1080)).left(), 1920 - 100 - 5);
}

TEST(PanelOutput, OptionItemsAreTickedFromTheSettings)
{
    TProgramSettings settings;
    settings.UseEffects = true;
    settings.UseDropShadow = settings.UseTornEdge = settings.UseWatermark = false;
    // The edge item is unticked with all three effect flags off. It is ticked once `UseWatermark`
    // is on, and unticked again when `UseEffects` is off.
    EXPECT_FALSE(OutputDestinations::edgeOptionTicked(settings));
    settings.UseWatermark = true;
    EXPECT_TRUE(OutputDestinations::edgeOptionTicked(settings));
    settings.UseEffects = false;
    EXPECT_FALSE(OutputDestinations::edgeOptionTicked(settings));
    EXPECT_EQ(OutputDestinations::outputButtonHint(1), QStringLiteral("输出 -> 到剪贴板"));
    EXPECT_EQ(OutputDestinations::outputButtonHint(4), QStringLiteral("输出 -> 到打印机"));
    // Destination 7 gives the same text as destination 4.
    EXPECT_EQ(OutputDestinations::outputButtonHint(7), QStringLiteral("输出 -> 到打印机"));
}

TEST(PanelSkins, FourDistinctLooksAndTheEditorsOwn)
{
    QStringList sheets;
    // Skins 1–4 and the editor must give five different style sheets; `removeDuplicates` would
    // shrink the list if any matched.
    for (int skin = 1; skin <= 4; ++skin)
        sheets << panelStyleSheet(skin);
    sheets << editorStyleSheet();
    sheets.removeDuplicates();
    EXPECT_EQ(sheets.size(), 5);
    // Skin 0 gets the same sheet as skin 4.
    EXPECT_EQ(panelStyleSheet(0), panelStyleSheet(4));
    EXPECT_EQ(skinThemeName(7), QStringLiteral("OfficeC"));
    EXPECT_EQ(skinCaption(2), QStringLiteral("蓝色"));
}

TEST(PanelCursors, EveryNumberHasItsCursorExceptTheMissingSpot)
{
    LoadCustomCursors();
    for (const CustomCursorEntry &entry : customCursorEntries()) {
        // Every cursor entry except `Spot` must be in the table with a 32 × 32 picture.
        const bool expected = entry.number != CursorTable::Spot;
        EXPECT_EQ(CursorTable::has(entry.number), expected) << entry.number;
        if (expected) {
            const QPixmap picture = CursorTable::cursor(entry.number).pixmap();
            EXPECT_EQ(picture.size(), QSize(32, 32)) << entry.number;
        }
    }
    // Asking for `Spot` gives the plain arrow cursor.
    EXPECT_EQ(CursorTable::cursor(CursorTable::Spot).shape(), Qt::ArrowCursor);
    EXPECT_EQ(CursorTable::cursor(CursorTable::Pen).hotSpot(), QPoint(1, 30));
}

TEST_F(PanelTest, ControlsOfTheToolbarRowAndTheirStates)
{
    QuorbelApp app(startup(), services());
    TMainPanel &panel = app.panel();
    // Slot 5 starts at 2 + 4 × 23 = 94 on the second row (y 26).
    EXPECT_EQ(panel.commandButton(5)->geometry(), QRect(94, 26, 23, 22));
    EXPECT_FALSE(panel.commandButton(7)->isVisible());
    EXPECT_FALSE(panel.commandButton(8)->isVisible());
    // Without the magnifier button, its menu item is shown in its place.
    EXPECT_TRUE(panel.Menus().MagnifierMenu->isVisible());
    // Every mode is offered: the direct captures, the window, rectangle, freehand and scrolling
    // overlays and the two screen tools.
    for (int slot = 1; slot <= 8; ++slot) {
        EXPECT_TRUE(panel.commandButton(slot)->isEnabled()) << slot;
        EXPECT_TRUE(panel.Menus().trayItem(slot)->isEnabled()) << slot;
    }
    // The settings menu stays disabled until a settings dialog factory is wired; opening files
    // works at once.
    EXPECT_FALSE(panel.Menus().SettingsMenu->isEnabled());
    EXPECT_TRUE(panel.Menus().OpenFileMenu->isEnabled());
    // Wiring a mode is all it takes to offer it.
    panel.Controller().wireMode(6, {.create = [](QPoint) { return std::unique_ptr<CaptureOverlay>(); }});
    EXPECT_TRUE(panel.commandButton(6)->isEnabled());
    EXPECT_TRUE(panel.Menus().trayItem(6)->isEnabled());
    // Wiring the dialog factory enables the settings menu and its `Settings1` item.
    panel.wireSettingsDialog([](bool) { return std::unique_ptr<QDialog>(); });
    EXPECT_TRUE(panel.Menus().SettingsMenu->isEnabled());
    EXPECT_TRUE(panel.Menus().Settings1->isEnabled());
}

TEST_F(PanelTest, MagnifierButtonReplacesItsSettingsMenuItem)
{
    TProgramSettings settings;
    settings.IncludeMagnifier = true;
    store(settings);
    QuorbelApp app(startup(), services());
    TMainPanel &panel = app.panel();
    EXPECT_EQ(panel.width(), 236);
    // The magnifier button takes slot 7 at 2 + 6 × 23 = 140, and its menu item is hidden.
    EXPECT_TRUE(panel.commandButton(7)->isVisible());
    EXPECT_EQ(panel.commandButton(7)->geometry(), QRect(140, 26, 23, 22));
    EXPECT_FALSE(panel.Menus().MagnifierMenu->isVisible());
    // The picker item stays visible because the picker button is not included.
    EXPECT_TRUE(panel.Menus().PickColorMenu->isVisible());
}

TEST_F(PanelTest, CloseButtonOnlyMinimisesWithTheBalloonShownOnce)
{
    TProgramSettings settings;
    settings.CloseButtonOnly = true;
    store(settings);
    int balloons = 0;
    {
        QuorbelApp app(startup(), services());
        TMainPanel &panel = app.panel();
        // The balloon callback returns whether the balloon could be shown. It counts calls and
        // checks the title, the text and a 15-second time.
        panel.showBalloon = [&](const QString &title, const QString &text, int ms) {
            ++balloons;
            EXPECT_EQ(title, QStringLiteral("Quorbel Capture 已最小化。"));
            EXPECT_TRUE(text.contains(QStringLiteral("选择 \"退出\"。")));
            EXPECT_EQ(ms, 15000);
            return true;
        };
        // With `CloseButtonOnly`, the minimize button is hidden and the close button's hint reads
        // "minimize".
        EXPECT_FALSE(panel.minimizeButton()->isVisible());
        EXPECT_EQ(panel.closeButton()->toolTip(), QStringLiteral("最小化"));
        ASSERT_TRUE(panel.isVisible());
        // The close button hides the panel instead of ending the program, and the first time shows
        // the balloon.
        panel.closeButton()->click();
        EXPECT_FALSE(panel.isVisible());
        EXPECT_EQ(balloons, 1);
        // The tray click shows the panel again, so the second close click can be checked.
        panel.CoolTrayIcon1Click();
        EXPECT_TRUE(panel.isVisible());
        panel.closeButton()->click();
        EXPECT_FALSE(panel.isVisible());
        // The balloon was shown once, so `ShowMinizeTip` is set and the second close shows none.
        EXPECT_EQ(balloons, 1);
    }
    // The flag is saved, so a later run shows no balloon either.
    EXPECT_TRUE(storedSettings().ShowMinizeTip);
    QuorbelApp againApp(startup(), services());
    TMainPanel &again = againApp.panel();
    again.showBalloon = [&](const QString &, const QString &, int) {
        ++balloons;
        return true;
    };
    again.closeButton()->click();
    EXPECT_EQ(balloons, 1);
}

TEST_F(PanelTest, MinimiseTipWaitsForATrayThatCanShowIt)
{
    QuorbelApp app(startup(), services());
    TMainPanel &panel = app.panel();
    bool trayPresent = false;
    int shown = 0;
    // The balloon counts as shown only while a tray is present, and that is what the callback
    // returns.
    panel.showBalloon = [&](const QString &, const QString &, int) {
        shown += trayPresent;
        return trayPresent;
    };
    panel.BntMinimizeClick();
    EXPECT_FALSE(panel.isVisible());
    // A balloon that could not be shown leaves `ShowMinizeTip` unset, so the tip is tried again at
    // the next minimize.
    EXPECT_FALSE(panel.Settings().ShowMinizeTip);
    // Brings the panel back so it can be minimized a second time.
    panel.CoolTrayIcon1Click();
    trayPresent = true;
    panel.BntMinimizeClick();
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(panel.Settings().ShowMinizeTip);
}

TEST_F(PanelTest, WithoutCloseButtonOnlyTheCloseButtonSaysExit)
{
    QuorbelApp app(startup(), services());
    TMainPanel &panel = app.panel();
    EXPECT_TRUE(panel.minimizeButton()->isVisible());
    EXPECT_EQ(panel.minimizeButton()->toolTip(), QStringLiteral("最小化"));
    // Without `CloseButtonOnly`, the close button's hint says "exit" and the minimize button says
    // "minimize".
    EXPECT_EQ(panel.closeButton()->toolTip(), QStringLiteral("退出"));
}

TEST_F(PanelTest, DestinationMenusFollowTheChoiceAndSaveIt)
{
    QuorbelApp app(startup(), services());
    TMainPanel &panel = app.panel();
    // Destination 1 is the clipboard. Entry i of both five-entry arrays stands for destination i,
    // and only the chosen one is checked.
    panel.ToClipboardMenuClick();
    EXPECT_EQ(panel.Settings().CaptureDestination, 1);
    EXPECT_EQ(panel.outputButton()->toolTip(), QStringLiteral("输出 -> 到剪贴板"));
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(panel.Menus().destinationMenu[std::size_t(i)]->isChecked(), i == 1) << i;
        EXPECT_EQ(panel.Menus().destinationPopup[std::size_t(i)]->isChecked(), i == 1) << i;
    }
    // The choice is written to the stored settings at once, not only at destroy.
    EXPECT_EQ(storedSettings().CaptureDestination, 1);
    // The tray twin does the same.
    panel.Menus().destinationPopup[4]->trigger();
    EXPECT_EQ(panel.Settings().CaptureDestination, 4);
    EXPECT_TRUE(panel.Menus().destinationMenu[4]->isChecked());
    EXPECT_EQ(storedSettings().CaptureDestination, 4);
}

TEST_F(PanelTest, AutomaticSaveNeedsAValidFolder)
{
    QuorbelApp app(startup(), services());
    TMainPanel &panel = app.panel();
    QStringList messages;
    // Collects the message texts instead of showing a message box.
    panel.informationMessage = [&](QWidget *, const QString &text) { messages << text; };
    panel.ToClipboardMenuClick();

    // Destination 3 is automatic saving. Without a valid folder, a message appears and the earlier
    // destination 1 stays chosen and checked.
    panel.ToAutoSaveMenuClick();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("用于“自动保存”的输出文件夹未指定或无效。")));
    EXPECT_EQ(panel.Settings().CaptureDestination, 1);
    EXPECT_TRUE(panel.Menus().destinationMenu[1]->isChecked());

    // The settings dialog (once it exists) can give a folder; then the choice goes through.
    QDir().mkpath(path(QStringLiteral("shots")));
    // The factory is called with `focusOutputFolder` true and gives the folder here, standing in
    // for the user's choice in the dialog.
    panel.wireSettingsDialog([&](bool focusOutputFolder) {
        EXPECT_TRUE(focusOutputFolder);
        panel.Settings().AutoOutputFolder = path(QStringLiteral("shots/"));
        return std::unique_ptr<QDialog>();
    });
    panel.ToAutoSaveMenuClick();
    // A second message still appears, and the choice then goes through to destination 3.
    EXPECT_EQ(messages.size(), 2);
    EXPECT_EQ(panel.Settings().CaptureDestination, 3);
    EXPECT_EQ(panel.outputButton()->toolTip(), QStringLiteral("输出 -> 到文件 (自动保存)"));

    // A folder removed later sends captures to the editor at the next synchronisation.
    QDir(path(QStringLiteral("shots"))).removeRecursively();
    // Once the folder is gone, synchronising falls back to destination 0, the editor.
    panel.SyncDestinationMenus();
    EXPECT_EQ(panel.Settings().CaptureDestination, 0);
    EXPECT_TRUE(panel.Menus().destinationMenu[0]->isChecked());
}

TEST_F(PanelTest, OptionItemsAreTickedWhenTheMenusOpen)
{
    QuorbelApp app(startup(), services());
    TMainPanel &panel = app.panel();
    panel.Settings().UseCaption = true;
    panel.Settings().DisplayMouseCursor = false;
    // Opening the output list reads the ticks from the settings.
    panel.OutputListPopup();
    EXPECT_TRUE(panel.Menus().CaptionMenu->isChecked());
    EXPECT_FALSE(panel.Menus().IncludeMouseMenu->isChecked());
    // Triggering the tray twin flips the setting itself, not only the tick.
    panel.Menus().IncludeMousePopup->trigger();
    EXPECT_TRUE(panel.Settings().DisplayMouseCursor);
    // The tray popup refreshes both twins from the settings.
    panel.TrayMenuPopup();
    EXPECT_TRUE(panel.Menus().IncludeMousePopup->isChecked());
    EXPECT_TRUE(panel.Menus().IncludeMouseMenu->isChecked());
    EXPECT_TRUE(panel.Menus().CaptionPopup->isChecked());
}

TEST_F(PanelTest, TrayMenuWhileBusyOffersOnlyWhatCannotDisturbACapture)
{
    QuorbelApp app(startup(), services());
    TMainPanel &panel = app.panel();
    panel.TrayMenuPopup();
    EXPECT_TRUE(panel.Menus().MinimizeMenu->isVisible());
    // The item's text follows the panel: "minimize" while it is shown, "restore" once hidden.
    EXPECT_EQ(panel.Menus().MinimizeMenu->text(), QStringLiteral("最小化"));
    panel.hide();
    panel.TrayMenuPopup();
    EXPECT_EQ(panel.Menus().MinimizeMenu->text(), QStringLiteral("恢复"));

    panel.Busy().setBusy(true);
    panel.TrayMenuPopup();
    // While busy, the minimize item is hidden and all eight mode items and the output submenu are
    // disabled; exit and about stay enabled.
    EXPECT_FALSE(panel.Menus().MinimizeMenu->isVisible());
    for (int slot = 1; slot <= 8; ++slot)
        EXPECT_FALSE(panel.Menus().trayItem(slot)->isEnabled()) << slot;
    EXPECT_FALSE(panel.Menus().TrayOutput->menuAction()->isEnabled());
    EXPECT_TRUE(panel.Menus().Exit1->isEnabled());
    EXPECT_TRUE(panel.Menus().About1->isEnabled());

    panel.Busy().setBusy(false);
    panel.TrayMenuPopup();
    // Clearing the busy flag enables the items again at the next popup.
    EXPECT_TRUE(panel.Menus().trayItem(5)->isEnabled());
    EXPECT_TRUE(panel.Menus().TrayOutput->menuAction()->isEnabled());
}

TEST_F(PanelTest, TitleStripDragsThePanelAndTheToolbarRowDoesNot)
{
    QuorbelApp app(startup(), services());
    TMainPanel &panel = app.panel();
    panel.move(400, 300);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    // The point (60, 10) lies on the title image, which shows the move cursor.
    QWidget *title = panel.childAt(60, 10);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->objectName(), QStringLiteral("TitleImage"));
    EXPECT_EQ(title->cursor().shape(), Qt::SizeAllCursor);

    // The pointer's screen positions count, and the strip moves along under it.
    const QPoint start = title->mapToGlobal(QPoint(60, 10));
    // The press, two moves and the release are given in the title's own coordinates. The drag
    // follows the pointer's screen movement, so the total of (30, 40) moves the panel from (400,
    // 300) to (430, 340).
    QTest::mousePress(title, Qt::LeftButton, {}, QPoint(60, 10));
    QTest::mouseMove(title, title->mapFromGlobal(start + QPoint(10, 20)));
    QTest::mouseMove(title, title->mapFromGlobal(start + QPoint(30, 40)));
    QTest::mouseRelease(title, Qt::LeftButton, {}, title->mapFromGlobal(start + QPoint(30, 40)));
    EXPECT_EQ(panel.pos(), QPoint(430, 340));

    // Below the strip a press moves nothing.
    const QPoint before = panel.pos();
    // (200, 40) lies in the toolbar row; a drag started there leaves the position unchanged.
    QTest::mousePress(&panel, Qt::LeftButton, {}, QPoint(200, 40));
    QTest::mouseMove(&panel, QPoint(230, 60));
    QTest::mouseRelease(&panel, Qt::LeftButton, {}, QPoint(230, 60));
    EXPECT_EQ(panel.pos(), before);
}

// The bounding box of the pixels where two grabs of one widget differ.
QRect differingBox(const QImage &a, const QImage &b)
{
    // Starts empty. `|=` unites each differing pixel into it, so the result stays empty when the
    // images match. Both images must be the same size.
    QRect box;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                box |= QRect(x, y, 1, 1);
    return box;
}

TEST_F(PanelTest, EditorDropDownArrowsStayBesideTheCaptions)
{
    QuorbelApp app(startup(), services());
    std::unique_ptr<TMainWin> editor = app.panel().Editors().create();
    editor->setStyleSheet(editorStyleSheet());
    editor->loadPicture(Picture(8, 8));
    editor->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
    for (const char *name : {"BntSelectMode", "BntZoomTo"}) {
        auto *button = editor->frame().toolBar()->findChild<QToolButton *>(QLatin1String(name));
        ASSERT_NE(button, nullptr) << name;
        QMenu *menu = button->menu();
        // Three grabs: as shown, without the menu (so without its arrow), and with the caption
        // text transparent. Comparing neighbouring grabs isolates the arrow pixels and the caption
        // pixels.
        const QImage shown = button->grab().toImage();
        button->setMenu(nullptr);
        const QImage withoutArrow = button->grab().toImage();
        button->setStyleSheet(QStringLiteral("QToolButton { color: transparent; }"));
        const QImage withoutCaption = button->grab().toImage();
        // The button gets its style sheet and menu back before the next button is checked.
        button->setStyleSheet(QString());
        button->setMenu(menu);

        const QRect arrow = differingBox(shown, withoutArrow);
        const QRect caption = differingBox(withoutArrow, withoutCaption);
        ASSERT_FALSE(arrow.isEmpty()) << name;
        ASSERT_FALSE(caption.isEmpty()) << name;
        // The arrow's box must not overlap the caption's box.
        EXPECT_FALSE(arrow.intersects(caption)) << name << ": arrow " << arrow.x() << "," << arrow.y() << " "
                                                << arrow.width() << "x" << arrow.height() << ", caption "
                                                << caption.x() << "," << caption.y() << " " << caption.width()
                                                << "x" << caption.height();
    }
}

TEST_F(PanelTest, TrayClickWhileTheEditorIsOpenBringsTheEditorBack)
{
    QuorbelApp app(startup(true), services());
    TMainPanel &panel = app.panel();
    QTest::qWait(100);
    std::unique_ptr<TMainWin> editor = panel.Editors().create();
    // Waits until the editor really is minimized, so the tray click below has something to undo.
    editor->showMinimized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->isMinimized(); }, 2000));
    panel.Busy().setBusy(true);
    // While the editor holds the capture (busy), a tray click restores the editor, not the panel.
    panel.CoolTrayIcon1Click();
    EXPECT_TRUE(editor->isVisible());
    EXPECT_FALSE(editor->isMinimized());
    // The panel stays hidden while the editor has the capture.
    EXPECT_FALSE(panel.isVisible());
}

TEST_F(PanelTest, ExitFromTheTrayClosesTheEditorFirstAndKeepsAnUnsavedPicture)
{
    QuorbelApp app(startup(), services());
    TMainPanel &panel = app.panel();
    std::unique_ptr<TMainWin> editor = panel.Editors().create();
    editor->loadPicture(Picture(8, 8));
    editor->show();
    // An edit the user has not saved, and the user cancels the question about it.
    editor->document().edit([](Picture &picture) { picture.mutableImage().fill(Qt::red); });
    int asked = 0;
    editor->askSaveBeforeClose = [&] {
        ++asked;
        return int(QMessageBox::Cancel);
    };
    // Cancelling the save question stops the whole exit: the editor and the panel both stay.
    panel.Exit1Click();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_TRUE(panel.isVisible()) << "the program ended with an unsaved picture open";

    // Without changes the editor closes, then the panel.
    editor->askSaveBeforeClose = [&] {
        ++asked;
        return int(QMessageBox::No);
    };
    // Answering "no" lets the editor close, and then the panel closes too.
    panel.Exit1Click();
    EXPECT_FALSE(editor->isVisible());
    EXPECT_FALSE(panel.isVisible());
}

TEST_F(PanelTest, SkinMenuSwitchesTheLookAndSavesIt)
{
    QuorbelApp app(startup(), services());
    TMainPanel &panel = app.panel();
    // The first skin item stands for skin 1. Triggering it applies that style sheet, checks only
    // this item and saves the number at once.
    panel.Menus().skinItems[0]->trigger();
    EXPECT_EQ(panel.Settings().SkinNO, 1);
    EXPECT_EQ(panel.styleSheet(), panelStyleSheet(1));
    EXPECT_TRUE(panel.Menus().skinItems[0]->isChecked());
    EXPECT_FALSE(panel.Menus().skinItems[1]->isChecked());
    EXPECT_EQ(storedSettings().SkinNO, 1);
    // "蓝色" is offered: this is never a legacy system.
    EXPECT_TRUE(panel.Menus().skinItems[1]->isVisible());
}

TEST_F(PanelTest, HotkeyHintsAndTrayShortcutsShowTheRegisteredKeys)
{
    TProgramSettings settings;
    // Modifier value 3 together with the key 'M' gives Ctrl+Alt+M for slot 7.
    settings.HotkeyCtrl7 = 3; // Ctrl+Alt
    settings.HotkeyCode7 = 'M';
    store(settings);
    QuorbelApp app(startup(), services());
    TMainPanel &panel = app.panel();
    // Slot 5's hint is its caption followed by the key text in angle brackets. The key is the
    // default slot 5 code 44 with no modifier, and the fake service registered it.
    EXPECT_EQ(panel.commandButton(5)->toolTip(),
              QStringLiteral("捕捉全屏幕 <") + HotkeyText(0, 44) + QLatin1Char('>'));
    EXPECT_EQ(panel.Menus().trayItem(7)->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_M));
    // Slot 8 has no key, so its tray item has no shortcut and its hint is the caption alone.
    EXPECT_EQ(panel.Menus().trayItem(8)->shortcut(), QKeySequence());
    EXPECT_EQ(panel.commandButton(8)->toolTip(), QStringLiteral("屏幕取色器"));
    EXPECT_TRUE(hotkeys.isRegistered(44, 0));
}

TEST_F(PanelTest, HotkeysHeldElsewhereAreReportedAtStartUp)
{
    // The fake service refuses these two combinations as taken by another program.
    hotkeys.holdElsewhere(44, 0);
    hotkeys.holdElsewhere(44, 4);
    QString report;
    // Captures the text of the next modal message box and closes it, so the test does not block on
    // it.
    onNextModal(closeMessageBox(report));
    QuorbelApp app(startup(), services());
    TMainPanel &panel = app.panel();
    // The report comes once the panel is up and the event loop runs.
    EXPECT_TRUE(report.isEmpty());
    EXPECT_TRUE(panel.isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !report.isEmpty(); }, 5000));
    EXPECT_TRUE(report.startsWith(QStringLiteral("无法注册下面的快捷键，它已经被其他程序使用!")));
    EXPECT_TRUE(report.contains(QStringLiteral("-->  \"捕捉全屏幕\"")));
    EXPECT_TRUE(report.contains(QStringLiteral("-->  \"捕捉活动窗口\"")));
    // The refused slots show no key and no shortcut; the others still work.
    EXPECT_EQ(panel.commandButton(5)->toolTip(), QStringLiteral("捕捉全屏幕"));
    EXPECT_EQ(panel.Menus().trayItem(1)->shortcut(), QKeySequence());
    EXPECT_TRUE(panel.commandButton(3)->toolTip().endsWith(QLatin1Char('>')));
}

TEST_F(PanelTest, ShownPanelTrimsTheWorkingSetNowAndTwoSecondsLater)
{
    QuorbelApp app(startup(true), services());
    TMainPanel &panel = app.panel();
    QTest::qWait(100);
    int trims = 0;
    // Counts the panel's trim signal.
    QObject::connect(&panel, &TMainPanel::workingSetTrimmed, [&] { ++trims; });
    panel.ShowPanel();
    // Showing the panel trims once right away, and a second trim follows after about two seconds.
    EXPECT_EQ(trims, 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return trims == 2; }, 4000));
    // No trim in the middle of a capture.
    panel.ScheduleWorkingSetTrim();
    panel.Busy().setBusy(true);
    QTest::qWait(2300);
    EXPECT_EQ(trims, 3);
}

TEST_F(PanelTest, HintsOfThePanelUseTheFlatHintWindow)
{
    QuorbelApp app(startup(), services());
    TMainPanel &panel = app.panel();
    QToolButton *button = panel.commandButton(1);
    // A tooltip help event on a command button makes the panel show its own hint window instead of
    // the toolkit's tooltip, with the button's tooltip text.
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), button->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(button, &help);
    ASSERT_NE(panel.Hints().hintWindow(), nullptr);
    EXPECT_TRUE(panel.Hints().hintWindow()->isVisible());
    EXPECT_EQ(panel.Hints().hintWindow()->text(), button->toolTip());
    QEvent leave(QEvent::Leave);
    // A leave event on the button hides the hint window.
    QApplication::sendEvent(button, &leave);
    EXPECT_FALSE(panel.Hints().hintWindow()->isVisible());
}

} // namespace
