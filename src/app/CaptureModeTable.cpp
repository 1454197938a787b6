#include "app/CaptureModeTable.h"

#include "capture/TCaptureFreeHand.h"
#include "capture/TCaptureWindows.h"
#include "capture/TRectangleCapture.h"

std::vector<std::pair<int, CaptureModeHooks>> captureModeTable(
    DesktopServices &desktop, TProgramSettings &settings, std::function<QRect()> panelMonitor)
{
    using Creator = std::function<std::unique_ptr<CaptureOverlay>(QPoint)>;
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
    };
    std::vector<std::pair<int, CaptureModeHooks>> table;
    for (const auto &[slot, create] : rows)
        table.push_back({slot, CaptureModeHooks {.create = create}});
    return table;
}
