/*
 * Tests the text options window against a fake text target. It covers loading the format at the
 * cursor into the controls, each control sending exactly one format change with its own change
 * code, typed sizes, Esc, and a settings round trip, plus the placement and alignment rules. The
 * fixture gives the colour and font dialogs fixed answers, so clicks finish without a modal
 * dialog. FakeText keeps every applied format as its new cursor format, so later reads see the
 * changes made before them.
 */
#include "annotate/TTextOptionsWin.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <vector>

namespace {

// Records what the window asks of the text.
class FakeText : public TextTarget {
public:
    bool editing() const override { return true; }
    TextFormat formatAtCursor() const override { return atCursor; }
    void applyFormat(const TextFormat &format, TextChange change) override
    {
        applied.push_back({format, change});
        // Keeping the applied format as the cursor format lets each change start from the one
        // before it; the checks after the loop in EachControlAppliesWithItsCode rely on this.
        atCursor = format;
    }
    void endEditing() override { ++ended; }
    void focusText() override { ++focused; }

    // The starting cursor format is Liberation Sans 14, no styles, black and left aligned;
    // SyncShowsTheFormatAtTheCursor expects exactly these values in the controls.
    TextFormat atCursor {
        {QStringLiteral("Liberation Sans"), 14, false, false, false, makeTColor(0, 0, 0)}, TextAlign::Left};
    // Each entry pairs the format handed over with its change code, in call order.
    std::vector<std::pair<TextFormat, TextChange>> applied;
    int ended = 0;
    int focused = 0;
};

class Options : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The dialogs return fixed answers instead of opening: the swatch always yields green (0,
        // 128, 0), and the font button yields Liberation Serif 20 italic, not bold.
        window.chooseColour = [](const QColor &) { return std::optional<QColor>(QColor(0, 128, 0)); };
        window.chooseFont = [](const QFont &) {
            QFont font(QStringLiteral("Liberation Serif"));
            font.setPointSize(20);
            font.setItalic(true);
            return std::optional<QFont>(font);
        };
        // Loads the fake's format into the controls before each test; this load must apply nothing
        // to the text.
        window.SyncFromText();
    }

    FakeText text;
    TTextOptionsWin window {text, nullptr};
};

TEST_F(Options, SyncShowsTheFormatAtTheCursor)
{
    EXPECT_EQ(window.fontName()->currentText(), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(window.fontSize()->currentText(), QStringLiteral("14"));
    EXPECT_EQ(window.sizePosition(), 14);
    EXPECT_EQ(window.alignmentDown(), TextAlign::Left);
    EXPECT_TRUE(text.applied.empty()) << "loading applies nothing";

    // The name is absent from the system, bold and underline are on, italic is off, and the
    // alignment is justify, so each style toggle is checked against its own flag.
    text.atCursor = {{QStringLiteral("No Such Font Installed"), 9, true, false, true, makeTColor(1, 2, 3)},
        TextAlign::Justify};
    window.SyncFromText();
    EXPECT_EQ(window.fontName()->currentIndex(), -1) << "a font that is not installed is not selected";
    EXPECT_EQ(window.fontName()->placeholderText(), QStringLiteral("No Such Font Installed"))
        << "but its name shows instead of a blank box";
    EXPECT_TRUE(window.styleButton(0)->isChecked());
    EXPECT_FALSE(window.styleButton(1)->isChecked());
    EXPECT_TRUE(window.styleButton(2)->isChecked());
    EXPECT_EQ(window.colour(), makeTColor(1, 2, 3));
    EXPECT_EQ(window.alignmentDown(), TextAlign::Justify);
    EXPECT_TRUE(text.applied.empty());
}

TEST_F(Options, EachControlAppliesWithItsCode)
{
    window.show();
    const int serif = window.fontName()->findText(QStringLiteral("Liberation Serif"));
    ASSERT_GE(serif, 0);
    // Each case names a control, the action on it, the change code the window must send and
    // whether focus returns to the text; every case expects focus back.
    const struct {
        const char *what;
        std::function<void()> act;
        TextChange code;
        bool focusBack;
    } cases[] = {
        {"name list",
            [&] { window.fontName()->setCurrentIndex(serif), emit window.fontName()->activated(serif); },
            TextChange::FontName, true},
        {"size arrows", [&] { QTest::mouseClick(window.sizeUp(), Qt::LeftButton); }, TextChange::Size, true},
        {"bold", [&] { QTest::mouseClick(window.styleButton(0), Qt::LeftButton); }, TextChange::Style, true},
        {"swatch", [&] { QTest::mouseClick(window.colourButton(), Qt::LeftButton); }, TextChange::Colour,
            true},
        {"font dialog", [&] { QTest::mouseClick(window.fontButton(), Qt::LeftButton); },
            TextChange::WholeFont, true},
        {"centre", [&] { QTest::mouseClick(window.alignButton(TextAlign::Centre), Qt::LeftButton); },
            TextChange::Alignment, true},
    };
    // The fake's list is cleared per case, so after each action it must hold exactly one entry,
    // and loading() must be false again once the change is applied.
    for (const auto &c : cases) {
        text.applied.clear();
        const int focused = text.focused;
        c.act();
        ASSERT_EQ(text.applied.size(), 1u) << c.what;
        EXPECT_EQ(text.applied.front().second, c.code) << c.what;
        EXPECT_EQ(text.focused > focused, c.focusBack) << c.what;
        EXPECT_FALSE(window.loading()) << c.what;
    }
    // After the loop the only entry is the centre case's. Because the fake kept each format, it
    // carries what the earlier cases left: the font dialog's Liberation Serif, 20 and italic,
    // which override the size arrow and the bold toggle, and the swatch's green.
    const TextFormat last = text.applied.front().first;
    EXPECT_EQ(last.font.Name, QStringLiteral("Liberation Serif"));
    EXPECT_EQ(last.font.Size, 20);
    EXPECT_TRUE(last.font.Italic);
    EXPECT_FALSE(last.font.Bold) << "the font dialog's styles replace the toggles'";
    EXPECT_EQ(last.font.Color, makeTColor(0, 128, 0));
    EXPECT_EQ(last.align, TextAlign::Centre);
    EXPECT_EQ(window.alignmentDown(), TextAlign::Centre) << "one alignment toggle down at a time";
}

TEST_F(Options, BoldTwiceReturnsToThePreviousState)
{
    QTest::mouseClick(window.styleButton(0), Qt::LeftButton);
    EXPECT_TRUE(text.applied.back().first.font.Bold);
    QTest::mouseClick(window.styleButton(0), Qt::LeftButton);
    EXPECT_FALSE(text.applied.back().first.font.Bold);
    EXPECT_FALSE(window.styleButton(0)->isChecked());
}

TEST_F(Options, TypedSizes)
{
    const struct {
        const char *typed;
        bool applies;
        const char *boxAfter;
    } cases[] = {{"0", false, ""}, {"x", false, ""}, {"24", true, "24"}, {"7", true, "7"}};
    window.show();
    // Per case the box is emptied and focused, then the characters are typed one key at a time.
    // "0" and "x" must leave the box empty and apply nothing, while "24" and "7" apply a Size
    // change and move the size position to that number.
    for (const auto &c : cases) {
        text.applied.clear();
        QLineEdit *edit = window.fontSize()->lineEdit();
        edit->clear();
        edit->setFocus();
        QTest::keyClicks(edit, QLatin1String(c.typed));
        EXPECT_EQ(!text.applied.empty(), c.applies) << c.typed;
        EXPECT_EQ(window.fontSize()->currentText(), QLatin1String(c.boxAfter)) << c.typed;
        if (c.applies) {
            EXPECT_EQ(text.applied.back().second, TextChange::Size);
            EXPECT_EQ(text.applied.back().first.font.Size, QByteArray(c.typed).toInt());
            EXPECT_EQ(window.sizePosition(), QByteArray(c.typed).toInt());
        }
    }
    // sizeFromBox maps an empty or non-numeric box text to 16.
    EXPECT_EQ(TextOptionsRules::sizeFromBox(QString()), 16);
    EXPECT_EQ(TextOptionsRules::sizeFromBox(QStringLiteral("abc")), 16);
}

TEST_F(Options, EscEndsTheEditing)
{
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_EQ(text.ended, 1);
}

TEST_F(Options, SettingsLoadAndWriteBack)
{
    TTextBoardSettings settings;
    settings.TextFontName = QStringLiteral("Liberation Mono");
    settings.TextSize = 22;
    settings.TextBold = false;
    settings.TextItalic = true;
    settings.TextUnderline = true;
    settings.TextAlign = 7; // any other value loads as justify
    settings.TextColor = makeTColor(10, 20, 30);
    // Loading the settings sets the controls only and sends nothing to the text.
    window.loadSettings(settings);
    EXPECT_EQ(window.alignmentDown(), TextAlign::Justify);
    EXPECT_TRUE(text.applied.empty());

    TTextBoardSettings written;
    window.writeSettings(written);
    EXPECT_EQ(written.TextFontName, settings.TextFontName);
    EXPECT_EQ(written.TextSize, 22);
    EXPECT_EQ(written.TextBold, false);
    EXPECT_EQ(written.TextItalic, true);
    EXPECT_EQ(written.TextUnderline, true);
    // Justify is written back as code 3, even though it was loaded from 7.
    EXPECT_EQ(written.TextAlign, 3);
    EXPECT_EQ(written.TextColor, settings.TextColor);

    // With no alignment toggle down, the stored alignment stays.
    window.setAlignmentDown(std::nullopt);
    // Setting a value first shows that writeSettings leaves TextAlign as it was when no toggle is
    // down.
    written.TextAlign = 1;
    window.writeSettings(written);
    EXPECT_EQ(written.TextAlign, 1);
}

TEST(TextOptionsRules, PlacementAndAlignmentCodes)
{
    // The expected points put a 500-wide window 22 pixels in from the right edge and 32 below the
    // top of the given screen: 1920 − 500 − 22 = 1398; on the second screen, 1920 + 1280 − 500 −
    // 22 = 2678 and 100 + 32 = 132.
    EXPECT_EQ(TextOptionsRules::place(QRect(0, 0, 1920, 1080), 500), QPoint(1398, 32));
    EXPECT_EQ(TextOptionsRules::place(QRect(1920, 100, 1280, 1024), 500), QPoint(2678, 132));
    // Every alignment must come back unchanged after a round trip through its code.
    for (TextAlign align : {TextAlign::Left, TextAlign::Centre, TextAlign::Right, TextAlign::Justify})
        EXPECT_EQ(TextOptionsRules::alignFromCode(TextOptionsRules::alignCode(align)), align);
    EXPECT_EQ(TextOptionsRules::alignCode(TextAlign::Centre), 1);
    EXPECT_EQ(TextOptionsRules::alignCode(TextAlign::Right), 2);
}

} // namespace
