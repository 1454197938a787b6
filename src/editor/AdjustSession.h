#pragma once

#include "editor/AdjustOperation.h"

#include <optional>

class ImageDocument;

// How a colour adjustment dialog uses the editor's undo stack so that an applied adjustment is
// exactly one undo step and a cancelled one leaves no trace.
//
// On start the unchanged picture is saved as an undo point with automatic undo off. Full-size
// previews change the picture and put it back from that point. Applying replaces the point by a
// fresh one and changes the picture once; closing without applying puts the picture back and
// drops the point. Automatic undo is on again after close() in every case.
class AdjustSession {
public:
    AdjustSession(ImageDocument &document, AdjustKind kind);
    ~AdjustSession();
    AdjustSession(const AdjustSession &) = delete;
    AdjustSession &operator=(const AdjustSession &) = delete;

    // The full-size result for `values` shown in the document. Reuses the previous result when it
    // was made with the same values; `cachedSteps` then reports the progress steps of the copy.
    // Returns true when the result came from the cache.
    bool preview(const AdjustValues &values, const Imaging::Progress &progress = {},
        const Imaging::Progress &cachedSteps = {});
    // The document shows the unchanged picture again (the saved point stays).
    void endPreview();

    // Makes the adjustment the one undo step; nothing happens for neutral values. Returns true
    // when the picture changed.
    bool apply(const AdjustValues &values, const Imaging::Progress &progress = {},
        const Imaging::Progress &cachedSteps = {});
    // Ends the session (also done by the destructor); the picture is put back unless applied.
    void close();

    bool applied() const { return m_applied; }
    // Whether a full-size result for these values is at hand.
    bool cached(const AdjustValues &values) const { return m_cache && m_cacheValues == values; }

private:
    void restore();
    void dropSaved();
    void produce(
        const AdjustValues &values, const Imaging::Progress &progress, const Imaging::Progress &cachedSteps);

    ImageDocument &m_document;
    AdjustKind m_kind;
    bool m_open = true;
    bool m_applied = false;
    std::optional<Picture> m_unsaved;
    std::optional<Picture> m_cache;
    AdjustValues m_cacheValues {};
};
