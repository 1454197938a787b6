// A native Wayland window of another program, filled with one colour: quorbel_wayland_client
// #rrggbb. It runs until killed.
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>

namespace {

class ColourWindow : public QRasterWindow {
public:
    explicit ColourWindow(QColor colour) : m_colour(colour) { }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(QRect(QPoint(), size()), m_colour); }

private:
    QColor m_colour;
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "wayland");
    // The compositor draws whatever frame it wants; Qt's own would be part of the picture.
    qputenv("QT_WAYLAND_DISABLE_WINDOWDECORATION", "1");
    QGuiApplication app(argc, argv);
    ColourWindow window(argc > 1 ? QColor(QString::fromLocal8Bit(argv[1])) : QColor(Qt::red));
    window.setTitle(QStringLiteral("quorbel-wayland-client"));
    window.resize(400, 300);
    window.show();
    return app.exec();
}
