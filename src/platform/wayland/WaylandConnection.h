#pragma once

#include "platform/picture/Result.h"

#include <QByteArray>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

struct wl_display;
struct wl_registry;
struct wl_shm;
struct wl_output;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;
struct zwlr_screencopy_manager_v1;

// One monitor as the compositor describes it. Positions and logical sizes are in the
// compositor's layout coordinates, which are also the screen coordinates XWayland gives X11
// clients; an output of scale 2 shows a logical area half its mode size in each direction.
struct WaylandOutput {
    std::uint32_t globalName = 0;
    wl_output *output = nullptr;
    zxdg_output_v1 *xdgOutput = nullptr;
    QString name;
    QPoint position;
    QSize logicalSize;
    QSize modeSize;
    int scale = 1;
    int transform = 0;

    // Screen coordinates of the output; empty until the compositor described it.
    QRect bounds() const;
};

// A client connection of our own to the Wayland compositor, separate from Qt's (which may not
// exist: Qt can run on XWayland), with the globals the screen needs.
class WaylandConnection {
public:
    // Connects to $WAYLAND_DISPLAY, or to the named socket (a name in $XDG_RUNTIME_DIR or an
    // absolute path), and reads the outputs.
    static Result<std::unique_ptr<WaylandConnection>> open(const QByteArray &displayName = {});
    ~WaylandConnection();
    WaylandConnection(const WaylandConnection &) = delete;
    WaylandConnection &operator=(const WaylandConnection &) = delete;

    wl_display *display() const { return m_display; }
    wl_shm *shm() const { return m_shm; }
    // The screen-copy manager of wlroots compositors (sway and its kin); null elsewhere.
    zwlr_screencopy_manager_v1 *screencopy() const { return m_screencopy; }

    // The outputs in the order the compositor announced them, after taking in every change it
    // has sent (outputs plugged in, moved or rescaled). False when the connection broke.
    bool refresh();
    const std::vector<std::unique_ptr<WaylandOutput>> &outputs() const { return m_outputs; }

    // Sends what is queued and handles the answers; false when the connection broke.
    bool roundtrip();

private:
    WaylandConnection() = default;
    void addOutput(std::uint32_t name, std::uint32_t version);
    void describeOutput(WaylandOutput &output);

    static void onGlobal(
        void *data, wl_registry *registry, std::uint32_t name, const char *interface, std::uint32_t version);
    static void onGlobalRemove(void *data, wl_registry *registry, std::uint32_t name);

    wl_display *m_display = nullptr;
    wl_registry *m_registry = nullptr;
    wl_shm *m_shm = nullptr;
    zxdg_output_manager_v1 *m_xdgOutputs = nullptr;
    zwlr_screencopy_manager_v1 *m_screencopy = nullptr;
    std::vector<std::unique_ptr<WaylandOutput>> m_outputs;
};
