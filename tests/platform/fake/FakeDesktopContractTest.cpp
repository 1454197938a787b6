#include "platform/desktop/DesktopContract.h"

#include "platform/fake/FakeDesktop.h"

#include <QPainter>

#include <unordered_map>

namespace {

// The scene scripted into the in-memory desktop. Windows do not draw themselves there, so each
// one is painted onto the screen picture as it is added (later windows lie above earlier ones,
// as the scene adds them). Managed windows get the frame a window manager would give them.
class FakeScene final : public DesktopScene {
public:
    FakeScene()
    {
        m_desktop.setMonitors({screenRect()});
        m_desktop.setScreen(
            Picture(screenRect().width(), screenRect().height(), false, Background), QPoint());
    }

    DesktopBackend &backend() override { return m_desktop; }
    QRect screenRect() override { return QRect(0, 0, 3200, 1080); }

    WindowId showPicture(const QRect &bounds, const Picture &picture) override
    {
        const WindowId id = m_desktop.addWindow(bounds);
        m_clientOrigin[id] = bounds.topLeft();
        paint(QRegion(bounds),
            [&](QPainter &painter) { painter.drawImage(bounds.topLeft(), picture.image()); });
        return id;
    }

    WindowId addWindow(const QRect &bounds, QRgb color, bool managed) override
    {
        FakeDesktop::Window window;
        window.bounds = bounds;
        if (managed) {
            // The frame takes the requested position; the client sits inside the decorations.
            window.frameExtents = Decorations;
            window.bounds = QRect(bounds.topLeft(), bounds.size().grownBy(Decorations));
        }
        const WindowId id = m_desktop.addWindow(window);
        m_clientOrigin[id]
            = window.bounds.topLeft() + QPoint(window.frameExtents.left(), window.frameExtents.top());
        paint(QRegion(window.bounds), [&](QPainter &painter) {
            painter.fillRect(window.bounds, QColor(FrameColor));
            painter.fillRect(QRect(m_clientOrigin[id], bounds.size()), QColor(color));
        });
        return id;
    }

    WindowId addChild(WindowId parent, const QRect &bounds, QRgb color) override
    {
        const QRect onScreen = bounds.translated(m_clientOrigin.at(parent));
        const WindowId id = m_desktop.addWindow(onScreen, parent);
        m_clientOrigin[id] = onScreen.topLeft();
        paint(visibleRegion(id), [&](QPainter &painter) { painter.fillRect(onScreen, QColor(color)); });
        return id;
    }

    void setShape(WindowId window, const QRegion &shape) override
    {
        m_desktop.window(window)->shape = shape;
        // What the window showed outside its new shape is the screen beneath it again.
        const QRect bounds = m_desktop.window(window)->bounds;
        paint(QRegion(bounds) - shape.translated(bounds.topLeft()),
            [&](QPainter &painter) { painter.fillRect(bounds, QColor(Background)); });
    }

    void setCursor(WindowId, const QImage &image, QPoint hotSpot) override
    {
        m_desktop.setCursor(CursorImage {image, hotSpot, QPoint()});
    }

    void destroy(WindowId window) override { m_desktop.removeWindow(window); }

    void minimize(WindowId window) override { m_desktop.window(window)->minimized = true; }

    WindowId addOwnWindow(const QRect &bounds) override { return m_desktop.addWindow(bounds); }

    bool setMonitors(const std::vector<QRect> &monitors) override
    {
        m_desktop.setMonitors(monitors);
        return true;
    }

    void settle(const std::vector<WindowId> &) override { }

private:
    static constexpr QMargins Decorations {4, 24, 4, 4};
    static constexpr QRgb FrameColor = 0xff3c3c50u;
    static constexpr QRgb Background = 0xff808080u;

    QRegion visibleRegion(WindowId id)
    {
        const WindowSnapshot snapshot = m_desktop.snapshot({}, false);
        const WindowNode *node = snapshot.find(id);
        return node ? node->region : QRegion();
    }

    template <typename Draw> void paint(const QRegion &region, Draw draw)
    {
        Picture screen = m_desktop.screenPicture();
        {
            QPainter painter(&screen.mutableImage());
            painter.translate(-m_desktop.screenOrigin());
            painter.setClipRegion(region);
            draw(painter);
        }
        m_desktop.setScreen(screen, m_desktop.screenOrigin());
    }

    FakeDesktop m_desktop;
    // Where each window's client area starts on the screen, for placing its children.
    std::unordered_map<WindowId, QPoint> m_clientOrigin;
};

INSTANTIATE_TEST_SUITE_P(Memory, DesktopContract,
    ::testing::Values(DesktopSceneFactory {"memory", [] { return std::make_unique<FakeScene>(); }}),
    desktopSceneName);

} // namespace
