/*
 * Opens a Wayland display and keeps the globals a screen grabber needs: shared memory, the
 * outputs, the xdg-output manager and the wlr screencopy manager. Registry events bind these as
 * they are announced, and each output gets a wl_output listener and, once the manager is known, an
 * xdg-output listener, both filling one WaylandOutput in place. open needs two round trips, one
 * for the globals and one for the outputs' answers, and fails without wl_shm. Outputs the
 * compositor removes are destroyed and dropped; the destructor releases the rest before it
 * disconnects.
 */
#include "platform/wayland/WaylandConnection.h"

#include "platform/wayland/protocols/wlr-screencopy-unstable-v1-client.h"
#include "platform/wayland/protocols/xdg-output-unstable-v1-client.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstring>

namespace {

// The listener data is the WaylandOutput itself, held by unique_ptr in m_outputs, so its address
// stays fixed as the vector grows.
void outputGeometry(void *data, wl_output *, std::int32_t x, std::int32_t y, std::int32_t, std::int32_t,
    std::int32_t, const char *, const char *, std::int32_t transform)
{
    auto *output = static_cast<WaylandOutput *>(data);
    // Only used where there is no xdg-output, whose logical position takes precedence.
    if (!output->xdgOutput)
        output->position = QPoint(x, y);
    // The transform is kept even with xdg-output, but bounds uses it only when no logical size
    // came.
    output->transform = transform;
}

void outputMode(
    void *data, wl_output *, std::uint32_t flags, std::int32_t width, std::int32_t height, std::int32_t)
{
    // Only the mode marked current counts; the other advertised modes are ignored.
    if (flags & WL_OUTPUT_MODE_CURRENT)
        static_cast<WaylandOutput *>(data)->modeSize = QSize(width, height);
}

void outputDone(void *, wl_output *) { }

void outputScale(void *data, wl_output *, std::int32_t factor)
{
    // A scale below 1 is raised to 1, so bounds never divides by zero.
    static_cast<WaylandOutput *>(data)->scale = std::max(1, factor);
}

const wl_output_listener outputListener = {outputGeometry, outputMode, outputDone, outputScale};

void xdgPosition(void *data, zxdg_output_v1 *, std::int32_t x, std::int32_t y)
{
    static_cast<WaylandOutput *>(data)->position = QPoint(x, y);
}

void xdgSize(void *data, zxdg_output_v1 *, std::int32_t width, std::int32_t height)
{
    static_cast<WaylandOutput *>(data)->logicalSize = QSize(width, height);
}

void xdgDone(void *, zxdg_output_v1 *) { }

void xdgName(void *data, zxdg_output_v1 *, const char *name)
{
    static_cast<WaylandOutput *>(data)->name = QString::fromUtf8(name);
}

void xdgDescription(void *, zxdg_output_v1 *, const char *) { }

const zxdg_output_v1_listener xdgOutputListener = {xdgPosition, xdgSize, xdgDone, xdgName, xdgDescription};

} // namespace

QRect WaylandOutput::bounds() const
{
    // A logical size from xdg-output wins outright.
    if (logicalSize.isValid() && !logicalSize.isEmpty())
        return QRect(position, logicalSize);
    // With no current mode yet the output has no bounds.
    if (modeSize.isEmpty())
        return {};
    // Without xdg-output the logical size follows from the mode; a quarter turn swaps it.
    QSize size = modeSize / scale;
    // Odd transforms are the quarter and three-quarter turns, flipped or not. Example: a 3840x2160
    // mode at scale 2 gives 1920x1080, and with transform 1 it gives 1080x1920.
    if (transform % 2 == 1)
        size.transpose();
    return QRect(position, size);
}

Result<std::unique_ptr<WaylandConnection>> WaylandConnection::open(const QByteArray &displayName)
{
    std::unique_ptr<WaylandConnection> connection(new WaylandConnection);
    // A null name lets libwayland choose the display from the environment, which the error message
    // mirrors.
    connection->m_display = wl_display_connect(displayName.isEmpty() ? nullptr : displayName.constData());
    if (!connection->m_display) {
        const QString name = displayName.isEmpty() ? qEnvironmentVariable("WAYLAND_DISPLAY", "wayland-0")
                                                   : QString::fromLocal8Bit(displayName);
        return Error {QStringLiteral("no Wayland compositor answers at \"%1\"").arg(name)};
    }
    // Static, because the registry keeps pointing to it for as long as the connection lives.
    static const wl_registry_listener listener = {onGlobal, onGlobalRemove};
    connection->m_registry = wl_display_get_registry(connection->m_display);
    // The data pointer stays valid because the connection is handed out as this same unique_ptr.
    wl_registry_add_listener(connection->m_registry, &listener, connection.get());
    // The first round trip lists the globals, the second brings the outputs' descriptions.
    if (!connection->roundtrip() || !connection->roundtrip())
        return Error {QStringLiteral("the Wayland connection broke while reading the outputs")};
    // A missing screencopy manager is no error here; only wl_shm is required.
    if (!connection->m_shm)
        return Error {QStringLiteral("the compositor offers no shared memory (wl_shm)")};
    return connection;
}

WaylandConnection::~WaylandConnection()
{
    // Per-output objects go first, then the managers, the registry and finally the display.
    for (const auto &output : m_outputs) {
        if (output->xdgOutput)
            zxdg_output_v1_destroy(output->xdgOutput);
        wl_output_destroy(output->output);
    }
    if (m_screencopy)
        zwlr_screencopy_manager_v1_destroy(m_screencopy);
    if (m_xdgOutputs)
        zxdg_output_manager_v1_destroy(m_xdgOutputs);
    if (m_shm)
        wl_shm_destroy(m_shm);
    if (m_registry)
        wl_registry_destroy(m_registry);
    if (m_display)
        wl_display_disconnect(m_display);
}

bool WaylandConnection::roundtrip()
{
    return wl_display_roundtrip(m_display) >= 0;
}

bool WaylandConnection::refresh()
{
    return roundtrip();
}

void WaylandConnection::onGlobal(
    void *data, wl_registry *registry, std::uint32_t name, const char *interface, std::uint32_t version)
{
    auto *self = static_cast<WaylandConnection *>(data);
    if (std::strcmp(interface, wl_shm_interface.name) == 0) {
        self->m_shm = static_cast<wl_shm *>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
        self->addOutput(name, version);
    } else if (std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0) {
        // Version 2 brings the output names.
        self->m_xdgOutputs = static_cast<zxdg_output_manager_v1 *>(
            wl_registry_bind(registry, name, &zxdg_output_manager_v1_interface, std::min(version, 3u)));
        // Outputs announced before the manager get their xdg-output here, and later ones get it in
        // addOutput.
        for (const auto &output : self->m_outputs)
            self->describeOutput(*output);
    } else if (std::strcmp(interface, zwlr_screencopy_manager_v1_interface.name) == 0) {
        self->m_screencopy = static_cast<zwlr_screencopy_manager_v1 *>(
            wl_registry_bind(registry, name, &zwlr_screencopy_manager_v1_interface, 1));
    }
}

void WaylandConnection::onGlobalRemove(void *data, wl_registry *, std::uint32_t name)
{
    auto *self = static_cast<WaylandConnection *>(data);
    auto &outputs = self->m_outputs;
    const auto gone = std::find_if(
        outputs.begin(), outputs.end(), [name](const auto &output) { return output->globalName == name; });
    // Globals other than outputs are not tracked, so their removal is ignored.
    if (gone == outputs.end())
        return;
    if ((*gone)->xdgOutput)
        zxdg_output_v1_destroy((*gone)->xdgOutput);
    wl_output_destroy((*gone)->output);
    outputs.erase(gone);
}

void WaylandConnection::addOutput(std::uint32_t name, std::uint32_t version)
{
    auto output = std::make_unique<WaylandOutput>();
    output->globalName = name;
    // Version 2 brings the scale.
    output->output = static_cast<wl_output *>(
        wl_registry_bind(m_registry, name, &wl_output_interface, std::min(version, 2u)));
    // The listener table handles geometry, mode, done and scale, which are the events up to
    // version 2.
    wl_output_add_listener(output->output, &outputListener, output.get());
    describeOutput(*output);
    m_outputs.push_back(std::move(output));
}

void WaylandConnection::describeOutput(WaylandOutput &output)
{
    // Skips an output that already has an xdg-output, so the two call sites never make a second
    // one.
    if (!m_xdgOutputs || output.xdgOutput)
        return;
    output.xdgOutput = zxdg_output_manager_v1_get_xdg_output(m_xdgOutputs, output.output);
    zxdg_output_v1_add_listener(output.xdgOutput, &xdgOutputListener, &output);
}
