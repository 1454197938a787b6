#pragma once

#include "platform/codecs/Exif.h"
#include "platform/picture/Picture.h"
#include "viewer/PreviewView.h"
#include "viewer/ViewerRules.h"

#include <QDialog>
#include <QPropertyAnimation>

#include <cstdint>
#include <functional>

class InputService;
class QRubberBand;
class TProgramSettings;
class ViewerInfoPanel;
class ViewerLens;

// "全屏预览": one picture file over the whole monitor that holds the capture panel, zoomed with
// the keys and the wheel, panned with a drag, zoomed to a box dragged with Ctrl held, looked at
// through a magnifying lens while the left button is held, with an information panel that slides
// in at the right edge. Closed by Esc, a double click, the middle button or a right-button release.
class TFullScreenPreview : public QDialog {
    Q_OBJECT
public:
    static constexpr QRgb WindowColour = 0xff3a3a3a;
    static constexpr QRgb ViewColour = 0xff313131;

    // `input` confines the pointer to the picture while the lens shows (none: not confined).
    TFullScreenPreview(const TProgramSettings &settings, InputService *input, const QRect &monitor,
        QWidget *parent = nullptr);
    ~TFullScreenPreview() override;

    // Reads the picture: from `copy` (the panel's in-memory copy of a dropped file, whose size and
    // time are given) when there is one, otherwise from the file; then fills the information
    // panel. False when nothing could be read (the picture is then empty).
    bool LoadPicture(const QString &fileName, const QByteArray *copy = nullptr, std::int64_t copySize = 0,
        const QDateTime &copyTime = {});
    const Picture &picture() const { return m_view->picture(); }
    // Zooms to fit, before the window shows.
    void prepare();

    PreviewView &view() { return *m_view; }
    ViewerInfoPanel &infoPanel() { return *m_info; }
    // Where the information panel is going: shown or hidden (it may still be sliding).
    bool infoPanelShown() const { return m_infoShown; }
    bool lensActive() const { return m_lensActive; }
    bool lensShown() const;
    ViewerLens &lens() { return *m_lens; }
    // The magnification the lens uses now.
    double lensMagnification() const { return m_magnification; }
    bool selectAndZoomMode() const { return m_selectMode; }

    // Runs the settings dialog (F12); the lens settings are read again afterwards.
    std::function<void()> openSettings;
    // Brings the window to the front when it shows.
    std::function<void(QWidget *)> forceForeground;
    // The panel's LoadCustomCursors.
    std::function<void()> loadCustomCursors;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void readLensSettings();
    void fit();
    void zoomStep(bool in);
    void scrollBy(QPoint delta);
    void setSelectMode(bool on);
    void cursorRule();
    void mouseMove(QMouseEvent *event);
    bool mousePress(QMouseEvent *event);
    bool mouseRelease(QMouseEvent *event);
    void startLens(QPoint pointer);
    void moveLens(QPoint pointer);
    void endLens();
    void prepareMagnifiedCopy();
    QRect pictureRectInView() const;
    void confineToPicture();
    void showInfoPanel(bool show);

    const TProgramSettings &m_settings;
    InputService *m_input;
    PreviewView *m_view = nullptr;
    ViewerLens *m_lens = nullptr;
    ViewerInfoPanel *m_info = nullptr;
    QPropertyAnimation m_infoSlide;
    QRubberBand *m_band = nullptr;
    QPoint m_bandStart;

    ViewerRules::LensSettings m_lensSettings;
    bool m_lensActive = false;
    bool m_buttonHeld = false;
    bool m_selectMode = false;
    bool m_infoShown = false;
    bool m_confined = false;
    bool m_magnifiedReady = false;
    double m_magnifiedWith = 0;
    bool m_magnifiedSmooth = true;
    double m_magnification = 1;
};
