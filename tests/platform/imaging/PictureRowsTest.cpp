/*
 * Checks PictureRows::changeArea and Imaging::clearAlphaOutsideOrKey against slower references on
 * the same synthetic 1100 × 700 picture, with and without alpha. Each run is made both on a
 * picture that shares its pixels with the original and on one detached to pixels of its own. Both
 * results must equal the reference exactly, and the shared original is checked afterwards to stay
 * unchanged.
 */
#include "platform/imaging/AlphaByColour.h"
#include "platform/imaging/ColourFilters.h"
#include "platform/imaging/PictureRows.h"
#include "platform/imaging/RotateFlip.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Large enough for the pooled memory and several threads, with varied colours and alpha.
Picture sample(bool withAlpha)
{
    Picture picture(1100, 700, withAlpha);
    for (int y = 0; y < picture.height(); ++y) {
        QRgb *line = picture.row(y);
        for (int x = 0; x < picture.width(); ++x)
            line[x] = qRgba(x * 7 + y, x ^ y, (x * y) >> 3, withAlpha ? (x + 3 * y) & 0xff : 255);
    }
    return picture;
}

} // namespace

TEST(PictureRows, SharedAndOwnPicturesGiveTheSameResultOnAnyThreadCount)
{
    // The ellipse's box runs from x = −50 to 850 and from y = 100 to 600, so the 1100 × 700
    // picture clips it on the left side only.
    const QRegion ellipse(QRect(-50, 100, 900, 500), QRegion::Ellipse);
    struct Case {
        const char *name;
        std::function<void(Picture &, int threads)> change;
    };
    const Case cases[] = {
        {"invert ellipse",
         [&](Picture &p, int threads) {
             PictureRows::changeArea(p, ellipse, [](QRgb *px, int n) { for (int i = 0; i < n; ++i) px[i] ^= 0xffffffu; },
                                     false, threads);
         }},
        {"alpha in a band",
         [&](Picture &p, int threads) {
             // The band starts at y = 690 and is 100 high, so only its top 10 rows and first 500
             // columns fall inside the 700-high picture. The mask 0x80ffffff keeps only alpha's
             // top bit, so each alpha there becomes 0 or 128.
             PictureRows::changeArea(p, QRegion(10, 690, 500, 100), [](QRgb *px, int n) { for (int i = 0; i < n; ++i) px[i] &= 0x80ffffffu; },
                                     true, threads);
         }},
    };
    for (const bool withAlpha : {false, true}) {
        const Picture original = sample(withAlpha);
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (withAlpha ? " with alpha" : ""));
            // The reference: an own copy, changed pixel by pixel on one thread.
            Picture expected = original;
            expected.detach();
            // One thread gives the reference; the 1, 2 and 3 thread runs below must match it
            // exactly.
            c.change(expected, 1);
            for (const int threads : {1, 2, 3}) {
                Picture shared = original; // shares the pixels
                c.change(shared, threads);
                EXPECT_TRUE(shared == expected) << threads << " threads";
                Picture own = original;
                own.detach();
                c.change(own, threads);
                EXPECT_TRUE(own == expected) << threads << " threads, own pixels";
            }
            EXPECT_TRUE(original == sample(withAlpha)); // the shared original stays as it was
        }
    }
}

TEST(AlphaByColour, ClearOutsideOrKeyMatchesPaintingThroughTheOutline)
{
    const QRgb key = qRgb(17, 77, 177);
    const QRegion outlines[] = {QRegion(QRect(100, 50, 800, 600), QRegion::Ellipse),
                                QRegion(QRect(-20, -20, 300, 300)) + QRegion(600, 400, 700, 50), QRegion()};
    for (const bool withAlpha : {false, true}) {
        Picture picture = sample(withAlpha);
        // Every third row gets one key-coloured pixel, with its column stepping by 5 and wrapping
        // at the width, so key pixels are scattered over the whole picture.
        for (int y = 0; y < picture.height(); y += 3)
            picture.row(y)[(y * 5) % picture.width()] = key;
        for (const QRegion &outline : outlines) {
            // The bounding box's left edge (100, −20 or 0) tells the three outlines apart in
            // failure messages.
            SCOPED_TRACE(testing::Message() << outline.boundingRect().x() << (withAlpha ? " with alpha" : ""));
            // How it used to be done: the picture's colours drawn through the outline onto a
            // sheet of the key colour, then cleared where the sheet shows the key.
            QImage sheet(picture.size(), QImage::Format_RGB32);
            sheet.fill(key);
            {
                QImage colours = picture.image();
                // As RGB32 the alpha byte is ignored, and the Source composition mode copies the
                // colours rather than blending them, so the sheet holds the picture's colours
                // wherever the clip lets them through.
                colours.reinterpretAsFormat(QImage::Format_RGB32);
                QPainter painter(&sheet);
                painter.setClipRegion(outline);
                painter.setCompositionMode(QPainter::CompositionMode_Source);
                painter.drawImage(0, 0, colours);
            }
            Picture expected = picture;
            // Comparing against the sheet clears alpha where a pixel lay outside the outline, and
            // also where its own colour is the key.
            Imaging::clearAlphaWhereReferenceIs(expected, sheet, key);
            Picture actual = picture;
            Imaging::clearAlphaOutsideOrKey(actual, outline, key);
            EXPECT_TRUE(actual == expected);
            // Changed in place when the pixels are the picture's own.
            Picture own = picture;
            own.detach();
            Imaging::clearAlphaOutsideOrKey(own, outline, key);
            EXPECT_TRUE(own == expected);
        }
    }
}
