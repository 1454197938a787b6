// The settings window driven as a user drives it: typed text, clicks, the message boxes and the
// dialogs it opens.

#include "DialogDriver.h"

#include "app/HotkeyRegistrations.h"
#include "platform/fake/FakeHotkeyService.h"
#include "platform/fake/FakeKeyboardGrab.h"
#include "settings/TProgramSettings.h"
#include "settings_ui/SettingsControls.h"
#include "settings_ui/SettingsRules.h"
#include "settings_ui/TFileTemplateWin.h"
#include "settings_ui/THotkeyWin.h"
#include "settings_ui/TSettingsWin.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// What a message box showed.
struct Shown {
    // The message text as the box showed it.
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // Only the Ok and Cancel captions are recorded, in that order. A box with only OK gives a
    // one-item list.
    QStringList buttons; // OK's caption, then Cancel's when there is one
};

// Each test gets its own temporary folder, settings, hotkey service and log. The settings window
// is reopened through `open()` as many times as a test needs.
class SettingsWinTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An `ASSERT` in `SetUp` ends the test before any body runs if the temporary folder could
        // not be made.
        ASSERT_TRUE(temp.isValid());
        // Both autostart folders lie inside the temporary folder. Only the all-users folder is
        // created here.
        autostart = {temp.filePath(QStringLiteral("config/autostart")),
            temp.filePath(QStringLiteral("xdg/autostart"))};
        QDir().mkpath(autostart.allUsers);
        // Registers the hotkeys of the default settings before any window opens, so tests can
        // compare the release and register calls against a known starting set.
        registrations.RegisterHotkeys(settings, false);
    }

    // Builds a fresh set of hooks and a new window; `make_unique` destroys any window opened
    // earlier. Most hooks append a word to `log`, so tests can check which ones ran and in what
    // order. `before` is taken after the window is shown, so anything the constructor stores (such
    // as default templates) counts as the baseline.
    void open(bool focusOutputFolder = false)
    {
        SettingsWinHooks hooks;
        hooks.releaseHotkeys = [this] {
            log << QStringLiteral("release");
            registrations.ReleaseHotkeys();
        };
        hooks.registerHotkeys = [this] {
            log << QStringLiteral("register");
            // Registration passes a callback that collects conflict messages into `conflicts`.
            registrations.RegisterHotkeys(settings, true, [this](const QString &m) { conflicts << m; });
        };
        hooks.switchToEditorDestination = [this] {
            log << QStringLiteral("toEditor");
            // Mirrors a switch to the editor destination by setting `CaptureDestination` to 0,
            // which the folder-clearing test checks.
            settings.CaptureDestination = 0;
        };
        hooks.setEditorBackground = [this](TColor) { log << QStringLiteral("background"); };
        hooks.applyCloseButtonMode = [this] { log << QStringLiteral("closeButton"); };
        hooks.layoutPanelButtons = [this] { log << QStringLiteral("layout"); };
        // Template lists and committed settings are written straight into the fixture's
        // `settings`, so tests read what the window stored there.
        hooks.storeTemplateList = [this](const QString &list) { settings.TemplateList = list; };
        hooks.commitSettings = [this](const TProgramSettings &stored) { settings = stored; };
        hooks.saveSettings = [this] {
            log << QStringLiteral("save");
            // Settings are saved into the temporary folder. `LoadSettings(temp.path(),
            // temp.path())` later reads them back as a restart would.
            EXPECT_TRUE(SaveSettings(settings, temp.path()));
        };
        // Reads `freed` each time it is called, so a test sets it before `open()`. The restore
        // hook empties it and returns "restored" as its message.
        hooks.freedDesktopShortcuts = [this] { return freed; };
        // The hint is copied when the window opens, so it must be set before `open()`.
        hooks.desktopKeyBindingHint = keyBindingHint;
        hooks.restoreDesktopShortcuts = [this] {
            log << QStringLiteral("restore");
            freed.clear();
            return QStringLiteral("restored");
        };
        hooks.keyboardGrab = &grab;
        hooks.autostart = autostart;
        hooks.executable = QStringLiteral("/usr/bin/quorbel-capture");
        dialog = std::make_unique<TSettingsWin>(settings, hooks, focusOutputFolder);
        dialog->show();
        ASSERT_TRUE(waitActive(dialog.get()));
        before = settings;
    }

    // Looks up a named control through the window and records a failure naming it if it is
    // missing. A null pointer is still returned in that case.
    template <typename T> T *control(const char *name)
    {
        T *widget = dialog->control<T>(name);
        EXPECT_TRUE(widget) << name;
        return widget;
    }
    // Types into a field as a user does: everything selected, then the keys.
    void type(QWidget *field, const QString &text)
    {
        // A combo box or other compound control is typed into through its first child `QLineEdit`.
        QLineEdit *edit = qobject_cast<QLineEdit *>(field);
        if (!edit)
            edit = field->findChild<QLineEdit *>();
        ASSERT_TRUE(edit);
        edit->setFocus();
        edit->selectAll();
        // With empty text, Delete removes the selected contents, since `keyClicks` with an empty
        // string would type nothing.
        if (text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Delete);
        else
            QTest::keyClicks(edit, text);
    }
    void click(QAbstractButton *button) { QTest::mouseClick(button, Qt::LeftButton); }
    void clickOk() { click(control<QPushButton>("BntOK")); }
    // Answers the next message box with `button` and keeps what it showed.
    void answer(QMessageBox::StandardButton button, Shown *shown)
    {
        // Must be set up before the click that opens the box, because that click does not return
        // until the box closes. Records the text, icon and the Ok/Cancel captions, then presses
        // `button`.
        onNextModal<QMessageBox>([button, shown](QMessageBox *box) {
            shown->text = box->text();
            shown->icon = box->icon();
            for (QMessageBox::StandardButton standard : {QMessageBox::Ok, QMessageBox::Cancel})
                if (QAbstractButton *b = box->button(standard))
                    shown->buttons << b->text();
            box->button(button)->click();
        });
    }
    // Formats are indices 0 to 5 of the format list; see the table in
    // `ControlsAppearWithTheirChoices`.
    void pickFormat(int format) { control<QComboBox>("AutoOutputFormat")->setCurrentIndex(format); }

    QTemporaryDir temp;
    AutostartFolders autostart;
    TProgramSettings settings;
    // The settings as they were right after the last `open()`. Tests compare against it to show
    // that nothing was stored.
    TProgramSettings before;
    FakeHotkeyService service;
    HotkeyRegistrations registrations {service};
    FakeKeyboardGrab grab;
    QStringList log;
    // Conflict messages passed to the callback during re-registration.
    QStringList conflicts;
    QStringList freed;
    QString keyBindingHint;
    // Owns the window that is currently open. Each `open()` replaces it.
    std::unique_ptr<TSettingsWin> dialog;
};

} // namespace

// Moves many settings away from their defaults, then checks that each control shows the stored
// value.
TEST_F(SettingsWinTest, ShowsTheSettings)
{
    settings.DelayBeforeCapture = 7;
    settings.CloseButtonOnly = true;
    settings.IncludePicker = true;
    settings.UseScreenDPI = false;
    settings.DPI = 300;
    settings.AutoOutputFolder = temp.path() + QStringLiteral("/");
    settings.AutoOutputFormat = 2;
    settings.AutoJPEGQuality = 75;
    settings.MagnifierSize = 9;
    settings.MouseWheelZoom = false;
    // Code 124 gives slot 7 a key that has no key text of its own.
    settings.HotkeyCode7 = 124; // F13: a key without a key text
    open();

    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("设置"));
    EXPECT_EQ(dialog->size(), QSize(723, 515));
    EXPECT_EQ(control<NumberEdit>("DelayBeforeCapture")->text(), QStringLiteral("7"));
    EXPECT_EQ(control<QComboBox>("CloseButtonOnly")->currentText(), QStringLiteral("最小化到系统图盘区"));
    EXPECT_FALSE(control<QCheckBox>("IncludeMagnifier")->isChecked());
    EXPECT_TRUE(control<QCheckBox>("IncludePicker")->isChecked());
    // `UseScreenDPI` false selects index 1, and the DPI list is visible only in that case.
    EXPECT_EQ(control<QComboBox>("UseScreenDPI")->currentIndex(), 1);
    EXPECT_TRUE(control<QComboBox>("DPI")->isVisible());
    EXPECT_EQ(control<QComboBox>("DPI")->currentText(), QStringLiteral("300"));
    EXPECT_EQ(control<QLineEdit>("AutoOutputFolder")->text(), settings.AutoOutputFolder);
    EXPECT_EQ(control<QComboBox>("AutoJPEGQuality")->currentText(), QStringLiteral("75"));
    EXPECT_EQ(control<QComboBox>("MagnifierSize")->currentText(), QStringLiteral("全屏"));
    EXPECT_EQ(control<QComboBox>("MouseWheelZoom")->currentText(), QStringLiteral("向上滚动 / 向下滚动"));
    // The background was not set, so the default of 200, 200, 200 is shown.
    EXPECT_EQ(control<ColorField>("EditorBackgroundColor")->color(), makeTColor(200, 200, 200));

    // Slots with a key in blue bold, slots without one in black.
    const struct {
        int slot;
        QString text;
        bool hasKey;
    } fields[] = {{1, HotkeyText(4, 44), true}, {6, HotkeyText(3, 44), true},
        {7, QStringLiteral("(无)"), true}, {8, QStringLiteral("(无)"), false}};
    for (const auto &f : fields) {
        ClickField *field = dialog->hotkeyField(f.slot);
        EXPECT_EQ(field->text(), f.text) << f.slot;
        EXPECT_EQ(field->font().bold(), f.hasKey) << f.slot;
        EXPECT_EQ(
            field->palette().color(QPalette::WindowText), f.hasKey ? QColor(Qt::blue) : QColor(Qt::black))
            << f.slot;
        EXPECT_EQ(field->cursor().shape(), Qt::PointingHandCursor);
    }

    // The expected font family depends on the screen's logical DPI: one family at exactly 96,
    // another otherwise.
    const QString family
        = screenLogicalDpi() == 96 ? QStringLiteral("MS Sans Serif") : QStringLiteral("Arial");
    for (const char *name : {"AutoOutputFolder", "CloseButtonOnly", "UseScreenDPI", "DPI", "FilenameTemplate",
             "MagnifierRatio", "MagnifierSize", "MagnifierShape", "MouseWheelZoom"})
        EXPECT_EQ(dialog->control<QWidget>(name)->font().family(), family) << name;
}

TEST_F(SettingsWinTest, EmptyTemplateListGetsTheTwoDefaults)
{
    settings.TemplateList.clear();
    open();
    // Opening with an empty list stores the two default templates through `storeTemplateList`,
    // each ending in "\r\n". The first one becomes the current template.
    EXPECT_EQ(settings.TemplateList, QStringLiteral("$Y-$M-$D_$H$N$S\r\n屏幕截图#####\r\n"));
    auto *templates = control<QComboBox>("FilenameTemplate");
    ASSERT_EQ(templates->count(), 2);
    EXPECT_EQ(templates->itemText(1), QStringLiteral("屏幕截图#####"));
    EXPECT_EQ(templates->currentText(), QStringLiteral("$Y-$M-$D_$H$N$S"));
}

TEST_F(SettingsWinTest, InvalidTemplateKeepsTheDialogOpenAndStoresNothing)
{
    // Rejected templates: one containing "/", one containing "\\", a lone "*", and spaces only.
    // Each round reopens the window and ticks a box, so an unsaved change exists that must not be
    // stored.
    for (const char *typed : {"shots/$Y", "a\\b", "*", "   "}) {
        open();
        control<QCheckBox>("DisplayMouseCursor")->setChecked(true);
        type(control<QComboBox>("FilenameTemplate"), QString::fromUtf8(typed));
        Shown shown;
        answer(QMessageBox::Ok, &shown);
        clickOk();
        EXPECT_EQ(shown.text, QStringLiteral("名称模版是空的或无效的!")) << typed;
        EXPECT_EQ(shown.icon, QMessageBox::Information);
        EXPECT_EQ(shown.buttons, QStringList {QStringLiteral("确定")});
        EXPECT_TRUE(dialog->isVisible()) << typed;
        EXPECT_EQ(dialog->focusWidget(), control<QComboBox>("FilenameTemplate")) << typed;
        EXPECT_TRUE(settings == before) << typed;
        EXPECT_FALSE(log.contains(QStringLiteral("save"))) << typed;
        // Closes the window so the next round starts fresh.
        dialog->reject();
    }
}

TEST_F(SettingsWinTest, MissingOutputFolderIsCreatedWhenTheUserAgrees)
{
    // Three folder levels that do not exist yet, so creating the folder needs every parent made
    // too.
    const QString folder = temp.filePath(QStringLiteral("shots/2024/new"));
    open();
    // Leading and trailing spaces are typed. The stored folder is expected trimmed and ending in
    // "/".
    type(control<QLineEdit>("AutoOutputFolder"), QStringLiteral("  ") + folder + QStringLiteral(" "));
    Shown shown;
    answer(QMessageBox::Ok, &shown);
    clickOk();
    EXPECT_EQ(shown.text,
        QStringLiteral("输出文件夹 \"") + folder + QStringLiteral("\" 不存在。\n\n你要创建它吗？"));
    EXPECT_EQ(shown.icon, QMessageBox::Question);
    EXPECT_EQ(shown.buttons, (QStringList {QStringLiteral("确定"), QStringLiteral("取消")}));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(settings.AutoOutputFolder, folder + QStringLiteral("/"));
    // The new folder must also be in the saved file, not just in memory.
    EXPECT_EQ(LoadSettings(temp.path(), temp.path()).AutoOutputFolder, folder + QStringLiteral("/"));
}

TEST_F(SettingsWinTest, OutputFolderNotCreatedKeepsTheDialogOpen)
{
    // Declined, and impossible (a file stands where a folder should be).
    QFile blocker(temp.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const struct {
        QString folder;
        QMessageBox::StandardButton button;
        QString secondMessage;
    } cases[] = {
        {temp.filePath(QStringLiteral("declined")), QMessageBox::Cancel, QString()},
        {temp.filePath(QStringLiteral("file/sub")), QMessageBox::Ok, QStringLiteral("创建文件夹失败!")},
    };
    for (const auto &c : cases) {
        open();
        type(control<QLineEdit>("AutoOutputFolder"), c.folder);
        Shown question, failure;
        answer(c.button, &question);
        if (!c.secondMessage.isEmpty())
            onNextModal<QMessageBox>(
                [&failure](QMessageBox *box) {
                    failure.text = box->text();
                    failure.icon = box->icon();
                    box->button(QMessageBox::Ok)->click();
                },
                nullptr);
        clickOk();
        if (!c.secondMessage.isEmpty()) {
            // Gives the failure box's handler time to run before its record is checked.
            QTest::qWait(50);
            EXPECT_EQ(failure.text, c.secondMessage);
            EXPECT_EQ(failure.icon, QMessageBox::Critical);
        }
        EXPECT_TRUE(dialog->isVisible());
        // In both cases no folder is made, the window stays open with focus on the folder field,
        // and settings stay as they were.
        EXPECT_FALSE(QFileInfo(c.folder).isDir());
        EXPECT_EQ(dialog->focusWidget(), control<QLineEdit>("AutoOutputFolder"));
        EXPECT_TRUE(settings == before);
        dialog->reject();
    }
}

// With destination 3 an empty folder is accepted, but the destination is switched to the editor
// before saving, as the log order shows.
TEST_F(SettingsWinTest, ClearingTheFolderOfTheAutomaticSaveSwitchesToTheEditor)
{
    settings.AutoOutputFolder = temp.path() + QStringLiteral("/");
    settings.CaptureDestination = 3;
    open();
    type(control<QLineEdit>("AutoOutputFolder"), QString());
    clickOk();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(settings.CaptureDestination, 0);
    EXPECT_EQ(settings.AutoOutputFolder, QString());
    EXPECT_EQ(log, (QStringList {"toEditor", "save"}));

    // With another destination the empty folder is simply stored.
    settings.AutoOutputFolder = temp.path() + QStringLiteral("/");
    // With destination 1 an empty folder is stored as it is, and the switch hook does not run.
    settings.CaptureDestination = 1;
    log.clear();
    open();
    type(control<QLineEdit>("AutoOutputFolder"), QString());
    clickOk();
    EXPECT_EQ(settings.CaptureDestination, 1);
    EXPECT_EQ(log, (QStringList {"save"}));
}

TEST_F(SettingsWinTest, TypedNumbersFallBackOrAreKeptForTheNextLoad)
{
    const int screen = screenLogicalDpi();
    // `stored` is the value in memory after OK, and `afterRestart` is what loading the saved file
    // gives back. For example, quality 20 is kept by the window but loads as 90, and delay 999 is
    // kept but loads as 0, while quality 5 falls back to 90 at once. Text that is not a number
    // falls back too: quality 90, delay 0, counter 1, DPI the screen's.
    const struct {
        const char *control;
        QString typed;
        // Pointer to the `int` member that the case checks, read with `.*`.
        int TProgramSettings::*member;
        int stored;
        int afterRestart;
    } cases[] = {
        {"AutoJPEGQuality", "5", &TProgramSettings::AutoJPEGQuality, 90, 90},
        {"AutoJPEGQuality", "20", &TProgramSettings::AutoJPEGQuality, 20, 90},
        {"AutoJPEGQuality", "100", &TProgramSettings::AutoJPEGQuality, 100, 100},
        {"AutoJPEGQuality", "best", &TProgramSettings::AutoJPEGQuality, 90, 90},
        {"DelayBeforeCapture", "999", &TProgramSettings::DelayBeforeCapture, 999, 0},
        {"DelayBeforeCapture", "600", &TProgramSettings::DelayBeforeCapture, 600, 600},
        {"DelayBeforeCapture", "soon", &TProgramSettings::DelayBeforeCapture, 0, 0},
        {"AutoSerial", "32", &TProgramSettings::AutoSerial, 32, 32},
        {"AutoSerial", "x", &TProgramSettings::AutoSerial, 1, 1},
        {"DPI", "300", &TProgramSettings::DPI, 300, 300},
        {"DPI", "7", &TProgramSettings::DPI, screen, screen},
        {"DPI", "high", &TProgramSettings::DPI, screen, screen},
    };
    for (const auto &c : cases) {
        // Each case starts from default settings, with a template containing "###". Format 2 and
        // index 1 of `UseScreenDPI` are then chosen, so the counter, quality and DPI controls are
        // all shown.
        settings = TProgramSettings();
        settings.FilenameTemplate = QStringLiteral("shot###");
        open();
        pickFormat(2);
        control<QComboBox>("UseScreenDPI")->setCurrentIndex(1);
        type(dialog->control<QWidget>(c.control), c.typed);
        clickOk();
        EXPECT_FALSE(dialog->isVisible()) << c.control << " " << c.typed.toStdString();
        EXPECT_EQ(settings.*c.member, c.stored) << c.control << " " << c.typed.toStdString();
        EXPECT_EQ(LoadSettings(temp.path(), temp.path()).*c.member, c.afterRestart)
            << c.control << " " << c.typed.toStdString();
    }
}

// Runs once with the Cancel button and once with Escape. Each run changes a box, the template and
// the startup choice before closing.
TEST_F(SettingsWinTest, CancelAndEscapeStoreNothing)
{
    for (const bool escape : {false, true}) {
        open();
        control<QCheckBox>("AudioNotification")->setChecked(false);
        type(control<QComboBox>("FilenameTemplate"), QStringLiteral("other"));
        control<QCheckBox>("RunAtStartup")->setChecked(true);
        if (escape)
            QTest::keyClick(dialog.get(), Qt::Key_Escape);
        else
            click(control<QPushButton>("BntCancel"));
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_TRUE(settings == before);
        EXPECT_FALSE(QFile::exists(StartupShortcutPath(autostart, StartupKind::User)));
        // An empty log shows that no hook ran, not even saving.
        EXPECT_TRUE(log.isEmpty()) << log.join(',').toStdString();
    }
}

TEST_F(SettingsWinTest, OkAppliesWhatChangedBeforeSaving)
{
    open();
    // Index 1 of the close-button list stores `CloseButtonOnly` as true.
    control<QComboBox>("CloseButtonOnly")->setCurrentIndex(1);
    // Clicking the magnifier picture ticks its check box.
    QTest::mouseClick(control<ClickField>("MagnifierPicture"), Qt::LeftButton);
    EXPECT_TRUE(control<QCheckBox>("IncludeMagnifier")->isChecked());
    // The colour dialog opens with the current background colour. It is answered with 10, 20, 30.
    onNextModal<QColorDialog>([](QColorDialog *chooser) {
        EXPECT_EQ(chooser->currentColor(), QColor(200, 200, 200));
        EXPECT_EQ(chooser->windowTitle(), QStringLiteral("颜色"));
        const auto *buttons = chooser->findChild<QDialogButtonBox *>();
        ASSERT_TRUE(buttons);
        EXPECT_EQ(buttons->button(QDialogButtonBox::Ok)->text(), QStringLiteral("确定"));
        EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
        chooser->setCurrentColor(QColor(10, 20, 30));
        chooser->accept();
    });
    QTest::mouseClick(control<ColorField>("EditorBackgroundColor"), Qt::LeftButton);
    EXPECT_EQ(control<ColorField>("EditorBackgroundColor")->color(), makeTColor(10, 20, 30));
    control<QComboBox>("MagnifierShape")->setCurrentIndex(0);
    control<QComboBox>("DropToFullScreenViewer")->setCurrentIndex(1);
    clickOk();
    // Changes are applied through their hooks in a fixed order before the save.
    EXPECT_EQ(log, (QStringList {"background", "closeButton", "layout", "save"}));
    EXPECT_TRUE(settings.CloseButtonOnly);
    EXPECT_TRUE(settings.IncludeMagnifier);
    EXPECT_EQ(settings.EditorBackgroundColor, makeTColor(10, 20, 30));
    EXPECT_EQ(settings.MagnifierShape, 0);
    EXPECT_TRUE(settings.DropToFullScreenViewer);

    // Nothing changed: nothing applied, only saved; no hotkey work either.
    log.clear();
    open();
    clickOk();
    EXPECT_EQ(log, (QStringList {"save"}));
}

TEST_F(SettingsWinTest, CancelledHotkeyEditorsGiveTheOldHotkeysBack)
{
    // Lists the service's registrations as "modifiers+key" strings so whole sets can be compared.
    const auto registered = [this] {
        QStringList combos;
        for (const auto &r : service.registrations())
            combos << QStringLiteral("%1+%2").arg(r.modifiers).arg(r.virtualKey);
        return combos;
    };
    const QStringList original = registered();
    // The default settings register six hotkeys in `SetUp`.
    ASSERT_EQ(original.size(), 6);
    open();

    bool releasedWhileOpen = false;
    // While the editor is open, every hotkey is already released and the keyboard grab belongs to
    // the editor's window. A key is typed and then cancelled.
    onNextModal<THotkeyWin>([&](THotkeyWin *editor) {
        releasedWhileOpen = service.registrations().empty();
        EXPECT_TRUE(waitActive(editor));
        EXPECT_EQ(grab.window(), editor->winId());
        QTest::keyClick(editor->field(), Qt::Key_M, Qt::ControlModifier | Qt::AltModifier);
        QTest::mouseClick(editor->cancelButton(), Qt::LeftButton);
    });
    QTest::mouseClick(dialog->hotkeyField(7), Qt::LeftButton);
    EXPECT_TRUE(releasedWhileOpen);
    EXPECT_FALSE(grab.grabbed());
    // Cancelling leaves slot 7 at `{0, 0}`, but opening an editor still counts as an edit.
    EXPECT_EQ(dialog->workingHotkey(7), (HotkeyBinding {0, 0}));
    EXPECT_TRUE(dialog->HotkeysEdited());

    // A second editor accepted, then the settings window cancelled.
    onNextModal<THotkeyWin>([](THotkeyWin *editor) {
        QTest::keyClick(editor->field(), Qt::Key_F5);
        QTest::mouseClick(editor->okButton(), Qt::LeftButton);
    });
    QTest::mouseClick(dialog->hotkeyField(1), Qt::LeftButton);
    EXPECT_EQ(dialog->hotkeyField(1)->text(), QStringLiteral("F5"));
    // The accepted F5 is shown in the field, but nothing is registered yet: registration waits for
    // the settings window to close.
    EXPECT_TRUE(service.registrations().empty());

    click(control<QPushButton>("BntCancel"));
    // One release per editor, then a single register when the window is cancelled. This brings
    // back exactly the original six, and `HotkeyCode1` stays 44.
    EXPECT_EQ(log, (QStringList {"release", "release", "register"}));
    EXPECT_EQ(registered(), original);
    EXPECT_EQ(settings.HotkeyCode1, 44);
    EXPECT_FALSE(dialog->HotkeysEdited());
}

TEST_F(SettingsWinTest, NewHotkeyIsStoredAndRegistered)
{
    open();
    onNextModal<THotkeyWin>([](THotkeyWin *editor) {
        // Ctrl+Alt+M is stored as modifiers 3 and code 77.
        QTest::keyClick(editor->field(), Qt::Key_M, Qt::ControlModifier | Qt::AltModifier);
        QTest::mouseClick(editor->okButton(), Qt::LeftButton);
    });
    QTest::mouseClick(dialog->hotkeyField(7), Qt::LeftButton);
    EXPECT_EQ(dialog->hotkeyField(7)->text(), QStringLiteral("Ctrl+Alt+M"));
    EXPECT_TRUE(dialog->hotkeyField(7)->font().bold());
    clickOk();
    // The hotkey is saved before it is registered again.
    EXPECT_EQ(log, (QStringList {"release", "save", "register"}));
    EXPECT_EQ(settings.HotkeyCtrl7, 3);
    EXPECT_EQ(settings.HotkeyCode7, 77);
    EXPECT_TRUE(service.isRegistered(77, 3));
    EXPECT_TRUE(registrations.registered(7));
    EXPECT_TRUE(conflicts.isEmpty());
    EXPECT_TRUE(dialog->HotkeysChanged());
}

TEST_F(SettingsWinTest, StartupEntryFollowsTheCheckBox)
{
    // One entry path for the user folder and one for the all-users folder.
    const QString user = StartupShortcutPath(autostart, StartupKind::User);
    const QString allUsers = StartupShortcutPath(autostart, StartupKind::AllUsers);
    open();
    auto *box = control<QCheckBox>("RunAtStartup");
    EXPECT_TRUE(box->isEnabled());
    EXPECT_FALSE(box->isChecked());
    box->setChecked(true);
    clickOk();
    QFile entry(user);
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    // The entry runs the configured executable with "-Silent".
    EXPECT_TRUE(entry.readAll().contains("\nExec=/usr/bin/quorbel-capture -Silent\n"));

    // An entry for all users as well: both go when the box is cleared.
    ASSERT_TRUE(QFile::copy(user, allUsers));
    open();
    box = control<QCheckBox>("RunAtStartup");
    EXPECT_TRUE(box->isChecked());
    box->setChecked(false);
    clickOk();
    EXPECT_FALSE(QFile::exists(user));
    EXPECT_FALSE(QFile::exists(allUsers));

    // Only the all-users entry: it is recognised too.
    ASSERT_TRUE(QFile(allUsers).open(QIODevice::WriteOnly));
    open();
    EXPECT_TRUE(control<QCheckBox>("RunAtStartup")->isChecked());
    dialog->reject();

    // No folder for either: the choice is not offered.
    autostart = {QString(), temp.filePath(QStringLiteral("missing"))};
    open();
    EXPECT_FALSE(control<QCheckBox>("RunAtStartup")->isEnabled());
    EXPECT_FALSE(control<QCheckBox>("RunAtStartup")->isChecked());
}

TEST_F(SettingsWinTest, ControlsAppearWithTheirChoices)
{
    open();
    // Each format shows at most one of the three lists, with its label. Formats 0, 4 and 5 show no
    // label and no list.
    const struct {
        int format;
        QString label; // empty: no label
        const char *list;
    } formats[] = {{0, QString(), nullptr}, {1, QStringLiteral("颜色 :"), "AutoGIFColor"},
        {2, QStringLiteral("品质 :"), "AutoJPEGQuality"}, {3, QStringLiteral("颜色 :"), "AutoPNG16M"},
        {4, QString(), nullptr}, {5, QString(), nullptr}};
    for (const auto &f : formats) {
        pickFormat(f.format);
        auto *label = control<QLabel>("QualityLabel");
        EXPECT_EQ(label->isVisible(), !f.label.isEmpty()) << f.format;
        if (!f.label.isEmpty()) {
            EXPECT_EQ(label->text(), f.label);
        }
        for (const char *list : {"AutoGIFColor", "AutoJPEGQuality", "AutoPNG16M"})
            EXPECT_EQ(control<QComboBox>(list)->isVisible(), f.list && qstrcmp(f.list, list) == 0)
                << f.format << " " << list;
    }

    auto *dpi = control<QComboBox>("DPI");
    EXPECT_FALSE(dpi->isVisible());
    control<QComboBox>("UseScreenDPI")->setCurrentIndex(1);
    EXPECT_TRUE(dpi->isVisible());

    // The counter controls follow "#" in the template; the reset button a counter other than 1.
    auto *serial = control<NumberEdit>("AutoSerial");
    auto *reset = control<QPushButton>("BntResetSerial");
    EXPECT_FALSE(serial->isVisible());
    EXPECT_FALSE(reset->isVisible());
    type(control<QComboBox>("FilenameTemplate"), QStringLiteral("shot###"));
    EXPECT_TRUE(serial->isVisible());
    EXPECT_FALSE(reset->isVisible());
    type(serial, QStringLiteral("40"));
    EXPECT_TRUE(reset->isVisible());
    EXPECT_EQ(reset->toolTip(), QStringLiteral("重置 # 到 1"));
    click(reset);
    EXPECT_EQ(serial->text(), QStringLiteral("1"));
    EXPECT_FALSE(reset->isVisible());

    // The arrows stay in the range, starting from a typed number outside it.
    auto *delay = control<NumberEdit>("DelayBeforeCapture");
    type(delay, QStringLiteral("999"));
    delay->stepBy(1);
    EXPECT_EQ(delay->text(), QStringLiteral("600"));
    delay->stepBy(-1);
    EXPECT_EQ(delay->text(), QStringLiteral("599"));

    // The help box starts with the line for "#" and ends with its worked filename example.
    Shown help;
    answer(QMessageBox::Ok, &help);
    click(control<QToolButton>("BntTemplateHelp"));
    EXPECT_TRUE(help.text.startsWith(QStringLiteral("#  - 一个连续的阿拉伯数字\n$Y -  年\n")));
    EXPECT_TRUE(help.text.endsWith(QStringLiteral("会被命名为 ScreenShot00032.jpg")));
    EXPECT_EQ(control<QToolButton>("BntTemplateHelp")->toolTip(), QStringLiteral("帮助"));
}

TEST_F(SettingsWinTest, TemplateListEditorReloadsTheItemsNotTheTemplate)
{
    // Two templates are stored. Text typed into the combo box must survive reloading the items.
    settings.TemplateList = QStringLiteral("a\r\nb\r\n");
    open();
    type(control<QComboBox>("FilenameTemplate"), QStringLiteral("typed#"));
    onNextModal<TFileTemplateWin>([](TFileTemplateWin *editor) {
        // The add prompt opens from inside the template editor, so its handler is set up there,
        // with the editor given as the prompt's parent.
        onNextModal<QInputDialog>(
            [](QInputDialog *input) {
                EXPECT_EQ(input->windowTitle(), QStringLiteral("添加"));
                EXPECT_EQ(input->labelText(), QStringLiteral("新建名称模版:"));
                EXPECT_EQ(input->okButtonText(), QStringLiteral("确定"));
                EXPECT_EQ(input->cancelButtonText(), QStringLiteral("取消"));
                // Surrounding spaces are trimmed, so "c##" is appended as the third template.
                input->setTextValue(QStringLiteral(" c## "));
                input->accept();
            },
            editor);
        QTest::mouseClick(editor->addButton(), Qt::LeftButton);
        QTest::mouseClick(editor->okButton(), Qt::LeftButton);
    });
    click(control<QToolButton>("BntTemplateList"));
    auto *templates = control<QComboBox>("FilenameTemplate");
    EXPECT_EQ(settings.TemplateList, QStringLiteral("a\r\nb\r\nc##\r\n"));
    ASSERT_EQ(templates->count(), 3);
    EXPECT_EQ(templates->itemText(2), QStringLiteral("c##"));
    // The items are reloaded from the stored list, but the typed template stays current.
    EXPECT_EQ(templates->currentText(), QStringLiteral("typed#"));

    // Moved, then cancelled: the items are read again from the unchanged list.
    onNextModal<TFileTemplateWin>([](TFileTemplateWin *editor) {
        QTest::mouseClick(editor->downButton(), Qt::LeftButton);
        QTest::mouseClick(editor->cancelButton(), Qt::LeftButton);
    });
    // Marking item 0 as "stale" shows that the items are read again from the stored list even when
    // the editor is cancelled.
    templates->setItemText(0, QStringLiteral("stale"));
    click(control<QToolButton>("BntTemplateList"));
    EXPECT_EQ(settings.TemplateList, QStringLiteral("a\r\nb\r\nc##\r\n"));
    EXPECT_EQ(templates->itemText(0), QStringLiteral("a"));
}

TEST_F(SettingsWinTest, FolderBrowserStartsAtTheFolderAndPutsTheChoiceIn)
{
    const QString start = temp.filePath(QStringLiteral("start"));
    const QString chosen = temp.filePath(QStringLiteral("chosen"));
    QDir().mkpath(start);
    QDir().mkpath(chosen);
    settings.AutoOutputFolder = start + QStringLiteral("/");
    open();
    QString startedAt;
    // The browser is the non-native Qt dialog and starts at the folder already in the field.
    onNextModal<QFileDialog>([&](QFileDialog *browser) {
        EXPECT_EQ(browser->windowTitle(), QStringLiteral("选择文件夹"));
        EXPECT_TRUE(browser->testOption(QFileDialog::DontUseNativeDialog));
        startedAt = browser->directory().absolutePath();
        browser->selectFile(chosen);
        // As the dialog's own button does: QFileDialog takes the typed folder in accept().
        static_cast<QDialog *>(browser)->accept();
    });
    click(control<QToolButton>("BntOutputFolder"));
    EXPECT_EQ(startedAt, start);
    // The chosen folder is put into the field with a trailing "/".
    EXPECT_EQ(control<QLineEdit>("AutoOutputFolder")->text(), chosen + QStringLiteral("/"));
    EXPECT_EQ(control<QToolButton>("BntOutputFolder")->toolTip(), QStringLiteral("选择输出文件夹"));

    // A folder that does not exist (yet): the browser starts at home, not in the program's
    // working folder, and a cancelled browser changes nothing.
    type(control<QLineEdit>("AutoOutputFolder"), temp.filePath(QStringLiteral("missing")));
    onNextModal<QFileDialog>([&](QFileDialog *browser) {
        startedAt = browser->directory().absolutePath();
        browser->reject();
    });
    click(control<QToolButton>("BntOutputFolder"));
    // A missing folder makes the browser start at the home folder, and rejecting it leaves the
    // typed text unchanged.
    EXPECT_EQ(startedAt, QDir::homePath());
    EXPECT_EQ(control<QLineEdit>("AutoOutputFolder")->text(), temp.filePath(QStringLiteral("missing")));
}

TEST_F(SettingsWinTest, OpenedForTheAutomaticSaveFocusesTheOutputFolder)
{
    // Opening with `true` puts focus on the folder field. A short wait lets focus settle before it
    // is checked.
    open(true);
    QTest::qWait(20);
    EXPECT_EQ(dialog->focusWidget(), control<QLineEdit>("AutoOutputFolder"));
    open(false);
    QTest::qWait(20);
    EXPECT_NE(dialog->focusWidget(), control<QLineEdit>("AutoOutputFolder"));
}

TEST_F(SettingsWinTest, WhereTheDesktopMustBindKeysTheHotkeyGroupSaysHow)
{
    open();
    // With an empty hint the button stays hidden.
    EXPECT_FALSE(control<QPushButton>("BntDesktopKeyBindings")->isVisible()) << "hotkeys work everywhere";
    dialog->reject();

    keyBindingHint = QStringLiteral("bind it in the desktop");
    open();
    QPushButton *hint = control<QPushButton>("BntDesktopKeyBindings");
    ASSERT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->text(), QStringLiteral("在桌面中绑定"));
    // Clicking the hint button shows the hint text in a message box and stores nothing.
    Shown shown;
    answer(QMessageBox::Ok, &shown);
    click(hint);
    EXPECT_EQ(shown.text, keyBindingHint);
    EXPECT_TRUE(settings == before);
    dialog->reject();

    // Freed bindings waiting to be given back take the place first.
    freed = {QStringLiteral("Openbox: Print (scrot)")};
    open();
    EXPECT_TRUE(control<QPushButton>("BntRestoreDesktopShortcuts")->isVisible());
    EXPECT_FALSE(control<QPushButton>("BntDesktopKeyBindings")->isVisible());
    dialog->reject();
}

TEST_F(SettingsWinTest, FreedDesktopBindingsAreGivenBackFromTheHotkeyGroup)
{
    open();
    EXPECT_FALSE(control<QPushButton>("BntRestoreDesktopShortcuts")->isVisible()) << "nothing was freed";
    dialog->reject();

    freed = {QStringLiteral("Openbox: A-Print (scrot -s)"), QStringLiteral("Openbox: Print (scrot)")};
    open();
    QPushButton *restore = control<QPushButton>("BntRestoreDesktopShortcuts");
    ASSERT_TRUE(restore->isVisible());
    EXPECT_EQ(restore->text(), QStringLiteral("恢复桌面快捷键"));
    // The tooltip ends with each freed binding on its own line, in list order.
    EXPECT_TRUE(restore->toolTip().endsWith(QStringLiteral("\nOpenbox: A-Print (scrot -s)\nOpenbox: Print (scrot)")));
    Shown shown;
    answer(QMessageBox::Ok, &shown);
    // Restoring runs the hook, shows the text it returns, and hides the button, because the hook
    // emptied `freed`. Settings stay unchanged.
    click(restore);
    EXPECT_EQ(shown.text, QStringLiteral("restored"));
    EXPECT_EQ(log, QStringList{QStringLiteral("restore")});
    EXPECT_FALSE(restore->isVisible());
    EXPECT_TRUE(settings == before);
    dialog->reject();
}
