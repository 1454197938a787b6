#pragma once

// The program's sounds: the beeps that count down a capture delay and the click that marks a
// finished capture. Without a sound output device nothing is heard and nothing fails.
class SoundService {
public:
    virtual ~SoundService();

    // A sound output device can be opened now.
    virtual bool outputDeviceExists() = 0;
    // Plays a tone of `frequency` Hz and returns after about `milliseconds`, heard or not.
    virtual void beep(int frequency, int milliseconds) = 0;
    // Starts the short capture click and returns at once. A click asked for while the previous
    // one still plays is dropped.
    virtual void playClick() = 0;
};
