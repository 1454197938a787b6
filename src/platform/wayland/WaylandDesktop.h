#pragma once

#include "platform/desktop/DesktopServices.h"
#include "platform/picture/Result.h"

#include <QByteArray>

#include <memory>

class WaylandConnection;
class WaylandScreenSource;

// The desktop services in a Wayland session. The screen comes from the compositor: through
// wlroots' screen copies where it offers them (sway and its kin), else through the desktop's
// screenshot portal (GNOME, KDE Plasma). Windows and input come from `windowsAndInput`, the
// backend that can reach them there (the X11 one through XWayland, which sees the XWayland
// windows only, or the in-memory one): Wayland gives no program the window tree of others nor
// synthetic input. Under sway, its IPC tree adds the native windows with their geometry.
class WaylandDesktop final : public DesktopBackend {
public:
    enum class Grabber { ScreenCopy, Portal };

    static Result<std::unique_ptr<WaylandDesktop>> open(
        std::unique_ptr<DesktopBackend> windowsAndInput, const QByteArray &displayName = {});
    ~WaylandDesktop() override;

    DesktopServices services() override;
    QString name() const override { return QStringLiteral("wayland"); }

    Grabber grabber() const { return m_connection ? Grabber::ScreenCopy : Grabber::Portal; }
    ScreenSource &screen() { return *m_screen; }
    // The screen-copy source and its connection; null where the portal serves.
    WaylandScreenSource *screenCopy();
    WaylandConnection *connection() { return m_connection.get(); }
    DesktopBackend &windowsAndInput() { return *m_windowsAndInput; }
    // The window tree from sway's IPC; null elsewhere.
    WindowTree *swayWindows() { return m_swayWindows.get(); }

private:
    WaylandDesktop(std::unique_ptr<WaylandConnection> connection, std::unique_ptr<ScreenSource> screen,
        std::unique_ptr<DesktopBackend> windowsAndInput);

    std::unique_ptr<WaylandConnection> m_connection;
    std::unique_ptr<ScreenSource> m_screen;
    std::unique_ptr<DesktopBackend> m_windowsAndInput;
    std::unique_ptr<WindowTree> m_swayWindows;
};
