/*
 * Drives PageCapture over SimulatedPage, an in-memory page that scrolls exactly where it is asked
 * to and clamps at its ends. For each case the test checks the list of scroll offsets at which
 * frames were taken and the stitched picture's size. It also checks every pixel, which encodes its
 * own page position, so any row that is lost, doubled or out of order shows. The cases cover a
 * page with no scrolling, vertical and two-dimensional scrolling, a stop request in the middle of
 * a capture, and a pinned header. A further test checks that a page that cannot scroll gives no
 * picture and no copied frames.
 */
#include "capture/PageCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Content whose every pixel tells where it lies, and the rows of a header pinned to the top.
QRgb contentPixel(int x, int y)
{
    return qRgb(y & 255, y >> 8, x & 255);
}
// Green 251 marks a header row, so a header pixel is never taken for a content pixel of the same
// row and column.
QRgb headerPixel(int x, int row)
{
    return qRgb(row & 255, 251, x & 255);
}

// A page that scrolls exactly where it is asked to, clamped at its ends, as a browser does.
struct SimulatedPage : PageDocument {
    QSize content;
    QSize visible;
    int header = 0;
    bool refusesScrolling = false;
    // -1 never equals framesCopied, so the capture is never stopped.
    int stopAfterFrames = -1;
    // The page starts 17 rows down, not at its top, so the capture has to scroll before its first
    // frame.
    QPoint offset {0, 17};
    int framesCopied = 0;

    QSize viewport() const override { return visible; }
    std::optional<PageView> view() override
    {
        // A header is reported only once the page is scrolled down; at the top it is drawn but
        // counts as page content.
        return PageView {offset, offset.y() > 0 ? header : 0, 0};
    }
    bool scrollTo(QPoint to) override
    {
        if (refusesScrolling)
            return false;
        // std::max(0, …) keeps a page smaller than the viewport at offset 0 instead of giving
        // clamp a negative upper bound.
        offset = QPoint(std::clamp(to.x(), 0, std::max(0, content.width() - visible.width())),
            std::clamp(to.y(), 0, std::max(0, content.height() - visible.height())));
        return true;
    }
    void copyFrame(Picture &frame) override
    {
        frame = Picture(visible.width(), visible.height());
        for (int y = 0; y < visible.height(); ++y)
            for (int x = 0; x < visible.width(); ++x)
                frame.row(y)[x] = y < header ? headerPixel(offset.x() + x, y)
                                             : contentPixel(offset.x() + x, offset.y() + y - header);
        ++framesCopied;
    }
    // Becomes true right after the given number of frames has been copied.
    bool stopRequested() override { return framesCopied == stopAfterFrames; }
};

struct PageCase {
    const char *name;
    QSize content;
    QSize visible;
    int header;
    int stopAfterFrames;
    std::vector<QPoint> offsets;
    QSize picture;
};

void PrintTo(const PageCase &c, std::ostream *out)
{
    *out << c.name;
}

class PageCaptureCases : public ::testing::TestWithParam<PageCase> { };

TEST_P(PageCaptureCases, FramesAtTheirOffsetsGiveEveryRowOnceInOrder)
{
    const PageCase &c = GetParam();
    SimulatedPage page;
    // The header takes rows of the viewport, and the page is that much taller.
    page.content = c.content + QSize(0, c.header);
    page.visible = c.visible;
    page.header = c.header;
    page.stopAfterFrames = c.stopAfterFrames;
    PageCapture capture;
    const std::optional<Picture> picture = capture.run(page);
    ASSERT_TRUE(picture);
    EXPECT_EQ(capture.offsets(), c.offsets);
    ASSERT_EQ(picture->size(), c.picture);
    for (int y = 0; y < picture->height(); ++y)
        for (int x = 0; x < picture->width(); ++x) {
            const QRgb expected = y < c.header ? headerPixel(x, y) : contentPixel(x, y - c.header);
            // Only the colour bits are compared; the alpha byte is ignored.
            ASSERT_EQ(picture->constRow(y)[x] & 0xffffff, expected & 0xffffff) << "pixel " << x << "," << y;
        }
}

// Steps are 85 % of the viewport: 255 rows of 300, 340 columns of 400.
INSTANTIATE_TEST_SUITE_P(Pages, PageCaptureCases,
    ::testing::Values(PageCase {"NotScrolling", {400, 300}, {400, 300}, 0, -1, {{0, 0}}, {400, 300}},
        PageCase {"ThreeFramesTallLastOneClampedAtTheEnd", {400, 750}, {400, 300}, 0, -1, {{0, 0}, {0, 255}, {0, 450}},
            {400, 750}},
        PageCase {"WiderThanTheWindowInColumnsAtTheirScrollLeft", {700, 600}, {400, 300}, 0, -1,
            {{0, 0}, {0, 255}, {0, 300}, {300, 0}, {300, 255}, {300, 300}}, {700, 600}},
        PageCase {"KeyMidCaptureCutsAtTheLastFrame", {400, 2000}, {400, 300}, 0, 2, {{0, 0}, {0, 255}}, {400, 555}},
        PageCase {"PinnedHeaderOnceAtTheTop", {400, 900}, {400, 300}, 40, -1, {{0, 0}, {0, 255}, {0, 510}, {0, 640}},
            {400, 940}},
        PageCase {"PinnedHeaderTallerThanTheOverlap", {400, 900}, {400, 300}, 120, -1,
            {{0, 0}, {0, 180}, {0, 360}, {0, 540}, {0, 720}}, {400, 1020}}),
    [](const ::testing::TestParamInfo<PageCase> &info) { return std::string(info.param.name); });

TEST(PageCapture, PageThatRefusesToScrollToItsTopFailsBeforeCopyingAnything)
{
    SimulatedPage page;
    page.content = QSize(400, 2000);
    page.visible = QSize(400, 300);
    page.refusesScrolling = true;
    PageCapture capture;
    EXPECT_FALSE(capture.run(page));
    // The capture failed before copying any frame.
    EXPECT_EQ(page.framesCopied, 0);
}

} // namespace
