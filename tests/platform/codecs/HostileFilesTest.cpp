// Damaged and hostile files, most of them found by fuzzing: each must be refused with an error
// or read at its true size, never crash, hang or ask for memory out of all proportion to the
// picture. The test runs with the program's own pixel limit.
#include "platform/codecs/Codecs.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

struct HostileFile {
    const char *name; // in tests/data/codecs/hostile/
    int width = 0; // of the picture it reads as; 0 when it must be refused
    int height = 0;
};

void PrintTo(const HostileFile &file, std::ostream *out)
{
    *out << file.name;
}

const HostileFile hostileFiles[] = {
    // An icon directory listing the same 4096 × 4096 RLE bitmap, whose data ends at once, 4000
    // times: it is decoded once.
    {"ico-4000-entries-one-broken-bitmap.ico"},
    // A 128 × 128 code stream in 16384 tiles of one pixel each: OpenJPEG's tile-by-tile
    // decoding takes time in the square of the tile count.
    {"j2k-16384-tiles.j2k", 128, 128},
    // A 16-bit RGBA PNG two billion pixels wide: refused before libpng sizes its row buffers.
    {"png-2147483647-pixels-wide.png"},
    // Hundreds of separate sample planes of 16 MB each, but only 64 bytes of strips: only the
    // colour planes are read, and found damaged.
    {"tiff-300-separate-planes.tif"},
    // Interleaved samples that would make one row 4 GB.
    {"tiff-65535-interleaved-samples.tif"},
    // A 16 × 16 picture in a tile a billion rows long: only the rows inside the picture count.
    {"tiff-billion-row-tile.tif", 16, 16},
    // A 1 × 1 bitmap drawn mirrored from a source rectangle of 32767 × 32767 pixels: only the
    // part inside the bitmap is copied.
    {"wmf-mirrored-huge-source.wmf", 100, 100},
    // Three thousand clip exclusions, each making the clip region more complex.
    {"wmf-3000-clip-exclusions.wmf"},
};

class HostileFiles : public ::testing::TestWithParam<HostileFile> { };

TEST_P(HostileFiles, AreRefusedOrReadAtTheirTrueSize)
{
    const HostileFile &file = GetParam();
    const QByteArray bytes
        = TestSupport::readData(QStringLiteral("codecs/hostile/%1").arg(QLatin1String(file.name)));
    ASSERT_FALSE(bytes.isEmpty()) << "fixture missing";
    EXPECT_FALSE(Codecs::describeFormat(bytes).isEmpty());
    const Result<LoadedPicture> loaded = Codecs::read(bytes);
    if (file.width == 0) {
        ASSERT_FALSE(loaded.ok()) << "read as " << loaded->picture.width() << " x "
                                  << loaded->picture.height();
        EXPECT_FALSE(loaded.error().message.isEmpty());
    } else {
        ASSERT_TRUE(loaded.ok()) << loaded.error().message.toStdString();
        EXPECT_EQ(loaded->picture.width(), file.width);
        EXPECT_EQ(loaded->picture.height(), file.height);
    }
}

INSTANTIATE_TEST_SUITE_P(Codecs, HostileFiles, ::testing::ValuesIn(hostileFiles),
    [](const ::testing::TestParamInfo<HostileFile> &info) {
        std::string name = info.param.name;
        for (char &c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        }
        return name;
    });

TEST(HostileFiles, TiffTileLongerThanThePictureKeepsItsRows)
{
    const Result<LoadedPicture> loaded
        = Codecs::read(TestSupport::readData(QStringLiteral("codecs/hostile/tiff-billion-row-tile.tif")));
    ASSERT_TRUE(loaded.ok()) << loaded.error().message.toStdString();
    // The strip holds byte i = 7 × i mod 256, three to a pixel.
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const int i = (y * 16 + x) * 3;
            ASSERT_EQ(
                loaded->picture.constRow(y)[x], qRgb((i * 7) & 255, ((i + 1) * 7) & 255, ((i + 2) * 7) & 255))
                << x << "," << y;
        }
    }
}

} // namespace
