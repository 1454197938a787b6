/*
 * Turns destination codes into menu captions and the output button hint, and checks the
 * automatic-save folder. It also reports which of the menu's three option items should be ticked.
 * Each function reads the settings and changes nothing.
 */
#include "app/OutputDestinations.h"

#include "settings/TProgramSettings.h"

#include <QFileInfo>

namespace OutputDestinations {

QString caption(int destination)
{
    // Unknown codes give an empty caption.
    switch (destination) {
    case ToEditor: return QStringLiteral("到编辑器");
    case ToClipboard: return QStringLiteral("到剪贴板");
    case ToSaveAs: return QStringLiteral("到文件");
    case ToAutoSave: return QStringLiteral("到文件 (自动保存)");
    case ToPrinter: return QStringLiteral("到打印机");
    default: return QString();
    }
}

bool autoOutputFolderValid(const TProgramSettings &settings)
{
    // An empty path is invalid on its own. A path to something that is not an existing folder,
    // such as a file, fails the check below.
    if (settings.AutoOutputFolder.isEmpty())
        return false;
    const QFileInfo folder(settings.AutoOutputFolder);
    return folder.exists() && folder.isDir();
}

int synchronisedDestination(const TProgramSettings &settings)
{
    // For example, automatic save with a missing folder is shown as the editor. Every other
    // destination passes through unchanged.
    if (settings.CaptureDestination == ToAutoSave && !autoOutputFolderValid(settings))
        return ToEditor;
    return settings.CaptureDestination;
}

QString outputButtonHint(int destination)
{
    // The first checked item among editor, clipboard, file and automatic save; the printer
    // when none of these is.
    const int shown = destination >= ToEditor && destination <= ToAutoSave ? destination : ToPrinter;
    // For example, 1 gives "输出 -> 到剪贴板", and any code outside the editor to automatic-save range
    // gives the printer caption.
    return outputCaption() + QStringLiteral(" -> ") + caption(shown);
}

bool edgeOptionTicked(const TProgramSettings &settings)
{
    // Shadow, torn edge or watermark on their own do not tick the item while UseEffects is off.
    return settings.UseEffects && (settings.UseDropShadow || settings.UseTornEdge || settings.UseWatermark);
}

bool captionOptionTicked(const TProgramSettings &settings)
{
    return settings.UseCaption;
}

bool mouseOptionTicked(const TProgramSettings &settings)
{
    return settings.DisplayMouseCursor;
}

QString invalidAutoFolderMessage()
{
    return QStringLiteral("用于“自动保存”的输出文件夹未指定或无效。\n\n请首先在“设置”中指定一个有效的输出文件夹。");
}

} // namespace OutputDestinations
