/*
 * Tests the binary settings stream and the loading and saving around it. The helpers build streams
 * by hand: a TPF0 header, the class name as a length-prefixed text, a zero byte, property records
 * made of a name and a typed value, and two closing zero bytes. readProgramSettings gives either a
 * whole settings object or nothing, writeProgramSettings writes the format back, and LoadSettings
 * looks for qbc.db first in the settings folder and then in the program folder, correcting
 * out-of-range values. The SettingsFiles fixture supplies both folders.
 */
#include "settings/TProgramSettings.h"
#include "settings/SettingsObject.h"
#include "support/SettingsFolders.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

QByteArray shortString(const QByteArray &text)
{
    // One length byte comes before the text, so a name must stay within 255 bytes; "SkinNO"
    // becomes 06 followed by its six letters.
    return char(text.size()) + text;
}

QByteArray streamOf(const QByteArray &records)
{
    // The first zero byte closes the object header; the last two end the record list and the
    // object.
    return QByteArray("TPF0") + shortString("TProgramSettings") + '\0' + records + QByteArray(2, '\0');
}

QByteArray int32Record(const QByteArray &name, qint32 value)
{
    // Tag 04, then the four bytes least significant first: 66 is written 04 42 00 00 00.
    QByteArray out = shortString(name) + '\x04';
    for (int i = 0; i < 4; ++i)
        out.append(char(quint32(value) >> (8 * i)));
    return out;
}

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// A settings object whose every member differs from its default.
TProgramSettings everyValueChanged()
{
    TProgramSettings settings;
    int counter = 0;
    // The running counter makes each changed value distinct, so two members swapped while writing
    // or reading would not compare equal; the third property, if an int, gets its default plus
    // 70003.
    for (const SettingsProperty<TProgramSettings> &property : programSettingsProperties()) {
        ++counter;
        std::visit(
            [&](auto member) {
                using Value = std::remove_cvref_t<decltype(settings.*member)>;
                // Any member type not matched by the first four branches is treated as the font
                // style set.
                if constexpr (std::is_same_v<Value, int>)
                    settings.*member = settings.*member + 70000 + counter;
                else if constexpr (std::is_same_v<Value, bool>)
                    settings.*member = !(settings.*member);
                else if constexpr (std::is_same_v<Value, QString>)
                    settings.*member = QStringLiteral("值 %1 value").arg(counter);
                else if constexpr (std::is_same_v<Value, TColor>)
                    settings.*member = makeTColor(counter, 2 * counter, 3);
                else
                    settings.*member = TFontStyles{fsItalic, fsStrikeOut};
            },
            property.member);
    }
    return settings;
}

class SettingsFiles : public SettingsFolders {
protected:
    TProgramSettings load() const { return LoadSettings(settingsFolder(), programFolder()); }
};

TProgramSettings defaultsAfterLoad()
{
    TProgramSettings settings;
    // Loading with no file differs from a plain default object only in SkinNO, which the load
    // rules set to 2.
    settings.SkinNO = 2;
    return settings;
}

TEST(ProgramSettings, TableFollowsTheDeclarationOrder)
{
    const auto properties = programSettingsProperties();
    // The count pins the table's size, so a property added to or taken from the table must be
    // matched here.
    ASSERT_EQ(properties.size(), 131u);
    TProgramSettings settings;
    const char *previous = nullptr;
    for (const SettingsProperty<TProgramSettings> &property : properties) {
        // Takes each member's address in one object; addresses that rise strictly show the table
        // follows the order in which the members are declared.
        const char *address
            = std::visit([&](auto member) { return reinterpret_cast<const char *>(&(settings.*member)); },
                         property.member);
        EXPECT_LT(previous, address) << property.name;
        previous = address;
    }
}

TEST(ProgramSettings, DefaultFileStartsAndEndsWithTheKnownBytes)
{
    TProgramSettings settings;
    // Load rules first, so the stream is the one a freshly loaded default object would write.
    settings.ApplyLoadRules();
    const QByteArray stream = writeProgramSettings(settings);
    // Small integers take tag 02 with one byte, so SkinNO 2 is 02 02 and DelayBeforeCapture 0 is
    // 02 00, while each boolean is a bare tag, 08 or 09, with no value byte.
    const QByteArray expectedStart = QByteArray("TPF0") + shortString("TProgramSettings") + '\0'
                                     + shortString("SkinNO") + QByteArray("\x02\x02", 2)
                                     + shortString("MinimizeAtStartUp") + '\x08'
                                     + shortString("DisplayMouseCursor") + '\x08'
                                     + shortString("AudioNotification") + '\x09'
                                     + shortString("DelayBeforeCapture") + QByteArray("\x02\x00", 2);
    EXPECT_EQ(stream.left(expectedStart.size()).toHex(' ').toStdString(), expectedStart.toHex(' ').toStdString());
    // CaptionAlign is the last record, 0 as 02 00, followed by the two closing zero bytes.
    EXPECT_TRUE(stream.endsWith(QByteArray("\x02\x00\x00\x00", 4))) << "CaptionAlign 0, then the two ends";

    // Empty texts have no record; the colours and the style set take their named forms.
    EXPECT_FALSE(stream.contains("lastSaveAsPath"));
    EXPECT_FALSE(stream.contains("AutoOutputFolder"));
    // A colour that has no name is stored as a four-byte integer under tag 04.
    EXPECT_TRUE(stream.contains(shortString("EditorBackgroundColor") + QByteArray("\x04\xC8\xC8\xC8\x00", 5)));
    // Named colours are tag 07 with the name as a short text; the style set is tag 0B, its member
    // names, then a zero byte.
    EXPECT_TRUE(stream.contains(shortString("CaptionBorderColor") + '\x07' + shortString("clRed")));
    EXPECT_TRUE(stream.contains(shortString("CaptionFontStyle") + '\x0B' + shortString("fsBold") + '\0'));
    EXPECT_TRUE(stream.contains(shortString("CaptionFontColor") + '\x07' + shortString("clBlue")));
    // Tag 03 holds two bytes, least significant first: 70 17 is 6000; DD under tag 02 is the
    // signed byte -35.
    EXPECT_TRUE(stream.contains(shortString("Print_CustomedWidth") + QByteArray("\x03\x70\x17", 3)));
    EXPECT_TRUE(stream.contains(shortString("WatermarkX") + QByteArray("\x02\xDD", 2)));
}

TEST(ProgramSettings, EveryValueSurvivesWritingAndReading)
{
    const TProgramSettings settings = everyValueChanged();
    ASSERT_FALSE(settings == TProgramSettings());
    const auto read = readProgramSettings(writeProgramSettings(settings));
    ASSERT_TRUE(read.has_value());
    EXPECT_TRUE(*read == settings);

    // The default style holds fsBold, so an empty set must be written in a form that reads back
    // empty rather than as the default.
    TProgramSettings emptyStyle;
    emptyStyle.CaptionFontStyle = {};
    const auto readEmpty = readProgramSettings(writeProgramSettings(emptyStyle));
    ASSERT_TRUE(readEmpty.has_value());
    EXPECT_TRUE(readEmpty->CaptionFontStyle.isEmpty());
}

TEST_F(SettingsFiles, NoFileGivesTheDefaultsWithTheSkinCorrected)
{
    EXPECT_TRUE(load() == defaultsAfterLoad());
}

// Stands for the screen's resolution, which is only known once the application runs.
constexpr int ScreenDpi = -1;

struct LoadRuleCase {
    const char *property;
    int stored;
    int loaded;
};

class LoadRules : public SettingsFiles, public ::testing::WithParamInterface<LoadRuleCase> {};

TEST_P(LoadRules, CorrectOnlyValuesOutsideTheirRange)
{
    const LoadRuleCase &c = GetParam();
    writeFile(settingsFolder() + QStringLiteral("qbc.db"), streamOf(int32Record(c.property, c.stored)));
    const TProgramSettings settings = load();
    for (const SettingsProperty<TProgramSettings> &property : programSettingsProperties()) {
        if (QByteArray(property.name) == c.property) {
            const int expected = c.loaded == ScreenDpi ? screenLogicalDpi() : c.loaded;
            // std::get expects an int member; every property named in the cases below is an int.
            EXPECT_EQ(settings.*std::get<int TProgramSettings::*>(property.member), expected);
        }
    }
}

// Examples at and just past each range: SkinNO keeps 1 to 4 and turns 0 or 5 into 2,
// AutoJPEGQuality keeps 30 to 100 and turns 29 or 101 into 90, DPI keeps 10 to 5000 and otherwise
// takes the screen's resolution.
INSTANTIATE_TEST_SUITE_P(Examples, LoadRules,
                         ::testing::Values(LoadRuleCase{"SkinNO", 0, 2}, LoadRuleCase{"SkinNO", 1, 1},
                                           LoadRuleCase{"SkinNO", 4, 4}, LoadRuleCase{"SkinNO", 5, 2},
                                           LoadRuleCase{"CaptureDestination", 4, 4},
                                           LoadRuleCase{"CaptureDestination", 5, 0},
                                           LoadRuleCase{"CaptureDestination", -1, 0},
                                           LoadRuleCase{"DelayBeforeCapture", 600, 600},
                                           LoadRuleCase{"DelayBeforeCapture", 601, 0},
                                           LoadRuleCase{"DelayBeforeCapture", -1, 0},
                                           LoadRuleCase{"AutoOutputFormat", 5, 5},
                                           LoadRuleCase{"AutoOutputFormat", 6, 3},
                                           LoadRuleCase{"AutoJPEGQuality", 29, 90},
                                           LoadRuleCase{"AutoJPEGQuality", 30, 30},
                                           LoadRuleCase{"AutoJPEGQuality", 100, 100},
                                           LoadRuleCase{"AutoJPEGQuality", 101, 90},
                                           LoadRuleCase{"AutoGIFColor", 0, 0}, LoadRuleCase{"AutoGIFColor", 7, 6},
                                           LoadRuleCase{"MagnifierSize", 10, 9},
                                           LoadRuleCase{"MagnifierSize", -1, 9},
                                           LoadRuleCase{"MagnifierShape", 3, 2},
                                           LoadRuleCase{"MagnifierShape", -1, 2},
                                           LoadRuleCase{"MagnifierShape", 0, 0},
                                           LoadRuleCase{"MagnifierRatio", 4, 1},
                                           LoadRuleCase{"MagnifierRatio", 3, 3},
                                           LoadRuleCase{"DPI", 9, ScreenDpi}, LoadRuleCase{"DPI", 10, 10},
                                           LoadRuleCase{"DPI", 5000, 5000},
                                           LoadRuleCase{"DPI", 5001, ScreenDpi},
                                           LoadRuleCase{"JPEGQuality", 20, 20}),
                         [](const auto &info) {
                             // Builds names such as DelayBeforeCapture_minus1, since a test name
                             // cannot hold a minus sign.
                             return std::string(info.param.property) + "_"
                                    + (info.param.stored < 0 ? "minus" + std::to_string(-info.param.stored)
                                                             : std::to_string(info.param.stored));
                         });

TEST_F(SettingsFiles, BlankTemplateLoadsAsTheDefaultTemplate)
{
    writeFile(settingsFolder() + QStringLiteral("qbc.db"),
              streamOf(shortString("FilenameTemplate") + QByteArray("\x06\x03   ", 5)));
    EXPECT_EQ(load().FilenameTemplate, QStringLiteral("$Y-$M-$D_$H$N$S"));
}

TEST_F(SettingsFiles, MissingKeysKeepTheirDefaults)
{
    writeFile(settingsFolder() + QStringLiteral("qbc.db"),
              streamOf(int32Record("JPEGQuality", 55) + shortString("autoserial") + QByteArray("\x02\x21", 2)));
    TProgramSettings expected = defaultsAfterLoad();
    expected.JPEGQuality = 55;
    expected.AutoSerial = 33;
    EXPECT_TRUE(load() == expected);
}

TEST_F(SettingsFiles, AnyDamageGivesTheWholeSetOfDefaults)
{
    const QByteArray good = int32Record("JPEGQuality", 55);
    // Each stream holds a readable JPEGQuality 55 record and is spoiled differently: an unknown
    // name, a Maximized record the reader refuses, a cut after 30 bytes, another class name, or no
    // bytes at all; none may leave 55 behind, because a damaged file is dropped whole.
    const QByteArray damaged[] = {
        streamOf(good + int32Record("NotASetting", 1)),
        streamOf(good + shortString("Maximized") + QByteArray("\x02\x01", 2)),
        streamOf(good).left(30),
        QByteArray("TPF0") + shortString("TTextBoardSettings") + '\0' + good + QByteArray(2, '\0'),
        QByteArray(),
    };
    for (const QByteArray &data : damaged) {
        writeFile(settingsFolder() + QStringLiteral("qbc.db"), data);
        EXPECT_TRUE(load() == defaultsAfterLoad()) << data.toHex().toStdString();
    }
}

TEST_F(SettingsFiles, ProgramFolderIsReadOnlyWhenTheSettingsFolderHasNoFile)
{
    writeFile(programFolder() + QStringLiteral("qbc.db"), streamOf(int32Record("JPEGQuality", 66)));
    EXPECT_EQ(load().JPEGQuality, 66);

    // A damaged file in the settings folder wins over a good one in the program folder.
    writeFile(settingsFolder() + QStringLiteral("qbc.db"), QByteArray("damaged"));
    // 90 is the JPEGQuality a load without a usable file gives, so the program folder's 66 was not
    // consulted.
    EXPECT_EQ(load().JPEGQuality, 90);
}

TEST_F(SettingsFiles, SaveGoesToTheSettingsFolderEvenAfterReadingTheProgramFolder)
{
    writeFile(programFolder() + QStringLiteral("qbc.db"), streamOf(int32Record("JPEGQuality", 66)));
    TProgramSettings settings = load();
    settings.AutoOutputFolder = QStringLiteral("/home/用户/截图/");
    // Settings read from the program folder, now holding a non-ASCII path, are saved to the
    // settings folder; the program folder's copy must stay as it was.
    ASSERT_TRUE(SaveSettings(settings, settingsFolder()));

    EXPECT_TRUE(load() == settings);
    const auto programCopy = readProgramSettings([&] {
        QFile file(programFolder() + QStringLiteral("qbc.db"));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }());
    ASSERT_TRUE(programCopy.has_value());
    EXPECT_TRUE(programCopy->AutoOutputFolder.isEmpty());
}

TEST_F(SettingsFiles, EverySettingSurvivesSaveAndLoad)
{
    TProgramSettings settings = everyValueChanged();
    // Load rules first, so values the load would correct do not spoil the comparison.
    settings.ApplyLoadRules();
    ASSERT_TRUE(SaveSettings(settings, settingsFolder()));
    EXPECT_TRUE(load() == settings);
    // Saving leaves no temporary file behind.
    EXPECT_EQ(QDir(settingsFolder()).entryList(QDir::Files), QStringList{QStringLiteral("qbc.db")});
}

TEST_F(SettingsFiles, FailedSaveReportsItAndKeepsNothingHalfWritten)
{
    // A folder that does not exist makes the save fail, and the save does not create it.
    EXPECT_FALSE(SaveSettings(TProgramSettings(), m_root.path() + QStringLiteral("/missing/")));
    EXPECT_FALSE(QFileInfo::exists(m_root.path() + QStringLiteral("/missing")));

    // The settings file's place is taken by a folder: the save fails and the folder stays.
    QDir(settingsFolder()).mkdir(QStringLiteral("qbc.db"));
    EXPECT_FALSE(SaveSettings(TProgramSettings(), settingsFolder()));
    EXPECT_TRUE(QFileInfo(settingsFolder() + QStringLiteral("qbc.db")).isDir());
}

TEST(ProgramSettings, CaptureDpiUsesTheScreenOrACheckedDpi)
{
    TProgramSettings settings;
    settings.DPI = 300;
    // UseScreenDPI is on by default, so the stored 300 is ignored but kept.
    EXPECT_EQ(settings.CaptureDpi(), screenLogicalDpi());
    EXPECT_EQ(settings.DPI, 300);

    settings.UseScreenDPI = false;
    EXPECT_EQ(settings.CaptureDpi(), 300);

    // 7 is below the lowest accepted DPI of 10, so the screen's value is used and also written
    // back into DPI.
    settings.DPI = 7;
    EXPECT_EQ(settings.CaptureDpi(), screenLogicalDpi());
    EXPECT_EQ(settings.DPI, screenLogicalDpi());
}

TEST(ProgramSettings, DefaultDpiIsTheScreens)
{
    EXPECT_EQ(TProgramSettings().DPI, screenLogicalDpi());
    EXPECT_GT(screenLogicalDpi(), 0);
}

} // namespace
