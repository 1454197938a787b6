#pragma once

#include <QPoint>
#include <QRect>
#include <QtGlobal>

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

// A web page as another program's accessibility interface describes it: where its visible area
// lies and where its top-level elements are. Browsers do not say how far their page is scrolled,
// but its elements move with it.
struct WebPageLayout {
    // Screen coordinates; elements of a scrolled page lie partly or wholly outside the document.
    QRect document;
    std::vector<QRect> elements;
    bool operator==(const WebPageLayout &) const = default;
};

class WebPage {
public:
    virtual ~WebPage();
    // Where the page and its elements are now; none once the page no longer answers.
    virtual std::optional<WebPageLayout> layout() = 0;
    // Scrolls the page at once so that element `index` of the layout has its top left at screen
    // point `point`, as far as the page's ends allow. False when the page refused.
    virtual bool scrollElementTo(std::size_t index, QPoint point) = 0;
};

// The web pages other programs show.
class WebPages {
public:
    virtual ~WebPages();
    // The web page that process `processId` shows at screen point `point`; none where none can
    // be reached (the program keeps its accessibility off, or shows no web page there).
    virtual std::unique_ptr<WebPage> pageAt(qint64 processId, QPoint point) = 0;
};
