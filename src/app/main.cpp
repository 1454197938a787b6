#include <QApplication>
#include <QLabel>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorbel Capture"));

    // The capture panel is not built yet; this window stands in for it.
    QLabel placeholder(QStringLiteral("Quorbel Capture"));
    placeholder.setWindowTitle(QStringLiteral("Quorbel Capture"));
    placeholder.setAlignment(Qt::AlignCenter);
    placeholder.resize(320, 120);
    placeholder.show();
    return app.exec();
}
