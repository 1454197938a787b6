/*
 * Tells where a scrolled page stands by letting its elements vote on how far they moved since the
 * top, and trims the scroll-bar band off its visible area. Elements are paired by their index in
 * the two layouts.
 */
#include "capture/PagePosition.h"

#include <algorithm>
#include <map>

namespace {

// The widest scroll bar a browser draws beside its page.
constexpr int ScrollBarBand = 24;

} // namespace

PageView pagePosition(const WebPageLayout &atTop, const WebPageLayout &now)
{
    const std::size_t count = std::min(atTop.elements.size(), now.elements.size());
    std::map<std::pair<int, int>, int> votes;
    std::vector<std::size_t> stayed;
    for (std::size_t i = 0; i < count; ++i) {
        const QRect &before = atTop.elements[i];
        const QRect &after = now.elements[i];
        // An element that changed its size is no longer the same, or moved for its own reasons.
        if (before.isEmpty() || before.size() != after.size())
            continue;
        // Before minus now, each taken relative to its own document: an element at document y 500
        // at the top and at y 200 now votes for (0, 300).
        const QPoint moved = (before.topLeft() - atTop.document.topLeft()) - (after.topLeft() - now.document.topLeft());
        if (moved.isNull())
            stayed.push_back(i);
        else
            ++votes[{moved.x(), moved.y()}];
    }
    PageView view;
    if (votes.empty())
        return view;
    // On a tie, the first in map order wins: the smallest x, then the smallest y.
    const auto majority = std::max_element(
        votes.begin(), votes.end(), [](const auto &a, const auto &b) { return a.second < b.second; });
    view.offset = QPoint(majority->first.first, majority->first.second);
    if (view.offset.y() == 0)
        return view;
    const int height = now.document.height();
    for (const std::size_t i : stayed) {
        const QRect element = now.elements[i].translated(-now.document.topLeft());
        // With a height of 900, an element over rows 0 to 59 pins 60 rows at the top, and one from
        // row 840 down to 899 pins 60 at the bottom.
        if (element.top() <= 0 && element.bottom() >= 0)
            view.pinnedTop = std::max(view.pinnedTop, element.bottom() + 1);
        if (element.top() < height && element.bottom() >= height - 1)
            view.pinnedBottom = std::max(view.pinnedBottom, height - element.top());
    }
    // Something pinned over most of the viewport is a backdrop, not a header.
    view.pinnedTop = view.pinnedTop <= height / 3 ? view.pinnedTop : 0;
    view.pinnedBottom = view.pinnedBottom <= height / 3 ? view.pinnedBottom : 0;
    return view;
}

QRect pageViewport(const WebPageLayout &layout)
{
    QRect viewport = layout.document;
    int right = layout.document.left();
    for (const QRect &element : layout.elements)
        if (!element.isEmpty())
            right = std::max(right, element.right());
    // With a right edge of 1919 and elements reaching 1903, 1903 lies within 24, so the viewport
    // ends there; elements ending at 1800 leave it whole.
    if (right < viewport.right() && right >= viewport.right() - ScrollBarBand)
        viewport.setRight(right);
    return viewport;
}
