#pragma once

#include "platform/desktop/WindowSnapshot.h"
#include "platform/picture/Picture.h"
#include "platform/x11/X11Desktop.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace X11TestSupport {

using TestSupport::waitUntil;

// Waits until every window is in a snapshot (mapped, and framed when a window manager runs)
// and the window manager has settled, then returns that snapshot.
WindowSnapshot waitForWindows(X11Desktop &desktop, const std::vector<WindowId> &windows);

// The root window as ImageMagick's `import` reads it, as an opaque picture.
Picture importRoot();

// A test fixture with the X11 backend on Qt's own connection.
class X11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        backend = X11Desktop::open();
        ASSERT_TRUE(backend) << "no X server";
    }
    void TearDown() override { backend.reset(); }

    DesktopServices services() { return backend->services(); }

    std::unique_ptr<X11Desktop> backend;
};

} // namespace X11TestSupport
