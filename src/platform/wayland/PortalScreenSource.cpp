/*
 * Takes screenshots through the desktop portal on the session bus and cuts requested areas out of
 * them. grab asks screenshot for one whole-desktop image, scales it to the union of the monitors
 * Qt reports when the sizes differ, and then copies each monitor's overlap with the area into the
 * Picture. screenshot subscribes to the request object's Response signal before it calls
 * Screenshot, waits in a local event loop until PortalResponse is filled in, and then reads and
 * deletes the file the portal names. pixel reuses grab with a 1x1 area, so each pixel read costs a
 * full portal screenshot; cursor and setPixel offer nothing.
 */
#include "platform/wayland/PortalScreenSource.h"

#include "platform/wayland/PortalResponse.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QScreen>
#include <QTimer>
#include <QUrl>

#include <cstring>

namespace {

const QString PortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString ScreenshotInterface = QStringLiteral("org.freedesktop.portal.Screenshot");
// A portal may first ask the user (the first time a program asks, on some desktops).
constexpr int ResponseTimeoutMs = 60000;

// The smallest rectangle that holds every monitor; for (0,0,1920,1080) and (1920,0,1280,1024) it
// is (0,0,3200,1080). An empty list gives a null QRect.
QRect desktopBounds(const std::vector<QRect> &monitors)
{
    QRect bounds;
    for (const QRect &monitor : monitors)
        bounds |= monitor;
    return bounds;
}

} // namespace

PortalScreenSource::PortalScreenSource() = default;

PortalScreenSource::~PortalScreenSource() = default;

Status PortalScreenSource::available()
{
    // Without a session bus there is no portal to ask, so the check stops before it builds a call.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return Error {QStringLiteral("no session bus")};
    // Reading the interface's version starts the portal if the bus activates it.
    QDBusMessage call = QDBusMessage::createMethodCall(
        PortalService, PortalPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << ScreenshotInterface << QStringLiteral("version");
    // Blocks for up to 25 s; any reply that is not a method return, whether an error or a timeout,
    // counts as unavailable and passes Qt's error text along.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 25000);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return Error {QStringLiteral("the screenshot portal does not answer (%1)").arg(reply.errorMessage())};
    return {};
}

std::vector<QRect> PortalScreenSource::monitors()
{
    std::vector<QRect> result;
    // qGuiApp is null when no QGuiApplication exists, and then only the fallback below remains.
    // The primary screen goes first, and screens with the same geometry as one already listed,
    // such as mirrored ones, are added once.
    if (qGuiApp) {
        if (QScreen *primary = QGuiApplication::primaryScreen())
            result.push_back(primary->geometry());
        for (QScreen *screen : QGuiApplication::screens()) {
            if (std::find(result.begin(), result.end(), screen->geometry()) == result.end())
                result.push_back(screen->geometry());
        }
    }
    // A 1x1 rectangle at the origin spares callers an empty list; desktopBounds is then that
    // single pixel.
    if (result.empty())
        result.push_back(QRect(0, 0, 1, 1));
    return result;
}

Result<QImage> PortalScreenSource::screenshot()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return Error {QStringLiteral("no session bus")};
    // The portal answers on a request object whose path it derives from our bus name and a
    // token of ours; listening there before calling leaves no gap for the answer to slip through.
    const QString token
        = QStringLiteral("quorbel%1_%2").arg(QCoreApplication::applicationPid()).arg(++m_requests);
    // The base service is the unique bus name, such as ":1.42"; the request path uses it without
    // the leading colon and with dots turned into underscores, giving "1_42".
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    // m_requests grows with each call, so successive tokens, and thus request paths, differ within
    // one process.
    const QString requestPath = PortalPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
    // response lives on the stack, so the signal connection is undone on both paths that leave
    // after connecting.
    PortalResponse response;
    bus.connect(PortalService, requestPath, QStringLiteral("org.freedesktop.portal.Request"),
        QStringLiteral("Response"), &response, SLOT(onResponse(uint, QVariantMap)));

    QDBusMessage call = QDBusMessage::createMethodCall(
        PortalService, PortalPath, ScreenshotInterface, QStringLiteral("Screenshot"));
    QVariantMap options;
    options.insert(QStringLiteral("handle_token"), token);
    options.insert(QStringLiteral("interactive"), false);
    // The empty string is the parent window identifier; interactive false asks for the whole
    // screen without a selection dialog.
    call << QString() << options;
    // The reply carries only the request handle; the picture comes later through Response. The
    // answered check below covers a Response that was delivered before the loop starts.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 25000);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        bus.disconnect(PortalService, requestPath, QStringLiteral("org.freedesktop.portal.Request"),
            QStringLiteral("Response"), &response, SLOT(onResponse(uint, QVariantMap)));
        return Error {QStringLiteral("the screenshot portal refused (%1)").arg(reply.errorMessage())};
    }
    if (!response.answered) {
        QEventLoop loop;
        QObject::connect(&response, &PortalResponse::done, &loop, &QEventLoop::quit);
        // The loop ends at done or after 60 s, whichever comes first; the timer has the loop as
        // its context, so it cannot fire after the loop is gone.
        QTimer::singleShot(ResponseTimeoutMs, &loop, &QEventLoop::quit);
        // The user cannot start anything else meanwhile; our windows still repaint.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    bus.disconnect(PortalService, requestPath, QStringLiteral("org.freedesktop.portal.Request"),
        QStringLiteral("Response"), &response, SLOT(onResponse(uint, QVariantMap)));
    if (!response.answered)
        return Error {QStringLiteral("the screenshot portal did not answer")};
    // By the portal's convention 0 is success, 1 is cancelled by the user and 2 is any other end.
    if (response.code != 0)
        return Error {QStringLiteral("the screenshot portal declined (response %1)").arg(response.code)};
    // The "uri" result has to be a file URL; an empty value or another scheme is refused.
    const QUrl uri(response.results.value(QStringLiteral("uri")).toString());
    if (!uri.isLocalFile())
        return Error {QStringLiteral("the screenshot portal gave no local file")};
    QImageReader reader(uri.toLocalFile());
    QImage image = reader.read();
    // The portal writes a new file for every screenshot; it was ours only to read.
    QFile::remove(uri.toLocalFile());
    if (image.isNull())
        return Error {
            QStringLiteral("the screenshot portal's file cannot be read: %1").arg(reader.errorString())};
    // RGB32 gives the 32-bit QRgb rows that grab copies with memcpy.
    return image.convertToFormat(QImage::Format_RGB32);
}

Status PortalScreenSource::grab(const QRect &area, Picture &picture)
{
    // The size check comes first, so an oversized area costs no portal round.
    if (!Picture::sizeAllowed(area.width(), area.height()))
        return Error {QStringLiteral("grab area too large")};
    Result<QImage> shot = screenshot();
    if (!shot)
        return shot.error();
    // Example: a portal that returns 3840x2160 for a desktop that Qt reports as 1920x1080 is
    // scaled down to 1920x1080, so that image pixels and logical coordinates match one to one.
    const std::vector<QRect> screens = monitors();
    const QRect desktop = desktopBounds(screens);
    // A portal on a scaled desktop writes more pixels than the logical desktop has.
    QImage image = shot->size() == desktop.size()
        ? *shot
        : shot->scaled(desktop.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
              .convertToFormat(QImage::Format_RGB32);
    // A picture of the right size and without alpha is reused and filled with opaque white;
    // otherwise a new one is made, and an empty result is reported as too large.
    if (picture.size() != area.size() || picture.hasAlpha()) {
        picture = Picture(area.width(), area.height());
        if (picture.isEmpty())
            return Error {QStringLiteral("grab area too large")};
    } else {
        picture.mutableImage().fill(0xffffffffu);
    }
    // Only what some monitor shows is copied; the rest of the area stays white.
    for (const QRect &monitor : screens) {
        // A monitor outside the area gives an empty intersection and so no rows.
        const QRect part = monitor.intersected(area);
        for (int y = 0; y < part.height(); ++y) {
            // Source offsets count from the desktop's top-left, which is negative when a monitor
            // lies left of or above the origin; destination offsets count from the area's
            // top-left. Example: with the desktop at (-1280,0), a part starting at x=0 reads from
            // image column 1280.
            const auto *source
                = reinterpret_cast<const QRgb *>(image.constScanLine(part.top() - desktop.top() + y))
                + (part.left() - desktop.left());
            std::memcpy(picture.row(part.top() - area.top() + y) + (part.left() - area.left()), source,
                std::size_t(part.width()) * sizeof(QRgb));
        }
    }
    return {};
}

std::optional<CursorImage> PortalScreenSource::cursor()
{
    // The portal gives no cursor image.
    return std::nullopt;
}

std::optional<QRgb> PortalScreenSource::pixel(QPoint point)
{
    Picture one;
    // A point outside the union of the monitors is refused before any portal call.
    if (!desktopBounds(monitors()).contains(point) || !grab(QRect(point, QSize(1, 1)), one).ok())
        return std::nullopt;
    return one.constRow(0)[0];
}

Status PortalScreenSource::setPixel(QPoint, QRgb)
{
    // Fails on every call.
    return Error {QStringLiteral("Wayland lets no program draw on the screen")};
}
