#pragma once

#include "viewer/PreviewView.h"

// The e-mail dialog's preview: the encoded picture at 100 %, centred when it is smaller than the
// view. It scrolls by dragging with the left button and by 100 pixels per wheel step. The cursor
// is the arrow when the whole picture fits, otherwise the open hand (closed while dragging).
class EmailPreview : public PreviewView {
    Q_OBJECT
public:
    static constexpr int WheelStep = 100;

    explicit EmailPreview(QWidget *parent = nullptr);

    // Shows a new picture from its top-left corner.
    void setPicture(const Picture &picture);
    void clear() { setPicture(Picture()); }

protected:
    void wheelEvent(QWheelEvent *event) override;
};
