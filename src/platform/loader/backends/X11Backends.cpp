/*
 * Opens the X11 implementations of the desktop, hotkey and keyboard-grab interfaces, and answers
 * the two session probes through X11Session. The desktop is wrapped so that its services also
 * carry the web pages from the accessibility bus, with the wrapper owning both. When the hotkey
 * service cannot be opened, the error is worded afterwards from DISPLAY.
 */
#include "platform/loader/NativeBackends.h"

#include "platform/atspi/AtspiWebPages.h"
#include "platform/x11/X11Desktop.h"
#include "platform/x11/X11HotkeyService.h"
#include "platform/x11/X11KeyboardGrab.h"
#include "platform/x11/X11Session.h"

namespace {

// The X11 desktop with the web pages other programs put on the accessibility bus.
class X11DesktopWithPages final : public DesktopBackend {
public:
    explicit X11DesktopWithPages(std::unique_ptr<X11Desktop> desktop) : m_desktop(std::move(desktop)) { }
    DesktopServices services() override
    {
        DesktopServices services = m_desktop->services();
        // The page list is a member of this wrapper, so the pointer stays valid only while this
        // object lives.
        services.webPages = &m_pages;
        return services;
    }
    QString name() const override { return m_desktop->name(); }

private:
    std::unique_ptr<X11Desktop> m_desktop;
    AtspiWebPages m_pages;
};

} // namespace

Result<std::unique_ptr<DesktopBackend>> openNativeDesktop()
{
    Result<std::unique_ptr<X11Desktop>> desktop = X11Desktop::tryOpen();
    if (!desktop)
        return desktop.error();
    return std::unique_ptr<DesktopBackend>(std::make_unique<X11DesktopWithPages>(std::move(desktop).value()));
}

Result<std::unique_ptr<HotkeyService>> openNativeHotkeys()
{
    if (auto service = X11HotkeyService::open())
        return std::unique_ptr<HotkeyService>(std::move(service));
    // The message is built from DISPLAY alone: either it is unset, or it names a display where no
    // server answers.
    const QString display = qEnvironmentVariable("DISPLAY");
    if (display.isEmpty())
        return Error {QStringLiteral("DISPLAY is not set")};
    return Error {QStringLiteral("no X server answers at display \"%1\"").arg(display)};
}

Result<std::unique_ptr<KeyboardGrab>> openNativeKeyboardGrab()
{
    if (auto grab = X11KeyboardGrab::open())
        return std::unique_ptr<KeyboardGrab>(std::move(grab));
    return Error {QStringLiteral("Qt does not run on X11")};
}

bool nativeDisplayAnswers()
{
    return X11Session::displayAnswers();
}

bool nativeClipboardManagerRuns()
{
    return X11Session::clipboardManagerRuns();
}
