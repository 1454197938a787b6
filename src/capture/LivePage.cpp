#include "capture/LivePage.h"

#include "capture/PagePosition.h"
#include "capture/ScreenSettle.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace {

// How long the page's account of its elements may lag behind what the screen shows.
constexpr qint64 LayoutLagMs = 2000;
// Far enough beyond any page's top left that the page scrolls to it and stops there.
constexpr int FarAway = 1000000;

} // namespace

std::unique_ptr<LivePage> LivePage::open(DesktopServices &desktop, std::unique_ptr<WebPage> page, const bool &stop)
{
    if (!page)
        return nullptr;
    const std::optional<WebPageLayout> layout = page->layout();
    if (!layout || pageViewport(*layout).isEmpty() || layout->elements.empty())
        return nullptr;
    return std::unique_ptr<LivePage>(new LivePage(desktop, std::move(page), stop, *layout));
}

LivePage::LivePage(DesktopServices &desktop, std::unique_ptr<WebPage> page, const bool &stop, const WebPageLayout &layout)
    : m_desktop(desktop), m_page(std::move(page)), m_stop(stop), m_viewport(pageViewport(layout)), m_now(layout)
{
    for (std::size_t i = 0; i < layout.elements.size(); ++i)
        if (layout.elements[i].height() > layout.elements[m_handle].height())
            m_handle = i;
}

bool LivePage::readLayout()
{
    std::optional<WebPageLayout> layout = m_page->layout();
    if (!layout)
        return false;
    m_now = std::move(*layout);
    return true;
}

std::optional<PageView> LivePage::view()
{
    if (!m_atTop)
        return std::nullopt;
    return pagePosition(*m_atTop, m_now);
}

bool LivePage::scrollTo(QPoint offset)
{
    if (m_handle >= m_now.elements.size() || (m_atTop && m_handle >= m_atTop->elements.size()))
        return false;
    // The handle goes where it stands at that offset: its place at the top, less the offset. Before
    // that place is known, far below and to the right, which leaves the page at its top left.
    const QPoint handleAtTop = m_atTop ? m_atTop->elements[m_handle].topLeft() - m_atTop->document.topLeft()
                                       : QPoint(FarAway, FarAway);
    const QPoint target = m_now.document.topLeft() + handleAtTop - offset;
    const WebPageLayout before = m_now;
    Picture shown;
    grabArea(m_desktop.screen, m_viewport, shown);
    if (!m_page->scrollElementTo(m_handle, target))
        return false;
    const bool moved = waitUntilSettled(m_desktop.screen, m_viewport, shown, m_stop);
    if (!readLayout())
        return false;
    if (moved) {
        // The screen shows the page moved; its elements say so a little later.
        QElapsedTimer timer;
        timer.start();
        while (m_now == before && timer.elapsed() < LayoutLagMs && !m_stop) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(10);
            if (!readLayout())
                return false;
        }
    }
    if (!m_atTop) {
        // Where everything stands at the top left is what later offsets are measured from.
        if (m_handle >= m_now.elements.size())
            return false;
        m_atTop = m_now;
    }
    return true;
}

void LivePage::copyFrame(Picture &frame)
{
    grabArea(m_desktop.screen, m_viewport, frame);
}

bool LivePage::stopRequested()
{
    QCoreApplication::processEvents();
    return m_stop;
}
