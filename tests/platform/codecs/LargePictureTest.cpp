#include "platform/codecs/Codecs.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A long scrolling capture: 1920 × 65535, every row different, so a reader that loses or
// reorders rows, or wraps a 16-bit height, shows it.
const Picture &tallCapture()
{
    static const Picture picture = [] {
        Picture p(1920, 65535);
        for (int y = 0; y < p.height(); ++y) {
            QRgb *line = p.row(y);
            for (int x = 0; x < p.width(); ++x)
                line[x] = qRgb(x & 255, y & 255, ((y >> 8) + (x >> 4)) & 255);
        }
        return p;
    }();
    return picture;
}

struct LargeCase {
    FileType type;
    double minimumPsnr; // 0: lossless, must match exactly
};

class LargePicture : public ::testing::TestWithParam<LargeCase> {};

} // namespace

TEST_P(LargePicture, TallCaptureSurvivesWriteAndRead)
{
    const LargeCase c = GetParam();
    const Picture &picture = tallCapture();
    ASSERT_FALSE(picture.isEmpty());
    Result<LoadedPicture> loaded = [&]() -> Result<LoadedPicture> {
        Result<QByteArray> bytes = Codecs::encode(picture, FormatParams{c.type});
        if (!bytes.ok())
            return bytes.error();
        return Codecs::read(*bytes);
    }();
    ASSERT_TRUE(loaded.ok()) << qPrintable(loaded.error().message);
    EXPECT_EQ(loaded->params.fileType, c.type);
    ASSERT_EQ(loaded->picture.size(), picture.size());
    if (c.minimumPsnr == 0) {
        // Plain equality first: it is much faster than the diagnostic comparison.
        if (!(loaded->picture == picture)) {
            EXPECT_TRUE(TestSupport::picturesMatch(picture, loaded->picture));
        }
    } else {
        EXPECT_GE(TestSupport::psnr(picture, loaded->picture), c.minimumPsnr);
    }
}

// Icons have no writer: the tall capture goes into one as a 24-bit bitmap with its AND mask.
TEST(LargePicture, TallIconImageIsRead)
{
    const Picture &picture = tallCapture();
    Result<QByteArray> bmp = Codecs::encode(picture, FormatParams{FileType::Bmp});
    ASSERT_TRUE(bmp.ok());
    QByteArray dib = bmp->mid(14);
    const std::int32_t doubled = picture.height() * 2;
    std::memcpy(dib.data() + 8, &doubled, 4);
    dib.append(QByteArray(qsizetype(picture.width() / 8) * picture.height(), '\0'));
    QByteArray ico = QByteArray::fromHex("000001000100 0000 0000 0100 1800");
    const std::uint32_t size = std::uint32_t(dib.size());
    const std::uint32_t offset = 22;
    ico.append(reinterpret_cast<const char *>(&size), 4).append(reinterpret_cast<const char *>(&offset), 4);
    ico.append(dib);
    dib.clear();
    Result<LoadedPicture> loaded = Codecs::read(ico);
    ASSERT_TRUE(loaded.ok()) << qPrintable(loaded.error().message);
    EXPECT_EQ(loaded->params.fileType, FileType::Ico);
    EXPECT_FALSE(loaded->picture.hasAlpha());
    EXPECT_TRUE(loaded->picture == picture);
}

// A placeable metafile whose bounds at 96 units per inch make a 1920 × 65535 picture: a red band
// at the very top and a blue one at the very bottom.
TEST(LargePicture, TallMetafileIsDrawn)
{
    QByteArray records;
    auto record = [&](int function, std::initializer_list<int> words) {
        const std::uint32_t size = 3 + std::uint32_t(words.size());
        records.append(reinterpret_cast<const char *>(&size), 4);
        records.append(char(function & 0xff)).append(char(function >> 8));
        for (const int w : words)
            records.append(char(w & 0xff)).append(char((w >> 8) & 0xff));
    };
    // No window record: a 16-bit extent cannot span 65535 units; the bounds give the window.
    record(0x0103, {8});
    record(0x02fa, {5, 0, 0, 0, 0}); // no pen
    record(0x012d, {0});
    record(0x02fc, {0, 0x00ff, 0x0000, 0}); // red brush
    record(0x012d, {1});
    record(0x041b, {-32758, 1920, -32768, 0});
    record(0x02fc, {0, 0x0000, 0x00ff, 0}); // blue brush
    record(0x012d, {2});
    record(0x041b, {32767, 1920, 32757, 0});
    record(0, {});
    QByteArray file = QByteArray::fromHex("d7cdc69a 0000 0000 0080 8007 ff7f 6000 00000000 0000");
    file += QByteArray::fromHex("0100 0900 0003 00000000 0400 00000000 0000");
    file += records;
    Result<LoadedPicture> loaded = Codecs::read(file);
    ASSERT_TRUE(loaded.ok()) << qPrintable(loaded.error().message);
    ASSERT_EQ(loaded->picture.size(), QSize(1920, 65535));
    EXPECT_EQ(loaded->picture.constRow(2)[1000], qRgb(255, 0, 0));
    EXPECT_EQ(loaded->picture.constRow(65532)[1000], qRgb(0, 0, 255));
    EXPECT_EQ(loaded->picture.constRow(30000)[1000], qRgb(255, 255, 255));
}

INSTANTIATE_TEST_SUITE_P(OurFormats, LargePicture,
                         ::testing::Values(LargeCase{FileType::Bmp, 0}, LargeCase{FileType::Png, 0},
                                           LargeCase{FileType::Pcx, 0}, LargeCase{FileType::Ppm, 0},
                                           LargeCase{FileType::Tga, 0}, LargeCase{FileType::Tiff, 0},
                                           LargeCase{FileType::Jpeg2000, 35}, LargeCase{FileType::Gif, 20}),
                         [](const ::testing::TestParamInfo<LargeCase> &info) {
                             return Codecs::formatName(info.param.type).remove(QLatin1Char(' ')).toStdString();
                         });
