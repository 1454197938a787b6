#pragma once

#include "platform/picture/Picture.h"
#include "viewer/PreviewView.h"

#include <QDialog>
#include <QTimer>

#include <cstdint>

class QLabel;
class QPushButton;
class QToolButton;

// What the save options page hands the large comparison window.
struct FullPreviewInputs {
    Picture before; // the picture in the editor, unchanged
    Picture after; // the picture encoded with the chosen parameters and decoded again
    std::int64_t oldSize = 0; // bytes of the document's existing file, 0 when there is none
    std::int64_t newSize = 0; // bytes of the encoded result
    QPointF centrePoint; // picture point at the centre of the options page's "before" view
    double startZoom = 100; // the options page's zoom; the window starts at 100 or more
};

// "大预览窗口": the unchanged picture and the picture as it will be stored side by side over a
// whole monitor, zoomed and scrolled together. Holding the overlay button lays the stored version
// over the unchanged one so that quality loss shows. Closed by "关闭", Esc, a double click or the
// middle button in either view.
class TMyFullPreview : public QDialog {
    Q_OBJECT
public:
    static constexpr int TopBarHeight = 37;
    static constexpr int CaptionHeight = 18;
    static constexpr int CloseButtonRightGap = 80;
    static QString overlayHint();

    // `monitor` is the geometry of the monitor that holds the program's main window.
    TMyFullPreview(const FullPreviewInputs &inputs, const QRect &monitor, QWidget *parent = nullptr);

    PreviewView &leftView() { return *m_left; }
    PreviewView &rightView() { return *m_right; }
    PreviewView &overlayView() { return *m_overlay; }
    QToolButton *actualSizeButton() const { return m_actualSize; }
    QToolButton *fitButton() const { return m_fit; }
    QToolButton *overlayButton() const { return m_overlayButton; }
    QToolButton *zoomInButton() const { return m_zoomIn; }
    QToolButton *zoomOutButton() const { return m_zoomOut; }
    QPushButton *closeButton() const { return m_close; }
    QString oldSizeText() const;
    QString newSizeText() const;
    QString zoomText() const;
    bool syncEnabled() const { return m_syncEnabled; }

    // The button and key commands.
    void actualSize();
    void fitToWindow();
    void zoomLeftIn();
    void zoomLeftOut();
    void zoomLeftTo(double zoom);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Guard { Idle, LeftDriven, RightDriven };

    void buildTopBar();
    void layoutChildren();
    void firstActivation();
    void leftChanged();
    void rightChanged();
    void showOverlay();
    void hideOverlay();
    void showZoomText();

    FullPreviewInputs m_inputs;
    PreviewView *m_left = nullptr;
    PreviewView *m_right = nullptr;
    PreviewView *m_overlay = nullptr;
    QWidget *m_topBar = nullptr;
    QLabel *m_oldSizeCaption = nullptr;
    QLabel *m_oldSize = nullptr;
    QLabel *m_newSizeCaption = nullptr;
    QLabel *m_newSize = nullptr;
    QWidget *m_buttonGroup = nullptr;
    QToolButton *m_actualSize = nullptr;
    QToolButton *m_fit = nullptr;
    QToolButton *m_overlayButton = nullptr;
    QToolButton *m_zoomIn = nullptr;
    QToolButton *m_zoomOut = nullptr;
    QLabel *m_tip1 = nullptr;
    QLabel *m_tip2 = nullptr;
    QPushButton *m_close = nullptr;
    QLabel *m_beforeCaption = nullptr;
    QLabel *m_afterCaption = nullptr;
    QLabel *m_zoomText = nullptr;

    bool m_syncEnabled = false;
    bool m_activated = false;
    Guard m_guard = Guard::Idle;
    QTimer m_panModeTimer;
};
