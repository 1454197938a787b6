/*
 * Simulates browser pages on a FakeDesktop screen. Each added page becomes a heap-held Shown that
 * keeps the page, its scroll offset and its last reported layout. pageAt returns a FakeWebPage
 * referring to that Shown, so a scroll through it changes the shared offset and repaints the
 * desktop. Layout reads can lag a set number of reads behind a scroll.
 */
#include "platform/fake/FakeWebPages.h"

#include "platform/fake/FakeDesktop.h"

#include <algorithm>

struct FakeWebPages::Shown {
    Page page;
    QPoint offset;
    WebPageLayout reported;
    // Reads left that return `reported` unchanged instead of the current layout.
    int staleReads = 0;

    // The header's rows count toward the height, so a 200-row content under a 30-row header
    // scrolls as 230 rows.
    QSize pageSize() const { return QSize(page.content.width(), page.content.height() + page.header); }
    QPoint maxOffset() const
    {
        // Largest offset that keeps the viewport inside the page; 0 on an axis where the page
        // fits.
        return QPoint(std::max(0, pageSize().width() - page.viewport.width()),
            std::max(0, pageSize().height() - page.viewport.height()));
    }
    WebPageLayout layout() const
    {
        WebPageLayout layout {page.viewport, {}};
        for (std::size_t i = 0; i < page.blocks.size(); ++i) {
            // Page to screen coordinates: a block at page y 300, with viewport top 50 and offset
            // 290, lands at screen y 60.
            QRect block = page.blocks[i].translated(page.viewport.topLeft() - offset);
            // The header's block sticks to the viewport's top.
            if (i == 0 && page.header > 0)
                block.moveTop(std::max(block.top(), page.viewport.top()));
            layout.elements.push_back(block);
        }
        return layout;
    }
};

class FakeWebPage final : public WebPage {
public:
    FakeWebPage(FakeWebPages &pages, FakeWebPages::Shown &shown) : m_pages(pages), m_shown(shown) { }

    std::optional<WebPageLayout> layout() override
    {
        // A stale read returns the layout saved at the last fresh read, without refreshing it.
        if (m_shown.staleReads > 0)
            --m_shown.staleReads;
        else
            m_shown.reported = m_shown.layout();
        return m_shown.reported;
    }
    bool scrollElementTo(std::size_t index, QPoint point) override
    {
        if (m_shown.page.refusesScrolling || index >= m_shown.page.blocks.size())
            return false;
        // The offset that would put the block's top-left on `point`; clamping can leave it short
        // of that near the page's edges.
        const QPoint wanted = m_shown.page.viewport.topLeft() + m_shown.page.blocks[index].topLeft() - point;
        const QPoint most = m_shown.maxOffset();
        const QPoint offset(std::clamp(wanted.x(), 0, most.x()), std::clamp(wanted.y(), 0, most.y()));
        if (offset != m_shown.offset) {
            m_shown.offset = offset;
            m_shown.staleReads = m_shown.page.layoutLag;
            m_pages.paint(m_shown);
        }
        return true;
    }

private:
    FakeWebPages &m_pages;
    FakeWebPages::Shown &m_shown;
};

FakeWebPages::FakeWebPages(FakeDesktop &desktop) : m_desktop(desktop) { }
FakeWebPages::~FakeWebPages() = default;

void FakeWebPages::addPage(Page page)
{
    auto shown = std::make_unique<Shown>();
    shown->page = std::move(page);
    // Seeded so that stale reads before any fresh one give the initial layout.
    shown->reported = shown->layout();
    paint(*shown);
    m_pages.push_back(std::move(shown));
}

void FakeWebPages::paint(const Shown &shown)
{
    Picture screen = m_desktop.screenPicture();
    const QPoint origin = m_desktop.screenOrigin();
    const Page &page = shown.page;
    const QRect viewport = page.viewport.translated(-origin).intersected(QRect(QPoint(0, 0), screen.size()));
    for (int y = viewport.top(); y <= viewport.bottom(); ++y) {
        const int row = y - (page.viewport.top() - origin.y());
        const int pageRow = row + shown.offset.y();
        QRgb *line = screen.row(y);
        for (int x = viewport.left(); x <= viewport.right(); ++x) {
            const int pageColumn = x - (page.viewport.left() - origin.x()) + shown.offset.x();
            // Header rows depend on the viewport row alone, not the offset, so the header stays
            // put while the content scrolls.
            if (row < page.header)
                line[x] = page.headerColour;
            else if (pageRow - page.header < page.content.height() && pageColumn < page.content.width())
                line[x] = page.content.constRow(pageRow - page.header)[pageColumn];
            else
                line[x] = qRgb(255, 255, 255);
        }
    }
    m_desktop.setScreen(screen, origin);
}

std::unique_ptr<WebPage> FakeWebPages::pageAt(qint64 processId, QPoint point)
{
    for (const std::unique_ptr<Shown> &shown : m_pages)
        if (shown->page.processId == processId && shown->page.viewport.contains(point))
            return std::make_unique<FakeWebPage>(*this, *shown);
    return nullptr;
}
