#pragma once

#include "platform/desktop/SoundService.h"

#include <vector>

// An in-memory sound service for tests: it records what would have been heard, in order, and
// returns at once.
class FakeSoundService final : public SoundService {
public:
    struct Sound {
        enum class Kind { Beep, Click };
        Kind kind = Kind::Beep;
        int frequency = 0;
        int milliseconds = 0;
        bool operator==(const Sound &) const = default;
    };

    explicit FakeSoundService(bool deviceExists = true) : m_deviceExists(deviceExists) {}

    void setDeviceExists(bool exists) { m_deviceExists = exists; }

    bool outputDeviceExists() override { return m_deviceExists; }
    void beep(int frequency, int milliseconds) override;
    void playClick() override;

    // What was played; beeps and clicks asked for without a device are not heard, so not listed.
    const std::vector<Sound> &played() const { return m_played; }
    // Every beep asked for, heard or not.
    int beepRequests() const { return m_beepRequests; }
    void clear();

private:
    bool m_deviceExists;
    std::vector<Sound> m_played;
    int m_beepRequests = 0;
};
