#include "effects/EdgeEffects.h"
#include "effects/EditorEffects.h"
#include "settings/TProgramSettings.h"

#include <gtest/gtest.h>

namespace {

TProgramSettings shadowOnly()
{
    TProgramSettings settings;
    settings.UseEffects = false; // the editor's command applies whatever this says
    settings.UseDropShadow = true;
    settings.DropShadowSize = 3;
    settings.DropShadowBlur = 3;
    settings.DropShadowDark = 8;
    settings.UseTornEdge = false;
    settings.UseWatermark = false;
    return settings;
}

} // namespace

TEST(EditorEdgeEffects, TransparentPictureKeepsItsTransparency)
{
    Picture picture(80, 60, true, qRgba(0, 0, 0, 0));
    for (int y = 10; y < 50; ++y)
        for (int x = 10; x < 70; ++x)
            picture.row(y)[x] = qRgba(200, 30, 30, 255);
    PictureShape shape;
    shape.keyColor = qRgb(1, 1, 1);
    applyEditorEdgeEffects(picture, shadowOnly(), shape);
    ASSERT_EQ(picture.size(), QSize(101, 81));
    ASSERT_TRUE(picture.hasAlpha());
    EXPECT_EQ(picture.image().pixel(10 + 30, 10 + 30), qRgba(200, 30, 30, 255));
    EXPECT_EQ(qAlpha(picture.image().pixel(0, 0)), 0);
    const QRgb shadow = picture.image().pixel(10 + 71, 10 + 40);
    EXPECT_EQ(shadow & 0xffffffu, qRgb(51, 51, 51) & 0xffffffu);
    EXPECT_GT(qAlpha(shadow), 100);
    EXPECT_LT(qAlpha(shadow), 255);
    EXPECT_EQ(shape.keyColor, qRgb(1, 1, 1));
}

TEST(EditorEdgeEffects, PictureOfTheLastShapedCaptureFollowsItsOutline)
{
    // The picture of an elliptic capture: outside the ellipse becomes white, and the shadow
    // follows the ellipse rather than the rectangle.
    Picture picture(100, 80, false, qRgb(30, 160, 30));
    PictureShape shape;
    shape.outlineValid = true;
    shape.outline = QRegion(0, 0, 100, 80, QRegion::Ellipse);
    shape.frame = QRect(400, 300, 100, 80);
    shape.keyColor = qRgb(1, 1, 1);
    applyEditorEdgeEffects(picture, shadowOnly(), shape);
    ASSERT_EQ(picture.size(), QSize(121, 101));
    EXPECT_FALSE(picture.hasAlpha());
    EXPECT_EQ(shape.keyColor, DefaultEffectsKeyColor);
    EXPECT_EQ(picture.image().pixel(10 + 50, 10 + 40), qRgb(30, 160, 30));
    EXPECT_EQ(picture.image().pixel(10 + 1, 10 + 1), qRgb(255, 255, 255)); // outside the ellipse
    // At the rectangle's lower right corner, outside the ellipse, the shadow is faint.
    EXPECT_GT(qRed(picture.image().pixel(10 + 99, 10 + 79)), 200);
}

TEST(EditorEdgeEffects, OtherPicturesGoThroughTheCaptureEffects)
{
    PictureShape shape;
    shape.outlineValid = true;
    shape.outline = QRegion(0, 0, 50, 50, QRegion::Ellipse);
    shape.frame = QRect(0, 0, 50, 50);
    shape.keyColor = qRgb(1, 1, 1);
    Picture picture(100, 80, false, qRgb(30, 160, 30));
    picture.row(5)[5] = DefaultEffectsKeyColor;
    applyEditorEdgeEffects(picture, shadowOnly(), shape);
    ASSERT_EQ(picture.size(), QSize(121, 101));
    EXPECT_EQ(shape.keyColor, DefaultEffectsKeyColor);
    // The key-coloured pixel counts as outside.
    EXPECT_NE(picture.image().pixel(15, 15), DefaultEffectsKeyColor);
    EXPECT_EQ(picture.image().pixel(20, 20), qRgb(30, 160, 30));

    // With a tear on, a transparent picture goes the same way and comes back opaque.
    TProgramSettings settings = shadowOnly();
    settings.UseTornEdge = true;
    Picture transparent(100, 80, true, qRgba(30, 160, 30, 255));
    applyEditorEdgeEffects(transparent, settings, shape);
    EXPECT_FALSE(transparent.hasAlpha());
    EXPECT_EQ(transparent.size(), QSize(121, 101));
}
