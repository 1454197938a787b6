#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <functional>

// Hands the next modal window that opens (other than `except`) to `handle`, from the event loop
// that runs it. Gives up after `timeoutMs`, so a dialog that never opens fails the test instead of
// hanging it.
inline void onNextModal(
    std::function<void(QWidget *)> handle, QWidget *except = nullptr, int timeoutMs = 15000)
{
    auto *timer = new QTimer;
    auto *clock = new QElapsedTimer;
    clock->start();
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, clock, handle, except, timeoutMs] {
        QWidget *modal = QApplication::activeModalWidget();
        const bool found = modal && modal != except && modal->isVisible();
        if (!found && clock->elapsed() < timeoutMs)
            return;
        timer->stop();
        timer->deleteLater();
        delete clock;
        if (found)
            handle(modal);
    });
    timer->start();
}

// Runs `step` on the modal dialog of type T once it is up, however long that takes.
template <typename T> void whenShown(std::function<void(T *)> step)
{
    QTimer::singleShot(0, [step] {
        T *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!dialog) {
            // Not up yet: look again shortly.
            whenShown<T>(step);
            return;
        }
        step(dialog);
    });
}
