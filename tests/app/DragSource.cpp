// quorbel_drag_source <x> <y> <file>...: another program that drags files as a file manager does.
// It shows a 120 × 120 window at (x, y) and prints "ready" once the window is on screen; a left
// press on the window starts a drag of the files (as file URLs, copy or move) through the
// desktop's drag-and-drop protocol. When the drag ends it prints "dropped" or "refused" and exits.
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <cstdio>

namespace {

class Source : public QWidget {
public:
    explicit Source(QList<QUrl> urls)
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint),
          m_urls(std::move(urls))
    {
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor(30, 90, 200)); }
    void showEvent(QShowEvent *) override
    {
        QTimer::singleShot(200, this, [] {
            std::puts("ready");
            std::fflush(stdout);
        });
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        auto *data = new QMimeData;
        data->setUrls(m_urls);
        QDrag drag(this);
        drag.setMimeData(data);
        const Qt::DropAction action = drag.exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
        std::puts(action == Qt::IgnoreAction ? "refused" : "dropped");
        std::fflush(stdout);
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    }

private:
    QList<QUrl> m_urls;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 4)
        return 2;
    QList<QUrl> urls;
    for (qsizetype i = 3; i < arguments.size(); ++i)
        urls.append(QUrl::fromLocalFile(arguments[i]));
    Source source(urls);
    source.setGeometry(arguments[1].toInt(), arguments[2].toInt(), 120, 120);
    source.show();
    return app.exec();
}
