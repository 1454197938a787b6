/*
 * Blocking waits and sounds around a capture: a sleep helper, the pre-capture delay with optional
 * beeps each second, and the click that marks a finished capture.
 */
#include "app/CaptureDelay.h"

#include "platform/desktop/SoundService.h"

#include <QThread>

void SleepMilliseconds(int milliseconds)
{
    // Zero or negative waits return at once.
    if (milliseconds > 0)
        QThread::msleep(static_cast<unsigned long>(milliseconds));
}

void WaitCaptureDelay(int delaySeconds, bool audioNotification, SoundService &sound, const SleepFunction &sleep)
{
    if (delaySeconds <= 0)
        return;
    // A one-second delay, or no sound device, takes the silent wait below. A 3-second delay beeps
    // at 1000, 1000 and 1500 Hz.
    if (delaySeconds > 1 && audioNotification && sound.outputDeviceExists()) {
        for (int second = 1; second <= delaySeconds; ++second) {
            sleep(800);
            sound.beep(second < delaySeconds ? 1000 : 1500, 200);
        }
        sleep(100);
        return;
    }
    sleep(delaySeconds * 1000);
}

void PlayCaptureSound(bool audioNotification, SoundService &sound)
{
    if (audioNotification && sound.outputDeviceExists())
        sound.playClick();
}
