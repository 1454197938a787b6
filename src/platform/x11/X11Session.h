#pragma once

// Facts about the X session asked for before, or apart from, the desktop services. Each opens a
// short connection of its own.
namespace X11Session {

// An X server answers at $DISPLAY.
bool displayAnswers();
// A clipboard manager runs: a program owns the CLIPBOARD_MANAGER selection, and takes the
// clipboard's contents from a program that ends (the freedesktop save-targets protocol).
bool clipboardManagerRuns();

} // namespace X11Session
