/*
 * Builds the user-facing hint for binding capture commands in the desktop's own keyboard settings,
 * with the program path quoted for a shell.
 */
#include "app/DesktopKeyBindingHint.h"

QString DesktopKeyBindingHint(const QString &executable)
{
    // For example, /opt/my app/run becomes '/opt/my app/run', and it's becomes 'it'\''s'. A path
    // with neither character is left bare.
    QString program = executable;
    // Single quotes keep a path with spaces one word; a quote inside ends and restarts them.
    if (program.contains(QLatin1Char(' ')) || program.contains(QLatin1Char('\'')))
        program = QLatin1Char('\'') + QString(program).replace(QLatin1String("'"), QLatin1String("'\\''"))
            + QLatin1Char('\'');
    // The single arg call fills every %1 in the text with the same quoted path.
    return QStringLiteral(
        "Wayland 桌面只把按键交给活动窗口: 这里设置的快捷键仅在本程序的窗口处于活动状态时有效。\n\n"
        "要随时捕捉, 请在桌面自己的键盘设置中添加自定义快捷键, 运行以下命令之一:\n"
        "%1 --rectangle --clipboard\n"
        "%1 --full-screen --editor\n"
        "%1 --active-window --editor\n\n"
        "GNOME: 设置 → 键盘 → 查看及自定义快捷键 → 自定义快捷键\n"
        "KDE Plasma: 系统设置 → 快捷键 → 自定义快捷键\n"
        "sway: 在 ~/.config/sway/config 中加入 bindsym --release Print exec %1 --monitor --editor\n\n"
        "本程序正在运行时, 命令会交给它, 按它的设置完成捕捉。")
        .arg(program);
}
