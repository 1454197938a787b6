#include "ProgramWindows.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

QString runTool(const QString &program, const QStringList &arguments)
{
    QProcess tool;
    tool.start(program, arguments);
    // The event loop keeps running meanwhile: a tool reading the clipboard asks whoever owns it,
    // and that may be the test itself, which must be free to answer.
    const QDeadlineTimer deadline(10000);
    while (tool.state() != QProcess::NotRunning && !tool.waitForFinished(10)) {
        if (deadline.hasExpired()) {
            tool.kill();
            tool.waitForFinished(1000);
            return {};
        }
        QCoreApplication::processEvents();
    }
    return QString::fromLocal8Bit(tool.readAllStandardOutput());
}

std::vector<ProgramWindow> programWindows()
{
    std::vector<ProgramWindow> windows;
    const QString tree
        = runTool(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
    static const QRegularExpression line(QStringLiteral(R"((0x[0-9a-f]+) .*\(".*" "QuorbelScreenCapturePanel"\))"));
    static const QRegularExpression geometry(QStringLiteral(
        R"(Absolute upper-left X:\s+(-?\d+)\s+Absolute upper-left Y:\s+(-?\d+)[\s\S]*Width:\s+(\d+)\s+Height:\s+(\d+))"));
    for (const QString &text : tree.split(QLatin1Char('\n'))) {
        const auto match = line.match(text);
        if (!match.hasMatch())
            continue;
        ProgramWindow window;
        window.id = match.captured(1);
        // Place and map state from one look: the window manager frames a new window before it
        // shows it, and moves the client inside the frame on the way; a place read before the
        // window became viewable can be one it had only in between.
        const QString info = runTool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window.id});
        const auto place = geometry.match(info);
        if (!place.hasMatch())
            continue;
        window.bounds = QRect(place.captured(1).toInt(), place.captured(2).toInt(), place.captured(3).toInt(),
            place.captured(4).toInt());
        window.viewable = info.contains(QStringLiteral("IsViewable"));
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
