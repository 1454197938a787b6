/*
 * Builds the table that pairs each interactive capture slot with the hooks that make its overlay.
 * Window/object, rectangle, freehand, magnifier and colour picker are listed as rows of slot and
 * creator, and each row becomes hooks with only `create` set. The scrolling window is appended
 * last with both `create` and `takeEditor`. Every creator keeps `desktop` and `settings` (and the
 * picker keeps `sound`) by reference, so these must outlive the returned table.
 */
#include "app/CaptureModeTable.h"

#include "app/CaptureDelay.h"
#include "capture/TCaptureFreeHand.h"
#include "capture/TCaptureHTML.h"
#include "capture/TCaptureWindows.h"
#include "capture/TRectangleCapture.h"
#include "editor/ImageDocument.h"
#include "editor/TMainWin.h"
#include "settings/TProgramSettings.h"
#include "tools/TColorPicker.h"
#include "tools/TScreenMagnifier.h"

std::vector<std::pair<int, CaptureModeHooks>> captureModeTable(DesktopServices &desktop, TProgramSettings &settings,
    SoundService &sound, std::function<QRect()> panelMonitor, std::function<std::unique_ptr<TMainWin>()> newEditor)
{
    using Creator = std::function<std::unique_ptr<CaptureOverlay>(QPoint)>;
    // Asked anew each time an overlay is created, so an overlay always gets the panel's current
    // monitor; with no `panelMonitor` the overlay gets a null QRect.
    const auto monitor = [panelMonitor] { return panelMonitor ? panelMonitor() : QRect(); };
    const std::pair<int, Creator> rows[] = {
        {CaptureSlot::WindowObject,
            [&desktop, &settings](QPoint) { return std::make_unique<TCaptureWindows>(desktop, settings); }},
        {CaptureSlot::Rectangle,
            [&desktop, &settings, monitor](QPoint) {
                return std::make_unique<TRectangleCapture>(desktop, settings, monitor());
            }},
        {CaptureSlot::Freehand,
            [&desktop, &settings, monitor](QPoint) {
                return std::make_unique<TCaptureFreeHand>(desktop, settings, monitor());
            }},
        {CaptureSlot::Magnifier,
            [&desktop, &settings](QPoint) { return std::make_unique<TScreenMagnifier>(desktop, settings); }},
        {CaptureSlot::ColorPicker,
            [&desktop, &settings, &sound, monitor](QPoint) {
                auto picker = std::make_unique<TColorPicker>(desktop, monitor());
                // The picker plays the sound through this closure, which reads AudioNotification
                // at the moment of the pick, so a changed setting counts without rebuilding the
                // table.
                picker->setPlayCaptureSound([&settings, &sound] { PlayCaptureSound(settings.AudioNotification, sound); });
                return picker;
            }},
    };
    std::vector<std::pair<int, CaptureModeHooks>> table;
    for (const auto &[slot, create] : rows)
        table.push_back({slot, CaptureModeHooks {.create = create}});
    CaptureModeHooks scrolling;
    scrolling.create = [&desktop, &settings](QPoint) { return std::make_unique<TCaptureHTML>(desktop, settings); };
    scrolling.takeEditor = [newEditor](CaptureOverlay &overlay) -> std::unique_ptr<TMainWin> {
        std::optional<CapturedPicture> capture = overlay.takeCapture();
        // No editor is made when the overlay produced nothing, an empty picture, or when no editor
        // factory was given; the caller gets null in each case.
        if (!capture || capture->picture.isEmpty() || !newEditor)
            return nullptr;
        std::unique_ptr<TMainWin> editor = newEditor();
        editor->loadPicture(capture->picture);
        // The shape goes into the editor's document next to the loaded picture, so what the
        // overlay captured (for instance a freehand outline) reaches the editor.
        editor->document().setShape(capture->shape);
        return editor;
    };
    table.push_back({CaptureSlot::ScrollingWindow, std::move(scrolling)});
    return table;
}
