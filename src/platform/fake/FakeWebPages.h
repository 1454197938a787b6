#pragma once

#include "platform/desktop/WebPages.h"
#include "platform/picture/Picture.h"

class FakeDesktop;

// Web pages held in memory, shown on the screen of a FakeDesktop: each page paints the part of
// its content its scroll offset shows into its viewport, and reports its blocks where they stand,
// as a browser does through its accessibility interface. A pinned header stays at the
// viewport's top while the content scrolls under it.
class FakeWebPages final : public WebPages {
public:
    struct Page {
        qint64 processId = 0;
        // Screen coordinates.
        QRect viewport;
        // Everything below the header, as it would show unscrolled.
        Picture content;
        // Rows of header above the content, painted in `headerColour`, pinned to the viewport's top.
        int header = 0;
        QRgb headerColour = qRgb(10, 251, 30);
        // The page's top-level blocks in page coordinates (the header's rows come first).
        std::vector<QRect> blocks;
        // Layout reads that still show the page where it stood before a scroll.
        int layoutLag = 0;
        bool refusesScrolling = false;
    };

    explicit FakeWebPages(FakeDesktop &desktop);
    ~FakeWebPages() override;

    // Adds a page and paints it at its top left.
    void addPage(Page page);

    std::unique_ptr<WebPage> pageAt(qint64 processId, QPoint point) override;

private:
    struct Shown;
    friend class FakeWebPage;
    void paint(const Shown &page);

    FakeDesktop &m_desktop;
    std::vector<std::unique_ptr<Shown>> m_pages;
};
