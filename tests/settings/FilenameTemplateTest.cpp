/*
 * Checks how a file name is built from a template and the program settings: $ elements take their
 * digits from a fixed moment, the first run of # takes the counter AutoSerial zero-padded to the
 * run's length, and folder separators become underscores. Each case sets FilenameTemplate and
 * AutoSerial on a fresh TProgramSettings, expands it, then checks both the name and the counter,
 * since expansion advances the counter only when a # run was used. NextFreeFileName repeats the
 * expansion until the name is not taken in the folder.
 */
#include "settings/FilenameTemplate.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <climits>

namespace {

// Fixed so every date and time element has known digits: 2006-06-18 19:03:26 gives
// "2006-06-18_190326" with the default template.
const QDateTime Moment(QDate(2006, 6, 18), QTime(19, 3, 26));

struct TemplateCase {
    const char *what;
    const char *filenameTemplate;
    int serial;
    const char *expected;
    // Counter expected after the call; it equals serial when the template has no #, as in the "no
    // elements" and "dollar without element" cases.
    int serialAfter;
};

class TemplateExpansion : public ::testing::TestWithParam<TemplateCase> {};

TEST_P(TemplateExpansion, GivesTheNameAndAdvancesTheCounterOnlyForHash)
{
    const TemplateCase &c = GetParam();
    TProgramSettings settings;
    settings.FilenameTemplate = QString::fromUtf8(c.filenameTemplate);
    settings.AutoSerial = c.serial;
    EXPECT_EQ(ExpandFilenameTemplate(settings, Moment), QString::fromUtf8(c.expected));
    EXPECT_EQ(settings.AutoSerial, c.serialAfter);
}

const std::string LongTail(150, 'x');

INSTANTIATE_TEST_SUITE_P(
    Examples, TemplateExpansion,
    ::testing::Values(
        TemplateCase{"default", "$Y-$M-$D_$H$N$S", 5, "2006-06-18_190326", 5},
        TemplateCase{"lower case", "$y-$m-$d_$h$n$s", 5, "2006-06-18_190326", 5},
        TemplateCase{"counter", "ScreenShot#####", 32, "ScreenShot00032", 33},
        TemplateCase{"Chinese and counter", "屏幕截图#####", 32, "屏幕截图00032", 33},
        TemplateCase{"only the first run", "a#b#", 7, "a7b#", 8},
        TemplateCase{"number longer than the run", "##", 123, "123", 124},
        TemplateCase{"no elements", "capture", 9, "capture", 9},
        TemplateCase{"dollar without element", "$A$$Y", 1, "$A$2006", 1},
        TemplateCase{"elements and counter", "$Y$M$D-###", 4, "20060618-004", 5},
        TemplateCase{"folder separator stays in the name", "shots/$Y/#", 2, "shots_2006_2", 3},
        TemplateCase{"parent folder cannot be reached", "../../etc/x", 2, ".._.._etc_x", 2}),
    [](const auto &info) {
        std::string name = info.param.what;
        for (char &c : name) {
            if (c == ' ')
                c = '_';
        }
        return name;
    });

TEST(FilenameTemplate, TakesAtMostAHundredCharactersAfterTheCounter)
{
    TProgramSettings settings;
    // Two characters before the counter and 150 after it; the expected name keeps only 100 of
    // those after the counter.
    settings.FilenameTemplate = QStringLiteral("a#") + QString(150, QLatin1Char('x'));
    settings.AutoSerial = 1;
    EXPECT_EQ(ExpandFilenameTemplate(settings, Moment), QStringLiteral("a1") + QString(100, QLatin1Char('x')));

    // Without a counter nothing is cut.
    settings.FilenameTemplate = QString(150, QLatin1Char('x'));
    EXPECT_EQ(ExpandFilenameTemplate(settings, Moment).size(), 150);
}

TEST(FilenameTemplate, ZeroPadNeverCuts)
{
    EXPECT_EQ(ZeroPad(5, 3), QStringLiteral("005"));
    EXPECT_EQ(ZeroPad(32, 5), QStringLiteral("00032"));
    EXPECT_EQ(ZeroPad(123, 2), QStringLiteral("123"));
    EXPECT_EQ(ZeroPad(0, 0), QStringLiteral("0"));
    EXPECT_EQ(ZeroPad(7, -1), QStringLiteral("7"));
    // The zeros go before the whole decimal text, sign included.
    EXPECT_EQ(ZeroPad(-5, 3), QStringLiteral("0-5"));
}

TEST(FilenameTemplate, CounterWrapsInsteadOfOverflowing)
{
    TProgramSettings settings;
    settings.AutoSerial = INT_MAX;
    // The call hands back the value in use and leaves the next one in the settings; INT_MAX + 1
    // would overflow, so the counter goes to INT_MIN.
    EXPECT_EQ(NextAutoSerial(settings), INT_MAX);
    EXPECT_EQ(settings.AutoSerial, INT_MIN);
}

TEST(FilenameTemplate, CounterSkipsNamesThatExist)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const char *existing : {"shot5.jpg", "shot6.jpg"}) {
        QFile file(folder.filePath(QLatin1String(existing)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    TProgramSettings settings;
    settings.FilenameTemplate = QStringLiteral("shot#");
    settings.AutoSerial = 5;
    // shot5 and shot6 exist, so the counter is tried at 5, 6 and 7; the name uses 7 and the
    // counter is left one past it, at 8.
    EXPECT_EQ(NextFreeFileName(settings, folder.path(), QStringLiteral(".jpg"), Moment),
              folder.filePath(QStringLiteral("shot7.jpg")));
    EXPECT_EQ(settings.AutoSerial, 8);
}

TEST(FilenameTemplate, NameWithoutCounterIsReusedEvenWhenItExists)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile file(folder.filePath(QStringLiteral("2006-06-18_190326.png")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    TProgramSettings settings;
    settings.AutoSerial = 5;
    // The folder is given with a trailing slash, yet the result matches the file's own path with a
    // single separator.
    EXPECT_EQ(NextFreeFileName(settings, folder.path() + QLatin1Char('/'), QStringLiteral(".png"), Moment),
              file.fileName());
    EXPECT_EQ(settings.AutoSerial, 5);
}

} // namespace
