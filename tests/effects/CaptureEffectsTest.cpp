/*
 * Checks when ApplyCaptureEffects changes a capture and how captureEffectParams turns
 * TProgramSettings into EdgeEffectParams. A picture is left exactly as it was unless effects are
 * on or forced and some effect is ticked. When forced or on, it gets the default shadow. Darkness
 * and watermark opacity are held to 1..10 in the returned params, while the settings themselves
 * keep what was stored. Effects that are switched off, or a watermark file that does not exist,
 * give neutral values.
 */
#include "effects/CaptureEffects.h"
#include "settings/TProgramSettings.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

TEST(ApplyCaptureEffects, DoesNothingUnlessAskedAndSomethingIsTicked)
{
    const Picture source = TestSupport::patternPicture(60, 40, true);
    struct Case {
        const char *name;
        bool useEffects, shadow, tear, watermark, forced;
    };
    // Each row misses one condition: shadow and tear ticked but effects off and not forced,
    // effects on with nothing ticked, and forced with nothing ticked.
    const Case cases[] = {
        {"effects off, not forced", false, true, true, false, false},
        {"all three off", true, false, false, false, false},
        {"all three off, forced", false, false, false, false, true},
    };
    for (const Case &c : cases) {
        TProgramSettings settings;
        settings.UseEffects = c.useEffects;
        settings.UseDropShadow = c.shadow;
        settings.UseTornEdge = c.tear;
        settings.UseWatermark = c.watermark;
        // A fresh copy for each case, so any change, even losing the alpha plane, shows against
        // the source.
        Picture picture = source;
        ApplyCaptureEffects(picture, c.forced, settings, DefaultEffectsKeyColor);
        // Not even turned into 24 bits.
        EXPECT_TRUE(picture == source) << c.name;
        EXPECT_TRUE(picture.hasAlpha()) << c.name;
    }
}

TEST(ApplyCaptureEffects, ForcedOrOnItApplies)
{
    TProgramSettings settings; // shadow on, offset 3, blur 3, darkness 7 by default
    settings.UseEffects = false;
    Picture forced(100, 80);
    ApplyCaptureEffects(forced, true, settings, DefaultEffectsKeyColor);
    // The default shadow adds 21 to each dimension: 100 + 21 = 121 and 80 + 21 = 101.
    EXPECT_EQ(forced.size(), QSize(121, 101));
    EXPECT_FALSE(forced.hasAlpha());

    settings.UseEffects = true;
    Picture automatic(100, 80);
    ApplyCaptureEffects(automatic, false, settings, DefaultEffectsKeyColor);
    EXPECT_EQ(automatic.size(), QSize(121, 101));
}

TEST(CaptureEffectParams, FollowTheSettings)
{
    // The file holds one byte and is no picture, yet its path is kept below, so this check turns
    // on the file being there.
    QTemporaryDir dir;
    const QString mark = dir.filePath(QStringLiteral("mark.png"));
    QFile file(mark);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();

    TProgramSettings settings;
    settings.UseDropShadow = true;
    settings.DropShadowSize = 4;
    settings.DropShadowBlur = 6;
    settings.DropShadowDark = 0; // held to 1..10
    settings.UseTornEdge = true;
    settings.TornEdgeSize = 12;
    settings.TornEdgeBorder = 0;
    settings.UseWatermark = true;
    settings.WatermarkFile = mark;
    settings.WatermarkPos = 3;
    settings.WatermarkX = -7;
    settings.WatermarkY = 9;
    settings.WatermarkTrans = 0; // stored 0 is used as 1
    EdgeEffectParams params = captureEffectParams(settings, qRgb(1, 2, 3));
    EXPECT_EQ(params.shadowOffset, 4);
    EXPECT_EQ(params.shadowBlur, 6);
    EXPECT_EQ(params.shadowDark, 1);
    EXPECT_EQ(params.tornDepth, 12);
    // Stored side 0 comes out as tornSides 1.
    EXPECT_EQ(params.tornSides, 1);
    EXPECT_EQ(params.watermarkFile, mark);
    EXPECT_EQ(params.watermarkPos, 3);
    EXPECT_EQ(params.watermarkX, -7);
    EXPECT_EQ(params.watermarkY, 9);
    EXPECT_EQ(params.watermarkOpacity, 1);
    EXPECT_EQ(params.keyColor, qRgb(1, 2, 3));
    // The capture path asks for a tear seeded by the clock, so successive captures tear
    // differently.
    EXPECT_TRUE(params.randomTear);
    // The clamping lives only in the returned params; the stored 0 is not rewritten.
    EXPECT_EQ(settings.WatermarkTrans, 0);

    // The upper bound: 15 and 14 are both held to 10.
    settings.DropShadowDark = 15;
    settings.WatermarkTrans = 14;
    params = captureEffectParams(settings, qRgb(1, 2, 3));
    EXPECT_EQ(params.shadowDark, 10);
    EXPECT_EQ(params.watermarkOpacity, 10);

    // Effects switched off give their neutral values; a missing watermark file gives none.
    settings.UseDropShadow = false;
    settings.UseTornEdge = false;
    settings.WatermarkFile = dir.filePath(QStringLiteral("gone.png"));
    params = captureEffectParams(settings, qRgb(1, 2, 3));
    EXPECT_EQ(params.shadowOffset, 0);
    EXPECT_EQ(params.shadowBlur, 0);
    // Darkness falls back to 8, not to the stored 15 held to 10.
    EXPECT_EQ(params.shadowDark, 8);
    EXPECT_EQ(params.tornDepth, 0);
    EXPECT_EQ(params.tornSides, 0);
    EXPECT_TRUE(params.watermarkFile.isEmpty());
    // UseWatermark is still true here, yet position and opacity are zeroed along with the file.
    EXPECT_EQ(params.watermarkPos, 0);
    EXPECT_EQ(params.watermarkOpacity, 0);
}
