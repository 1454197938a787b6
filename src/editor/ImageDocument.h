#pragma once

#include "common/CapturedPicture.h"
#include "editor/PictureSnapshot.h"
#include "editor/Selection.h"
#include "platform/codecs/FormatParams.h"
#include "platform/picture/Picture.h"

#include <QObject>
#include <QRegion>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

// The editor's picture document: the picture with its resolution, how it is stored, where it
// came from, its one selection, and the undo and redo stacks.
//
// Every change of the picture goes through edit() (or replacePicture()), which saves the undo
// point first; views only observe the signals. The stacks follow the editor's undo rules: at most
// UndoLimit entries (the oldest dropped), no entry for a picture narrower or shorter than 2
// pixels, saving an undo point never clears the redo stack, and the document counts as modified
// exactly while the undo stack is not empty.
class ImageDocument : public QObject {
    Q_OBJECT
public:
    static constexpr int UndoLimit = 15;

    explicit ImageDocument(QObject *parent = nullptr);
    ~ImageDocument() override;

    // File the document was opened from or last saved to; empty for a capture.
    QString FileName;
    // A file was opened into this editor with its open routine (decides the close after a save).
    bool OpenedFromFile = false;
    // File type, JPEG quality, bits and samples, PDF and JPEG 2000 settings.
    FormatParams formatParams;

    const Picture &picture() const { return m_picture; }
    // A blank view holds 1 × 1; such a picture (or none) counts as empty.
    bool isEmpty() const { return m_picture.width() <= 1 && m_picture.height() <= 1; }

    // Loads a picture without an undo point (a capture, an opened file, a preview the caller puts
    // back itself). The selection is removed.
    void setPicture(const Picture &picture);

    // The shape the capture gave the picture (no outline for any other picture). Whatever
    // changes the picture's size (crop, resize, rotation, canvas, a new picture) forgets it.
    const PictureShape &shape() const { return m_shape; }
    void setShape(const PictureShape &shape) { m_shape = shape; }

    // The one entry point for edits: saves an undo point (while automatic undo is on), then lets
    // `change` modify the picture. `changedArea` is where the change may alter pixels; pass an
    // empty region when unknown or when the size or format changes. An edit that changes the
    // picture's size removes the selection.
    void edit(const std::function<void(Picture &)> &change, const QRegion &changedArea = QRegion());
    // An edit that puts a new picture in place of the old one.
    void replacePicture(const Picture &picture);

    // Automatic undo: edit() saves the undo point itself. Routines that save it themselves before
    // a series of edits switch it off for the series (see AutoUndoPause).
    bool autoUndo() const { return m_autoUndo; }
    void setAutoUndo(bool on) { m_autoUndo = on; }

    // The undo model's primitives, for dialogs that manage their own undo step.
    void saveUndoPoint();
    void restoreFromUndo(); // the newest undo entry becomes the picture; the entry stays
    void dropUndo();        // removes the newest undo entry
    void restoreFromRedo();
    void dropRedo();
    void clearUndoRedo();

    int undoCount() const { return int(m_undo.size()); }
    int redoCount() const { return int(m_redo.size()); }
    bool canUndo() const { return !m_undo.empty(); }
    bool canRedo() const { return !m_redo.empty(); }
    bool isModified() const { return canUndo(); }

    // "撤销" and "重做". Each returns true when the picture's area (width × height) changed, so
    // the caller can apply its zoom rule. Nothing happens (false) on an empty stack.
    bool undo();
    bool redo();

    // Bytes the undo and redo stacks hold, once their compression has settled if `settle`.
    std::size_t undoBytes(bool settle = false);

    // The selection, in picture pixels.
    const std::optional<Selection> &selection() const { return m_selection; }
    bool hasSelection() const { return m_selection.has_value(); }
    void setSelection(const std::optional<Selection> &selection);
    void deselect() { setSelection(std::nullopt); }
    // SelX1, SelY1 .. SelX2, SelY2 (inclusive); empty without a selection.
    QRect selectionBox() const;
    // The exact selected pixels; empty without a selection.
    QRegion selectionRegion() const;

signals:
    void pictureChanged();
    void selectionChanged();
    void undoStateChanged();

private:
    using Stack = std::vector<PictureSnapshot>;
    void push(Stack &stack, const PictureSnapshot &snapshot);
    PictureSnapshot snapshotOfCurrent();
    // Pushes the current picture's snapshot and keeps the picture itself beside it.
    void pushCurrent(Stack &stack, Picture &kept);
    void restoreFrom(const PictureSnapshot &snapshot, Picture &kept);
    void pictureReplaced(bool sizeChanged);

    Picture m_picture;
    PictureShape m_shape;
    std::optional<Selection> m_selection;
    bool m_autoUndo = true;
    Stack m_undo;
    Stack m_redo;
    // The pictures of the newest undo and redo entries while they are still at hand: undoing a
    // long capture would otherwise unpack 150 MB on the user-interface thread. A kept picture
    // shares its pixels with the entry's snapshot until the packer drops the raw rows, so it
    // costs memory only from then on, one picture for each stack at most.
    Picture m_undoPicture;
    Picture m_redoPicture;
    // The current picture equals m_base everywhere outside m_dirty, so the next snapshot shares
    // the untouched strips with it. A null base means nothing is known.
    PictureSnapshot m_base;
    QRegion m_dirty;
    bool m_dirtyAll = true;
    StripPacker m_packer;
};

// Switches a document's automatic undo off for a scope and back on afterwards, also when the
// scope is left early.
class AutoUndoPause {
public:
    explicit AutoUndoPause(ImageDocument &document) : m_document(document), m_was(document.autoUndo())
    {
        document.setAutoUndo(false);
    }
    ~AutoUndoPause() { m_document.setAutoUndo(m_was); }
    AutoUndoPause(const AutoUndoPause &) = delete;
    AutoUndoPause &operator=(const AutoUndoPause &) = delete;

private:
    ImageDocument &m_document;
    bool m_was;
};
