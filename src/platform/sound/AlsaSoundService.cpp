#include "platform/sound/AlsaSoundService.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <numbers>

namespace {

// alsa-lib prints every failed open to stderr. A missing sound device is an ordinary state for
// us (the sounds are simply not heard), so its messages are kept quiet.
void quietAlsaErrors(const char *, int, const char *, int, const char *, ...) {}

struct PcmCloser {
    void operator()(snd_pcm_t *pcm) const { snd_pcm_close(pcm); }
};
using PcmHandle = std::unique_ptr<snd_pcm_t, PcmCloser>;

// Raised-cosine ramp over the first and last `rampSamples` samples, so that a tone starts and
// stops without a crack of its own.
double envelope(std::size_t index, std::size_t count, std::size_t rampSamples)
{
    const std::size_t fromEdge = std::min(index, count - 1 - index);
    if (fromEdge >= rampSamples)
        return 1.0;
    return 0.5 - 0.5 * std::cos(std::numbers::pi * double(fromEdge) / double(rampSamples));
}

} // namespace

AlsaSoundService::AlsaSoundService(QByteArray device) : m_device(std::move(device))
{
    static std::once_flag quiet;
    std::call_once(quiet, [] { snd_lib_error_set_handler(quietAlsaErrors); });
}

AlsaSoundService::~AlsaSoundService()
{
    waitForClick();
}

bool AlsaSoundService::outputDeviceExists()
{
    snd_pcm_t *pcm = nullptr;
    if (snd_pcm_open(&pcm, m_device.constData(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0)
        return false;
    snd_pcm_close(pcm);
    return true;
}

void AlsaSoundService::beep(int frequency, int milliseconds)
{
    if (milliseconds <= 0)
        return;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    play(toneSamples(frequency, milliseconds));
    // The caller counts on the beep taking its length, whether the device played it in real time,
    // faster (a file or null sink) or not at all.
    std::this_thread::sleep_until(end);
}

void AlsaSoundService::playClick()
{
    if (m_clickPlaying.exchange(true))
        return;
    if (m_clickThread.joinable())
        m_clickThread.join();
    m_clickThread = std::thread([this] {
        play(clickSamples());
        m_clickPlaying = false;
    });
}

void AlsaSoundService::waitForClick()
{
    if (m_clickThread.joinable())
        m_clickThread.join();
}

std::vector<std::int16_t> AlsaSoundService::toneSamples(int frequency, int milliseconds)
{
    if (milliseconds <= 0)
        return {};
    const double hz = std::clamp(frequency, 20, SampleRate / 2 - 1);
    const std::size_t count = std::size_t(milliseconds) * SampleRate / 1000;
    const std::size_t ramp = std::min<std::size_t>(SampleRate * 5 / 1000, count / 4);
    std::vector<std::int16_t> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        const double phase = 2.0 * std::numbers::pi * hz * double(i) / SampleRate;
        samples[i] = std::int16_t(std::lround(16000.0 * envelope(i, count, ramp) * std::sin(phase)));
    }
    return samples;
}

std::vector<std::int16_t> AlsaSoundService::clickSamples()
{
    // A shutter-like click: a bright tone and a little noise, struck hard and dying away within
    // a few milliseconds; 25 ms in all.
    const std::size_t count = SampleRate * 25 / 1000;
    std::vector<std::int16_t> samples(count);
    std::uint32_t seed = 0x2545F491u;
    for (std::size_t i = 0; i < count; ++i) {
        const double t = double(i) / SampleRate;
        seed = seed * 1664525u + 1013904223u;
        const double noise = double(seed >> 8) / double(1u << 24) * 2.0 - 1.0;
        const double attack = std::min(1.0, t / 0.0003);
        const double decay = std::exp(-t / 0.004);
        const double value = 0.65 * std::sin(2.0 * std::numbers::pi * 2600.0 * t) + 0.35 * noise;
        samples[i] = std::int16_t(std::lround(24000.0 * attack * decay * value));
    }
    return samples;
}

bool AlsaSoundService::play(const std::vector<std::int16_t> &samples)
{
    if (samples.empty())
        return true;
    snd_pcm_t *raw = nullptr;
    if (snd_pcm_open(&raw, m_device.constData(), SND_PCM_STREAM_PLAYBACK, 0) < 0)
        return false;
    PcmHandle pcm(raw);
    // Resampling allowed, 100 ms of buffer: plenty for sounds written in one go.
    if (snd_pcm_set_params(pcm.get(), SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1, SampleRate, 1,
                           100000)
        < 0)
        return false;
    std::size_t written = 0;
    int recoveries = 0;
    while (written < samples.size()) {
        snd_pcm_sframes_t frames = snd_pcm_writei(pcm.get(), samples.data() + written, samples.size() - written);
        if (frames < 0) {
            // An underrun or a suspended device: recover and go on writing; a device that keeps
            // failing is given up.
            if (++recoveries > 5 || snd_pcm_recover(pcm.get(), int(frames), 1) < 0)
                return false;
            continue;
        }
        written += std::size_t(frames);
    }
    snd_pcm_drain(pcm.get());
    return true;
}
