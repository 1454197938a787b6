/*
 * Runs the helper X client at the path given by QUORBEL_XCLIENT as a child process and talks to it
 * one line at a time. Each public method formats one command line, and command() writes it and
 * blocks until one answer line comes back. If the helper did not start within five seconds,
 * command() returns an empty string, so the methods that return ids build them from 0. The
 * destructor sends "quit" and falls back to killing the helper if it does not exit in time.
 */
#include "XClientProcess.h"

XClientProcess::XClientProcess()
{
    // Only stderr is forwarded to the test's output; stdout stays on the pipe, because command()
    // reads its answers from there.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral(QUORBEL_XCLIENT), {});
    m_started = m_process.waitForStarted(5000);
}

XClientProcess::~XClientProcess()
{
    if (!m_started)
        return;
    // The helper leaves its read loop on "quit" and disconnects, which takes its windows away;
    // kill() is the fallback if that takes longer than three seconds.
    m_process.write("quit\n");
    if (!m_process.waitForFinished(3000)) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

QString XClientProcess::command(const QString &line)
{
    if (!m_started)
        return {};
    m_process.write(line.toUtf8() + '\n');
    // Output can arrive in pieces, so this waits until a whole line is buffered; each wait may
    // take up to five seconds before the command gives up with an empty answer.
    while (!m_process.canReadLine()) {
        if (!m_process.waitForReadyRead(5000))
            return {};
    }
    // trimmed() drops the newline, so an id answer reads as plain digits for toUInt(); "error" and
    // empty answers both give 0.
    return QString::fromUtf8(m_process.readLine()).trimmed();
}

static QString hex(QRgb color)
{
    // Drops the alpha byte and zero-pads to six lowercase digits, e.g. 0xff00ff00 becomes
    // "00ff00", which the helper parses in base 16.
    return QString::asprintf("%06x", color & 0xffffffu);
}

WindowId XClientProcess::window(const QRect &bounds, QRgb color, bool overrideRedirect)
{
    // Without override the last argument is empty, leaving a trailing space; the helper then reads
    // an empty flag and makes an ordinary window.
    const QString answer
        = command(QStringLiteral("window %1 %2 %3 %4 %5 %6")
                      .arg(bounds.x())
                      .arg(bounds.y())
                      .arg(bounds.width())
                      .arg(bounds.height())
                      .arg(hex(color), overrideRedirect ? QStringLiteral("override") : QString()));
    return WindowId(answer.toUInt());
}

WindowId XClientProcess::child(WindowId parent, const QRect &bounds, QRgb color)
{
    const QString answer = command(QStringLiteral("child %1 %2 %3 %4 %5 %6")
                                       .arg(parent.value)
                                       .arg(bounds.x())
                                       .arg(bounds.y())
                                       .arg(bounds.width())
                                       .arg(bounds.height())
                                       .arg(hex(color)));
    return WindowId(answer.toUInt());
}

void XClientProcess::ellipse(WindowId window)
{
    command(QStringLiteral("ellipse %1").arg(window.value));
}

void XClientProcess::cursor(WindowId window, QPoint hotSpot)
{
    command(QStringLiteral("cursor %1 %2 %3").arg(window.value).arg(hotSpot.x()).arg(hotSpot.y()));
}

void XClientProcess::iconify(WindowId window)
{
    command(QStringLiteral("iconify %1").arg(window.value));
}

void XClientProcess::maximize(WindowId window)
{
    command(QStringLiteral("maximize %1").arg(window.value));
}

void XClientProcess::gtkFrameExtents(WindowId window, int left, int right, int top, int bottom)
{
    command(QStringLiteral("gtkextents %1 %2 %3 %4 %5")
                .arg(window.value)
                .arg(left)
                .arg(right)
                .arg(top)
                .arg(bottom));
}

WindowId XClientProcess::pick(QPoint point)
{
    // The helper answers 0 when no window holds the point, so that case comes back as WindowId(0).
    return WindowId(command(QStringLiteral("pick %1 %2").arg(point.x()).arg(point.y())).toUInt());
}

void XClientProcess::sync()
{
    command(QStringLiteral("sync"));
}
