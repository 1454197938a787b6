#include "capture/CaptureCompletion.h"

#include "capture/CaptureOverlay.h"
#include "capture/MagnifierBoxes.h"
#include "effects/CaptionSteps.h"
#include "effects/CaptureEffects.h"
#include "settings/TProgramSettings.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWindow>

namespace {

// The overlay bypasses the window manager to stay above everything, so a window the manager
// stacks (the caption dialog) would open beneath it, out of sight. While the dialog is up the
// overlay steps down to just beneath it and the dialog gets the keyboard: once it is on screen
// and once more after the window manager has had its say about stacking and focus.
class DialogsAboveOverlay : public QObject {
public:
    DialogsAboveOverlay(CaptureOverlay &overlay, DesktopServices &desktop)
        : m_overlay(overlay), m_desktop(desktop)
    {
        qApp->installEventFilter(this);
    }
    ~DialogsAboveOverlay() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Expose)
            return false;
        auto *window = qobject_cast<QWindow *>(watched);
        if (!window || !window->isExposed() || window == m_overlay.window()->windowHandle()
            || window->modality() == Qt::NonModal)
            return false;
        const WindowId id = WindowId::fromWId(window->winId());
        keepAbove(id);
        QPointer<QWindow> guard(window);
        QTimer::singleShot(100, this, [this, guard, id] {
            if (guard && guard->isExposed())
                keepAbove(id);
        });
        return false;
    }

private:
    void keepAbove(WindowId dialog)
    {
        (void)m_desktop.windows.stackBelow(m_overlay.windowId(), dialog);
        (void)m_desktop.windows.raiseAndFocus(dialog);
    }

    CaptureOverlay &m_overlay;
    DesktopServices &m_desktop;
};

} // namespace

std::optional<QString> askOverlayCaption(
    CaptureOverlay &overlay, DesktopServices &desktop, TProgramSettings &settings, MagnifierBoxes *boxes)
{
    if (!settings.UseCaption)
        return std::nullopt;
    if (boxes)
        boxes->hideBoth();
    DialogsAboveOverlay keepAbove(overlay, desktop);
    return AskCaptionText(settings, false, false, &overlay);
}

void dressCapture(CapturedPicture &result, const TProgramSettings &settings)
{
    ApplyCaptureEffects(result.picture, false, settings, result.shape.keyColor);
    ApplyCaptionBar(result.picture, false, settings, result.caption);
}
