#pragma once

#include <QString>

// On X11 the program that copied serves the clipboard, so a picture copied by a program that
// then ends is gone unless someone keeps it. Where a clipboard manager runs, Qt hands it the
// clipboard as the application object goes (the freedesktop save-targets protocol). Where none
// runs, a small helper process of ours (this program, started with a hidden switch) takes the
// picture (or the text of a picked colour) over and serves it until another program takes the
// clipboard or the X session ends.
namespace ClipboardKeeper {

// The hidden switch that starts the helper, followed by the file that holds the picture.
QString helperSwitch();

// Called just before the program ends, while the application object still exists. When this
// program owns the clipboard with a picture or text and `managerRuns` is false, starts the
// helper and waits (a few seconds at most) until it has taken the clipboard over. True when
// nothing needed keeping or the helper has it.
bool keepAfterExit(bool managerRuns);

// The helper, with the program's arguments: reads the picture or text from `file` (a PNG or
// UTF-8 text made by keepAfterExit, removed at once; any other file is refused and left alone), puts it on the
// clipboard and runs until another program takes the clipboard. Makes the application object
// itself. Returns the exit status.
int runHelper(int &argc, char **argv, const QString &file);

} // namespace ClipboardKeeper
