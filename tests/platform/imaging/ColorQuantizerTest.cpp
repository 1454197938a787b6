/*
 * Checks the palette quantiser. quantize turns a picture into a palette plus one byte index per
 * pixel, and expand looks the indices up again so the result can be compared with the source. The
 * tests cover exact palettes for few colours, the colour limit with PSNR floors, repeatability,
 * the binary and full alpha modes, and dithering.
 */
#include "platform/imaging/ColorQuantizer.h"
#include "support/TestSupport.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

using ColorQuantizer::AlphaMode;

// Copies each palette colour as it stands. withAlpha only sets whether the rebuilt picture carries
// an alpha channel.
Picture expand(const ColorQuantizer::IndexedPicture &indexed, bool withAlpha)
{
    Picture picture(indexed.width, indexed.height, withAlpha);
    for (int y = 0; y < indexed.height; ++y) {
        for (int x = 0; x < indexed.width; ++x)
            picture.row(y)[x] = indexed.palette.at(indexed.row(y)[x]);
    }
    return picture;
}

// Fills the options structure so each test names only the colour count, the alpha mode and the
// dither flag.
ColorQuantizer::IndexedPicture quantize(const Picture &picture, int colours, AlphaMode alpha = AlphaMode::Ignore,
                                        bool dither = false)
{
    ColorQuantizer::Options options;
    options.maxColours = colours;
    options.alpha = alpha;
    options.dither = dither;
    return ColorQuantizer::quantize(picture, options);
}

TEST(ColorQuantizer, KeepsPicturesWithFewColoursExactly)
{
    Picture picture(50, 40);
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 50; ++x)
            picture.row(y)[x] = qRgb((x / 5) * 25, (y / 5) * 30, 77); // 10 × 8 = 80 colours
    }
    const auto indexed = quantize(picture, 128);
    // The 80 distinct colours fit under the limit of 128, so each one must get its own entry and
    // none may be merged or altered.
    EXPECT_EQ(indexed.palette.size(), 80u);
    // An opaque picture gets no transparent entry, shown by −1.
    EXPECT_EQ(indexed.transparentIndex, -1);
    EXPECT_TRUE(TestSupport::picturesMatch(picture, expand(indexed, false)));
}

TEST(ColorQuantizer, NeverExceedsTheColoursAskedAndStaysClose)
{
    const Picture picture = TestSupport::patternPicture(160, 120);
    struct Case {
        int colours;
        double minimumPsnr;
    };
    // The pattern fills the colour cube, where a uniform palette is hard to beat: 64 and 256
    // uniform entries give about 22.8 and 25.8 dB. The floors sit a little under what the
    // quantiser reaches.
    const Case cases[] = {{2, 10.0}, {4, 13.0}, {16, 17.5}, {64, 23.5}, {256, 29.0}};
    for (const Case &c : cases) {
        const auto indexed = quantize(picture, c.colours);
        EXPECT_LE(int(indexed.palette.size()), c.colours);
        // The lower bound holds the quantiser to at least half the entries it may use, so a
        // palette that merges far too much also fails.
        EXPECT_GE(int(indexed.palette.size()), c.colours / 2);
        EXPECT_GT(TestSupport::psnr(picture, expand(indexed, false)), c.minimumPsnr) << c.colours << " colours";
    }
}

TEST(ColorQuantizer, IsDeterministic)
{
    const Picture picture = TestSupport::patternPicture(90, 70, true);
    for (const bool dither : {false, true}) {
        // The same input quantised twice, with dithering off and then on, must give identical
        // palettes and indices.
        const auto a = quantize(picture, 37, AlphaMode::Full, dither);
        const auto b = quantize(picture, 37, AlphaMode::Full, dither);
        EXPECT_EQ(a.palette, b.palette);
        EXPECT_EQ(a.indices, b.indices);
    }
}

TEST(ColorQuantizer, BinaryAlphaReservesTransparentEntryZero)
{
    Picture picture = TestSupport::patternPicture(64, 64, true);
    const auto indexed = quantize(picture, 16, AlphaMode::Binary);
    // The transparent entry must be index 0, and the palette still counts it within the 16
    // allowed.
    ASSERT_EQ(indexed.transparentIndex, 0);
    ASSERT_LE(indexed.palette.size(), 16u);
    EXPECT_EQ(qAlpha(indexed.palette[0]), 0);
    for (std::size_t i = 1; i < indexed.palette.size(); ++i)
        EXPECT_EQ(qAlpha(indexed.palette[i]), 255);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            // The threshold is alpha 128. A pixel below it must map to entry 0, and any other
            // pixel to one of the opaque entries.
            const bool transparent = qAlpha(picture.constRow(y)[x]) < 128;
            EXPECT_EQ(indexed.row(y)[x] == 0, transparent) << x << "," << y;
        }
    }
    // An opaque picture has no transparent entry even when asked for one.
    EXPECT_EQ(quantize(TestSupport::patternPicture(8, 8), 16, AlphaMode::Binary).transparentIndex, -1);
}

TEST(ColorQuantizer, FullAlphaPutsTranslucentEntriesFirst)
{
    const auto indexed = quantize(TestSupport::patternPicture(64, 64, true), 64, AlphaMode::Full);
    // The first opaque entry switches the check on. Any translucent entry found after it fails the
    // test.
    bool seenOpaque = false;
    for (QRgb entry : indexed.palette) {
        if (qAlpha(entry) == 255)
            seenOpaque = true;
        else
            EXPECT_FALSE(seenOpaque) << "translucent entry after an opaque one";
    }
}

TEST(ColorQuantizer, DitheringUsesOnlyPaletteEntries)
{
    const Picture picture = TestSupport::patternPicture(80, 60);
    const auto indexed = quantize(picture, 8, AlphaMode::Ignore, true);
    ASSERT_LE(indexed.palette.size(), 8u);
    // Every index must stay inside the palette, even where diffused error pushes a pixel toward
    // the edge of the colour range.
    for (std::uint8_t index : indexed.indices)
        ASSERT_LT(index, indexed.palette.size());
    // Error diffusion mixes entries where plain mapping paints flat areas.
    QSet<std::uint8_t> used(indexed.indices.begin(), indexed.indices.end());
    // More than four distinct indices out of eight entries shows the diffusion spreads pixels over
    // many entries.
    EXPECT_GT(used.size(), 4);
}

} // namespace
