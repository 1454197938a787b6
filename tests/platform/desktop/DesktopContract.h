#pragma once

#include "platform/desktop/DesktopServices.h"
#include "platform/picture/Picture.h"
#include "support/WaitUntil.h"

#include <QImage>
#include <QRegion>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

// One desktop as the contract tests see it: a backend, and the means to put the same scene on
// it whatever it is. The in-memory desktop scripts the scene; the X11 one creates real windows
// of another client, paints their pixels and sets their cursors.
class DesktopScene {
public:
    virtual ~DesktopScene();

    virtual DesktopBackend &backend() = 0;
    DesktopServices services() { return backend().services(); }

    // The whole screen; its top-left corner is (0, 0). Scenes are 3200 × 1080.
    virtual QRect screenRect() = 0;

    // A top-level window of another program that the window manager leaves alone, at `bounds`
    // (screen coordinates), showing `picture` (of the bounds' size) exactly.
    virtual WindowId showPicture(const QRect &bounds, const Picture &picture) = 0;
    // A top-level window of another program in one colour. A managed one gets the window
    // manager's frame around a client area of the bounds' size; an unmanaged one lies at
    // `bounds` exactly.
    virtual WindowId addWindow(const QRect &bounds, QRgb color, bool managed) = 0;
    // A child window; `bounds` relative to the parent's client area.
    virtual WindowId addChild(WindowId parent, const QRect &bounds, QRgb color) = 0;
    // Cuts a window to `shape`, relative to its top-left corner.
    virtual void setShape(WindowId window, const QRegion &shape) = 0;
    // The cursor shown while the pointer is over `window`. Each pixel of `image` (premultiplied)
    // is transparent, opaque red or opaque blue: a cursor of two colours, as X11's core cursors
    // are.
    virtual void setCursor(WindowId window, const QImage &image, QPoint hotSpot) = 0;
    // Destroys a window of another program, and returns once it is gone.
    virtual void destroy(WindowId window) = 0;
    // Asks the window manager to minimise a managed window.
    virtual void minimize(WindowId window) = 0;
    // A top-level window of the program itself that bypasses the window manager, as the capture
    // overlays do.
    virtual WindowId addOwnWindow(const QRect &bounds) = 0;
    // Replaces the monitors, the primary first. False where the scene cannot change them.
    virtual bool setMonitors(const std::vector<QRect> &monitors) = 0;
    // Returns once the windows are shown (and framed, where a window manager runs).
    virtual void settle(const std::vector<WindowId> &windows) = 0;

    // Waits for what a window manager carries out a little later; true when it came about.
    template <typename Condition> static bool eventually(Condition condition, int timeoutMs = 5000)
    {
        return TestSupport::waitUntil(condition, timeoutMs);
    }
};

// Instantiated once per backend, with a name for the test names.
struct DesktopSceneFactory {
    const char *name;
    std::function<std::unique_ptr<DesktopScene>()> make;
};

void PrintTo(const DesktopSceneFactory &factory, std::ostream *out);
std::string desktopSceneName(const ::testing::TestParamInfo<DesktopSceneFactory> &info);

// What every DesktopBackend promises: the tests in DesktopContract.cpp. Each executable that
// links them instantiates the suite with its own scene:
//   INSTANTIATE_TEST_SUITE_P(Memory, DesktopContract, ::testing::Values(factory), desktopSceneName);
class DesktopContract : public ::testing::TestWithParam<DesktopSceneFactory> {
protected:
    void SetUp() override
    {
        scene = GetParam().make();
        ASSERT_TRUE(scene) << "no " << GetParam().name << " desktop";
    }
    void TearDown() override { scene.reset(); }

    std::unique_ptr<DesktopScene> scene;
};
