#pragma once

#include "platform/desktop/DesktopServices.h"
#include "platform/picture/Result.h"

#include <QByteArray>

#include <memory>

class X11Connection;

// Where monitor geometry comes from. Automatic tries each source in this order until one
// answers; the others are there so that every fallback can be exercised.
enum class X11MonitorQuery { Automatic, RandrMonitors, RandrCrtcs, Xinerama, RootWindow };

class X11ScreenSource;
class X11WindowTree;
class X11Input;

// The desktop services over an X server. This header stays free of xcb so the rest of the
// program can create the backend without seeing X11. A backend that shares Qt's connection
// must be destroyed before the QGuiApplication that owns it.
class X11Desktop final : public DesktopBackend {
public:
    // Shares Qt's connection when the application runs on Qt's xcb platform (pointer grabs then
    // reach our windows), else opens its own to $DISPLAY. Null without an X server.
    static std::unique_ptr<X11Desktop> open();
    // The same, saying why when no X server answers.
    static Result<std::unique_ptr<X11Desktop>> tryOpen();
    // Opens a connection of its own to the named display (tests, benchmarks, tools).
    static std::unique_ptr<X11Desktop> connect(const QByteArray &displayName = {});
    ~X11Desktop() override;

    DesktopServices services() override;
    QString name() const override { return QStringLiteral("x11"); }

    void setMonitorQuery(X11MonitorQuery query);
    // Turns MIT-SHM grabbing off (plain GetImage) or back on where the server offers it.
    void setSharedMemoryAllowed(bool allowed);
    bool usesSharedMemory() const;
    // An EWMH window manager runs on the display.
    bool windowManagerRunning();

    X11ScreenSource &screen() { return *m_screen; }
    X11WindowTree &windows() { return *m_windows; }
    X11Input &input() { return *m_input; }
    X11Connection &connection() { return *m_connection; }

private:
    explicit X11Desktop(std::unique_ptr<X11Connection> connection);

    std::unique_ptr<X11Connection> m_connection;
    std::unique_ptr<X11ScreenSource> m_screen;
    std::unique_ptr<X11WindowTree> m_windows;
    std::unique_ptr<X11Input> m_input;
    std::unique_ptr<ScrollViewFinder> m_scrollViews;
};
