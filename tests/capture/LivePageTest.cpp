/*
 * Runs PageCapture over a LivePage opened on a FakeWebPages page, a page that lags two reads
 * behind every scroll. The test checks that the stitched picture has every content row exactly
 * once, even when the page starts scrolled, has a header, or is wider than the viewport. Every
 * content pixel encodes its own position, so any row that is missing, repeated or shifted fails at
 * the first pixel it reaches. Further tests check that open finds no page outside the viewport or
 * in another process, and that a page that refuses to scroll yields no picture.
 */
#include "capture/LivePage.h"
#include "capture/PageCapture.h"
#include "platform/fake/FakeDesktop.h"
#include "platform/fake/FakeWebPages.h"

#include <gtest/gtest.h>

namespace {

// Process id given to every page; the test that asks for Browser + 1 relies on no page having that
// id.
constexpr qint64 Browser = 4242;

QRgb contentPixel(int x, int y)
{
    // Red holds the low byte of y, green the high byte of y and blue the low byte of x, so (3,
    // 300) is qRgb(44, 1, 3).
    return qRgb(y & 255, y >> 8, x & 255);
}

Picture content(QSize size)
{
    Picture picture(size.width(), size.height());
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            picture.row(y)[x] = contentPixel(x, y);
    return picture;
}

// A page at screen (150, 120) with a 400 × 300 viewport, whose account of its blocks lags two
// reads behind every scroll.
FakeWebPages::Page page(QSize size, int header)
{
    FakeWebPages::Page page;
    page.processId = Browser;
    page.viewport = QRect(150, 120, 400, 300);
    page.content = content(size);
    page.header = header;
    // With a header, the page reports two blocks, the header across the top and the content below
    // it; without one, it reports only the content block.
    if (header > 0)
        page.blocks.push_back(QRect(0, 0, size.width(), header));
    page.blocks.push_back(QRect(0, header, size.width(), size.height()));
    page.layoutLag = 2;
    return page;
}

struct LiveCase {
    const char *name;
    QSize content;
    int header;
};

void PrintTo(const LiveCase &c, std::ostream *out)
{
    *out << c.name;
}

class LivePageCases : public ::testing::TestWithParam<LiveCase> { };

TEST_P(LivePageCases, PageTakenAtTheOffsetsItsElementsTellHasEveryRowOnce)
{
    const LiveCase &c = GetParam();
    FakeDesktop desktop;
    FakeWebPages pages(desktop);
    pages.addPage(page(c.content, c.header));
    // The page starts scrolled down a little and to the right.
    ASSERT_TRUE(pages.pageAt(Browser, QPoint(300, 200))->scrollElementTo(0, QPoint(150 - 30, 120 - 70)));
    bool stop = false;
    DesktopServices services = desktop.services();
    // The stop flag stays false, so nothing cuts the capture short.
    const std::unique_ptr<LivePage> live = LivePage::open(services, pages.pageAt(Browser, QPoint(300, 200)), stop);
    ASSERT_TRUE(live);
    EXPECT_EQ(live->screenViewport(), QRect(150, 120, 400, 300));
    PageCapture capture;
    const std::optional<Picture> picture = capture.run(*live);
    ASSERT_TRUE(picture);
    // The header appears once, above the content, so the picture is header rows taller than the
    // content.
    ASSERT_EQ(picture->size(), c.content + QSize(0, c.header));
    for (int y = 0; y < picture->height(); ++y)
        for (int x = 0; x < picture->width(); ++x) {
            // The fake is expected to draw every header row in this one colour, so the header rows
            // are checked against a constant.
            const QRgb expected = y < c.header ? qRgb(10, 251, 30) : contentPixel(x, y - c.header);
            // Only the colour bits are compared; the alpha byte is ignored.
            ASSERT_EQ(picture->constRow(y)[x] & 0xffffff, expected & 0xffffff) << "pixel " << x << "," << y;
        }
    // The last frame reached the page's bottom right.
    EXPECT_EQ(capture.offsets().back() + QPoint(400, 300), QPoint(picture->width(), picture->height()));
}

INSTANTIATE_TEST_SUITE_P(Pages, LivePageCases,
    ::testing::Values(LiveCase {"Tall", {400, 1100}, 0}, LiveCase {"TallWithStickyHeader", {400, 1100}, 40},
        LiveCase {"WiderThanTheViewport", {700, 500}, 0}),
    [](const ::testing::TestParamInfo<LiveCase> &info) { return std::string(info.param.name); });

TEST(LivePage, NoPageWhereTheProgramShowsNoneOrAnotherProgramIsAsked)
{
    FakeDesktop desktop;
    FakeWebPages pages(desktop);
    pages.addPage(page({400, 1100}, 0));
    bool stop = false;
    DesktopServices services = desktop.services();
    // (50, 50) lies outside the viewport at (150, 120), so no page is found there.
    EXPECT_FALSE(LivePage::open(services, pages.pageAt(Browser, QPoint(50, 50)), stop));
    EXPECT_FALSE(LivePage::open(services, pages.pageAt(Browser + 1, QPoint(300, 200)), stop));
}

TEST(LivePage, PageThatRefusesToScrollGivesNoPicture)
{
    FakeDesktop desktop;
    FakeWebPages pages(desktop);
    FakeWebPages::Page refusing = page({400, 1100}, 0);
    // The page still opens; only the scrolling step fails.
    refusing.refusesScrolling = true;
    pages.addPage(std::move(refusing));
    bool stop = false;
    DesktopServices services = desktop.services();
    const std::unique_ptr<LivePage> live = LivePage::open(services, pages.pageAt(Browser, QPoint(300, 200)), stop);
    ASSERT_TRUE(live);
    PageCapture capture;
    EXPECT_FALSE(capture.run(*live));
}

} // namespace
