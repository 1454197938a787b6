// A Qt 6 program with one scroll area, for the scrolling capture's tests: it shows a picture
// whose every pixel tells where it lies, (x, y) = (y & 255, y >> 8, x & 255).
// Arguments: x y width height contentWidth contentHeight.

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QScrollArea>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 7)
        return 2;
    const int x = args[1].toInt(), y = args[2].toInt(), width = args[3].toInt(), height = args[4].toInt();
    QImage content(args[5].toInt(), args[6].toInt(), QImage::Format_RGB32);
    for (int row = 0; row < content.height(); ++row) {
        auto *line = reinterpret_cast<QRgb *>(content.scanLine(row));
        for (int column = 0; column < content.width(); ++column)
            line[column] = qRgb(row & 255, row >> 8, column & 255);
    }
    QScrollArea area;
    auto *label = new QLabel;
    label->setPixmap(QPixmap::fromImage(content));
    area.setWidget(label);
    area.setWindowTitle(QStringLiteral("scroll area"));
    area.setGeometry(x, y, width, height);
    area.show();
    return app.exec();
}
