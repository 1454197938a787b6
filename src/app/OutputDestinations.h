#pragma once

#include "settings/SettingsEnums.h"

#include <QString>

class TProgramSettings;

// Where a finished capture goes (CaptureDestination) and the wording of the "输出" menus.
namespace OutputDestinations {

// "到编辑器", "到剪贴板", "到文件", "到文件 (自动保存)", "到打印机".
QString caption(int destination);
// The caption of the "输出" button and menu.
inline QString outputCaption() { return QStringLiteral("输出"); }

// AutoOutputFolder names an existing folder.
bool autoOutputFolderValid(const TProgramSettings &settings);
// The destination after the menu synchronisation: the automatic save without a valid folder
// falls back to the editor.
int synchronisedDestination(const TProgramSettings &settings);
// "输出 -> " and the caption of the checked destination.
QString outputButtonHint(int destination);

// The three option items of the menus are ticked when:
// "边缘 / 水印": effects are on and at least one of shadow, torn edge and watermark is on.
bool edgeOptionTicked(const TProgramSettings &settings);
// "题注": captions are on.
bool captionOptionTicked(const TProgramSettings &settings);
// "包括鼠标": the cursor goes into captures.
bool mouseOptionTicked(const TProgramSettings &settings);

// The message of a chosen automatic save without a valid output folder.
QString invalidAutoFolderMessage();

} // namespace OutputDestinations
