#pragma once

#include "platform/desktop/ScreenSource.h"

#include <QString>

// The screen through the desktop's screenshot portal (org.freedesktop.portal.Screenshot on the
// session bus), for Wayland desktops that offer no screen-copy protocol to programs (GNOME, KDE
// Plasma). Each grab asks for a non-interactive screenshot of the whole desktop, reads the file
// the portal wrote and removes it. Monitors are Qt's screens, in the same logical coordinates.
class PortalScreenSource final : public ScreenSource {
public:
    PortalScreenSource();
    ~PortalScreenSource() override;

    // The portal answers on the session bus and offers screenshots; else says why not.
    static Status available();

    std::vector<QRect> monitors() override;
    Status grab(const QRect &area, Picture &picture) override;
    std::optional<CursorImage> cursor() override;
    std::optional<QRgb> pixel(QPoint point) override;
    Status setPixel(QPoint point, QRgb color) override;

    // One screenshot of the whole desktop, at the size the portal made it.
    Result<QImage> screenshot();

private:
    int m_requests = 0;
};
