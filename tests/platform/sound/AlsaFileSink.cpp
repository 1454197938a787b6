/*
 * Points ALSA's default playback device at a configuration of its own, written to a temporary
 * folder, and puts back the previous ALSA_CONFIG_PATH when destroyed. Device::File sends the
 * default PCM through ALSA's file plugin, over a null slave, into WAV files. Device::Missing
 * instead names a hw card. recordings() asks sox for each file's rate and first channel as raw
 * 16-bit samples, and decodes them into Recording values. measureTone then reduces one recording
 * to the length of its audible span, its peak and a frequency taken from zero crossings.
 */
#include "AlsaFileSink.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr char ConfigVariable[] = "ALSA_CONFIG_PATH";

// Returns nullopt when sox does not finish within 30 s, crashes or exits non-zero; otherwise
// returns everything sox wrote to standard output.
std::optional<QByteArray> runSox(const QStringList &arguments)
{
    QProcess sox;
    sox.start(QStringLiteral("sox"), arguments);
    if (!sox.waitForFinished(30000) || sox.exitStatus() != QProcess::NormalExit || sox.exitCode() != 0)
        return std::nullopt;
    return sox.readAllStandardOutput();
}

} // namespace

AlsaFileSink::AlsaFileSink(Device device)
{
    // The old value is saved before anything can fail, so the destructor always restores it, even
    // when the sink is left invalid.
    if (qEnvironmentVariableIsSet(ConfigVariable))
        m_previousConfigPath = qgetenv(ConfigVariable);
    // Without a temporary folder the environment is not changed and valid() stays false.
    if (!m_folder.isValid())
        return;
    const QString wav = m_folder.filePath(QStringLiteral("played.wav"));
    // "truncate false" makes the file plugin pick a new name (played.wav.0001, ...) when the file
    // exists, so every opening of the device leaves a recording of its own.
    const QByteArray config = device == Device::File
        ? QByteArrayLiteral("pcm.!default {\n"
                            "    type file\n"
                            "    slave.pcm { type null }\n"
                            "    file \"")
            + QFile::encodeName(wav)
            + QByteArrayLiteral("\"\n"
                                "    format \"wav\"\n"
                                "    truncate false\n"
                                "}\n")
        : QByteArrayLiteral("pcm.!default { type hw card 97 }\n");
    QFile file(m_folder.filePath(QStringLiteral("asound.conf")));
    // A failed open or a short write leaves ALSA_CONFIG_PATH untouched and the sink invalid.
    if (!file.open(QIODevice::WriteOnly) || file.write(config) != config.size())
        return;
    file.close();
    // The variable is set only once the file is complete and closed.
    qputenv(ConfigVariable, QFile::encodeName(file.fileName()));
    m_valid = true;
}

AlsaFileSink::~AlsaFileSink()
{
    if (m_previousConfigPath)
        qputenv(ConfigVariable, *m_previousConfigPath);
    else
        qunsetenv(ConfigVariable);
}

std::vector<AlsaFileSink::Recording> AlsaFileSink::recordings() const
{
    std::vector<Recording> result;
    // played.wav sorts before played.wav.0001, .0002, ...: the order they were written in.
    const QStringList names = QDir(m_folder.path()).entryList({QStringLiteral("played.wav*")}, QDir::Files, QDir::Name);
    for (const QString &name : names) {
        const QString path = m_folder.filePath(name);
        if (QFileInfo(path).size() <= 44)
            continue; // A header without sound: the device was opened and nothing was played.
        // "--i -r" makes sox print the sample rate only.
        const auto rate = runSox({QStringLiteral("--i"), QStringLiteral("-r"), path});
        // Decodes to headerless signed 16-bit little-endian samples on standard output; "remix 1"
        // keeps only the first channel.
        const auto raw = runSox({path, QStringLiteral("-t"), QStringLiteral("raw"), QStringLiteral("-e"),
                                 QStringLiteral("signed-integer"), QStringLiteral("-b"), QStringLiteral("16"),
                                 QStringLiteral("-L"), QStringLiteral("-"), QStringLiteral("remix"),
                                 QStringLiteral("1")});
        if (!rate || !raw)
            continue;
        Recording recording;
        recording.file = path;
        recording.sampleRate = rate->trimmed().toInt();
        // Two bytes per sample; an odd trailing byte is ignored.
        recording.samples.resize(std::size_t(raw->size()) / 2);
        for (std::size_t i = 0; i < recording.samples.size(); ++i) {
            const auto low = std::uint8_t(raw->at(qsizetype(2 * i)));
            const auto high = std::uint8_t(raw->at(qsizetype(2 * i + 1)));
            // Little-endian assembly. For example, low 0x34 and high 0x12 give 0x1234, and low
            // 0xfe and high 0xff give 0xfffe, which is -2 as int16.
            recording.samples[i] = std::int16_t(std::uint16_t(low | (high << 8)));
        }
        if (!recording.samples.empty())
            result.push_back(std::move(recording));
    }
    return result;
}

ToneMeasurement measureTone(const AlsaFileSink::Recording &recording, int audibleLevel)
{
    ToneMeasurement measurement;
    const auto &samples = recording.samples;
    // A sample is audible when its magnitude reaches audibleLevel, at either sign.
    auto audible = [audibleLevel](std::int16_t s) { return std::abs(int(s)) >= audibleLevel; };
    const auto first = std::find_if(samples.begin(), samples.end(), audible);
    // Silence, or a rate that would divide by zero, returns the all-zero measurement.
    if (first == samples.end() || recording.sampleRate <= 0)
        return measurement;
    // base() of a reverse iterator points one past its element, so subtracting 1 gives the last
    // audible sample.
    const auto last = std::find_if(samples.rbegin(), samples.rend(), audible).base() - 1;
    const std::size_t begin = std::size_t(first - samples.begin());
    const std::size_t end = std::size_t(last - samples.begin()) + 1;
    // For example, audible samples 100 through 8099 at 8000 Hz give 8000 samples, which is 1 s.
    measurement.seconds = double(end - begin) / recording.sampleRate;
    // For example, 1000 Hz at 48000 Hz crosses zero every 24 samples. 21 crossings span 480
    // samples, giving 20 / 2 × 48000 / 480 = 1000.
    int crossings = 0;
    std::size_t firstCrossing = 0, lastCrossing = 0;
    for (std::size_t i = begin + 1; i < end; ++i) {
        measurement.peak = std::max(measurement.peak, std::abs(int(samples[i])));
        // A crossing is a change of sign; zero counts as non-negative.
        if ((samples[i - 1] < 0) != (samples[i] < 0)) {
            if (crossings == 0)
                firstCrossing = i;
            lastCrossing = i;
            ++crossings;
        }
    }
    // Two crossings per period, counted between the first and the last crossing.
    if (crossings > 1)
        measurement.frequency = (crossings - 1) / 2.0 * recording.sampleRate / double(lastCrossing - firstCrossing);
    return measurement;
}
