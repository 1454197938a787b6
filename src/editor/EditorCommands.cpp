/*
 * Carries out the editor's dialog-free picture and selection commands on an ImageDocument. Each
 * command reads the document's picture and selection. It then either replaces the whole picture
 * (crop, paste, rotate, flip) or hands a pixel change and its area to the document's edit entry
 * point (delete, redaction, colour filters, transparency). Copy and cut build their picture
 * through selectionBitmap before touching the system clipboard. The bool or PasteResult a command
 * returns is how its caller learns whether anything happened.
 */
#include "editor/EditorCommands.h"

#include "editor/ImageDocument.h"
#include "platform/imaging/AlphaByColour.h"
#include "platform/imaging/ColourFilters.h"
#include "platform/imaging/Redaction.h"
#include "platform/imaging/RotateFlip.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <random>

EditorCommands::EditorCommands(ImageDocument &document) : m_document(document)
{
}

Picture EditorCommands::selectionBitmap(QRgb background) const
{
    const Picture &picture = m_document.picture();
    // With no selection, the result is a copy of the whole picture, and no pixels are painted.
    if (!m_document.hasSelection())
        return picture;
    const QRect box = m_document.selectionBox();
    Picture result = picture.copy(box);
    // Finds the pixels that lie inside the bounding box but outside the selection's shape. They
    // are moved into the copy's own coordinates before being painted. For example, an ellipse with
    // box (10,20) 30×40 has its picture pixel (10,20) at the copy's (0,0), and that pixel gets
    // `background`. A rectangular selection leaves `outside` empty, so nothing is filled.
    const QRegion outside = QRegion(box).subtracted(m_document.selectionRegion());
    if (!outside.isEmpty())
        Imaging::fillArea(result, outside.translated(-box.topLeft()), background);
    return result;
}

bool EditorCommands::crop()
{
    if (!m_document.hasSelection())
        return false;
    const Picture cropped = selectionBitmap(FillColour);
    m_document.replacePicture(cropped);
    // Deselects after replacing the picture, because the old selection's coordinates no longer
    // match the cropped picture.
    m_document.deselect();
    return true;
}

void EditorCommands::putOnClipboard(const Picture &picture)
{
    // An empty picture leaves the clipboard exactly as it was.
    if (picture.isEmpty())
        return;
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setImage(picture.image());
}

bool EditorCommands::copy()
{
    // With a selection, copy always succeeds. Without one, it copies the whole picture and fails
    // only when the document is empty.
    if (m_document.hasSelection()) {
        putOnClipboard(selectionBitmap(FillColour));
        return true;
    }
    if (m_document.isEmpty())
        return false;
    putOnClipboard(m_document.picture());
    return true;
}

bool EditorCommands::cut()
{
    if (!m_document.hasSelection())
        return false;
    putOnClipboard(selectionBitmap(FillColour));
    // Runs only after the copy, so the clipboard holds the pixels before they are cleared. A
    // selection exists at this point, so the result is true.
    return deleteSelection();
}

bool EditorCommands::deleteSelection()
{
    if (!m_document.hasSelection())
        return false;
    const QRegion area = m_document.selectionRegion();
    // The colour range runs from black to white, so every pixel in the area gets alpha 0, whatever
    // its colour. A picture without alpha is painted FillColour instead.
    if (m_document.picture().hasAlpha()) {
        m_document.edit([&area](Picture &p) { Imaging::setAlphaForColourRange(p, area, qRgb(0, 0, 0), qRgb(255, 255, 255), 0); },
                        area);
    } else {
        m_document.edit([&area](Picture &p) { Imaging::fillArea(p, area, FillColour); }, area);
    }
    return true;
}

bool EditorCommands::clipboardHasPicture()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    // mimeData() may return null, which counts as no picture.
    return data && data->hasImage();
}

// Paste replaces the whole picture; it does not place the clipboard picture inside the current
// one.
EditorCommands::PasteResult EditorCommands::paste()
{
    PasteResult result;
    if (!clipboardHasPicture())
        return result;
    QImage image = QGuiApplication::clipboard()->image();
    if (image.isNull())
        return result;
    // Clipboard pictures often arrive as PNG with an alpha channel that is opaque throughout;
    // such a picture stays 24-bit, as a pasted bitmap would.
    if (image.hasAlphaChannel()) {
        const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
        bool opaque = true;
        // `&& opaque` stops the row loop once the inner break finds a pixel that is not fully
        // opaque. For example, a PNG whose alpha is 255 everywhere becomes RGB32, while a single
        // pixel with alpha 254 keeps it ARGB32.
        for (int y = 0; y < argb.height() && opaque; ++y) {
            const QRgb *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
            for (int x = 0; x < argb.width(); ++x) {
                if (qAlpha(line[x]) != 255) {
                    opaque = false;
                    break;
                }
            }
        }
        image = opaque ? argb.convertToFormat(QImage::Format_RGB32) : argb;
    }
    const Picture &old = m_document.picture();
    // The pasted picture takes the old picture's resolution, since the clipboard image carries
    // none here.
    const Picture pasted(image, old.dpiX(), old.dpiY());
    if (pasted.isEmpty())
        return result;
    const std::int64_t areaBefore = std::int64_t(old.width()) * old.height();
    m_document.replacePicture(pasted);
    result.pasted = true;
    // Compares areas in 64 bits so large sizes cannot overflow int. For example, an 800×600
    // picture replaced by a 600×800 one has the same area of 480000, so areaChanged stays false
    // even though the shape turned.
    result.areaChanged = std::int64_t(pasted.width()) * pasted.height() != areaBefore;
    return result;
}

void EditorCommands::selectAll()
{
    const QSize size = m_document.picture().size();
    m_document.setSelection(Selection::rectangle(QRect(QPoint(0, 0), size)));
}

void EditorCommands::selectNone()
{
    m_document.deselect();
}

void EditorCommands::invertSelection()
{
    if (const auto &selection = m_document.selection())
        m_document.setSelection(selection->inverted()); // nothing left selected removes it
}

void EditorCommands::rotateLeft()
{
    m_document.replacePicture(Imaging::rotateLeft(m_document.picture()));
}

void EditorCommands::rotateRight()
{
    m_document.replacePicture(Imaging::rotateRight(m_document.picture()));
}

void EditorCommands::flipHorizontal()
{
    m_document.replacePicture(Imaging::flipHorizontal(m_document.picture()));
}

void EditorCommands::flipVertical()
{
    m_document.replacePicture(Imaging::flipVertical(m_document.picture()));
}

void EditorCommands::grayscale()
{
    // The selection's exact region is filtered, or the whole picture when there is none. The same
    // region goes to edit with the change.
    const QRegion area = m_document.hasSelection() ? m_document.selectionRegion() : QRegion(m_document.picture().rect());
    m_document.edit([&area](Picture &p) { Imaging::grayscale(p, area); }, area);
}

void EditorCommands::negative()
{
    const QRegion area = m_document.hasSelection() ? m_document.selectionRegion() : QRegion(m_document.picture().rect());
    m_document.edit([&area](Picture &p) { Imaging::negative(p, area); }, area);
}

bool EditorCommands::redact(Redaction kind)
{
    if (!m_document.hasSelection())
        return false;
    const QRegion area = m_document.selectionRegion();
    // A selection whose region is empty does nothing and returns false, so no undo step is made.
    if (area.isEmpty())
        return false;
    // The block size comes from the region's bounding rectangle, so every block of one redaction
    // has the same size.
    const int block = Imaging::redactionBlockSize(area.boundingRect());
    // A fresh seed every time, so the noise of one redaction tells nothing about another's.
    const std::uint32_t seed = std::random_device()();
    m_document.edit(
        [&](Picture &p) {
            switch (kind) {
            case Redaction::Pixelate:
                Imaging::pixelate(p, area, block, seed);
                break;
            case Redaction::BlurOut:
                Imaging::blurOut(p, area, block, seed);
                break;
            // BlackOut ignores both the block size and the seed.
            case Redaction::BlackOut:
                Imaging::blackOut(p, area);
                break;
            }
        },
        area);
    return true;
}

void EditorCommands::sepiaTone()
{
    // Unlike grayscale and negative, this uses a QRect, so an ellipse's corners inside its box are
    // toned as well.
    const QRect area = m_document.hasSelection() ? m_document.selectionBox() : m_document.picture().rect();
    m_document.edit([&area](Picture &p) { Imaging::sepiaTone(p, area); }, QRegion(area));
}

bool EditorCommands::canMakeBackgroundTransparent() const
{
    // Only a shape whose outline fits the current picture size allows the change. Rotating or
    // resizing the picture can make it unavailable.
    return m_document.shape().fits(m_document.picture().size());
}

void EditorCommands::makeBackgroundTransparent()
{
    if (!canMakeBackgroundTransparent())
        return;
    // The outline decides what stays; whatever lies outside it, or shows the key colour inside
    // it, becomes transparent. The key is read back as a screen pixel holds it.
    const PictureShape &shape = m_document.shape();
    QImage keySample(1, 1, QImage::Format_RGB32);
    keySample.fill(shape.keyColor);
    const QRgb key = keySample.pixel(0, 0);
    // The outline is copied out of the shape before the edit starts.
    const QRegion outline = shape.outline;
    // The undo point is saved explicitly while the pause object lives. The pause ends when this
    // function returns, after the edit.
    AutoUndoPause pause(m_document);
    m_document.saveUndoPoint();
    m_document.edit([&](Picture &p) { Imaging::clearAlphaOutsideOrKey(p, outline, key); });
}
