#pragma once

#include "platform/desktop/ScreenSource.h"

#include <QImage>

class WaylandConnection;
struct WaylandOutput;

// The screen of a wlroots compositor: monitors from wl_output and xdg-output, copies of each
// output through the screen-copy protocol (exact pixels, no dialog). Screen coordinates are the
// compositor's layout coordinates; an output whose scale is above 1 has more pixels than its
// logical area and is reduced to it, so that pictures line up with the windows on it.
class WaylandScreenSource final : public ScreenSource {
public:
    explicit WaylandScreenSource(WaylandConnection &connection);
    ~WaylandScreenSource() override;

    std::vector<QRect> monitors() override;
    Status grab(const QRect &area, Picture &picture) override;
    // Wayland shows no client the cursor image; pictures come without it.
    std::optional<CursorImage> cursor() override;
    std::optional<QRgb> pixel(QPoint point) override;
    // No Wayland client may draw outside its own surfaces.
    Status setPixel(QPoint point, QRgb color) override;

    // One output as the compositor shows it, at its own pixel size (mode size, turned as the
    // output is turned): what a screenshot tool writes for that output.
    Result<QImage> captureOutput(const WaylandOutput &output);

private:
    WaylandConnection &m_connection;
};
