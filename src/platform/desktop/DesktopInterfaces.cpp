/*
 * Defines the desktop interfaces' destructors out of line, and the default behaviour of their few
 * non-abstract methods.
 */
#include "platform/desktop/DesktopServices.h"

ScreenSource::~ScreenSource() = default;
InputService::~InputService() = default;
WindowTree::~WindowTree() = default;
ScrollView::~ScrollView() = default;
ScrollViewFinder::~ScrollViewFinder() = default;
DesktopBackend::~DesktopBackend() = default;
WebPage::~WebPage() = default;
WebPages::~WebPages() = default;

Status InputService::click(MouseButton button)
{
    // A failed press returns at once, with no release sent.
    if (Status pressed = pressButton(button); !pressed)
        return pressed;
    return releaseButton(button);
}

WindowId WindowTree::windowAt(QPoint point)
{
    return snapshot({}, false).windowAt(point);
}

// By default this succeeds and does nothing.
Status WindowTree::keepOffTaskbar(WindowId)
{
    return {};
}

std::optional<qint64> WindowTree::processId(WindowId)
{
    return std::nullopt;
}
