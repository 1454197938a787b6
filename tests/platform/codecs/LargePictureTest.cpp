#include "platform/codecs/Codecs.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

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

INSTANTIATE_TEST_SUITE_P(OurFormats, LargePicture,
                         ::testing::Values(LargeCase{FileType::Bmp, 0}, LargeCase{FileType::Png, 0},
                                           LargeCase{FileType::Pcx, 0}, LargeCase{FileType::Ppm, 0},
                                           LargeCase{FileType::Tga, 0}),
                         [](const ::testing::TestParamInfo<LargeCase> &info) {
                             return Codecs::formatName(info.param.type).remove(QLatin1Char(' ')).toStdString();
                         });
