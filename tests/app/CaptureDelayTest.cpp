/*
 * Checks the countdown that runs before a capture and the click played at the capture. A table of
 * cases drives WaitCaptureDelay with a recording SoundService. Its sleeper writes into the same
 * list as its beeps, so the exact order of waits and tones is compared. PlayCaptureSound is
 * checked against FakeSoundService. The ALSA tests then play through the real default device while
 * AlsaFileSink reads back what the device received, and measureTone checks each tone's pitch and
 * length.
 */
#include "app/CaptureDelay.h"
#include "platform/fake/FakeSoundService.h"
#include "platform/sound/AlsaSoundService.h"

#include "AlsaFileSink.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Records sleeps and beeps in one timeline, without sleeping.
class Timeline final : public SoundService {
public:
    explicit Timeline(bool device) : m_device(device) {}
    bool outputDeviceExists() override { return m_device; }
    void beep(int frequency, int milliseconds) override
    {
        events << QStringLiteral("beep %1 %2").arg(frequency).arg(milliseconds);
    }
    void playClick() override { events << QStringLiteral("click"); }
    // The returned function captures this, so the Timeline must outlive it. It logs the requested
    // milliseconds instead of waiting, which keeps even the 600-second case instant.
    SleepFunction sleeper()
    {
        return [this](int ms) { events << QStringLiteral("sleep %1").arg(ms); };
    }

    // Sleeps and sounds share this one list, so a beep placed before or after the wrong sleep
    // makes the comparison fail.
    QStringList events;

private:
    bool m_device;
};

struct DelayCase {
    int seconds;
    bool audio;
    bool device;
    QStringList expected;
};

class WaitCaptureDelayTimeline : public ::testing::TestWithParam<DelayCase> {};

} // namespace

TEST_P(WaitCaptureDelayTimeline, SleepsAndBeepsInOrder)
{
    const DelayCase &c = GetParam();
    Timeline timeline(c.device);
    WaitCaptureDelay(c.seconds, c.audio, timeline, timeline.sleeper());
    EXPECT_EQ(timeline.events, c.expected);
}

// Worked case for 3 seconds with audio and a device: three 800 ms sleeps, each followed by a 200
// ms beep, the last beep raised to 1500 Hz, then a final 100 ms sleep. Zero or negative seconds
// produce nothing and one second is a single silent sleep. Without audio or without a device the
// whole delay is one sleep of seconds times 1000, which stays exact at 600000.
INSTANTIATE_TEST_SUITE_P(
    Delays, WaitCaptureDelayTimeline,
    ::testing::Values(DelayCase{0, true, true, {}}, DelayCase{-2, true, true, {}},
                      DelayCase{1, true, true, {"sleep 1000"}},
                      DelayCase{2, true, true, {"sleep 800", "beep 1000 200", "sleep 800", "beep 1500 200", "sleep 100"}},
                      DelayCase{3,
                                true,
                                true,
                                {"sleep 800", "beep 1000 200", "sleep 800", "beep 1000 200", "sleep 800",
                                 "beep 1500 200", "sleep 100"}},
                      DelayCase{3, false, true, {"sleep 3000"}}, DelayCase{3, true, false, {"sleep 3000"}},
                      DelayCase{600, false, true, {"sleep 600000"}}));

TEST(PlayCaptureSound, ClicksOnlyWithAudioNotificationAndDevice)
{
    FakeSoundService sound;
    PlayCaptureSound(true, sound);
    ASSERT_EQ(sound.played().size(), 1u);
    EXPECT_EQ(sound.played()[0].kind, FakeSoundService::Sound::Kind::Click);

    // clear empties the recorded list so the next call is judged on its own.
    sound.clear();
    PlayCaptureSound(false, sound);
    EXPECT_TRUE(sound.played().empty());

    // Built with false, this service plays nothing even when audio notification is on, matching
    // the no-device rule.
    FakeSoundService silent(false);
    PlayCaptureSound(true, silent);
    EXPECT_TRUE(silent.played().empty());
}

// The same rules heard through ALSA: what the default device received, read back from its files.
TEST(WaitCaptureDelayAlsa, OneSecondIsSilent)
{
    AlsaFileSink sink;
    // Without a working file sink the device output cannot be read back, so the test stops here.
    ASSERT_TRUE(sink.valid());
    AlsaSoundService sound;
    QList<int> sleeps;
    WaitCaptureDelay(1, true, sound, [&](int ms) { sleeps << ms; });
    EXPECT_EQ(sleeps, QList<int>{1000});
    EXPECT_TRUE(sink.recordings().empty());
}

TEST(WaitCaptureDelayAlsa, ThreeSecondsBeepTwiceAt1000AndOnceAt1500Hz)
{
    AlsaFileSink sink;
    ASSERT_TRUE(sink.valid());
    AlsaSoundService sound;
    QList<int> sleeps;
    WaitCaptureDelay(3, true, sound, [&](int ms) { sleeps << ms; });
    // The sleeper sees only the waits between beeps. The beeps themselves are checked from the
    // recordings, in play order, allowing 10 Hz and 10 ms of error.
    EXPECT_EQ(sleeps, (QList<int>{800, 800, 800, 100}));

    const auto recordings = sink.recordings();
    ASSERT_EQ(recordings.size(), 3u);
    const int expected[] = {1000, 1000, 1500};
    for (std::size_t i = 0; i < 3; ++i) {
        const ToneMeasurement tone = measureTone(recordings[i]);
        EXPECT_NEAR(tone.frequency, expected[i], 10) << "beep " << i + 1;
        EXPECT_NEAR(tone.seconds, 0.2, 0.01) << "beep " << i + 1;
    }
}

TEST(PlayCaptureSoundAlsa, ClickIsPlayed)
{
    AlsaFileSink sink;
    ASSERT_TRUE(sink.valid());
    AlsaSoundService sound;
    PlayCaptureSound(true, sound);
    // The click is awaited before the sink is read so its recording is complete. A peak above 8000
    // tells a played click from silence.
    sound.waitForClick();
    const auto recordings = sink.recordings();
    ASSERT_EQ(recordings.size(), 1u);
    EXPECT_GT(measureTone(recordings[0]).peak, 8000);
}
