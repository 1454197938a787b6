#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

// Readable failures for texts.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList &texts, std::ostream *out)
{
    *out << '{' << texts.join(QStringLiteral(", ")).toStdString() << '}';
}

// Waits until the window is the application's active window, which is when it has had its
// activation event (the platform may report the window active a little earlier).
inline bool waitActive(QWidget *window)
{
    return QTest::qWaitForWindowActive(window)
        && QTest::qWaitFor([window] { return window->isActiveWindow(); });
}

// Drives modal dialogs from the event loop that runs them: hands the next modal window of type T
// (other than `except`) to `step` once it is visible. A dialog that never opens runs `missing`
// after `timeoutMs`, so the test fails instead of hanging.
template <typename T>
void onNextModal(std::function<void(T *)> step, QWidget *except = nullptr, int timeoutMs = 10000)
{
    auto *timer = new QTimer;
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, clock, step, except, timeoutMs] {
        QWidget *modal = QApplication::activeModalWidget();
        T *dialog = modal && modal != except && modal->isVisible() ? qobject_cast<T *>(modal) : nullptr;
        if (!dialog && clock->elapsed() < timeoutMs)
            return;
        timer->stop();
        timer->deleteLater();
        if (dialog) {
            step(dialog);
        } else if (modal && modal != except) {
            // Something else opened: close it so the test does not hang, and let it fail.
            ADD_FAILURE() << "unexpected modal window " << modal->metaObject()->className();
            modal->close();
        } else {
            ADD_FAILURE() << "no modal " << T::staticMetaObject.className() << " opened";
        }
    });
    timer->start();
}
