#pragma once

#include "capture/PageCapture.h"
#include "platform/desktop/DesktopServices.h"

#include <memory>

// A web page another program shows, driven through its accessibility interface: the page
// scrolls to an exact offset at once when one of its elements is asked to move to a point, and
// where it stands is read from how far its elements moved. Every scroll waits until the screen
// shows the page at rest and the page's own account of its elements has caught up with it.
class LivePage final : public PageDocument {
public:
    // None when the page has no visible area or no element to scroll it by.
    static std::unique_ptr<LivePage> open(DesktopServices &desktop, std::unique_ptr<WebPage> page, const bool &stop);

    QSize viewport() const override { return m_viewport.size(); }
    std::optional<PageView> view() override;
    bool scrollTo(QPoint offset) override;
    void copyFrame(Picture &frame) override;
    bool stopRequested() override;

    // The screen rectangle frames are copied from.
    QRect screenViewport() const { return m_viewport; }

private:
    LivePage(DesktopServices &desktop, std::unique_ptr<WebPage> page, const bool &stop, const WebPageLayout &layout);
    bool readLayout();

    DesktopServices &m_desktop;
    std::unique_ptr<WebPage> m_page;
    const bool &m_stop;
    QRect m_viewport;
    // The element scrolled by: the tallest one, content rather than a header.
    std::size_t m_handle = 0;
    WebPageLayout m_now;
    std::optional<WebPageLayout> m_atTop;
};
