#pragma once

#include "platform/picture/Picture.h"
#include "settings/TProgramSettings.h"

#include <QDialog>
#include <QPoint>

#include <functional>

class EdgePreview;
class NumberEdit;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// Corrects stored edge-effect settings that lie outside what the dialog offers; the dialog
// does this when it opens, and the corrections stay even if it is cancelled.
void correctEdgeSettings(TProgramSettings &settings);

// The edge-effects dialog "边缘 / 水印": shadow, torn edge and watermark with a live preview on
// a grey sample, where the watermark can be dragged into place. In settings mode (from the
// capture panel) it also holds the switch that applies the effects to every capture; in editor
// mode its OK button reads "应用" and asks the editor to apply the effects.
// The dialog edits its own copy of the settings; the caller takes editedSettings() back after it closes.
class TEdgeSettings : public QDialog {
    Q_OBJECT

public:
    // `anchor` is the window whose monitor the dialog centres on: the capture editor when one
    // exists, else the capture panel.
    TEdgeSettings(const TProgramSettings &settings, bool editorMode, const QWidget *anchor, QWidget *parent = nullptr);
    ~TEdgeSettings() override;

    // The settings as the dialog leaves them: corrected on opening (kept even when cancelled), and
    // after OK holding the controls' values.
    const TProgramSettings &editedSettings() const { return m_settings; }
    // True after OK with at least one effect ticked.
    bool applyRequested() const { return m_applyRequested; }

    // The picture-open dialog behind "..."; tests replace it. Returns the chosen path or "".
    std::function<QString(const QString &current)> chooseWatermarkFile;
    // Where "QBLogo.png" is looked for when the watermark is ticked with no file chosen.
    QString programFolder;

    QPoint offset() const { return m_offset; }

    QCheckBox *useEffects() const { return m_useEffects; }
    QCheckBox *useDropShadow() const { return m_useDropShadow; }
    NumberEdit *dropShadowSize() const { return m_dropShadowSize; }
    NumberEdit *dropShadowBlur() const { return m_dropShadowBlur; }
    NumberEdit *dropShadowDark() const { return m_dropShadowDark; }
    QCheckBox *useTornEdge() const { return m_useTornEdge; }
    NumberEdit *tornEdgeSize() const { return m_tornEdgeSize; }
    QComboBox *tornEdgeBorder() const { return m_tornEdgeBorder; }
    QCheckBox *useWatermark() const { return m_useWatermark; }
    QLineEdit *watermarkFile() const { return m_watermarkFile; }
    QToolButton *browseButton() const { return m_browse; }
    QComboBox *watermarkPos() const { return m_watermarkPos; }
    QLabel *offsetLabel() const { return m_offsetLabel; }
    NumberEdit *watermarkTrans() const { return m_watermarkTrans; }
    QGroupBox *effectsGroup() const { return m_effectsGroup; }
    QGroupBox *previewGroup() const { return m_previewGroup; }
    EdgePreview *preview() const { return m_preview; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *resetButton() const { return m_reset; }

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void loadControls();
    void applyVisibility();
    void rebuildPreview(bool reloadWatermark);
    void updateOffsetLabel();
    void UseWatermarkClick();
    void BntBrowseClick();
    void WatermarkPosChange();
    void previewWatermarkMoved(QPoint position);
    void BntResetClick();
    void BntOKClick();
    QPoint presetPosition() const;

    TProgramSettings m_settings;
    bool m_editorMode;
    const QWidget *m_anchor;
    bool m_previewReady = false;
    bool m_applyRequested = false;
    bool m_shown = false;
    QPoint m_offset;
    Picture m_watermarkImage;

    QCheckBox *m_useEffects;
    QGroupBox *m_effectsGroup;
    QCheckBox *m_useDropShadow;
    QWidget *m_shadowControls;
    NumberEdit *m_dropShadowSize;
    NumberEdit *m_dropShadowBlur;
    NumberEdit *m_dropShadowDark;
    QCheckBox *m_useTornEdge;
    QWidget *m_tearControls;
    NumberEdit *m_tornEdgeSize;
    QComboBox *m_tornEdgeBorder;
    QCheckBox *m_useWatermark;
    QWidget *m_watermarkControls;
    QLineEdit *m_watermarkFile;
    QToolButton *m_browse;
    QComboBox *m_watermarkPos;
    QLabel *m_offsetLabel;
    NumberEdit *m_watermarkTrans;
    QGroupBox *m_previewGroup;
    EdgePreview *m_preview;
    QPushButton *m_ok;
    QPushButton *m_cancel;
    QPushButton *m_reset;
};
