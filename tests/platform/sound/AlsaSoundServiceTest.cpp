/*
 * Plays sounds through AlsaSoundService into an AlsaFileSink and checks the recordings. Probing
 * the device must play nothing, and beeps must match the asked frequency within 1% and the asked
 * length within 8 ms. A click must be short and loud, each of several clicks must leave its own
 * recording, and with Device::Missing there is no output device and nothing is recorded. Each test
 * creates the sink before the service, so the configuration is in place before the service reaches
 * ALSA.
 */
#include "AlsaFileSink.h"

#include "platform/sound/AlsaSoundService.h"

#include <gtest/gtest.h>

namespace {

struct BeepCase {
    int frequency;
    int milliseconds;
};

class AlsaBeep : public ::testing::TestWithParam<BeepCase> {};

} // namespace

TEST(AlsaSound, DefaultDeviceThatOpensCountsAsOutputDevice)
{
    AlsaFileSink sink;
    ASSERT_TRUE(sink.valid());
    AlsaSoundService sound;
    EXPECT_TRUE(sound.outputDeviceExists());
    EXPECT_TRUE(sink.recordings().empty()) << "looking for the device must not play anything";
}

TEST_P(AlsaBeep, PlaysToneOfFrequencyAndLength)
{
    const BeepCase c = GetParam();
    AlsaFileSink sink;
    ASSERT_TRUE(sink.valid());
    AlsaSoundService sound;
    sound.beep(c.frequency, c.milliseconds);

    const auto recordings = sink.recordings();
    // One beep opens the device once, so it leaves exactly one file.
    ASSERT_EQ(recordings.size(), 1u);
    const ToneMeasurement tone = measureTone(recordings[0]);
    EXPECT_NEAR(tone.frequency, c.frequency, c.frequency * 0.01);
    // The soft start and end shave a little off what counts as audible.
    EXPECT_NEAR(tone.seconds * 1000, c.milliseconds, 8);
    EXPECT_GT(tone.peak, 8000);
}

INSTANTIATE_TEST_SUITE_P(Tones, AlsaBeep,
                         ::testing::Values(BeepCase{1000, 200}, BeepCase{1500, 200}, BeepCase{440, 120}));

TEST(AlsaSound, ClickIsShortAndAudible)
{
    AlsaFileSink sink;
    ASSERT_TRUE(sink.valid());
    AlsaSoundService sound;
    sound.playClick();
    // Waits for the click to finish before its file is read.
    sound.waitForClick();

    const auto recordings = sink.recordings();
    ASSERT_EQ(recordings.size(), 1u);
    const ToneMeasurement click = measureTone(recordings[0]);
    EXPECT_GT(click.peak, 8000);
    // The audible span must fall between 2 and 30 ms.
    EXPECT_GT(click.seconds, 0.002);
    EXPECT_LT(click.seconds, 0.030);
}

TEST(AlsaSound, ClicksOneAfterAnotherAreEachHeard)
{
    AlsaFileSink sink;
    ASSERT_TRUE(sink.valid());
    AlsaSoundService sound;
    for (int i = 0; i < 3; ++i) {
        sound.playClick();
        sound.waitForClick();
    }
    // Each click opens the device anew, which gives one recording per click.
    EXPECT_EQ(sink.recordings().size(), 3u);
}

TEST(AlsaSound, WithoutDeviceEverythingIsSilent)
{
    AlsaFileSink sink(AlsaFileSink::Device::Missing);
    ASSERT_TRUE(sink.valid());
    AlsaSoundService sound;
    EXPECT_FALSE(sound.outputDeviceExists());
    sound.beep(1000, 20);
    sound.playClick();
    sound.waitForClick();
    EXPECT_TRUE(sink.recordings().empty());
}
