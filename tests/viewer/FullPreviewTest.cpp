/*
 * Checks SizeText formatting and the full preview window, which shows an original and a stored
 * picture side by side. The fixture builds both pictures from one pattern and coarsens the stored
 * one by keeping the top three bits of each channel. It opens the window on a 1200 × 800 area and
 * waits for syncEnabled, after which the two views keep origin and zoom in step. drag and wheel
 * send mouse input to a single view. The tests then compare both views, the overlay view shown
 * while its button is held, the zoom keys and buttons, and every way of closing.
 */
#include "support/TestSupport.h"
#include "viewer/SizeText.h"
#include "viewer/TMyFullPreview.h"

#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

using TestSupport::patternPicture;

TEST(SizeText, BytesKilobytesAndNoSize)
{
    // A fixed locale makes the group separators predictable.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const struct {
        std::int64_t bytes;
        const char *text;
    } cases[] = {
        {-5, "N/A"},
        {0, "N/A"},
        {1, "1 字节"},
        {10239, "10,239 字节"},
        {10240, "10KB"},
        {10241, "11KB"},
        {5000000, "4,883KB"},
        {std::int64_t(3) << 40, "3,221,225,472KB"},
    };
    // Zero or less gives N/A; under 10240 counts bytes; from 10240 kilobytes round up: 10241/1024
    // → 11, 5000000/1024 ≈ 4882.8 → 4883, and 3·2⁴⁰/1024 = 3·2³⁰.
    for (const auto &c : cases)
        EXPECT_EQ(SizeText(c.bytes), QString::fromUtf8(c.text)) << c.bytes;
    // The C locale groups too.
    QLocale::setDefault(QLocale::c());
    // Grouping with commas holds under the C locale as well.
    EXPECT_EQ(SizeText(10239), QStringLiteral("10,239 字节"));
}

namespace {

class FullPreview : public ::testing::Test {
protected:
    void open(double startZoom = 100, QPointF centre = QPointF(700, 500))
    {
        FullPreviewInputs in;
        in.before = patternPicture(1400, 1000);
        in.after = patternPicture(1400, 1000);
        // The stored version differs visibly from the original, as after a lossy save.
        for (int y = 0; y < in.after.height(); ++y) {
            QRgb *row = in.after.row(y);
            for (int x = 0; x < in.after.width(); ++x)
                row[x] = qRgb(qRed(row[x]) & 0xe0, qGreen(row[x]) & 0xe0, qBlue(row[x]) & 0xe0);
        }
        // These produce the texts SizeText gives: "10,239" in bytes, and N/A for 0.
        in.oldSize = 10239;
        in.newSize = 0;
        in.centrePoint = centre;
        in.startZoom = startZoom;
        window = std::make_unique<TMyFullPreview>(in, QRect(0, 0, 1200, 800));
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // The tests compare both views, so they wait until the window links them.
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->syncEnabled(); }));
    }

    PreviewView &left() { return window->leftView(); }
    PreviewView &right() { return window->rightView(); }

    void drag(QWidget *widget, QPoint from, QPoint to)
    {
        QTest::mousePress(widget, Qt::LeftButton, {}, from);
        // A stop at the midpoint makes the drag more than one move.
        QTest::mouseMove(widget, (from + to) / 2);
        QTest::mouseMove(widget, to);
        QTest::mouseRelease(widget, Qt::LeftButton, {}, to);
    }

    void wheel(QWidget *widget, int delta)
    {
        // Turns the wheel over the view's centre.
        const QPoint at(widget->width() / 2, widget->height() / 2);
        QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
            Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(widget, &event);
    }

    std::unique_ptr<TMyFullPreview> window;
};

} // namespace

TEST_F(FullPreview, FirstActivationPlacesBothViewsOnTheCentrePoint)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    open(50, QPointF(400, 500));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("大预览窗口"));
    EXPECT_EQ(window->geometry(), QRect(0, 0, 1200, 800));
    // Layout: the views side by side under the 37-pixel bar and the 18-pixel captions.
    EXPECT_EQ(left().geometry(), QRect(1, 37 + 18, 599, 800 - 37 - 18));
    EXPECT_EQ(right().geometry(), QRect(600, 37 + 18, 599, 800 - 37 - 18));
    EXPECT_FALSE(window->overlayView().isVisible());
    // The close button sits 80 px from the right edge.
    EXPECT_EQ(window->closeButton()->x(), 1200 - 80);

    // A start zoom of 50 opens at 100.
    EXPECT_DOUBLE_EQ(left().zoom(), 100);
    EXPECT_DOUBLE_EQ(right().zoom(), 100);
    EXPECT_EQ(window->zoomText(), QStringLiteral("100%"));
    // Both views centre within a pixel of the requested centre point.
    for (PreviewView *view : {&left(), &right()}) {
        const QPointF centre = view->centrePicturePoint();
        EXPECT_NEAR(centre.x(), 400, 1);
        EXPECT_NEAR(centre.y(), 500, 1);
    }
    EXPECT_EQ(window->oldSizeText(), QStringLiteral("10,239 字节"));
    EXPECT_EQ(window->newSizeText(), QStringLiteral("N/A"));

    // The views pan only 200 ms after the first activation.
    EXPECT_EQ(left().mouseMode(), PreviewView::MouseMode::None);
    // Waits up to a second for the delayed switch to panning.
    EXPECT_TRUE(QTest::qWaitFor([&] { return left().mouseMode() == PreviewView::MouseMode::Pan; }, 1000));
    EXPECT_EQ(right().mouseMode(), PreviewView::MouseMode::Pan);
    EXPECT_EQ(window->overlayView().mouseMode(), PreviewView::MouseMode::Pan);
}

TEST_F(FullPreview, ScrollingEitherViewScrollsTheOther)
{
    open(200);
    ASSERT_TRUE(QTest::qWaitFor([&] { return left().mouseMode() == PreviewView::MouseMode::Pan; }, 1000));
    const QPoint start = left().viewOrigin();
    drag(&right(), QPoint(300, 300), QPoint(200, 250));
    // The origin moves against the drag: dragging by (−100, −50) adds (100, 50).
    EXPECT_EQ(right().viewOrigin(), start + QPoint(100, 50));
    EXPECT_EQ(left().viewOrigin(), right().viewOrigin());

    drag(&left(), QPoint(300, 300), QPoint(340, 330));
    // The second drag of (40, 30) takes (40, 30) off: (100, 50) − (40, 30) = (60, 20).
    EXPECT_EQ(left().viewOrigin(), start + QPoint(60, 20));
    EXPECT_EQ(right().viewOrigin(), left().viewOrigin());

    // The wheel zooms the view it turns over; the other follows, and the zoom text too.
    wheel(&right(), 120);
    // One wheel step up takes 200 to 300 on the turned view and on the other.
    EXPECT_DOUBLE_EQ(right().zoom(), 300);
    EXPECT_DOUBLE_EQ(left().zoom(), 300);
    EXPECT_EQ(left().viewOrigin(), right().viewOrigin());
    EXPECT_EQ(window->zoomText(), QStringLiteral("300%"));
    wheel(&left(), -120);
    EXPECT_DOUBLE_EQ(left().zoom(), 200);
    EXPECT_DOUBLE_EQ(right().zoom(), 200);
    EXPECT_EQ(window->zoomText(), QStringLiteral("200%"));
}

TEST_F(FullPreview, OverlayShowsTheStoredVersionExactlyOverTheOriginal)
{
    open();
    // A digit key sets the zoom to that digit × 100 on both views.
    QTest::keyClick(&left(), Qt::Key_4);
    ASSERT_DOUBLE_EQ(left().zoom(), 400);
    ASSERT_DOUBLE_EQ(right().zoom(), 400);
    // Moving only the right view's origin; the left view follows.
    right().setViewOrigin(right().viewOrigin() + QPoint(37, -23));
    ASSERT_EQ(left().viewOrigin(), right().viewOrigin());

    PreviewView &overlay = window->overlayView();
    QToolButton *button = window->overlayButton();
    EXPECT_EQ(button->toolTip(), TMyFullPreview::overlayHint());
    // While held, the overlay covers the left view with the right view's zoom and origin, and the
    // tooltip is cleared.
    QTest::mousePress(button, Qt::LeftButton);
    ASSERT_TRUE(overlay.isVisible());
    EXPECT_EQ(overlay.geometry(), left().geometry());
    EXPECT_DOUBLE_EQ(overlay.zoom(), 400);
    EXPECT_EQ(overlay.viewOrigin(), right().viewOrigin());
    EXPECT_TRUE(button->toolTip().isEmpty());
    // Pixel for pixel, the overlay shows what the right view shows, where the left view is.
    const QImage onTop = overlay.grab().toImage();
    const QImage stored = right().grab().toImage();
    // The overlay looks exactly like the right view and unlike the left, because the stored
    // picture is coarsened.
    EXPECT_EQ(onTop, stored);
    EXPECT_NE(onTop, left().grab().toImage());
    QTest::mouseRelease(button, Qt::LeftButton);
    EXPECT_FALSE(overlay.isVisible());

    // The hint comes back when the mouse moves over a view.
    QTest::mouseMove(&left(), QPoint(50, 50));
    // The mouse move over a view brings the tooltip back.
    EXPECT_EQ(button->toolTip(), TMyFullPreview::overlayHint());
}

TEST_F(FullPreview, KeysAndButtonsZoomTheLeftView)
{
    open();
    // A 1400 × 1000 picture in a view 599 px wide fits only below 100 %.
    const double fit = left().FitZoom();
    ASSERT_LT(fit, 100);
    const struct {
        int key;
        Qt::KeyboardModifiers mods;
        double from;
        double expected;
    } cases[] = {
        {Qt::Key_3, Qt::NoModifier, 100, 300},
        {Qt::Key_9, Qt::KeypadModifier, 100, 900},
        {Qt::Key_2, Qt::ControlModifier, 100, 100}, // with a modifier: nothing
        {Qt::Key_A, Qt::NoModifier, 300, 100},
        {Qt::Key_B, Qt::NoModifier, 300, fit},
        {Qt::Key_Space, Qt::NoModifier, 300, fit},
        {Qt::Key_0, Qt::KeypadModifier, 300, fit},
        {Qt::Key_Plus, Qt::NoModifier, 100, 125},
        {Qt::Key_Minus, Qt::NoModifier, 100, 80},
    };
    for (const auto &c : cases) {
        // Sets each case's starting zoom; the keys go to the right view, yet both views must end
        // at the expected zoom.
        window->zoomLeftTo(c.from);
        QTest::keyClick(&right(), Qt::Key(c.key), c.mods);
        EXPECT_DOUBLE_EQ(left().zoom(), c.expected) << c.key;
        EXPECT_DOUBLE_EQ(right().zoom(), c.expected) << c.key;
    }

    window->zoomLeftTo(100);
    QTest::mousePress(window->zoomInButton(), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(left().zoom(), 125); // on the press, not the click
    QTest::mouseRelease(window->zoomInButton(), Qt::LeftButton);
    // Zoom out takes 125 back to 100, just as minus took 100 to 80: a factor of 1.25 each way in
    // these cases.
    QTest::mouseClick(window->zoomOutButton(), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(left().zoom(), 100);
    QTest::mouseClick(window->fitButton(), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(left().zoom(), fit);
    QTest::mouseClick(window->actualSizeButton(), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(left().zoom(), 100);
    EXPECT_DOUBLE_EQ(right().zoom(), 100);
}

TEST_F(FullPreview, ClosesOnEscDoubleClickMiddleButtonAndClose)
{
    const std::function<void(TMyFullPreview &)> ways[] = {
        [](TMyFullPreview &w) { QTest::keyClick(&w.leftView(), Qt::Key_Escape); },
        [](TMyFullPreview &w) { QTest::mouseDClick(&w.rightView(), Qt::LeftButton, {}, QPoint(40, 40)); },
        [](TMyFullPreview &w) { QTest::mousePress(&w.leftView(), Qt::MiddleButton, {}, QPoint(40, 40)); },
        [](TMyFullPreview &w) { QTest::mouseClick(w.closeButton(), Qt::LeftButton); },
    };
    // Each way of closing runs on a freshly opened window and must end hidden with a Rejected
    // result.
    for (const auto &close : ways) {
        open();
        ASSERT_TRUE(window->isVisible());
        close(*window);
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(window->result(), QDialog::Rejected);
    }
}
