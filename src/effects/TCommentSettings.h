#pragma once

#include "effects/CaptionSteps.h"
#include "settings/TProgramSettings.h"

#include <QDateTime>
#include <QDialog>

#include <functional>
#include <optional>

class ColorSwatch;
class NumberEdit;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QToolButton;

// The look of the caption bar: which information the bar shows, its colours, border, side,
// font and alignment, with a preview that follows every change.
class TCommentSettings : public QDialog {
    Q_OBJECT

public:
    // fromCaptionInput: opened from the caption question, where asking itself is not in
    // question, so its check box is hidden. `anchor` is the window whose monitor it centres on:
    // the capture editor when one exists, else the capture panel.
    TCommentSettings(const TProgramSettings &settings, bool fromCaptionInput, const QWidget *anchor,
                     QWidget *parent = nullptr);

    // The dialog edits its own copy of the settings; after OK it holds the controls' values.
    const TProgramSettings &editedSettings() const { return m_settings; }

    // The choosers behind the swatches and the "字体" button; tests replace them.
    std::function<std::optional<QColor>(const QColor &current, const QString &title)> chooseColor;
    std::function<std::optional<CaptionFontChoice>(const CaptionFontChoice &current)> chooseFont;

    // The preview picture as last drawn.
    const Picture &previewPicture() const { return m_preview; }

    QCheckBox *useCaption() const { return m_useCaption; }
    QCheckBox *computerName() const { return m_computerName; }
    QCheckBox *userName() const { return m_userName; }
    QCheckBox *dateTime() const { return m_dateTime; }
    ColorSwatch *borderColor() const { return m_borderColor; }
    ColorSwatch *backColor() const { return m_backColor; }
    ColorSwatch *fontColor() const { return m_fontColor; }
    NumberEdit *borderSize() const { return m_borderSize; }
    QCheckBox *bottom() const { return m_bottom; }
    QPushButton *fontButton() const { return m_fontButton; }
    QToolButton *alignButton(int align) const { return m_align[align]; }
    QLabel *fontLabel() const { return m_fontLabel; }
    QGroupBox *optionsGroup() const { return m_optionsGroup; }
    QGroupBox *previewGroup() const { return m_previewGroup; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *resetButton() const { return m_reset; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void loadControls();
    void applyVisibility();
    void updateFontLabel();
    void drawPreview();
    void swatchClick(ColorSwatch *swatch, const QString &title);
    void BntFontClick();
    void alignClick(int align);
    void BntResetClick();
    void BntOKClick();
    int currentAlign() const;

    TProgramSettings m_settings;
    bool m_fromCaptionInput;
    const QWidget *m_anchor;
    bool m_previewReady = false;
    bool m_shown = false;
    const QDateTime m_previewTime;
    CaptionFontChoice m_font;
    Picture m_preview;

    QCheckBox *m_useCaption;
    QGroupBox *m_optionsGroup;
    QCheckBox *m_computerName;
    QCheckBox *m_userName;
    QCheckBox *m_dateTime;
    ColorSwatch *m_borderColor;
    ColorSwatch *m_backColor;
    NumberEdit *m_borderSize;
    QCheckBox *m_bottom;
    QPushButton *m_fontButton;
    ColorSwatch *m_fontColor;
    QToolButton *m_align[3];
    QLabel *m_fontLabel;
    QGroupBox *m_previewGroup;
    QLabel *m_previewLabel;
    QPushButton *m_ok;
    QPushButton *m_cancel;
    QPushButton *m_reset;
};
