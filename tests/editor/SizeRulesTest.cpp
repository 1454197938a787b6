/*
 * Table-driven tests pin down the editor's pure size rules: whole-number parsing with an optional
 * sign and `$` hex, splitting "W x H" entries with fallbacks, proportional resizing, the 3 × 3
 * anchor buttons, canvas targets and where a sized selection lands. Each test loops over an array
 * of cases and streams the input into the failure message, so a failing row names itself.
 */
#include "editor/SizeRules.h"

#include <gtest/gtest.h>

using namespace SizeRules;
using Imaging::Anchor;

TEST(SizeRules, WholeNumbersFollowTheNumberBoxNotation)
{
    // The int limits are exact: 2147483647 parses and one more is rejected rather than wrapped.
    // The lowest value is written as -2147483647 - 1 because the literal 2147483648 does not fit
    // an int before it is negated.
    const struct {
        const char *text;
        std::optional<int> number;
    } cases[]
        = {{"400", 400}, {"0", 0}, {"-3", -3}, {"+7", 7}, {"$1F", 31}, {"-$10", -16}, {"abc", std::nullopt},
            {"", std::nullopt}, {"12a", std::nullopt}, {"1 0", std::nullopt}, {"$", std::nullopt},
            {"2147483647", 2147483647}, {"2147483648", std::nullopt}, {"-2147483648", -2147483647 - 1}};
    for (const auto &c : cases)
        EXPECT_EQ(wholeNumber(QString::fromUtf8(c.text)), c.number) << c.text;
}

TEST(SizeRules, SizeEntriesSplitAtTheFirstXWithFallbacks)
{
    // A side that does not parse falls back to 800 wide or 600 high. An over-long height is not
    // rejected: "12345678901" comes back as its first nine digits, 123456789.
    const struct {
        const char *entry;
        QSize size;
    } cases[] = {{"640 x 480", {640, 480}}, {"abc x 90", {800, 90}}, {"120 x zz", {120, 600}},
        {"x", {800, 600}}, {"1600", {1600, 600}}, {"10 x 12345678901", {10, 123456789}}};
    for (const auto &c : cases)
        EXPECT_EQ(parseSizeEntry(QString::fromUtf8(c.entry)), c.size) << c.entry;
    // The lower-case " (last use)" suffix is stripped before parsing, while lastUseEntry writes it
    // capitalised as " (Last Use)".
    EXPECT_EQ(parseSizeEntry(withoutLastUse(QStringLiteral("300 x 200 (last use)"))), QSize(300, 200));
    EXPECT_EQ(lastUseEntry(300, 200), QStringLiteral("300 x 200 (Last Use)"));
}

TEST(SizeRules, ResizeKeepsTheProportions)
{
    // 1000 × 500: 400 wide makes 200 high; 260 high makes 520 wide.
    EXPECT_EQ(proportionalSide(400, 1000, 500), 200);
    EXPECT_EQ(proportionalSide(260, 500, 1000), 520);
    EXPECT_EQ(proportionalSide(3, 2, 1), 2); // 1.5 rounds to the even 2
    // A zero source side gives no ratio, so there is no answer rather than a division by zero.
    EXPECT_EQ(proportionalSide(400, 0, 500), std::nullopt);

    // The result fits inside the entry with the picture's shape. For a 100 × 400 picture in 200 ×
    // 150, 200 wide would need 800 high, so the height 150 is kept and the width is 150 · 100 /
    // 400 = 37.5, giving 38. A 1 × 1 picture in 160 × 120 becomes 120 × 120.
    const struct {
        const char *entry;
        QSize picture;
        QSize boxes;
    } cases[] = {{"640 x 480", {1000, 500}, {640, 320}}, {"120 x 90", {10000, 10}, {120, 5}},
        {"200 x 150", {100, 400}, {38, 150}}, {"160 x 120", {1, 1}, {120, 120}}};
    for (const auto &c : cases)
        EXPECT_EQ(resizeBoxesForEntry(QString::fromUtf8(c.entry), c.picture), c.boxes) << c.entry;
    // The tighter side wins and the other is derived from it: 400 wide on a 2 : 1 picture gives
    // 200 high, and 100 high gives 200 wide.
    EXPECT_EQ(fitToProportions(QSize(400, 999), QSize(1000, 500)), QSize(400, 200));
    EXPECT_EQ(fitToProportions(QSize(999, 100), QSize(1000, 500)), QSize(200, 100));
}

TEST(SizeRules, AnchorButtonsReadRowByRow)
{
    // Buttons 1 to 9 read like text, left to right and then row by row. 0 falls back to centre
    // both ways.
    const struct {
        int button;
        Anchor horizontal;
        Anchor vertical;
    } cases[] = {{1, Anchor::Start, Anchor::Start}, {2, Anchor::Centre, Anchor::Start},
        {3, Anchor::End, Anchor::Start}, {4, Anchor::Start, Anchor::Centre},
        {5, Anchor::Centre, Anchor::Centre}, {6, Anchor::End, Anchor::Centre},
        {7, Anchor::Start, Anchor::End}, {8, Anchor::Centre, Anchor::End}, {9, Anchor::End, Anchor::End},
        {0, Anchor::Centre, Anchor::Centre}};
    for (const auto &c : cases) {
        EXPECT_EQ(horizontalAnchor(c.button), c.horizontal) << c.button;
        EXPECT_EQ(verticalAnchor(c.button), c.vertical) << c.button;
    }
}

TEST(SizeRules, CanvasTargets)
{
    // With expand the numbers are added to the current 100 × 100, and 0 in both is no change.
    // Without expand they are the new size itself, and a zero side is refused.
    const struct {
        bool expand;
        int width;
        int height;
        std::optional<QSize> target;
    } cases[] = {{true, 51, 0, QSize(151, 100)}, {true, 0, 0, std::nullopt}, {true, 0, 7, QSize(100, 107)},
        {false, 50, 50, QSize(50, 50)}, {false, 0, 50, std::nullopt}, {false, 50, 0, std::nullopt}};
    for (const auto &c : cases)
        EXPECT_EQ(canvasTarget(c.expand, QSize(100, 100), c.width, c.height), c.target)
            << c.expand << " " << c.width << " " << c.height;
}

TEST(SizeRules, SelectionCorners)
{
    // The canvas is 200 × 200. With no old selection the new one is centred, even past the edges:
    // 300 gives -50, and 101 × 51 gives (49, 74), the halves 49.5 and 74.5 rounded down. An old
    // selection keeps its top-left corner unless the new size would run past the edge, in which
    // case it moves back in: left 150 + 100 becomes 100, top 190 + 20 becomes 180, and a 300-wide
    // one is cut to 0 through 200.
    const struct {
        std::optional<QRect> old;
        QSize size;
        QPoint topLeft;
        QPoint bottomRightCorner; // (right, bottom) as passed on: left + w, top + h
    } cases[] = {{std::nullopt, {300, 300}, {-50, -50}, {250, 250}},
        {QRect(150, 10, 30, 30), {100, 50}, {100, 10}, {200, 60}},
        {QRect(20, 30, 5, 5), {40, 40}, {20, 30}, {60, 70}}, {std::nullopt, {101, 51}, {49, 74}, {150, 125}},
        {QRect(10, 190, 5, 5), {300, 20}, {0, 180}, {200, 200}}};
    for (const auto &c : cases) {
        const QRect r = sizedSelection(QSize(200, 200), c.old, c.size.width(), c.size.height());
        EXPECT_EQ(r.topLeft(), c.topLeft);
        // QRect::right() is left + width - 1, so the exclusive corner is built by hand.
        EXPECT_EQ(QPoint(r.left() + r.width(), r.top() + r.height()), c.bottomRightCorner);
    }
}
