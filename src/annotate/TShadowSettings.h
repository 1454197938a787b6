#pragma once

#include "annotate/TTextBoardSettings.h"

#include <QDialog>

class QSlider;
class QSpinBox;

// "阴影": edits one board page's shadow (offset, blur, darkness). The darkness slider and its
// number box always show the same value.
class TShadowSettings : public QDialog {
    Q_OBJECT
public:
    // `editor` is the window the dialog centres on (the editor's monitor); may be null.
    TShadowSettings(const ShadowParams &shadow, QWidget *editor, QWidget *parent = nullptr);

    // The values in the boxes and the slider.
    ShadowParams shadow() const;

    QSpinBox *HDValue = nullptr;
    QSpinBox *VDValue = nullptr;
    QSpinBox *BValue = nullptr;
    QSlider *IntensitySlider = nullptr;
    QSpinBox *IntensityEdit = nullptr;
};
