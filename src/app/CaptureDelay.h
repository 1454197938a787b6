#pragma once

#include <functional>

class SoundService;

// Blocks the calling thread for the given number of milliseconds.
using SleepFunction = std::function<void(int milliseconds)>;
void SleepMilliseconds(int milliseconds);

// The wait before a capture, `delaySeconds` long. Longer than one second, with audio notification
// on and a sound device present, every second ends in a 200 ms beep (1000 Hz, the last one
// 1500 Hz) and 100 ms more follow the last; otherwise the wait is silent. It blocks: nothing else
// runs on the thread meanwhile.
void WaitCaptureDelay(int delaySeconds, bool audioNotification, SoundService &sound,
                      const SleepFunction &sleep = SleepMilliseconds);

// The click of a finished capture, when audio notification is on and a sound device is present.
// Returns at once.
void PlayCaptureSound(bool audioNotification, SoundService &sound);
