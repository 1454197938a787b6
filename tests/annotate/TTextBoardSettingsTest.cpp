/*
 * Checks the text board's settings from both sides: the shadow value text is parsed field by field
 * and formatted back, and the settings record is written to and read from its stream and files.
 * The parse cases are table-driven. The file tests use SettingsFolders, so each test gets its own
 * settings folder and program folder, and loading reads the settings folder before the program
 * folder.
 */
#include "annotate/TTextBoardSettings.h"
#include "settings/SettingsObject.h"
#include "support/SettingsFolders.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// One parse example: the stored text and the record the parser must give for it.
struct ParseCase {
    const char *text;
    ShadowParams expected;
};

class ShadowValueParsing : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ShadowValueParsing, KeepsWhatCanBeRead)
{
    EXPECT_EQ(ParseShadowValue(QString::fromUtf8(GetParam().text)), GetParam().expected);
}

// The cases pin down recovery. An empty text or a single number gives 3,3,4,80. "1,2,3,x" keeps
// the first three numbers, and its unreadable fourth field becomes 3. "1,2,3,4,5" and an
// out-of-range "99999999999" also end as 3 in that field.
INSTANTIATE_TEST_SUITE_P(Examples, ShadowValueParsing,
                         ::testing::Values(ParseCase{"2,2,3,80", {2, 2, 3, 80}}, ParseCase{"7", {3, 3, 4, 80}},
                                           ParseCase{"1,2", {1, 3, 4, 80}}, ParseCase{"1,2,3,x", {1, 2, 3, 3}},
                                           ParseCase{"-5,4,0,100", {-5, 4, 0, 100}},
                                           ParseCase{"", {3, 3, 4, 80}}, ParseCase{"x,y,z,w", {3, 3, 3, 3}},
                                           ParseCase{",,,", {3, 3, 3, 3}}, ParseCase{"1,2,3", {1, 2, 4, 80}},
                                           ParseCase{"1,2,3,4,5", {1, 2, 3, 3}},
                                           ParseCase{"9,8,7,99999999999", {9, 8, 7, 3}}));

// The shadows include negative offsets and zeros, so a sign or a zero that fails to round-trip
// would show.
TEST(ShadowValue, FormatsAndParsesBack)
{
    EXPECT_EQ(FormatShadowValue({2, 2, 3, 80}), QStringLiteral("2,2,3,80"));
    EXPECT_EQ(FormatShadowValue({-5, 4, 0, 100}), QStringLiteral("-5,4,0,100"));
    const ShadowParams shadows[] = {{2, 2, 3, 80}, {-30, 30, 0, 0}, {0, -1, 30, 100}};
    for (const ShadowParams &shadow : shadows)
        EXPECT_EQ(ParseShadowValue(FormatShadowValue(shadow)), shadow);
}

TEST(ShadowValue, OnlyTheFirstHundredCharactersAfterTheFirstCommaCount)
{
    // The fourth field lies beyond the cut, so the third comma is never seen.
    const QString longValue = QStringLiteral("1,2,") + QString(100, QLatin1Char(' ')) + QStringLiteral("3,4");
    EXPECT_EQ(ParseShadowValue(longValue), (ShadowParams{1, 2, 4, 80}));
}

// load() passes both folders, so the file found first decides the result.
class TextBoardFiles : public SettingsFolders {
protected:
    TTextBoardSettings load() const { return LoadTextBoardSettings(settingsFolder(), programFolder()); }
};

TEST_F(TextBoardFiles, NoFileGivesTheDefaults)
{
    const TTextBoardSettings settings = load();
    EXPECT_TRUE(settings == TTextBoardSettings());
    EXPECT_EQ(settings.MarkerColor, makeTColor(255, 255, 0));
    EXPECT_EQ(settings.FreehandShadowValue, QStringLiteral("2,2,3,100"));
}

// Compares fixed byte runs of the default stream, and checks that the property table holds 60
// entries.
TEST_F(TextBoardFiles, StreamNamesTheClassAndStoresColoursByName)
{
    const QByteArray stream = writeTextBoardSettings(TTextBoardSettings());
    EXPECT_TRUE(stream.startsWith(QByteArray("TPF0\x12TTextBoardSettings\x00\x11TextChkBackground\x09", 42)));
    EXPECT_TRUE(stream.contains(QByteArray("\x0fTextBorderColor\x07\x05" "clRed", 23)));
    EXPECT_TRUE(stream.contains(QByteArray("\x0bMarkerColor\x07\x08" "clYellow", 22)));
    EXPECT_TRUE(stream.contains(QByteArray("\x0fTextShadowValue\x06\x08" "2,2,3,80", 26)));
    EXPECT_TRUE(stream.endsWith(QByteArray("\x09" "AntiAlias\x09\x00\x00", 13)));
    EXPECT_EQ(textBoardSettingsProperties().size(), 60u);
}

// The file is saved only in the program folder, so the first load must fall back to it. Once a
// copy is also saved in the settings folder, that copy wins. Loading with the program folder in
// both places still gives the first record.
TEST_F(TextBoardFiles, ProgramFolderFileIsReadAndTheSaveGoesToTheSettingsFolder)
{
    TTextBoardSettings stored;
    stored.TextFontName = QStringLiteral("宋体");
    stored.TextAlign = 2;
    stored.RectColor = makeTColor(1, 2, 3);
    ASSERT_TRUE(SaveTextBoardSettings(stored, programFolder()));

    TTextBoardSettings loaded = load();
    EXPECT_TRUE(loaded == stored);

    loaded.AntiAlias = false;
    ASSERT_TRUE(SaveTextBoardSettings(loaded, settingsFolder()));
    EXPECT_TRUE(QFileInfo::exists(settingsFolder() + QStringLiteral("TBSettings.db")));
    EXPECT_TRUE(load() == loaded);
    EXPECT_TRUE(LoadTextBoardSettings(programFolder(), programFolder()) == stored);
}

// A stream cut short by one byte is rejected whole: the changed TextSize of 40 is not kept, and
// the defaults come back.
TEST_F(TextBoardFiles, DamagedFileGivesTheDefaults)
{
    TTextBoardSettings changed;
    changed.TextSize = 40;
    QByteArray data = writeTextBoardSettings(changed);
    data.chop(1);
    QFile file(settingsFolder() + QStringLiteral("TBSettings.db"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
    file.close();
    EXPECT_TRUE(load() == TTextBoardSettings());
}

// A well-formed stream for another class fails the reader, and load then gives the defaults.
TEST_F(TextBoardFiles, ProgramSettingsStreamIsNotTakenForTheBoardsSettings)
{
    QFile file(settingsFolder() + QStringLiteral("TBSettings.db"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("TPF0\x10TProgramSettings\x00\x00\x00", 24));
    file.close();
    EXPECT_FALSE(readTextBoardSettings(QByteArray("TPF0\x10TProgramSettings\x00\x00\x00", 24)).has_value());
    EXPECT_TRUE(load() == TTextBoardSettings());
}

} // namespace
