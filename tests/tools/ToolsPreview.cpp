// Shows the magnifier's lens in its three shapes, the colour picker's zoom box in both corners
// and its result dialog over a drawn desktop, and saves a screenshot of each into PNG files,
// for looking at them: tools_preview <output folder>. Needs an X display (scripts/xdisplay.sh).
#include "common/CursorTable.h"
#include "platform/fake/FakeDesktop.h"
#include "settings/TProgramSettings.h"
#include "tools/TColorPicker.h"
#include "tools/TColorPickerShow.h"
#include "tools/TScreenMagnifier.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QTimer>

namespace {

// A desktop with text, thin lines and colour fields, so enlargement and smoothing show.
Picture drawnDesktop(QSize size)
{
    // A light background with a 40 px grid, four colour squares and 20 lines of text, all near the
    // points the magnifier and picker press.
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(236, 240, 245));
    QPainter painter(&image);
    for (int x = 0; x < size.width(); x += 40)
        painter.fillRect(x, 0, 1, size.height(), QColor(200, 205, 215));
    for (int y = 0; y < size.height(); y += 40)
        painter.fillRect(0, y, size.width(), 1, QColor(200, 205, 215));
    const QColor colours[] = {QColor(220, 60, 60), QColor(60, 170, 90), QColor(50, 100, 210), QColor(240, 190, 40)};
    for (int i = 0; i < 4; ++i)
        painter.fillRect(380 + i * 60, 330, 50, 50, colours[i]);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(14);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (int line = 0; line < 20; ++line)
        painter.drawText(360, 400 + line * 18, QStringLiteral("Quorbel Capture 屏幕放大镜 line %1: is that 1 px gap real?").arg(line));
    painter.end();
    return Picture(image);
}

void save(const QString &path)
{
    // Handles pending events and waits 150 ms so the overlay paints before the whole screen is
    // grabbed.
    QApplication::processEvents();
    QTest::qWait(150);
    QGuiApplication::primaryScreen()->grabWindow(0).save(path);
}

void mouse(QWidget *target, QEvent::Type type, QPoint at, Qt::MouseButton button)
{
    // A release carries no held buttons, while a press holds the one pressed.
    QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)), button,
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button), Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

} // namespace

// Runs every scene in turn with nested waits and returns without entering app.exec().
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The output folder is the first argument, else the current folder, and it is created if
    // needed.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(out);
    FakeDesktop fake;
    const Picture desktopPicture = drawnDesktop(QSize(1920, 1080));
    fake.setScreen(desktopPicture, QPoint(0, 0));
    DesktopServices desktop = fake.services();

    TProgramSettings settings;
    settings.MagnifierSize = 4;
    settings.MagnifierRatio = 3;
    const char *shapes[] = {"rectangle", "rounded", "ellipse"};
    // One capture per shape; smoothing is off for the rectangle and on for the rounded and
    // elliptic lenses.
    for (int shape = 0; shape < 3; ++shape) {
        settings.MagnifierShape = shape;
        settings.SmoothMagnifier = shape != 0;
        TScreenMagnifier magnifier(desktop, settings);
        // Replaces the captured desktop with the drawn one, so each capture shows the same
        // picture.
        magnifier.frozenDesktop() = desktopPicture;
        magnifier.show();
        QTest::qWait(200);
        mouse(&magnifier, QEvent::MouseButtonPress, QPoint(520, 420), Qt::LeftButton);
        save(out + QStringLiteral("/magnifier-%1.png").arg(QLatin1String(shapes[shape])));
        mouse(&magnifier, QEvent::MouseButtonRelease, QPoint(520, 420), Qt::LeftButton);
    }
    // Size 9 makes the lens the whole monitor; ratio 1 gives 2×.
    settings.MagnifierSize = 9;
    settings.MagnifierRatio = 1;
    {
        TScreenMagnifier magnifier(desktop, settings);
        magnifier.frozenDesktop() = desktopPicture;
        magnifier.show();
        QTest::qWait(200);
        mouse(&magnifier, QEvent::MouseButtonPress, QPoint(500, 400), Qt::LeftButton);
        save(out + QStringLiteral("/magnifier-whole-monitor.png"));
    }

    // Set before the picker opens, since its activation reads the pointer.
    fake.setPointer(QPoint(600, 420));
    TColorPicker picker(desktop, QRect(0, 0, 1920, 1080));
    picker.frozenDesktop() = desktopPicture;
    picker.show();
    QTest::qWait(300);
    save(out + QStringLiteral("/picker-top-left.png"));
    // A pointer near the top-left box sends it to the other corner.
    fake.setPointer(QPoint(200, 150));
    QMouseEvent move(QEvent::MouseMove, QPointF(200, 150), QPointF(200, 150), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&picker, &move);
    save(out + QStringLiteral("/picker-bottom-right.png"));
    // Armed before the press, so it fires while the press is still being handled; it saves the
    // screen and any open result dialog, then rejects the dialog.
    QTimer::singleShot(500, [&] {
        save(out + QStringLiteral("/picker-result.png"));
        if (TColorPickerShow *dialog = picker.resultDialog())
            dialog->grab().save(out + QStringLiteral("/picker-result-dialog.png"));
        if (TColorPickerShow *dialog = picker.resultDialog())
            dialog->reject();
    });
    mouse(&picker, QEvent::MouseButtonPress, QPoint(400, 340), Qt::LeftButton);
    return 0;
}
