#pragma once

#include "platform/desktop/ScrollViews.h"
#include "platform/desktop/WindowTree.h"

class AtspiClient;

// Scrollable views through the accessibility bus: the window's process leads to its accessible
// application, the object at the point to the nearest ancestor that holds scroll bars. The bus
// is connected when first needed, so a program that never asks starts nothing.
class AtspiScrollViewFinder final : public ScrollViewFinder {
public:
    // `windows` tells which process shows a window.
    explicit AtspiScrollViewFinder(WindowTree &windows);
    ~AtspiScrollViewFinder() override;

    std::unique_ptr<ScrollView> scrollViewAt(WindowId window, QPoint point) override;

private:
    WindowTree &m_windows;
    std::shared_ptr<AtspiClient> m_client;
};
