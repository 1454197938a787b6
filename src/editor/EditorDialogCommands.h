#pragma once

#include "common/TColor.h"

#include <functional>
#include <optional>

class QWidget;
class TMainWin;
class TProgramSettings;

// The editor's size and colour dialogs as commands: "调整大小", "画布大小", "扩大画布", "选择大小",
// "亮度 对比度 灰度", "色度 饱和度 明度", "RGB 级别" and "锐化 / 模糊". Each is offered while the picture
// is not empty; what the user confirms is kept in `settings`.

// Runs the screen colour picker for the canvas dialog's pick button (parented to the given
// dialog); none when nothing was picked.
using ScreenColourPick = std::function<std::optional<TColor>(QWidget *dialog)>;

void wireEditorDialogs(TMainWin &editor, TProgramSettings &settings, ScreenColourPick pickScreenColour);
