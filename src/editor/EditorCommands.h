#pragma once

#include "platform/picture/Picture.h"

#include <QRgb>

class ImageDocument;

// The editing commands that change the picture or the selection without a dialog: crop, copy,
// cut, paste, delete, the selection commands, redaction, rotate and flip, grayscale, sepia, negative and
// the transparent background. They work on the document (each picture change is one undo point
// through its edit entry point) and the system clipboard, never on a widget; the frame shows
// their messages and applies zoom rules from what they return.
class EditorCommands {
public:
    // Pixels a non-rectangular selection leaves over, and the hole a cut or delete leaves in a
    // picture without alpha, are painted white.
    static constexpr QRgb FillColour = qRgb(255, 255, 255);

    explicit EditorCommands(ImageDocument &document);

    // SelectionBitmap: the selection's bounding box with the selected pixels, the rest of the
    // box in `background`. Without a selection, the whole picture.
    Picture selectionBitmap(QRgb background = FillColour) const;

    // False (nothing done) without a selection: the caller says "请首先进行选择!".
    bool crop();
    // The selection (white outside its shape) or the whole picture to the clipboard. False when
    // there was nothing to copy.
    bool copy();
    // Copy, then clear the selected pixels (transparent with an alpha plane, else white).
    bool cut();
    bool deleteSelection();

    // Hiding the selected pixels (any shape) before the picture is shared, as one undo step:
    // pixelated in blocks of at least 12 pixels with a little noise per block, pixelated and then
    // blurred, or painted black. False (nothing done) without a selection.
    enum class Redaction { Pixelate, BlurOut, BlackOut };
    bool redact(Redaction kind);

    struct PasteResult {
        bool pasted = false;      // false: the clipboard holds no picture
        bool areaChanged = false; // width × height differs from before (zoom rule)
    };
    PasteResult paste();
    static bool clipboardHasPicture();
    // Puts a picture on the clipboard; the capture panel's clipboard destination uses it too.
    static void putOnClipboard(const Picture &picture);

    void selectAll();
    void selectNone();
    void invertSelection();

    void rotateLeft();
    void rotateRight();
    void flipHorizontal();
    void flipVertical();
    void grayscale();
    void negative();
    // SepiaTone: the selection's bounding box (also for ellipses and freehand shapes) or all.
    void sepiaTone();

    // "实行背景透明" is offered only for the picture of a shaped capture, at the size its outline
    // was cut at.
    bool canMakeBackgroundTransparent() const;
    // Everything outside the capture's outline becomes transparent, and so does any pixel inside
    // it that has exactly the key colour.
    void makeBackgroundTransparent();

private:
    ImageDocument &m_document;
};
