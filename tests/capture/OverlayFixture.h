#pragma once

// A capture overlay on an in-memory 800 x 600 desktop showing a test pattern, driven as the user
// drives it: the shared ground of the capture modes' widget tests.
#include "platform/fake/FakeDesktop.h"
#include "settings/TProgramSettings.h"

#include "support/ModalWatcher.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

template <typename Overlay> class OverlayFixture : public ::testing::Test {
protected:
    OverlayFixture()
    {
        fake.setMonitors({Monitor});
        fake.setScreen(screen, Monitor.topLeft());
    }

    // Shows the overlay `create` makes, as the controller does: the previous one gone, the frozen
    // desktop filled, the overlay a window of the desktop like any other once shown. Waits until
    // it has armed.
    void show(const std::function<std::unique_ptr<Overlay>()> &create)
    {
        overlay.reset();
        fake.removeWindow(overlayWindow);
        overlay = create();
        overlay->frozenDesktop() = screen;
        FakeDesktop::Window window;
        window.id = overlay->windowId();
        window.bounds = overlay->desktopRect();
        overlayWindow = fake.addWindow(window);
        rejected = std::make_unique<QSignalSpy>(overlay.get(), &QDialog::rejected);
        accepted = std::make_unique<QSignalSpy>(overlay.get(), &QDialog::accepted);
        overlay->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return overlay->armed(); }, 5000));
    }

    // The pointer moves there, as the user would move it.
    void moveTo(QPoint p)
    {
        fake.setPointer(p + Monitor.topLeft());
        // QTest moves a button-less pointer through the platform cursor, which the offscreen
        // platform does not turn into moves; the event goes to the overlay directly instead.
        QMouseEvent move(QEvent::MouseMove, QPointF(p), overlay->mapToGlobal(QPointF(p)), Qt::NoButton,
            QApplication::mouseButtons(), Qt::NoModifier);
        QApplication::sendEvent(overlay.get(), &move);
    }
    void press(QPoint p, Qt::MouseButton button = Qt::LeftButton)
    {
        moveTo(p);
        QTest::mousePress(overlay.get(), button, Qt::NoModifier, p);
    }
    void release(QPoint p, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseRelease(overlay.get(), button, Qt::NoModifier, p);
    }
    void key(Qt::Key k) { QTest::keyClick(overlay.get(), k); }

    bool stillOpen() const { return overlay->isVisible() && accepted->isEmpty() && rejected->isEmpty(); }

    static constexpr QRect Monitor {0, 0, 800, 600};
    const Picture screen = TestSupport::patternPicture(800, 600);
    FakeDesktop fake;
    DesktopServices desktop = fake.services();
    TProgramSettings settings;
    WindowId overlayWindow;
    std::unique_ptr<Overlay> overlay;
    std::unique_ptr<QSignalSpy> rejected, accepted;
};
