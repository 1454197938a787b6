#pragma once

#include "platform/desktop/SoundService.h"

#include <QByteArray>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

// Sounds through ALSA's playback device (by default "default", which goes through PulseAudio or
// PipeWire where the desktop runs one). Every sound opens the device afresh, so a device that
// appears or goes away later is noticed; when it cannot be opened the sound is simply not heard.
class AlsaSoundService final : public SoundService {
public:
    static constexpr int SampleRate = 48000;

    explicit AlsaSoundService(QByteArray device = QByteArrayLiteral("default"));
    // Waits for a click that is still playing.
    ~AlsaSoundService() override;

    AlsaSoundService(const AlsaSoundService &) = delete;
    AlsaSoundService &operator=(const AlsaSoundService &) = delete;

    bool outputDeviceExists() override;
    void beep(int frequency, int milliseconds) override;
    void playClick() override;

    // Returns once the click started last has finished playing.
    void waitForClick();

    // The sounds as 16-bit mono samples at SampleRate.
    static std::vector<std::int16_t> toneSamples(int frequency, int milliseconds);
    static std::vector<std::int16_t> clickSamples();

private:
    // Plays the samples and returns when the device has played them; false when it could not.
    bool play(const std::vector<std::int16_t> &samples);

    QByteArray m_device;
    std::thread m_clickThread;
    std::atomic<bool> m_clickPlaying{false};
};
