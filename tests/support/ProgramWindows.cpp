#include "ProgramWindows.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

QString runTool(const QString &program, const QStringList &arguments)
{
    QProcess tool;
    tool.start(program, arguments);
    if (!tool.waitForFinished(10000))
        return {};
    return QString::fromLocal8Bit(tool.readAllStandardOutput());
}

std::vector<ProgramWindow> programWindows()
{
    std::vector<ProgramWindow> windows;
    const QString tree
        = runTool(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
    static const QRegularExpression line(QStringLiteral(
        R"((0x[0-9a-f]+) .*\(".*" "QuorbelScreenCapturePanel"\)\s+(\d+)x(\d+)[+-]-?\d+[+-]-?\d+\s+\+(-?\d+)\+(-?\d+))"));
    for (const QString &text : tree.split(QLatin1Char('\n'))) {
        const auto match = line.match(text);
        if (!match.hasMatch())
            continue;
        ProgramWindow window;
        window.id = match.captured(1);
        window.bounds = QRect(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(2).toInt(),
            match.captured(3).toInt());
        window.viewable = runTool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window.id})
                              .contains(QStringLiteral("IsViewable"));
        windows.push_back(window);
    }
    return windows;
}

std::optional<ProgramWindow> viewableProgramWindow(const std::function<bool(const QRect &)> &bounds)
{
    for (const ProgramWindow &window : programWindows())
        if (window.viewable && bounds(window.bounds))
            return window;
    return std::nullopt;
}

std::optional<ProgramWindow> viewablePanel()
{
    return viewableProgramWindow([](const QRect &bounds) { return bounds.size() == QSize(213, 52); });
}

std::optional<QProcessEnvironment> privateProgramEnvironment(const QString &root, const QStringList &folders)
{
    const QDir home(root);
    for (const QString &folder : QStringList {QStringLiteral("config/Quorbel/QBC"), QStringLiteral("run")} + folders)
        if (!home.mkpath(folder))
            return std::nullopt;
    if (!QFile::setPermissions(home.filePath(QStringLiteral("run")),
                               QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return std::nullopt;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("run")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.remove(QStringLiteral("SESSION_MANAGER"));
    environment.remove(QStringLiteral("QUORBEL_DESKTOP"));
    return environment;
}
