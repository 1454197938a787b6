/*
 * Holds the editor's picture, its selection and the undo and redo stacks. Edits go through edit(),
 * which can save an undo point and gathers the area changed since the last snapshot.
 * snapshotOfCurrent uses that dirty area to take each snapshot relative to the previous one
 * (m_base). For each stack, the whole picture of its newest entry is also kept, so restoring that
 * entry needs no unpacking. undo and redo push the current picture onto the opposite stack before
 * restoring, and a change of size clears the cached shape and the selection.
 */
#include "editor/ImageDocument.h"

#include <unordered_set>

ImageDocument::ImageDocument(QObject *parent) : QObject(parent)
{
    // A blank view holds one white pixel until something is loaded.
    m_picture = Picture(1, 1);
}

ImageDocument::~ImageDocument() = default;

void ImageDocument::setPicture(const Picture &picture)
{
    // The cached shape is kept when the size stays the same.
    if (picture.size() != m_picture.size())
        m_shape = PictureShape();
    m_picture = picture;
    // Clearing the base and marking everything dirty makes the next snapshot a whole one, since
    // the new picture shares nothing with the old base.
    m_base = PictureSnapshot();
    m_dirtyAll = true;
    m_dirty = QRegion();
    m_selection.reset();
    emit pictureChanged();
    emit selectionChanged();
}

void ImageDocument::edit(const std::function<void(Picture &)> &change, const QRegion &changedArea)
{
    if (m_autoUndo)
        saveUndoPoint();
    const QSize before = m_picture.size();
    const QImage::Format formatBefore = m_picture.image().format();
    change(m_picture);
    const bool sizeChanged = m_picture.size() != before;
    // A changed size or pixel format, or an empty area, marks everything dirty. Otherwise the area
    // adds to those gathered since the last snapshot.
    if (sizeChanged || m_picture.image().format() != formatBefore || changedArea.isEmpty())
        m_dirtyAll = true;
    else
        m_dirty += changedArea;
    pictureReplaced(sizeChanged);
}

void ImageDocument::replacePicture(const Picture &picture)
{
    edit([&picture](Picture &p) { p = picture; });
}

void ImageDocument::pictureReplaced(bool sizeChanged)
{
    if (sizeChanged)
        m_shape = PictureShape();
    if (sizeChanged && m_selection) {
        m_selection.reset();
        emit selectionChanged();
    }
    emit pictureChanged();
}

PictureSnapshot ImageDocument::snapshotOfCurrent()
{
    // The previous snapshot is used as the base only while one exists and nothing was marked all
    // dirty. Afterwards this snapshot becomes the base and dirty tracking starts again from it.
    const bool useBase = !m_dirtyAll && !m_base.isNull();
    PictureSnapshot snapshot =
        PictureSnapshot::take(m_picture, useBase ? &m_base : nullptr, m_dirty, &m_packer);
    m_base = snapshot;
    m_dirty = QRegion();
    m_dirtyAll = false;
    return snapshot;
}

void ImageDocument::pushCurrent(Stack &stack, Picture &kept)
{
    push(stack, snapshotOfCurrent());
    kept = m_picture;
}

void ImageDocument::push(Stack &stack, const PictureSnapshot &snapshot)
{
    // Oldest entries are removed from the front until there is room, so a stack never holds more
    // than UndoLimit entries.
    while (int(stack.size()) >= UndoLimit)
        stack.erase(stack.begin());
    stack.push_back(snapshot);
}

void ImageDocument::saveUndoPoint()
{
    // A picture under 2 pixels either way, such as the 1x1 blank, gets no undo point.
    if (m_picture.width() < 2 || m_picture.height() < 2)
        return;
    pushCurrent(m_undo, m_undoPicture);
    // A redo after further edits is rare; its entry unpacks then, and the memory goes now.
    m_redoPicture = Picture();
    emit undoStateChanged();
}

void ImageDocument::restoreFrom(const PictureSnapshot &snapshot, Picture &kept)
{
    const QSize before = m_picture.size();
    // A kept picture is always that of the newest entry: dropping the entry drops it.
    if (!kept.isEmpty() && kept.size() == snapshot.size())
        m_picture = kept;
    else
        m_picture = snapshot.restore();
    // The restored snapshot becomes the base with nothing dirty, so the next snapshot can be taken
    // relative to it.
    m_base = snapshot;
    m_dirty = QRegion();
    m_dirtyAll = false;
    pictureReplaced(m_picture.size() != before);
}

void ImageDocument::restoreFromUndo()
{
    if (!m_undo.empty())
        restoreFrom(m_undo.back(), m_undoPicture);
}

void ImageDocument::dropUndo()
{
    if (m_undo.empty())
        return;
    m_undo.pop_back();
    m_undoPicture = Picture();
    emit undoStateChanged();
}

void ImageDocument::restoreFromRedo()
{
    if (!m_redo.empty())
        restoreFrom(m_redo.back(), m_redoPicture);
}

void ImageDocument::dropRedo()
{
    if (m_redo.empty())
        return;
    m_redo.pop_back();
    m_redoPicture = Picture();
    emit undoStateChanged();
}

void ImageDocument::clearUndoRedo()
{
    m_undo.clear();
    m_redo.clear();
    m_undoPicture = Picture();
    m_redoPicture = Picture();
    emit undoStateChanged();
}

bool ImageDocument::undo()
{
    if (m_undo.empty())
        return false;
    // The area before the undo. The result is true only when the area changes: 800x600 to 1024x768
    // gives true, but 600x800 to 800x600 gives false although the size changed.
    const std::int64_t area = std::int64_t(m_picture.width()) * m_picture.height();
    // As in saveUndoPoint, a picture under 2 pixels either way is not pushed.
    if (m_picture.width() >= 2 && m_picture.height() >= 2)
        pushCurrent(m_redo, m_redoPicture);
    // Restoring must come before dropping, because restoreFromUndo reads back() and m_undoPicture,
    // and dropUndo clears both.
    restoreFromUndo();
    dropUndo();
    return std::int64_t(m_picture.width()) * m_picture.height() != area;
}

bool ImageDocument::redo()
{
    if (m_redo.empty())
        return false;
    const std::int64_t area = std::int64_t(m_picture.width()) * m_picture.height();
    if (m_picture.width() >= 2 && m_picture.height() >= 2)
        pushCurrent(m_undo, m_undoPicture);
    restoreFromRedo();
    dropRedo();
    return std::int64_t(m_picture.width()) * m_picture.height() != area;
}

std::size_t ImageDocument::undoBytes(bool settle)
{
    // With `settle`, this waits for the packer first so that packing still in progress is counted.
    if (settle)
        m_packer.waitUntilIdle();
    // Snapshots can share strips, so they are gathered in a set and each is counted once.
    std::unordered_set<const SnapshotStrip *> strips;
    for (const auto &s : m_undo)
        s.collectStrips(strips);
    for (const auto &s : m_redo)
        s.collectStrips(strips);
    return PictureSnapshot::bytesHeld(strips);
}

void ImageDocument::setSelection(const std::optional<Selection> &selection)
{
    // A selection that covers nothing of the picture is no selection.
    std::optional<Selection> next = selection;
    if (next && next->isEmptyOn(m_picture.size()))
        next.reset();
    // An unchanged selection emits nothing.
    if (next == m_selection)
        return;
    m_selection = next;
    emit selectionChanged();
}

QRect ImageDocument::selectionBox() const
{
    return m_selection ? m_selection->boundingBox(m_picture.size()) : QRect();
}

QRegion ImageDocument::selectionRegion() const
{
    return m_selection ? m_selection->region(m_picture.size()) : QRegion();
}
