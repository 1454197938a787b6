/*
 * Builds the fixed table that describes each editor command: its item name, its user text, its
 * shortcut key and whether another part of the program wires it. commandInfo looks a row up by the
 * command's enum value. It never searches the table and never reads a row's id field. Because of
 * that, the rows must stay in the enum's exact order, one per command, and a command added to the
 * enum needs its row at the same position here.
 */
#include "editor/EditorCommand.h"

#include <array>

namespace {

using C = EditorCommand;

// A function-local static, so the table is built once, on the first lookup, and every returned
// reference stays valid for the rest of the program. Its size is EditorCommand::Count. More rows
// than that would not compile. Fewer rows would compile, and the missing ones would be left with
// default values.
const std::array<EditorCommandInfo, std::size_t(EditorCommand::Count)> &table()
{
    // Row order mirrors the enum: Open is row 0, Crop row 12 and ZoomToSelection row 54. That
    // makes 55 rows for 55 commands. An empty QString() key means the command has no shortcut.
    // ZoomIn and ZoomOut carry their sign inside the text instead of in the key field. The rows
    // marked true (file, dialog, draw, settings and help commands) show disabled until
    // TMainWin::wireCommand hands them their work.
    static const std::array<EditorCommandInfo, std::size_t(EditorCommand::Count)> commands = {{
        {C::Open, "MenuOpen", QStringLiteral("打开"), QStringLiteral("Ctrl+O"), true},
        {C::SaveAs, "MenuSave", QStringLiteral("另存为"), QStringLiteral("Ctrl+S"), true},
        {C::SaveSelectionAs, "MenuSaveSelection", QStringLiteral("选区另存为"), QStringLiteral("Alt+S"), true},
        {C::Email, "MenuEmail", QStringLiteral("Email"), QString(), true},
        {C::Print, "MenuPrint", QStringLiteral("打印"), QStringLiteral("Ctrl+P"), true},
        {C::Close, "MenuClose", QStringLiteral("关闭"), QStringLiteral("Alt+X"), false},
        {C::Undo, "MenuUndo", QStringLiteral("撤销"), QStringLiteral("Ctrl+Z"), false},
        {C::Redo, "MenuRedo", QStringLiteral("重做"), QStringLiteral("Ctrl+Y"), false},
        {C::SelectAll, "MenuSelectAll", QStringLiteral("选择全部"), QStringLiteral("Ctrl+A"), false},
        {C::SelectNone, "MenuSelectNone", QStringLiteral("全部不选"), QStringLiteral("Ctrl+D"), false},
        {C::SelectionSize, "MenuSelectionSize", QStringLiteral("选择大小"), QStringLiteral("Ctrl+K"), true},
        {C::InvertSelection, "MenuInvertSelection", QStringLiteral("反向选择"), QStringLiteral("Ctrl+Shift+I"), false},
        {C::Crop, "MenuCrop", QStringLiteral("裁剪"), QStringLiteral("X"), false},
        {C::Cut, "MenuCut", QStringLiteral("剪切"), QStringLiteral("Ctrl+X"), false},
        {C::Copy, "MenuCopy", QStringLiteral("复制"), QStringLiteral("Ctrl+C"), false},
        {C::Paste, "MenuPaste", QStringLiteral("粘贴"), QStringLiteral("Ctrl+V"), false},
        {C::Delete, "MenuDelete", QStringLiteral("删除"), QStringLiteral("Del"), false},
        {C::Pixelate, "MenuPixelate", QStringLiteral("马赛克"), QString(), false},
        {C::BlurOut, "MenuBlurOut", QStringLiteral("模糊遮盖"), QString(), false},
        {C::BlackOut, "MenuBlackOut", QStringLiteral("黑色遮盖"), QString(), false},
        {C::RotateLeft, "MenuRotateLeft", QStringLiteral("向左旋转"), QStringLiteral("L"), false},
        {C::RotateRight, "MenuRotateRight", QStringLiteral("向右旋转"), QStringLiteral("R"), false},
        {C::FlipHorizontal, "MenuFlipHorizontal", QStringLiteral("水平翻转"), QStringLiteral("H"), false},
        {C::FlipVertical, "MenuFlipVertical", QStringLiteral("垂直翻转"), QStringLiteral("V"), false},
        {C::Resize, "MenuResize", QStringLiteral("调整大小"), QStringLiteral("Ctrl+R"), true},
        {C::CanvasSize, "MenuCanvasSize", QStringLiteral("画布大小"), QStringLiteral("Ctrl+U"), true},
        {C::ExpandCanvas, "MenuExpandCanvas", QStringLiteral("扩大画布"), QStringLiteral("Ctrl+E"), true},
        {C::BrightnessContrastGamma, "MenuBCG", QStringLiteral("亮度 对比度 灰度"), QStringLiteral("Ctrl+B"), true},
        {C::HueSaturationLightness, "MenuHSL", QStringLiteral("色度 饱和度 明度"), QString(), true},
        {C::RgbLevels, "MenuRGB", QStringLiteral("RGB 级别"), QStringLiteral("Ctrl+L"), true},
        {C::SharpenBlur, "MenuSharpenBlur", QStringLiteral("锐化 / 模糊"), QStringLiteral("Ctrl+Shift+S"), true},
        {C::BackgroundTransparency, "MenuTransparent", QStringLiteral("实行背景透明"), QStringLiteral("Ctrl+T"), false},
        {C::Draw, "MenuDraw", QStringLiteral("绘制文本、线条 ..."), QStringLiteral("D"), true},
        {C::Caption, "MenuCaption", QStringLiteral("题注"), QStringLiteral("N"), true},
        {C::EdgeWatermark, "MenuEdge", QStringLiteral("边缘 / 水印"), QStringLiteral("G"), true},
        {C::Grayscale, "MenuGrayscale", QStringLiteral("灰度级"), QString(), false},
        {C::Sepia, "MenuSepia", QStringLiteral("深褐色"), QString(), false},
        {C::Negative, "MenuNegative", QStringLiteral("负片"), QString(), false},
        {C::ZoomIn, "MenuZoomIn", QStringLiteral("放大   +"), QString(), false},
        {C::ZoomOut, "MenuZoomOut", QStringLiteral("缩小   -"), QString(), false},
        {C::ActualSize, "MenuActualSize", QStringLiteral("实际大小"), QStringLiteral("A"), false},
        {C::FitToWindow, "MenuFitToWindow", QStringLiteral("适合窗口"), QStringLiteral("B"), false},
        {C::Zoom100, "MenuZoom100", QStringLiteral("100%"), QStringLiteral("1"), false},
        {C::Zoom200, "MenuZoom200", QStringLiteral("200%"), QStringLiteral("2"), false},
        {C::Zoom300, "MenuZoom300", QStringLiteral("300%"), QStringLiteral("3"), false},
        {C::Zoom400, "MenuZoom400", QStringLiteral("400%"), QStringLiteral("4"), false},
        {C::Zoom500, "MenuZoom500", QStringLiteral("500%"), QStringLiteral("5"), false},
        {C::Zoom600, "MenuZoom600", QStringLiteral("600%"), QStringLiteral("6"), false},
        {C::Zoom700, "MenuZoom700", QStringLiteral("700%"), QStringLiteral("7"), false},
        {C::Zoom800, "MenuZoom800", QStringLiteral("800%"), QStringLiteral("8"), false},
        {C::Zoom900, "MenuZoom900", QStringLiteral("900%"), QStringLiteral("9"), false},
        {C::Settings, "MenuSettings", QStringLiteral("设置"), QStringLiteral("F12"), true},
        {C::Help, "MenuHelp", QStringLiteral("帮助"), QStringLiteral("F1"), true},
        {C::About, "MenuAbout", QStringLiteral("关于"), QString(), true},
        {C::ZoomToSelection, "MenuZoomToSelection", QStringLiteral("缩放选区"), QString(), false},
    }};
    // Returned by reference, so callers share the single table and never copy it.
    return commands;
}

} // namespace

// Precondition: id is a real command and never EditorCommand::Count. std::array's operator[] does
// no bounds check, so Count or a cast value outside the enum would read past the table.
const EditorCommandInfo &commandInfo(EditorCommand id)
{
    // The enum value is used directly as the index. For example, commandInfo(EditorCommand::Crop)
    // converts Crop to 12 and returns the row with "MenuCrop", key "X" and wiredFromOutside false.
    return table()[std::size_t(id)];
}
