// The settings window as the panel opens it: from its menus and the tray, and from the automatic
// save's settings step; what OK changes reaches the panel's hotkeys and captures.

#include "DialogDriver.h"

#include "app/SettingsWindowWiring.h"
#include "app/QuorbelApp.h"
#include "app/TMainPanel.h"
#include "platform/fake/FakeDesktop.h"
#include "platform/fake/FakeHotkeyService.h"
#include "platform/fake/FakeKeyboardGrab.h"
#include "platform/fake/FakeSoundService.h"
#include "settings_ui/SettingsControls.h"
#include "settings_ui/THotkeyWin.h"
#include "settings_ui/TSettingsWin.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Each test gets a fresh temporary root, a panel over fake desktop, hotkey, sound and
// keyboard-grab services, and the settings window wired onto that panel.
class SettingsWiringTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        QDir(root.path()).mkpath(QStringLiteral("program"));
        QDir().mkpath(settingsFolder());
        TProgramSettings settings;
        settings.CaptureDestination = 1;
        // Zero delay lets a hotkey capture finish within the waits below.
        settings.DelayBeforeCapture = 0;
        settings.AudioNotification = false;
        // Saved before QuorbelApp is built over the same config root, so the panel starts from
        // these values.
        ASSERT_TRUE(SaveSettings(settings, settingsFolder()));
        program = std::make_unique<QuorbelApp>(PanelStartup {root.path() + QStringLiteral("/program"),
                                                   root.path() + QStringLiteral("/config"), false},
            PanelServices {desktop.services(), hotkeys, sound});
        panel = &program->panel();
        // Messages are collected instead of shown, so none blocks a test and each test can count
        // them.
        panel->informationMessage = [this](QWidget *, const QString &text) { messages << text; };
        WireSettingsWindow(*panel, &grab);
    }

    QString settingsFolder() const { return root.path() + QStringLiteral("/config/Quorbel/QBC/"); }
    TProgramSettings stored() const
    {
        // Reads the saved file, not the panel's copy in memory.
        return LoadSettings(settingsFolder(), root.path() + QStringLiteral("/program"));
    }

    QTemporaryDir root;
    FakeDesktop desktop;
    FakeHotkeyService hotkeys;
    FakeSoundService sound {false};
    FakeKeyboardGrab grab;
    QStringList messages;
    std::unique_ptr<QuorbelApp> program;
    TMainPanel *panel = nullptr;
};

// Records one combination in the hotkey editor of `slot` and presses OK there.
void recordHotkey(TSettingsWin *dialog, int slot, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    // Armed before the click that opens the editor; the settings dialog is passed so it is not
    // taken for the new modal window.
    onNextModal<THotkeyWin>(
        [key, modifiers](THotkeyWin *editor) {
            QTest::keyClick(editor->field(), key, modifiers);
            QTest::mouseClick(editor->okButton(), Qt::LeftButton);
        },
        dialog);
    QTest::mouseClick(dialog->hotkeyField(slot), Qt::LeftButton);
}

} // namespace

// Both settings actions must open the dialog while the panel is busy, and leave it idle once the
// dialog closes.
TEST_F(SettingsWiringTest, PanelMenuTrayAndF12OpenItAsThePanelsTask)
{
    for (QAction *item : {panel->Menus().SettingsMenu, panel->Menus().Settings1}) {
        ASSERT_TRUE(item->isEnabled());
        bool opened = false;
        bool busy = false;
        onNextModal<TSettingsWin>([&](TSettingsWin *dialog) {
            opened = true;
            // Read while the dialog is up, since after trigger returns the panel must be idle
            // again.
            busy = panel->Busy().isBusy();
            dialog->reject();
        });
        item->trigger();
        EXPECT_TRUE(opened) << item->objectName().toStdString();
        EXPECT_TRUE(busy) << item->objectName().toStdString();
        EXPECT_FALSE(panel->Busy().isBusy());
    }

    // F12 on the panel.
    panel->activateWindow();
    ASSERT_TRUE(waitActive(panel));
    bool opened = false;
    onNextModal<TSettingsWin>([&](TSettingsWin *dialog) {
        opened = true;
        dialog->reject();
    });
    QTest::keyClick(panel, Qt::Key_F12);
    EXPECT_TRUE(opened);
}

TEST_F(SettingsWiringTest, NewHotkeyCapturesAfterOkAndTheOldOneNoLonger)
{
    // Code 44 with modifier value 0 is registered at the start; after OK it must give way to 44
    // with 3, the pair recorded for Ctrl+Alt+Print Screen.
    ASSERT_TRUE(hotkeys.isRegistered(44, 0));
    onNextModal<TSettingsWin>([this](TSettingsWin *dialog) {
        // Full screen on Ctrl+Alt+Print Screen; the scrolling capture that had it gives it up.
        recordHotkey(dialog, 5, Qt::Key_Print, Qt::ControlModifier | Qt::AltModifier);
        // While hotkeys are being edited, the service must hold no registrations at all.
        EXPECT_TRUE(hotkeys.registrations().empty()) << "hotkeys stay registered while they are edited";
        // Delete without modifiers leaves slot 6 with code 0, as checked below.
        recordHotkey(dialog, 6, Qt::Key_Delete, Qt::NoModifier);
        QTest::mouseClick(dialog->control<QPushButton>("BntOK"), Qt::LeftButton);
    });
    panel->Menus().SettingsMenu->trigger();

    EXPECT_TRUE(hotkeys.isRegistered(44, 3));
    EXPECT_FALSE(hotkeys.isRegistered(44, 0));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_EQ(stored().HotkeyCtrl5, 3);
    EXPECT_EQ(stored().HotkeyCode6, 0);

    // Text goes on the clipboard first, so only a capture made after this can put an image there.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    EXPECT_FALSE(hotkeys.press(44, 0));
    ASSERT_TRUE(hotkeys.press(44, 3));
    // Polls for up to five seconds for the image that the slot 5 capture copies to the clipboard.
    EXPECT_TRUE(QTest::qWaitFor([] { return !QGuiApplication::clipboard()->image().isNull(); }, 5000))
        << "the new hotkey made no capture";
}

// With no output folder, automatic save opens the settings at the folder field; a new folder typed
// there is created on OK and becomes the destination, while cancelling leaves the destination
// alone.
TEST_F(SettingsWiringTest, AutomaticSaveWithoutFolderOpensItAtTheFolder)
{
    const QString folder = root.path() + QStringLiteral("/shots/new");
    bool focused = false;
    onNextModal<TSettingsWin>([&](TSettingsWin *dialog) {
        auto *edit = dialog->control<QLineEdit>("AutoOutputFolder");
        focused = QTest::qWaitFor([&] { return dialog->focusWidget() == edit; }, 2000);
        edit->selectAll();
        QTest::keyClicks(edit, folder);
        // The typed folder does not exist yet; the box that OK brings up is answered with Ok, and
        // the folder must exist afterwards.
        onNextModal<QMessageBox>([](QMessageBox *box) { box->button(QMessageBox::Ok)->click(); }, dialog);
        QTest::mouseClick(dialog->control<QPushButton>("BntOK"), Qt::LeftButton);
    });
    panel->ToAutoSaveMenuClick();

    EXPECT_TRUE(focused);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // A trailing slash is added: ".../shots/new" is stored as ".../shots/new/".
    EXPECT_EQ(panel->Settings().AutoOutputFolder, folder + QStringLiteral("/"));
    EXPECT_EQ(panel->Settings().CaptureDestination, 3);
    EXPECT_EQ(stored().CaptureDestination, 3);

    // Cancelled without a folder: the destination stays where it was.
    QDir(root.path() + QStringLiteral("/shots")).removeRecursively();
    // The destination goes back to 1 first, so the check below shows whether cancelling kept it.
    panel->ToClipboardMenuClick();
    onNextModal<TSettingsWin>([](TSettingsWin *dialog) { dialog->reject(); });
    panel->ToAutoSaveMenuClick();
    EXPECT_EQ(messages.size(), 2);
    EXPECT_EQ(panel->Settings().CaptureDestination, 1);
}
