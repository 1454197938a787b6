#pragma once

#include "platform/desktop/WindowId.h"

#include <QProcess>
#include <QRect>
#include <QRgb>
#include <QString>

// Drives the quorbel_xclient helper: another X client whose windows the tests look at. Its
// windows go away with it.
class XClientProcess {
public:
    XClientProcess();
    ~XClientProcess();

    bool started() const { return m_started; }
    // Sends one command line and returns the answer line (empty when the helper died).
    QString command(const QString &line);

    WindowId window(const QRect &bounds, QRgb color, bool overrideRedirect = false);
    WindowId child(WindowId parent, const QRect &bounds, QRgb color);
    void ellipse(WindowId window);
    void cursor(WindowId window, QPoint hotSpot);
    void iconify(WindowId window);
    void maximize(WindowId window);
    // Left, right, top, bottom.
    void gtkFrameExtents(WindowId window, int left, int right, int top, int bottom);
    // The window the X server's own hit testing names at a root point.
    WindowId pick(QPoint point);
    void sync();

private:
    QProcess m_process;
    bool m_started = false;
};
