#pragma once

#include "editor/AdjustOperation.h"
#include "editor/AdjustSession.h"
#include "settings/TProgramSettings.h"

#include <QDialog>
#include <QTimer>

#include <array>
#include <memory>
#include <vector>

class ImageDocument;
class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSlider;

// What tells the four colour adjustment dialogs apart.
struct AdjustDialogDesign {
    struct Slider {
        QString caption;
        int minimum;
        int maximum;
        int arrowStep;
        int divisor; // the value box shows value / divisor, with one decimal unless 1
    };
    AdjustKind kind;
    const char *objectName;
    QString title;
    std::vector<Slider> sliders;
    bool TProgramSettings::*keepSettings;
    // The last-value keys, in slider units, and storing them.
    AdjustValues (*lastValues)(const TProgramSettings &settings);
    void (*storeValues)(TProgramSettings &settings, const AdjustValues &values);
};

// The shared design of "亮度 对比度 灰度", "色度 饱和度 明度", "RGB 级别" and "锐化 / 模糊": before and
// after thumbnails of the selection (or the picture) that follow the sliders through a 10 ms
// debounce, "按下预览" showing the full-size result in the editor while it is held, and the undo
// protocol of AdjustSession, so that OK adds exactly one undo step and anything else none.
class TAdjustDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr QSize ThumbnailSize {200, 150};

    TAdjustDialog(const AdjustDialogDesign &design, ImageDocument &document, const TProgramSettings &settings,
        QRgb background, QWidget *parent = nullptr);
    ~TAdjustDialog() override;

    const TProgramSettings &editedSettings() const { return m_settings; }
    AdjustValues values() const;

    QSlider *slider(int index) const { return m_sliders[std::size_t(index)]; }
    QLineEdit *valueBox(int index) const { return m_valueBoxes[std::size_t(index)]; }
    // The arrows: +1 or −1 step.
    void arrowClick(int index, int direction);
    QCheckBox *keepSettingsBox() const { return m_keep; }
    QPushButton *previewButton() const { return m_preview; }
    const Picture &beforeThumbnail() const { return m_thumbnail; }
    const Picture &afterThumbnail() const { return m_after; }
    AdjustSession &session() { return *m_session; }

    // "按下预览" pressed and released.
    void previewPressed();
    void previewReleased();
    void BntResetClick();
    void BntOKClick();

    // The debounced thumbnail update, now.
    void updateAfterThumbnail();

    // The thumbnail of a source: fitted into 200 × 150 by its longer side with linear filtering.
    static Picture makeThumbnail(const Picture &source);

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void sliderMoved(int index);
    void showProgress(bool visible);
    void setProgress(int percent);
    void firstShow();

    AdjustDialogDesign m_design;
    ImageDocument &m_document;
    TProgramSettings m_settings;
    QRgb m_background;
    std::unique_ptr<AdjustSession> m_session;
    Picture m_thumbnail;
    Picture m_after;
    bool m_shown = false;
    bool m_previewing = false;
    QTimer m_sliderTimer;
    std::vector<QSlider *> m_sliders;
    std::vector<QLineEdit *> m_valueBoxes;
    QLabel *m_beforeView = nullptr;
    QLabel *m_afterView = nullptr;
    QLabel *m_progressLabel = nullptr;
    QProgressBar *m_progress = nullptr;
    QPushButton *m_preview = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    QCheckBox *m_keep = nullptr;
};

// The four dialogs.
AdjustDialogDesign bcgDesign();
AdjustDialogDesign hslDesign();
AdjustDialogDesign rgbDesign();
AdjustDialogDesign sharpenBlurDesign();
