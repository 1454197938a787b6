/*
 * Drives a colour adjustment dialog against the document's undo stack. The constructor saves the
 * untouched picture, either as an undo point or, for pictures under 2 pixels on a side, in
 * m_unsaved. restore puts the picture back from whichever holds it, and dropSaved discards the
 * undo point. Previews run produce and are undone by restore. apply saves a fresh point before
 * producing once more. close, also run by the destructor, restores and drops the point unless the
 * session was applied.
 */
#include "editor/AdjustSession.h"

#include "editor/ImageDocument.h"

AdjustSession::AdjustSession(ImageDocument &document, AdjustKind kind) : m_document(document), m_kind(kind)
{
    // Automatic undo is turned off so the preview edits add no undo entries of their own.
    m_document.setAutoUndo(false);
    // The undo stack takes no picture narrower or shorter than 2 pixels; such a picture is kept
    // here instead, so that a restore never reaches an older entry.
    const Picture &picture = m_document.picture();
    if (picture.width() < 2 || picture.height() < 2)
        m_unsaved = picture;
    else
        m_document.saveUndoPoint();
}

void AdjustSession::restore()
{
    if (m_unsaved)
        m_document.edit([this](Picture &picture) { picture = *m_unsaved; });
    else
        m_document.restoreFromUndo();
}

void AdjustSession::dropSaved()
{
    // When the picture is held in m_unsaved, no undo point was saved, so there is nothing to drop.
    if (!m_unsaved)
        m_document.dropUndo();
}

AdjustSession::~AdjustSession()
{
    close();
}

void AdjustSession::produce(
    const AdjustValues &values, const Imaging::Progress &progress, const Imaging::Progress &cachedSteps)
{
    // Without a selection the whole picture is the area.
    const QRegion area
        = m_document.hasSelection() ? m_document.selectionRegion() : QRegion(m_document.picture().rect());
    // A cached result is copied whole into the picture, with the fixed progress values 0, 20, 35
    // reported before the copy and 75, 90, 100 after it.
    if (cached(values)) {
        if (cachedSteps) {
            cachedSteps(0);
            cachedSteps(20);
            cachedSteps(35);
        }
        m_document.edit([&](Picture &picture) { picture = *m_cache; }, area);
        if (cachedSteps) {
            cachedSteps(75);
            cachedSteps(90);
            cachedSteps(100);
        }
        return;
    }
    m_document.edit(
        [&](Picture &picture) { applyAdjustment(m_kind, values, picture, area, progress); }, area);
    // The whole resulting picture is cached with its values, for a later preview or apply with the
    // same values.
    m_cache = m_document.picture();
    m_cacheValues = values;
}

bool AdjustSession::preview(
    const AdjustValues &values, const Imaging::Progress &progress, const Imaging::Progress &cachedSteps)
{
    // Tested before produce, which overwrites the cache.
    const bool fromCache = cached(values);
    produce(values, progress, cachedSteps);
    return fromCache;
}

void AdjustSession::endPreview()
{
    restore();
}

bool AdjustSession::apply(
    const AdjustValues &values, const Imaging::Progress &progress, const Imaging::Progress &cachedSteps)
{
    // Once the session is closed, or for neutral values, nothing changes and any preview shown
    // stays as it is.
    if (!m_open || isNeutral(m_kind, values))
        return false;
    // The picture goes back to the original first, so the adjustment is made on it and not on top
    // of a preview. The old point is then dropped and a new one saved from that restored picture.
    restore();
    dropSaved();
    if (!m_unsaved)
        m_document.saveUndoPoint();
    produce(values, progress, cachedSteps);
    // Automatic undo returns right after apply, so later edits record undo again.
    m_document.setAutoUndo(true);
    m_applied = true;
    return true;
}

void AdjustSession::close()
{
    if (!m_open)
        return;
    m_open = false;
    // An applied session keeps its change and its undo point.
    if (!m_applied) {
        restore();
        dropSaved();
    }
    m_document.setAutoUndo(true);
}
