/*
 * Every beep counts as a request, but beeps and clicks are recorded only while a device exists;
 * clear() resets both records.
 */
#include "platform/fake/FakeSoundService.h"

void FakeSoundService::beep(int frequency, int milliseconds)
{
    ++m_beepRequests;
    if (m_deviceExists)
        m_played.push_back({Sound::Kind::Beep, frequency, milliseconds});
}

void FakeSoundService::playClick()
{
    if (m_deviceExists)
        m_played.push_back({Sound::Kind::Click, 0, 0});
}

void FakeSoundService::clear()
{
    m_played.clear();
    m_beepRequests = 0;
}
