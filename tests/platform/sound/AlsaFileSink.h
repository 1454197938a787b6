#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>
#include <optional>
#include <vector>

// Points ALSA's default playback device at files in a temporary folder for as long as it lives
// (ALSA_CONFIG_PATH names a configuration of our own), so tests can hear what was played. Each
// time the device is opened and used, the sound goes into a new file.
class AlsaFileSink {
public:
    enum class Device { File, Missing };

    explicit AlsaFileSink(Device device = Device::File);
    ~AlsaFileSink();

    AlsaFileSink(const AlsaFileSink &) = delete;
    AlsaFileSink &operator=(const AlsaFileSink &) = delete;

    bool valid() const { return m_valid; }

    struct Recording {
        QString file;
        int sampleRate = 0;
        std::vector<std::int16_t> samples; // first channel
    };
    // Every recording that holds sound data, in the order it was played. Files are decoded by sox.
    std::vector<Recording> recordings() const;

private:
    QTemporaryDir m_folder;
    std::optional<QByteArray> m_previousConfigPath;
    bool m_valid = false;
};

// What a recording sounds like: the span between its first and last clearly audible sample.
struct ToneMeasurement {
    double seconds = 0;
    // From the zero crossings within the audible span.
    double frequency = 0;
    int peak = 0;
};
ToneMeasurement measureTone(const AlsaFileSink::Recording &recording, int audibleLevel = 1000);
