// The hotkey editor and the file-name template list editor.

#include "DialogDriver.h"

#include "platform/fake/FakeKeyboardGrab.h"
#include "settings/TProgramSettings.h"
#include "settings_ui/HotkeyKeys.h"
#include "settings_ui/TFileTemplateWin.h"
#include "settings_ui/THotkeyWin.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// One key click: the Qt key plus the modifiers held with it.
struct KeyPress {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

// A hotkey editor shown and active, as the settings window opens it.
class HotkeyWinTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The pair is modifier bits and a key code: Shift counts 4, Ctrl 2 and Alt 1, as
        // HotkeyModifiers shows, and 44 is the Print Screen key, so {4, 44} is Shift+Print Screen.
        dialog.setPair({4, 44});
        dialog.show();
        ASSERT_TRUE(waitActive(&dialog));
    }
    void press(const KeyPress &k) { QTest::keyClick(dialog.field(), k.key, k.modifiers); }

    FakeKeyboardGrab grab;
    // Declared after grab, so the editor is built with a grab that already exists and is destroyed
    // before it.
    THotkeyWin dialog {&grab, nullptr};
};

} // namespace

TEST_F(HotkeyWinTest, RecordsWhatIsPressed)
{
    // selected tells whether the field's text stays selected: keys that only change the modifiers
    // or clear the pair leave it selected, as when Shift alone turns {0, 44} into {4, 44} while
    // the field still shows the bare key.
    const struct {
        const char *name;
        std::vector<KeyPress> keys;
        HotkeyBinding pair;
        QString text;
        bool selected;
    } cases[] = {
        {"Ctrl+Alt+Print Screen", {{Qt::Key_Print, Qt::ControlModifier | Qt::AltModifier}}, {3, 44},
            HotkeyText(3, 44), false},
        {"Alt level of Print Screen", {{Qt::Key_SysReq, Qt::AltModifier}}, {1, 44}, HotkeyText(1, 44), false},
        {"Delete clears", {{Qt::Key_Delete, Qt::NoModifier}}, {0, 0}, QStringLiteral("(无)"), true},
        {"Backspace clears", {{Qt::Key_Backspace, Qt::NoModifier}}, {0, 0}, QStringLiteral("(无)"), true},
        {"Space clears, keeping Ctrl", {{Qt::Key_Space, Qt::ControlModifier}}, {2, 0}, QStringLiteral("(无)"),
            true},
        {"Shift alone keeps the key", {{Qt::Key_Shift, Qt::NoModifier}}, {4, 44}, HotkeyText(0, 44), true},
        {"Ctrl alone", {{Qt::Key_Control, Qt::NoModifier}}, {2, 44}, HotkeyText(0, 44), true},
        {"F13 has no key text", {{Qt::Key_F13, Qt::NoModifier}}, {0, 124}, QStringLiteral("(无)"), false},
        {"F16", {{Qt::Key_F16, Qt::ShiftModifier}}, {4, 127}, QStringLiteral("(无)"), false},
        {"letter", {{Qt::Key_M, Qt::ControlModifier | Qt::AltModifier}}, {3, 77},
            QStringLiteral("Ctrl+Alt+M"), false},
        {"digit", {{Qt::Key_7, Qt::ShiftModifier}}, {4, 55}, QStringLiteral("Shift+7"), false},
        {"F12", {{Qt::Key_F12, Qt::NoModifier}}, {0, 123}, QStringLiteral("F12"), false},
        {"keypad digit is another key", {{Qt::Key_5, Qt::KeypadModifier}}, {0, 44}, HotkeyText(0, 44), true},
        {"other keys only take the modifiers", {{Qt::Key_Home, Qt::ShiftModifier}}, {4, 44},
            HotkeyText(0, 44), true},
        {"key then Shift", {{Qt::Key_P, Qt::NoModifier}, {Qt::Key_Shift, Qt::NoModifier}}, {4, 80},
            QStringLiteral("P"), false},
    };
    // Each case starts from Print Screen with no modifiers and all text selected, so no result
    // leans on the case before it.
    for (const auto &c : cases) {
        dialog.setPair({0, 44});
        dialog.field()->setFocus();
        dialog.field()->selectAll();
        for (const KeyPress &k : c.keys)
            press(k);
        EXPECT_EQ(dialog.pair(), c.pair) << c.name;
        EXPECT_EQ(dialog.field()->text(), c.text) << c.name;
        EXPECT_EQ(dialog.field()->hasSelectedText(), c.selected) << c.name;
        // A recorded key leaves the cursor after the whole text.
        if (!c.selected) {
            EXPECT_EQ(dialog.field()->cursorPosition(), c.text.size()) << c.name;
        }
        // None of these keys closes the editor; only Return and Escape do.
        EXPECT_TRUE(dialog.isVisible()) << c.name;
    }
}

TEST_F(HotkeyWinTest, ShowsThePairAndHoldsTheKeyboardWhileActive)
{
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("快捷键"));
    EXPECT_EQ(dialog.size(), QSize(287, 135));
    EXPECT_EQ(dialog.field()->text(), QStringLiteral("Shift+") + HotkeyText(0, 44));
    EXPECT_TRUE(dialog.field()->hasFocus());
    EXPECT_TRUE(dialog.field()->hasSelectedText());
    // While shown and active, the editor has the keyboard grabbed for its own native window.
    EXPECT_EQ(grab.window(), dialog.winId());

    // Closing the editor must let the keyboard go again.
    dialog.reject();
    EXPECT_FALSE(grab.grabbed());
    EXPECT_GE(grab.releaseCount(), 1);
}

TEST_F(HotkeyWinTest, OkKeepsThePairEnterDoesNotRecordEscapeCancels)
{
    press({Qt::Key_Print, Qt::ControlModifier | Qt::AltModifier});
    // Enter belongs to the dialog: it presses OK without touching the modifiers.
    press({Qt::Key_Return, Qt::NoModifier});
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Return accepted the dialog and left the recorded Ctrl+Alt+Print Screen unchanged.
    EXPECT_EQ(dialog.pair(), (HotkeyBinding {3, 44}));

    // A second editor on the same grab, since the first has closed; Escape in its field cancels
    // it.
    THotkeyWin second(&grab, nullptr);
    second.setPair({0, 65});
    second.show();
    ASSERT_TRUE(waitActive(&second));
    QTest::keyClick(second.field(), Qt::Key_Escape);
    EXPECT_FALSE(second.isVisible());
    EXPECT_EQ(second.result(), QDialog::Rejected);
}

TEST_F(HotkeyWinTest, NativeKeyGivesThePhysicalKey)
{
    // Shift+1 types "!" on many layouts; the hotkey is still the key 1.
    grab.setBaseVirtualKey(10, 49);
    // The event carries native scan code 10 and no native virtual key; the fake grab maps 10 to
    // key 49, shown as 1, so the character typed plays no part.
    QKeyEvent event(QEvent::KeyPress, Qt::Key_Exclam, Qt::ShiftModifier, 10, 0, 0, QStringLiteral("!"));
    QApplication::sendEvent(dialog.field(), &event);
    EXPECT_EQ(dialog.pair(), (HotkeyBinding {4, 49}));
    EXPECT_EQ(dialog.field()->text(), QStringLiteral("Shift+1"));
}

TEST(HotkeyKeys, ModifierKeysCountThemselves)
{
    // A modifier key pressed alone counts its own bit though its flag is not yet set; Meta has no
    // bit.
    EXPECT_EQ(HotkeyModifiers(Qt::NoModifier, VirtualKey::Shift), 4);
    EXPECT_EQ(HotkeyModifiers(Qt::ControlModifier, VirtualKey::Alt), 3);
    EXPECT_EQ(HotkeyModifiers(Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier, 44), 7);
    EXPECT_EQ(HotkeyModifiers(Qt::MetaModifier, 44), 0);
}

namespace {

class FileTemplateWinTest : public ::testing::Test {
protected:
    // Each call builds a new editor for the given list, replacing any earlier one.
    void open(const QString &list)
    {
        settings.TemplateList = list;
        dialog = std::make_unique<TFileTemplateWin>(settings, nullptr);
        // Like the settings window, store what OK hands back.
        QObject::connect(dialog.get(), &QDialog::accepted, [this] {
            // When OK changed nothing, the settings text must come back unchanged, which this
            // check on storedTemplateList allows.
            if (dialog->storedTemplateList())
                settings.TemplateList = *dialog->storedTemplateList();
        });
        // Replaces the text prompt: records caption, prompt and offered text joined by |, and
        // returns answer, where nullopt plays the part of Cancel.
        dialog->askText = [this](const QString &caption, const QString &prompt,
                              const QString &text) -> std::optional<QString> {
            asked << caption + QLatin1Char('|') + prompt + QLatin1Char('|') + text;
            return answer;
        };
        dialog->show();
        ASSERT_TRUE(waitActive(dialog.get()));
    }
    int selected() const
    {
        const auto items = dialog->list()->selectedItems();
        // Gives -1 when nothing is selected, else the row of the first selected item.
        return items.isEmpty() ? -1 : dialog->list()->indexOfTopLevelItem(items.first());
    }
    // Enabled state of edit, remove, up, down.
    std::array<bool, 4> buttons() const
    {
        return {dialog->editButton()->isEnabled(), dialog->removeButton()->isEnabled(),
            dialog->upButton()->isEnabled(), dialog->downButton()->isEnabled()};
    }

    TProgramSettings settings;
    std::unique_ptr<TFileTemplateWin> dialog;
    std::optional<QString> answer;
    QStringList asked;
};

} // namespace

TEST_F(FileTemplateWinTest, ShowsTheListWithTheFirstSelected)
{
    // Items are split at CRLF and the final line break adds no empty item; the first row is
    // selected, so only Up is disabled.
    open(QStringLiteral("a\r\nb\r\nc\r\n"));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("文件名称模版列表"));
    EXPECT_EQ(dialog->size(), QSize(341, 317));
    EXPECT_EQ(dialog->items(), (QStringList {"a", "b", "c"}));
    EXPECT_EQ(selected(), 0);
    EXPECT_EQ(buttons(), (std::array<bool, 4> {true, true, false, true}));
    EXPECT_FALSE(dialog->Modified());
    EXPECT_EQ(dialog->upButton()->toolTip(), QStringLiteral("上移"));
    EXPECT_EQ(dialog->downButton()->toolTip(), QStringLiteral("下移"));

    dialog->list()->clearSelection();
    EXPECT_EQ(buttons(), (std::array<bool, 4> {false, false, false, false}));

    // With no list there is no selection and all four buttons are off.
    open(QString());
    EXPECT_EQ(selected(), -1);
    EXPECT_EQ(buttons(), (std::array<bool, 4> {false, false, false, false}));
}

TEST_F(FileTemplateWinTest, AddAndEditTakeTrimmedTextAndIgnoreBlanks)
{
    open(QStringLiteral("a\r\nb\r\n"));
    // A blank answer adds nothing and leaves Modified false; Add offers an empty text.
    answer = QStringLiteral("   ");
    QTest::mouseClick(dialog->addButton(), Qt::LeftButton);
    EXPECT_EQ(dialog->items(), (QStringList {"a", "b"}));
    EXPECT_FALSE(dialog->Modified());
    EXPECT_EQ(asked.last(), QStringLiteral("添加|新建名称模版:|"));

    // The answer is trimmed, added at the end and selected.
    answer = QStringLiteral("  shot### ");
    QTest::mouseClick(dialog->addButton(), Qt::LeftButton);
    EXPECT_EQ(dialog->items(), (QStringList {"a", "b", "shot###"}));
    EXPECT_EQ(selected(), 2);
    EXPECT_TRUE(dialog->Modified());

    // Double click edits, with the item's text offered.
    answer = QStringLiteral(" b2 ");
    QTreeWidgetItem *second = dialog->list()->topLevelItem(1);
    const QPoint at = dialog->list()->visualItemRect(second).center();
    // The single click selects the row, so the double click edits that row.
    QTest::mouseClick(dialog->list()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(dialog->list()->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(asked.last(), QStringLiteral("编辑|更改名称模版:|b"));
    EXPECT_EQ(dialog->items(), (QStringList {"a", "b2", "shot###"}));
    EXPECT_EQ(selected(), 1);

    // No answer means Cancel: the list is not changed.
    answer = std::nullopt;
    QTest::mouseClick(dialog->editButton(), Qt::LeftButton);
    EXPECT_EQ(dialog->items(), (QStringList {"a", "b2", "shot###"}));

    QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    // OK writes every item followed by CRLF, the form the list was read in.
    EXPECT_EQ(settings.TemplateList, QStringLiteral("a\r\nb2\r\nshot###\r\n"));
}

TEST_F(FileTemplateWinTest, RemoveSelectsTheItemNowInPlace)
{
    open(QStringLiteral("a\r\nb\r\nc\r\n"));
    // Removing the last row selects the row now in its place, the new last one, so Down turns off.
    dialog->list()->topLevelItem(2)->setSelected(true);
    dialog->list()->setCurrentItem(dialog->list()->topLevelItem(2));
    QTest::mouseClick(dialog->removeButton(), Qt::LeftButton);
    EXPECT_EQ(dialog->items(), (QStringList {"a", "b"}));
    EXPECT_EQ(selected(), 1);
    EXPECT_EQ(buttons(), (std::array<bool, 4> {true, true, true, false}));

    // Removing the first row selects the row that is now first.
    dialog->list()->setCurrentItem(dialog->list()->topLevelItem(0));
    QTest::mouseClick(dialog->removeButton(), Qt::LeftButton);
    EXPECT_EQ(dialog->items(), (QStringList {"b"}));
    EXPECT_EQ(selected(), 0);
    QTest::mouseClick(dialog->removeButton(), Qt::LeftButton);
    EXPECT_EQ(dialog->items(), QStringList());
    EXPECT_EQ(buttons(), (std::array<bool, 4> {false, false, false, false}));
    EXPECT_TRUE(dialog->Modified());
}

TEST_F(FileTemplateWinTest, MovingThenCancellingKeepsTheStoredList)
{
    open(QStringLiteral("a\r\nb\r\nc\r\n"));
    // Two moves take a from the top to the bottom, and the selection follows it.
    QTest::mouseClick(dialog->downButton(), Qt::LeftButton);
    QTest::mouseClick(dialog->downButton(), Qt::LeftButton);
    EXPECT_EQ(dialog->items(), (QStringList {"b", "c", "a"}));
    EXPECT_EQ(selected(), 2);
    EXPECT_FALSE(dialog->downButton()->isEnabled());
    QTest::mouseClick(dialog->upButton(), Qt::LeftButton);
    EXPECT_EQ(dialog->items(), (QStringList {"b", "a", "c"}));
    EXPECT_EQ(selected(), 1);
    EXPECT_TRUE(dialog->list()->hasFocus());

    // Cancel keeps the moves out of the settings even though the editor counts itself modified.
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(settings.TemplateList, QStringLiteral("a\r\nb\r\nc\r\n"));
    EXPECT_TRUE(dialog->Modified());
}

TEST_F(FileTemplateWinTest, OkWithoutChangesLeavesTheTextAlone)
{
    // Stored with bare line feeds, the list is not rewritten unless something changed.
    open(QStringLiteral("a\nb"));
    QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    EXPECT_EQ(settings.TemplateList, QStringLiteral("a\nb"));
}
