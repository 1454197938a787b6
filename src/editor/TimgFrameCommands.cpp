// The frame's commands: the editor's own and the hooks wired by other parts of the program.
#include "editor/TimgFrame.h"

#include <QApplication>
#include <QGuiApplication>

using C = EditorCommand;

bool TimgFrame::runCommand(EditorCommand id)
{
    // Each command has one hook slot, indexed by the enum's value. A hook with a run function
    // takes precedence over the built-in behaviour for that command.
    const EditorCommandHook &hook = m_hooks[std::size_t(id)];
    if (hook.run) {
        // When a hook has an availability test and it fails, nothing runs, and the enabling and
        // status bar are not refreshed either.
        if (hook.available && !hook.available())
            return false;
        bool done = false;
        // Hooks that open a dialog run inside dialogGuard. The lambda captures done by reference,
        // so the hook's result still comes back out.
        if (hook.opensDialog)
            dialogGuard([&] { done = hook.run(); });
        else
            done = hook.run();
        // Enabling and the status bar are refreshed after every run, successful or not, because
        // the command may have changed the document, the selection or the zoom.
        refreshEnabling();
        UpdateStatusBar();
        return done;
    }
    // A command marked as wired from outside but with no hook installed does nothing, instead of
    // falling through to the built-in switch.
    if (commandInfo(id).wiredFromOutside)
        return false;
    const bool done = runBuiltIn(id);
    refreshEnabling();
    UpdateStatusBar();
    return done;
}

// Returns whether the command took effect. Commands that need a selection or an undo step report
// false without acting.
bool TimgFrame::runBuiltIn(EditorCommand id)
{
    switch (id) {
    case C::Close:
        emit closeRequested();
        return true;
    case C::Undo:
        if (!m_document.canUndo())
            return false;
        // undo() reports whether the picture's area changed, and that result decides whether the
        // zoom falls back to 100%.
        applyZoomRuleAfterUndo(m_document.undo());
        return true;
    case C::Redo:
        if (!m_document.canRedo())
            return false;
        applyZoomRuleAfterUndo(m_document.redo());
        return true;
    case C::SelectAll:
        m_commands.selectAll();
        return true;
    case C::SelectNone:
        if (!m_document.hasSelection())
            return false;
        m_commands.selectNone();
        return true;
    case C::InvertSelection:
        if (!m_document.hasSelection())
            return false;
        m_commands.invertSelection();
        return true;
    case C::Crop:
        crop();
        return true;
    case C::Cut: {
        const bool done = m_commands.cut();
        // checkerTick runs after the clipboard operation whatever its result.
        checkerTick();
        return done;
    }
    case C::Copy: {
        const bool done = m_commands.copy();
        checkerTick();
        return done;
    }
    case C::Paste:
        paste(false);
        return true;
    case C::Delete:
        return m_commands.deleteSelection();
    case C::Pixelate:
        return m_commands.redact(EditorCommands::Redaction::Pixelate);
    case C::BlurOut:
        return m_commands.redact(EditorCommands::Redaction::BlurOut);
    case C::BlackOut:
        return m_commands.redact(EditorCommands::Redaction::BlackOut);
    case C::RotateLeft:
        m_commands.rotateLeft();
        return true;
    case C::RotateRight:
        m_commands.rotateRight();
        return true;
    case C::FlipHorizontal:
        m_commands.flipHorizontal();
        return true;
    case C::FlipVertical:
        m_commands.flipVertical();
        return true;
    case C::Grayscale:
        m_commands.grayscale();
        return true;
    case C::Sepia:
        m_commands.sepiaTone();
        return true;
    case C::Negative:
        m_commands.negative();
        return true;
    case C::BackgroundTransparency: {
        if (!m_commands.canMakeBackgroundTransparent())
            return false;
        // The wait cursor covers the background pass. It is pushed before the call and popped
        // after it on the application's override-cursor stack.
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        m_commands.makeBackgroundTransparent();
        QGuiApplication::restoreOverrideCursor();
        return true;
    }
    case C::ZoomIn:
        ZoomAboutCentre(ZoomRules::NextZoomIn(m_view->zoom(), FitZoom()));
        return true;
    case C::ZoomOut:
        ZoomAboutCentre(ZoomRules::NextZoomOut(m_view->zoom(), FitZoom()));
        return true;
    case C::ActualSize:
        ZoomAboutCentre(100);
        return true;
    case C::FitToWindow:
        // Unlike the zoom steps, FitToWindow uses FillZoom rather than FitZoom, and it sets the
        // zoom directly rather than about the centre.
        m_view->setZoom(FillZoom());
        return true;
    case C::Zoom100:
    case C::Zoom200:
    case C::Zoom300:
    case C::Zoom400:
    case C::Zoom500:
    case C::Zoom600:
    case C::Zoom700:
    case C::Zoom800:
    case C::Zoom900:
        // This relies on Zoom100 to Zoom900 being consecutive enum values. For example, Zoom300
        // gives (2 + 1) × 100 = 300.
        ZoomAboutCentre(100.0 * (int(id) - int(C::Zoom100) + 1));
        return true;
    case C::ZoomToSelection: {
        const QRect box = m_document.selectionBox();
        // A box that starts off the picture, or is under 2 pixels in either dimension, is refused.
        // The selection is dropped before zooming, so only the zoomed area remains.
        if (!m_document.hasSelection() || box.left() < 0 || box.top() < 0 || box.width() < 2 || box.height() < 2)
            return false;
        m_document.deselect();
        m_view->zoomToBox(box);
        return true;
    }
    default:
        return false;
    }
}

void TimgFrame::crop()
{
    if (!m_document.hasSelection()) {
        informationMessage(QStringLiteral("请首先进行选择!"));
        return;
    }
    // View updates are held off during the crop, so the view repaints once with the result rather
    // than at each intermediate step.
    m_view->setUpdatesEnabled(false);
    m_commands.crop();
    m_view->setUpdatesEnabled(true);
}

void TimgFrame::paste(bool sayWhenEmpty)
{
    // sayWhenEmpty decides whether an empty clipboard is reported. The Paste command passes false,
    // so it stays silent.
    if (!EditorCommands::clipboardHasPicture()) {
        if (sayWhenEmpty)
            informationMessage(QStringLiteral("剪贴板中没有图象可粘贴"));
        return;
    }
    const EditorCommands::PasteResult result = m_commands.paste();
    // A paste that changes the picture's area returns the zoom to 100% about the centre, much like
    // an undo that changes the area.
    if (result.pasted && result.areaChanged && m_view->zoom() != 100)
        ZoomAboutCentre(100);
}

void TimgFrame::applyZoomRuleAfterUndo(bool areaChanged)
{
    if (areaChanged && m_view->zoom() != 100)
        m_view->setZoom(100);
}

double TimgFrame::FillZoom() const
{
    // Fill and fit zoom are both derived by ZoomRules from the same view input; only the rule
    // applied differs.
    return ZoomRules::FillZoom(m_view->fitInput());
}

double TimgFrame::FitZoom() const
{
    return ZoomRules::FitZoom(m_view->fitInput());
}

void TimgFrame::ZoomAboutCentre(double zoom)
{
    // Equal zooms skip the call, so the view does not re-centre when the zoom would not change.
    if (zoom != m_view->zoom())
        m_view->zoomAboutCentre(zoom);
}

bool TimgFrame::PointerInSelection(const QPoint &viewPoint) const
{
    if (!m_document.hasSelection())
        return false;
    // Example: a point mapping to (3.7, 5.2) floors to pixel (3, 5). Flooring rather than rounding
    // keeps the right half of a pixel in that pixel, and makes −0.5 pixel −1, outside the picture.
    const QPointF p = m_view->viewToPicture(viewPoint);
    const QRect box = m_document.selectionBox();
    // Inclusive bounds on whole pixels: the pixel under the pointer lies in the box.
    const QPoint pixel(int(std::floor(p.x())), int(std::floor(p.y())));
    return box.contains(pixel);
}
