#pragma once

#include "settings/TProgramSettings.h"

#include <QDateTime>
#include <QString>

// The decimal number with "0" added on the left until it has at least `width` characters; a
// longer number is never cut.
QString ZeroPad(int number, int width);

// Returns AutoSerial and advances it by one.
int NextAutoSerial(TProgramSettings &settings);

// The next file name from FilenameTemplate, without folder and extension: "$Y", "$M", "$D",
// "$H", "$N" and "$S" (any letter case) become the date and time of `now`, and the first run of
// "#" becomes the counter, zero-padded to the run's length (which consumes one counter value).
// The result is always a bare name: a "/" in the template cannot make it reach into a folder.
QString ExpandFilenameTemplate(TProgramSettings &settings, const QDateTime &now);
QString ExpandFilenameTemplate(TProgramSettings &settings);

// folder + expanded template + extension (the extension with its dot). While the template holds
// "#" and a file of that name exists, the template is expanded again with the next counter value,
// so a counter template never overwrites; without "#" the name is returned as is.
QString NextFreeFileName(TProgramSettings &settings, const QString &folder, const QString &extension,
                         const QDateTime &now);
