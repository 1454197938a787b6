#pragma once

#include "platform/codecs/FormatParams.h"
#include "platform/picture/Picture.h"
#include "viewer/PreviewView.h"
#include "viewer/TMyFullPreview.h"

#include <QDialog>
#include <QTimer>

#include <cstdint>
#include <functional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;

// The save dialog's advanced options, "参数预览": the chosen format's parameters on one page,
// the picture before and after those parameters in two small views kept in step, the size of the
// existing file and of the new one, the quality the original JPEG was written with, a switch that
// stops the preview from following every change, and "全屏", which opens the large comparison.
class TSaveOptionsDialog : public QDialog {
    Q_OBJECT
public:
    struct Inputs {
        Picture picture; // what will be written
        FormatParams params; // the parameters the page starts from
        FileType type = FileType::Png; // the format being saved
        std::int64_t oldSize = 0; // bytes of the document's file, 0 without one
        int originalJpegQuality = 0; // 1..100 when the document's file is a JPEG of known quality
        QRect mainMonitor; // where the large comparison opens
    };

    // A colour depth the page offers: its text and the bits and samples it stands for.
    struct ColourChoice {
        QString text;
        int bitsPerSample;
        int samplesPerPixel;
    };
    // The colour depths a format's writer honours (empty for formats without a choice).
    static QList<ColourChoice> colourChoices(FileType type, bool pictureHasAlpha);
    static QString pageTitle(FileType type);

    TSaveOptionsDialog(const Inputs &inputs, QWidget *parent = nullptr);

    // The parameters as set on the page.
    FormatParams params() const;
    FileType type() const { return m_inputs.type; }

    // Controls of the page; null when the format has no such parameter.
    QSpinBox *jpegQualityBox() const { return m_quality; }
    QSlider *jpegQualitySlider() const { return m_qualitySlider; }
    QComboBox *coloursBox() const { return m_colours; }
    QDoubleSpinBox *j2kRateBox() const { return m_rate; }
    QSpinBox *pdfWidthBox() const { return m_pdfWidth; }
    QSpinBox *pdfHeightBox() const { return m_pdfHeight; }
    QCheckBox *lockPreviewBox() const { return m_lock; }
    QPushButton *refreshButton() const { return m_refresh; }
    QPushButton *fullScreenButton() const { return m_fullScreen; }
    PreviewView &beforeView() { return *m_before; }
    PreviewView &afterView() { return *m_after; }
    QString oldSizeText() const;
    QString newSizeText() const;
    QString originalQualityText() const;

    // Re-encodes the picture with the page's parameters and shows the result.
    void refreshPreview();
    bool previewOutOfDate() const { return m_outOfDate; }
    std::int64_t newSize() const { return m_newSize; }
    const Picture &afterPicture() const { return m_afterPicture; }

    // "全屏": refreshes an outdated preview, then shows the large comparison.
    void openFullScreen();
    // The inputs the large comparison gets now.
    FullPreviewInputs fullPreviewInputs() const;
    // Shows the large comparison (modal); replaceable for tests.
    std::function<void(TMyFullPreview &)> runFullPreview;

private:
    QWidget *buildPage();
    void parameterChanged();
    void syncViews(PreviewView *from, PreviewView *to);

    Inputs m_inputs;
    QSpinBox *m_quality = nullptr;
    QSlider *m_qualitySlider = nullptr;
    QComboBox *m_colours = nullptr;
    QDoubleSpinBox *m_rate = nullptr;
    QSpinBox *m_pdfWidth = nullptr;
    QSpinBox *m_pdfHeight = nullptr;
    QCheckBox *m_lock = nullptr;
    QPushButton *m_refresh = nullptr;
    QPushButton *m_fullScreen = nullptr;
    PreviewView *m_before = nullptr;
    PreviewView *m_after = nullptr;
    QLabel *m_oldSize = nullptr;
    QLabel *m_newSizeLabel = nullptr;
    QLabel *m_originalQuality = nullptr;
    QTimer m_debounce;
    QTimer m_panModeTimer;
    bool m_outOfDate = true;
    bool m_syncing = false;
    std::int64_t m_newSize = 0;
    Picture m_afterPicture;
};
