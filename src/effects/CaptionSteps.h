#pragma once

#include "effects/CaptionBar.h"
#include "platform/picture/Picture.h"
#include "settings/TFontStyles.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

class QWidget;
class TProgramSettings;

// The caption text's font as the settings store it: a name, a size in points and styles.
struct CaptionFontChoice {
    QString name;
    int size = 16;
    TFontStyles styles;
};
QFont captionFont(const CaptionFontChoice &choice, int dpi);
// " Arial , 16 , 粗体": name, size, then bold, italic, underline and strikethrough as set.
QString fontDescription(const CaptionFontChoice &choice);

// The bar's look from the settings: font, colours, alignment, border, top or bottom.
CaptionBarStyle captionBarStyle(const TProgramSettings &settings, int dpi);

// Asks for the caption of the capture under way and returns the text confirmed, which may be
// empty; none when cancelled, or when captions are off and not forced. With ownTaskbarButton the dialog is a window of its own on the
// taskbar. `anchor` is the window whose monitor it centres on: the capture editor when one
// exists, else the capture panel. `bringToFront`, when given, forces the shown dialog to the
// foreground (the capture code passes its ForceForeground; the dialog otherwise only asks).
std::optional<QString> AskCaptionText(TProgramSettings &settings, bool ownTaskbarButton, bool forced,
                                      QWidget *anchor, const std::function<void(QWidget *)> &bringToFront = {});

// Adds the caption bar for `caption` when captions are on or `forced`: the information line the
// settings ask for, with the current date and time, and the text. No caption, no bar. The
// picture becomes 24-bit.
void ApplyCaptionBar(Picture &bitmap, bool forced, const TProgramSettings &settings,
                     const std::optional<QString> &caption);
// The same at a given moment and screen resolution, for tests.
void ApplyCaptionBar(Picture &bitmap, bool forced, const TProgramSettings &settings,
                     const std::optional<QString> &caption, const QDateTime &now, int dpi);
