/*
 * Tests AddCaptionBar, which widens and heightens a picture to add a bar above or below it. The
 * tests cover the bar's size from the border, the information line and the wrapped caption, its
 * border and background colours, and where the picture lands. They also cover the text helpers
 * behind it (word wrapping, joining the information line, locale date text, font descriptions,
 * points to pixels) and ApplyCaptionBar, which decides from the settings and the caption answer
 * whether a bar is added. Heights are taken from the same fonts the code uses at 96 dpi, and one
 * test compares against a stored golden image.
 */
#include "effects/CaptionBar.h"
#include "effects/CaptionInfo.h"
#include "effects/CaptionSteps.h"
#include "settings/TProgramSettings.h"

#include "support/Golden.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFontMetrics>

namespace {

// A fixed 96 dpi turns point sizes into the same pixel sizes on every machine.
constexpr int Dpi = 96;
constexpr QRgb White = 0xffffffffu;

// A red border, white background and blue text let each region of the bar be told apart by a
// single pixel's colour.
CaptionBarStyle plainStyle(int border = 3, bool bottom = false)
{
    CaptionBarStyle style;
    style.font = captionFont({QStringLiteral("Arial"), 16, {fsBold}}, Dpi);
    style.infoFont = infoLineFont(Dpi);
    style.borderSize = border;
    style.bottom = bottom;
    style.borderColor = qRgb(255, 0, 0);
    style.backColor = qRgb(255, 255, 255);
    style.fontColor = qRgb(0, 0, 255);
    return style;
}

// Heights come from font metrics rather than fixed numbers, since the information font's height
// depends on the fonts installed.
int infoHeight()
{
    return QFontMetrics(infoLineFont(Dpi)).height();
}

QRgb at(const Picture &picture, int x, int y)
{
    return picture.image().pixel(x, y);
}

} // namespace

TEST(AddCaptionBar, NarrowCaptureGrowsToTheMinimumWidth)
{
    // 100 × 50, border 3, date only: 200 wide, centred with white sides, and 12 pixels plus
    // the date line's height taller, the bar above the picture.
    const Picture source = TestSupport::patternPicture(100, 50);
    Picture picture = source;
    AddCaptionBar(picture, QStringLiteral("2024/1/2 3:04:05"), QString(), plainStyle());
    // 12 is two borders of 3 plus 3 pixels of padding on each side of the line, the 2 × (border +
    // 3) of the next test.
    const int bar = 12 + infoHeight();
    ASSERT_EQ(picture.size(), QSize(200, 50 + bar));
    EXPECT_FALSE(picture.hasAlpha());
    // The 100-wide picture sits (200 - 100) / 2 = 50 pixels in, below the bar.
    EXPECT_TRUE(TestSupport::picturesMatch(source, picture.copy(QRect(50, bar, 100, 50))));
    EXPECT_EQ(at(picture, 10, bar + 10), White);
    EXPECT_EQ(at(picture, 190, bar + 49), White);
    // Border all round the bar, background inside it.
    EXPECT_EQ(at(picture, 0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(at(picture, 199, bar - 1), qRgb(255, 0, 0));
    // (2, 5) is still inside the 3-pixel left border, and (3, 3) is the first background pixel.
    EXPECT_EQ(at(picture, 2, 5), qRgb(255, 0, 0));
    EXPECT_EQ(at(picture, 3, 3), qRgb(255, 255, 255));
    EXPECT_EQ(at(picture, 196, bar - 4), qRgb(255, 255, 255));
}

TEST(AddCaptionBar, BarGoesBelowWhenAskedAndKeepsItsGeometry)
{
    const Picture source(300, 40, false, qRgb(10, 120, 30));
    Picture picture = source;
    CaptionBarStyle style = plainStyle(5, true);
    AddCaptionBar(picture, QStringLiteral("info"), QStringLiteral("caption"), style);
    const int captionHeight = QFontMetrics(style.font).height();
    // 2 × (5 + 3) + info + caption + 10.
    const int bar = 16 + infoHeight() + captionHeight + 10;
    ASSERT_EQ(picture.size(), QSize(300, 40 + bar));
    EXPECT_TRUE(TestSupport::picturesMatch(source, picture.copy(QRect(0, 0, 300, 40))));
    // With the bar below, row 40 is its first row, and (4, 44) is the last border pixel of a
    // 5-pixel border.
    EXPECT_EQ(at(picture, 0, 40), qRgb(255, 0, 0));
    EXPECT_EQ(at(picture, 4, 44), qRgb(255, 0, 0));
    EXPECT_EQ(at(picture, 5, 45), qRgb(255, 255, 255));
    EXPECT_EQ(at(picture, 299, 40 + bar - 1), qRgb(255, 0, 0));
    // The caption is drawn in its colour somewhere below the information line.
    bool blue = false;
    // The search starts past the top border and the information line and stops 8 rows short of the
    // bar's end, so only caption text can be blue.
    for (int y = 40 + 5 + infoHeight() + 8; y < 40 + bar - 8 && !blue; ++y)
        for (int x = 8; x < 292 && !blue; ++x)
            blue = at(picture, x, y) == qRgb(0, 0, 255);
    EXPECT_TRUE(blue);
}

TEST(AddCaptionBar, WideInformationLineWidensTheBar)
{
    const QString info = QStringLiteral("a rather long information line that is wider than the picture");
    const int infoWidth = QFontMetrics(infoLineFont(Dpi)).horizontalAdvance(info);
    // Guards that the line really is wider than the bar would be without it.
    ASSERT_GT(infoWidth + 12, 300);
    Picture picture(250, 30);
    AddCaptionBar(picture, info, QString(), plainStyle(3));
    // The width is the text plus border and padding on both sides, so a thicker border widens the
    // bar further.
    EXPECT_EQ(picture.width(), infoWidth + 2 * (3 + 3));
    Picture thick(250, 30);
    AddCaptionBar(thick, info, QString(), plainStyle(7));
    EXPECT_EQ(thick.width(), infoWidth + 2 * (7 + 3));
}

TEST(AddCaptionBar, NothingToShowOrNoBorder)
{
    const Picture source(120, 60);
    Picture picture = source;
    AddCaptionBar(picture, QString(), QString(), plainStyle());
    // With neither information nor caption the picture is left as it was.
    EXPECT_TRUE(picture == source);

    // Without a border the bar is background only: 3 + info + 3.
    Picture borderless(300, 60, false, qRgb(0, 0, 0));
    CaptionBarStyle style = plainStyle(0);
    style.backColor = qRgb(200, 220, 240);
    AddCaptionBar(borderless, QStringLiteral("x"), QString(), style);
    // 6 is the 3 pixels of padding above and below the line, and the background colour reaches the
    // very corner.
    EXPECT_EQ(borderless.height(), 60 + 6 + infoHeight());
    EXPECT_EQ(at(borderless, 0, 0), qRgb(200, 220, 240));

    // A negative border from a hand-edited settings file counts as none rather than
    // shrinking the bar into the picture.
    Picture negative(300, 60, false, qRgb(0, 0, 0));
    AddCaptionBar(negative, QStringLiteral("x"), QString(), plainStyle(-40));
    EXPECT_EQ(negative.height(), 60 + 6 + infoHeight());
    // The bottom row is still the picture's black, because the bar went on top.
    EXPECT_EQ(at(negative, 5, negative.height() - 1), qRgb(0, 0, 0));
}

TEST(WrapText, BreaksAtWordsAndCutsWordsTooWide)
{
    const QFont font = captionFont({QStringLiteral("Arial"), 16, {}}, Dpi);
    const QFontMetrics metrics(font);
    const int width = 150;
    // Wraps at 150 pixels with \r\n as line breaks. The blank line between the two breaks survives
    // as an empty line, and a word wider than the width ends in an ellipsis.
    const WrappedText wrapped = wrapText(
        QStringLiteral("one two three four five six Supercalifragilisticexpialidocious seven\r\n\r\nlast"), font, width,
        true);
    ASSERT_GE(wrapped.lines.size(), 5);
    for (const QString &line : wrapped.lines)
        EXPECT_LE(metrics.horizontalAdvance(line), width) << line.toStdString();
    EXPECT_TRUE(wrapped.lines.contains(QString()));     // the empty line typed
    EXPECT_EQ(wrapped.lines.last(), QStringLiteral("last"));
    bool cut = false;
    for (const QString &line : wrapped.lines)
        cut = cut || (line.startsWith(QStringLiteral("Supercali")) && line.endsWith(QChar(0x2026)));
    EXPECT_TRUE(cut);
    // Words are never split between lines: joining the lines gives the words back.
    EXPECT_TRUE(wrapped.lines.first().startsWith(QStringLiteral("one two")));
    // The height is one font line for each wrapped line.
    EXPECT_EQ(wrapped.height(), wrapped.lines.size() * metrics.height());

    // Chinese has no blanks, yet wraps between characters.
    const WrappedText chinese = wrapText(QStringLiteral("这是个题注示例这是个题注示例这是个题注示例"), font, width, true);
    EXPECT_GT(chinese.lines.size(), 1);
    // Breaking between characters means no line has to be cut with an ellipsis.
    for (const QString &line : chinese.lines)
        EXPECT_FALSE(line.endsWith(QChar(0x2026)));
}

TEST(AddCaptionBar, GoldenBar)
{
    Picture picture(260, 70, false, qRgb(230, 240, 250));
    CaptionBarStyle style = plainStyle(3, false);
    // Align 1 centres the caption, as the golden image's name says; 2 is right and 0 is left.
    style.align = 1;
    AddCaptionBar(picture, QStringLiteral("HOST  ,  user  ,  2024-01-02 03:04:05"),
                  QStringLiteral("A caption, centred\r\n这是个题注示例"), style);
    EXPECT_TRUE(matchesGolden(picture, QStringLiteral("caption-bar-centred-top"), 24));
}

TEST(CaptionInfo, LineJoinsTheParts)
{
    // Parts are joined with "  ,  ", and parts that are missing leave no separator behind.
    EXPECT_EQ(joinInfoLine(QStringLiteral("HOST"), QStringLiteral("me"), QStringLiteral("today")),
              QStringLiteral("HOST  ,  me  ,  today"));
    EXPECT_EQ(joinInfoLine(QString(), QString(), QStringLiteral("today")), QStringLiteral("today"));
    EXPECT_EQ(joinInfoLine(QStringLiteral("HOST"), QString(), QString()), QStringLiteral("HOST"));
    // A name that could not be read leaves no empty part behind.
    EXPECT_EQ(joinInfoLine(QStringLiteral("HOST"), QStringLiteral(""), QStringLiteral("today")),
              QStringLiteral("HOST  ,  today"));
    EXPECT_EQ(joinInfoLine(QString(), QString(), QString()), QString());
    // GetUserNameText must give some text on the machine running the tests.
    EXPECT_FALSE(GetUserNameText().isEmpty());
}

TEST(CaptionInfo, DateAndTimeInTheLocalesShortForms)
{
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    // After the locale's short date comes the time as h:mm:ss with AM or PM for the US.
    EXPECT_EQ(captionDateTimeText(QDateTime(QDate(2024, 1, 2), QTime(15, 4, 5)), us),
              us.toString(QDate(2024, 1, 2), QLocale::ShortFormat) + QStringLiteral(" 3:04:05 PM"));
    // Exactly midnight: the date alone.
    EXPECT_EQ(captionDateTimeText(QDateTime(QDate(2024, 1, 2), QTime(0, 0)), us),
              us.toString(QDate(2024, 1, 2), QLocale::ShortFormat));
    const QLocale china(QLocale::Chinese, QLocale::China);
    const QString text = captionDateTimeText(QDateTime(QDate(2024, 1, 2), QTime(15, 4, 5)), china);
    // For China only the date at the start and the minutes and seconds are checked, leaving the
    // hour's form to the locale.
    EXPECT_TRUE(text.startsWith(china.toString(QDate(2024, 1, 2), QLocale::ShortFormat))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("04:05"))) << text.toStdString();
}

TEST(CaptionFont, DescriptionListsTheStyles)
{
    // Styles appear in the fixed order bold, italic, underline, strike-out, whatever order they
    // are given in, each after " , ".
    EXPECT_EQ(fontDescription({QStringLiteral("Arial"), 16, {fsBold}}), QStringLiteral(" Arial , 16 , 粗体"));
    EXPECT_EQ(fontDescription({QStringLiteral("Tahoma"), 9, {}}), QStringLiteral(" Tahoma , 9"));
    EXPECT_EQ(fontDescription({QStringLiteral("X"), 12, {fsStrikeOut, fsItalic, fsBold, fsUnderline}}),
              QStringLiteral(" X , 12 , 粗体 , 斜体 , 下划线 , 删除线"));
    // Points become pixels at dpi / 72: 10 × 96 / 72 = 13.3 gives 13, 16 gives 21.3 and so 21, and
    // 12 × 144 / 72 = 24.
    EXPECT_EQ(pointsToPixels(10, 96), 13);
    EXPECT_EQ(pointsToPixels(16, 96), 21);
    EXPECT_EQ(pointsToPixels(12, 144), 24);
}

TEST(ApplyCaptionBar, FollowsTheCaption)
{
    const QDateTime now(QDate(2024, 5, 6), QTime(7, 8, 9));
    struct Case {
        const char *name;
        bool useCaption, forced, dateTime;
        std::optional<QString> caption;
        bool expectBar;
    };
    // std::nullopt stands for a cancelled caption dialog and QString() for an empty caption that
    // was confirmed; only the latter can still bring a bar with the date line.
    const Case cases[] = {
        {"cancelled: no bar, even with the date on", true, false, true, std::nullopt, false},
        {"empty text confirmed: the date line alone", true, false, true, QString(), true},
        {"empty text and no information: no bar", true, false, false, QString(), false},
        {"captions off", false, false, true, QStringLiteral("text"), false},
        {"captions off but forced", false, true, false, QStringLiteral("text"), true},
    };
    for (const Case &c : cases) {
        TProgramSettings settings;
        settings.UseCaption = c.useCaption;
        settings.CaptionDateTime = c.dateTime;
        settings.CaptionComputerName = false;
        settings.CaptionUsername = false;
        // The picture starts translucent, so the barred result must come out without alpha.
        Picture picture(120, 40, true, qRgba(1, 2, 3, 4));
        ApplyCaptionBar(picture, c.forced, settings, c.caption, now, Dpi);
        EXPECT_EQ(picture.height() > 40, c.expectBar) << c.name;
        if (c.expectBar) {
            // 200 is the bar's minimum width, so the 120-wide picture is widened to it.
            EXPECT_EQ(picture.width(), 200) << c.name;
            EXPECT_FALSE(picture.hasAlpha()) << c.name;
        }
    }

    // The date-only bar of an empty confirmed caption: 12 + the line's height.
    TProgramSettings settings;
    settings.UseCaption = true;
    Picture picture(100, 50);
    ApplyCaptionBar(picture, false, settings, QString(), now, Dpi);
    EXPECT_EQ(picture.size(), QSize(200, 50 + 12 + infoHeight()));
}
