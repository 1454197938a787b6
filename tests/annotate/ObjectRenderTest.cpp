/*
 * Pins down ObjectRender and DrawingObject behaviour. Every object kind is drawn onto one coloured
 * background in all four shadow and anti-aliasing combinations and compared with stored golden
 * pictures. Smaller tests check arrow geometry against exact numbers, the highlighter's bitwise
 * AND, the page each kind maps to, background removal and the independence of copied rich text.
 * The helpers build fresh objects and pictures on every call, so no test shares state with
 * another.
 */
#include "annotate/ObjectRender.h"

#include "support/Golden.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// A light background with colour in every channel, so the highlighter's AND and the blending
// show.
Picture background()
{
    // Red rises from 150 at x 0 to 254 at x 119 (119 × 105 / 120 = 104 in integer maths). Green
    // falls from 255 to 166 down the 90 rows. Blue alternates 190 and 250 in 10-pixel squares.
    Picture picture(120, 90);
    for (int y = 0; y < picture.height(); ++y) {
        QRgb *row = picture.row(y);
        for (int x = 0; x < picture.width(); ++x)
            row[x] = qRgb(150 + x * 105 / 120, 255 - y, ((x / 10 + y / 10) % 2) ? 250 : 190);
    }
    return picture;
}

DrawingObject object(ObjectKind kind, QRect box)
{
    // Every case starts as a 3-pixel red outline with the shadow off. The golden test turns the
    // shadow on itself, so the other shadow fields stay the same for every golden.
    DrawingObject result;
    result.Kind = kind;
    result.setBounds(box);
    result.PenWidth = 3;
    result.PenColor = makeTColor(200, 0, 0);
    result.Shadow = {false, 3, 3, 3, 80};
    return result;
}

Picture logo()
{
    // Fully transparent at first, so the margin around the blue square stays transparent and the
    // inner square blends half-white over the blue.
    Picture picture(16, 16, true, qRgba(0, 0, 0, 0));
    QPainter painter(&picture.mutableImage());
    painter.fillRect(2, 2, 12, 12, QColor(0, 90, 200));
    painter.fillRect(5, 5, 6, 6, QColor(255, 255, 255, 128));
    return picture;
}

struct KindCase {
    const char *name;
    DrawingObject object;
};

std::vector<KindCase> kindCases()
{
    std::vector<KindCase> cases;
    DrawingObject arrow = object(ObjectKind::Line, QRect(15, 75, 90, -60));
    arrow.End = LineEnd::Arrow;
    cases.push_back({"arrow", arrow});
    cases.push_back({"line", object(ObjectKind::Line, QRect(10, 20, 100, 50))});
    cases.push_back({"box", object(ObjectKind::Box, QRect(20, 15, 80, 55))});
    DrawingObject rounded = object(ObjectKind::Box, QRect(20, 15, 80, 55));
    rounded.Name = QStringLiteral("Round");
    rounded.BrushSolid = true;
    rounded.BrushColor = makeTColor(255, 255, 255);
    cases.push_back({"rounded-filled-box", rounded});
    DrawingObject unframed = object(ObjectKind::Box, QRect(20, 15, 80, 55));
    unframed.PenSolid = false;
    unframed.BrushSolid = true;
    unframed.BrushColor = makeTColor(40, 160, 60);
    cases.push_back({"filled-box-without-outline", unframed});
    cases.push_back({"ellipse", object(ObjectKind::Ellipse, QRect(15, 15, 90, 60))});
    DrawingObject filledEllipse = object(ObjectKind::Ellipse, QRect(15, 15, 90, 60));
    filledEllipse.BrushSolid = true;
    filledEllipse.BrushColor = makeTColor(255, 255, 255);
    cases.push_back({"filled-ellipse", filledEllipse});
    DrawingObject highlight = object(ObjectKind::Box, QRect(10, 30, 100, 25));
    highlight.Highlight = true;
    highlight.BrushSolid = true;
    highlight.BrushColor = makeTColor(255, 255, 0);
    cases.push_back({"highlighter", highlight});
    DrawingObject pen = object(ObjectKind::Polyline, QRect());
    pen.Points = {{10, 70}, {30, 20}, {50, 60}, {70, 25}, {90, 65}, {110, 30}};
    // The bounds enclose every point inclusively: x runs from 10 to 110, so 101 wide, and y from
    // 20 to 70, so 51 high.
    pen.setBounds(QRect(10, 20, 101, 51));
    cases.push_back({"pen", pen});
    DrawingObject text = object(ObjectKind::TextBox, QRect(10, 10, 100, 60));
    text.BrushSolid = true;
    text.BrushColor = makeTColor(255, 255, 255);
    text.BorderColor = makeTColor(0, 0, 200);
    text.PenWidth = 2;
    text.Font = {QStringLiteral("Liberation Sans"), 10, true, false, false, makeTColor(0, 0, 0)};
    text.Text = RichText(QStringLiteral("Note: two\nlines"));
    cases.push_back({"text-box", text});
    DrawingObject picture = object(ObjectKind::Picture, QRect(20, 10, 64, 64));
    picture.Picture = logo();
    cases.push_back({"picture-with-alpha", picture});
    DrawingObject halfOpaque = object(ObjectKind::Box, QRect(20, 15, 80, 55));
    halfOpaque.BrushSolid = true;
    halfOpaque.BrushColor = makeTColor(0, 0, 255);
    halfOpaque.Opacity = 128;
    cases.push_back({"half-opaque-box", halfOpaque});
    return cases;
}

TEST(ObjectRender, EachKindMatchesItsGoldenPicture)
{
    // Twelve cases times two shadow settings times two anti-aliasing settings make 48 renders.
    // Each is named like "arrow-shadow-aa" and needs its own golden picture under "annotate".
    for (const KindCase &kind : kindCases()) {
        for (const bool shadow : {false, true}) {
            for (const bool antiAlias : {false, true}) {
                DrawingObject drawn = kind.object;
                drawn.Shadow.Enabled = shadow;
                const Picture rendered = ObjectRender::renderObjects(background(), {&drawn, 1}, antiAlias);
                const QString name = QStringLiteral("%1%2%3")
                                         .arg(QString::fromLatin1(kind.name),
                                              shadow ? QStringLiteral("-shadow") : QString(),
                                              antiAlias ? QStringLiteral("-aa") : QString());
                // One test covers all 48 renders, so the trace names the combination in any
                // failure.
                SCOPED_TRACE(name.toStdString());
                EXPECT_EQ(rendered.size(), background().size());
                EXPECT_TRUE(matchesGoldenIn(QStringLiteral("annotate"), rendered, name));
            }
        }
    }
}

TEST(ObjectRender, ArrowSizesFollowThePenWidthTimesTheFactor)
{
    struct Case {
        int width;
        double f;
        ObjectRender::ArrowSizes expected;
    };
    // Width 3 at factor 2 gives exactly twice the width-3 values at factor 1, and widths 4 and 5
    // share one triple.
    const Case cases[] = {
        {1, 1, {3, 18, 15}},  {2, 1, {4, 19, 16}},  {3, 1, {6, 26, 22}},  {4, 1, {8, 33, 26}},
        {5, 1, {8, 33, 26}},  {10, 1, {13, 43, 36}}, {3, 2, {12, 52, 44}}, {1, 1.5, {4, 27, 22}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ObjectRender::arrowSizes(c.width, c.f), c.expected) << c.width << " at " << c.f;
}

TEST(ObjectRender, ArrowHeadHasItsTipAtTheEndAndTheLineStopsAtTheNotch)
{
    // The expected points follow the width-3 row above. The back corners sit 26 behind the tip at
    // 74, 6 to either side, and the notch sits 22 behind it at 78, where the line stops.
    const ObjectRender::ArrowHead head = ObjectRender::arrowHead({0, 0}, {100, 0}, 3, 1);
    ASSERT_EQ(head.polygon.size(), 4);
    EXPECT_EQ(head.polygon[0], QPointF(100, 0));
    EXPECT_EQ(head.polygon[1], QPointF(74, 6));
    EXPECT_EQ(head.polygon[2], QPointF(78, 0));
    EXPECT_EQ(head.polygon[3], QPointF(74, -6));
    EXPECT_EQ(head.notch, QPointF(78, 0));
}

TEST(ObjectRender, AntiAliasingLeavesPixelsNoObjectTouchesUnchanged)
{
    const Picture base = background();
    DrawingObject box = object(ObjectKind::Box, QRect(30, 30, 20, 20));
    const Picture rendered = ObjectRender::renderObjects(base, {&box, 1}, true);
    // The box starts at row 30, and the test expects its 3-pixel pen to leave rows 0 to 27 as they
    // were, even with anti-aliasing. Pixel 30, 40 lies on the left edge and must be pure pen
    // colour.
    EXPECT_TRUE(TestSupport::picturesMatch(base.copy(QRect(0, 0, 120, 28)), rendered.copy(QRect(0, 0, 120, 28))));
    EXPECT_EQ(rendered.constRow(40)[30], qRgb(200, 0, 0));
}

TEST(ObjectRender, HighlighterAndsTheBrushIntoThePicture)
{
    Picture base(20, 20, false, qRgb(200, 180, 77));
    DrawingObject highlight = object(ObjectKind::Box, QRect(0, 0, 20, 20));
    highlight.Highlight = true;
    highlight.BrushColor = makeTColor(255, 255, 0);
    const Picture rendered = ObjectRender::renderObjects(base, {&highlight, 1}, false);
    // 200, 180, 77 AND 255, 255, 0 gives 200, 180, 0: the yellow keeps red and green and clears
    // blue. BrushSolid is not set here, yet the AND still applies.
    EXPECT_EQ(rendered.constRow(10)[10], qRgb(200, 180, 0));
}

TEST(DrawingObject, PageFollowsTheKind)
{
    struct Case {
        ObjectKind kind;
        bool highlight;
        bool filled;
        int page;
    };
    // A filled box and an unfilled box map to different pages, and a highlighted filled box gets
    // page 8 of its own.
    const Case cases[] = {
        {ObjectKind::TextBox, false, true, 1}, {ObjectKind::Polyline, false, false, 2},
        {ObjectKind::Line, false, true, 3},    {ObjectKind::Box, false, false, 4},
        {ObjectKind::Box, false, true, 5},     {ObjectKind::Box, true, true, 8},
        {ObjectKind::Ellipse, false, false, 6}, {ObjectKind::Ellipse, false, true, 7},
        {ObjectKind::Picture, false, false, 9},
    };
    for (const Case &c : cases) {
        DrawingObject o;
        o.Kind = c.kind;
        o.Highlight = c.highlight;
        o.BrushSolid = c.filled;
        EXPECT_EQ(pageOfObject(o), c.page) << int(c.kind);
    }
}

TEST(DrawingObject, BackgroundRemovalClearsTheBottomRightColourUnlessThePictureHasAlpha)
{
    Picture logo(4, 4, false, qRgb(255, 255, 255));
    logo.row(1)[1] = qRgb(10, 20, 30);
    // The white bottom-right colour becomes transparent and the picture gains an alpha channel;
    // the one dark pixel stays fully opaque.
    removePictureBackground(logo);
    ASSERT_TRUE(logo.hasAlpha());
    EXPECT_EQ(qAlpha(logo.constRow(0)[0]), 0);
    EXPECT_EQ(logo.constRow(1)[1], qRgba(10, 20, 30, 255));

    Picture withAlpha(4, 4, true, qRgba(255, 255, 255, 255));
    // A picture that already has alpha keeps its white pixels opaque.
    removePictureBackground(withAlpha);
    EXPECT_EQ(qAlpha(withAlpha.constRow(0)[0]), 255);
}

TEST(DrawingObject, CopiesHoldTheirOwnTextWithItsFormats)
{
    DrawingObject first;
    first.Text = RichText(QStringLiteral("<p>plain <b>bold</b></p>"));
    DrawingObject second = first;
    // Inserting into the copy's document must leave the original's text unchanged, so the copy
    // holds a separate document. The last character is still bold, which shows the formats were
    // copied with the text.
    QTextCursor(&second.Text.document()).insertText(QStringLiteral("more "));
    EXPECT_EQ(first.Text.toPlainText(), QStringLiteral("plain bold"));
    EXPECT_EQ(second.Text.toPlainText(), QStringLiteral("more plain bold"));
    QTextCursor bold(&second.Text.document());
    bold.setPosition(second.Text.toPlainText().size() - 1);
    EXPECT_EQ(bold.charFormat().fontWeight(), QFont::Bold);
}

} // namespace
