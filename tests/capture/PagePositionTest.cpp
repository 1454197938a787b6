#include "capture/PagePosition.h"

#include <gtest/gtest.h>

namespace {

// A page at screen (100, 50), 800 × 600, with a 40-row sticky header, a fixed 30-row footer and
// three content blocks below the header, laid out as at the page's top left.
WebPageLayout pageAtTop()
{
    return {QRect(100, 50, 800, 600),
        {QRect(100, 50, 785, 40), QRect(100, 620, 785, 30), QRect(100, 90, 785, 1000), QRect(100, 1090, 785, 500),
            QRect(100, 1590, 785, 2000)}};
}

// The same page scrolled by `offset`: content moves, header and footer stay.
WebPageLayout scrolled(QPoint offset, QPoint documentMovedTo = QPoint(100, 50))
{
    WebPageLayout layout = pageAtTop();
    const QPoint shift = documentMovedTo - layout.document.topLeft();
    layout.document.translate(shift);
    for (std::size_t i = 0; i < layout.elements.size(); ++i)
        layout.elements[i].translate(shift - (i >= 2 ? offset : QPoint()));
    return layout;
}

struct PositionCase {
    const char *name;
    WebPageLayout now;
    PageView expected;
};

void PrintTo(const PositionCase &c, std::ostream *out)
{
    *out << c.name;
}

class PagePositionCases : public ::testing::TestWithParam<PositionCase> { };

TEST_P(PagePositionCases, MajorityOfMovedElementsGivesTheOffset)
{
    EXPECT_EQ(pagePosition(pageAtTop(), GetParam().now), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Layouts, PagePositionCases,
    ::testing::Values(PositionCase {"AtTheTopNothingIsPinned", pageAtTop(), {{0, 0}, 0, 0}},
        PositionCase {"ScrolledDownHeaderAndFooterPinned", scrolled({0, 680}), {{0, 680}, 40, 30}},
        PositionCase {"ScrolledSidewaysOnly", scrolled({300, 0}), {{300, 0}, 0, 0}},
        PositionCase {"WindowMovedMeanwhile", scrolled({0, 250}, {400, 70}), {{0, 250}, 40, 30}},
        PositionCase {"ElementThatChangedSizeDoesNotVote",
            [] {
                WebPageLayout layout = scrolled({0, 100});
                // Two of the three blocks grew and shifted: the one left decides.
                layout.elements[2] = QRect(100, 0, 785, 1200);
                layout.elements[3] = QRect(100, 700, 785, 900);
                return layout;
            }(),
            {{0, 100}, 40, 30}},
        PositionCase {"OneStrayElementIsOutvoted",
            [] {
                WebPageLayout layout = scrolled({0, 500});
                layout.elements[4].translate(0, 77);
                return layout;
            }(),
            {{0, 500}, 40, 30}}),
    [](const ::testing::TestParamInfo<PositionCase> &info) { return std::string(info.param.name); });

TEST(PagePosition, ViewportLeavesOutTheScrollBarBandTheElementsLeaveFree)
{
    // Elements end 15 columns short of the document's right edge: the vertical scroll bar.
    EXPECT_EQ(pageViewport(pageAtTop()), QRect(100, 50, 785, 600));
    // Elements as wide as the document, or ending far short of it, leave it whole.
    WebPageLayout wide = pageAtTop();
    wide.elements.push_back(QRect(100, 90, 2000, 10));
    EXPECT_EQ(pageViewport(wide), QRect(100, 50, 800, 600));
    const WebPageLayout narrow {QRect(100, 50, 800, 600), {QRect(100, 50, 500, 3000)}};
    EXPECT_EQ(pageViewport(narrow), QRect(100, 50, 800, 600));
}

} // namespace
