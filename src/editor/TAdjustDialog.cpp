/*
 * Builds a colour adjustment dialog from an AdjustDialogDesign: before and after thumbnails of the
 * selection bitmap, one slider row per design slider, a keep-settings box, a progress bar and
 * buttons. Each slider move rewrites its value box and, once the dialog has been shown, restarts a
 * 10 ms single-shot timer whose timeout reapplies the adjustment to a fresh copy of the before
 * thumbnail. The AdjustSession is created on first show. Holding the preview button hands the
 * values to the session, hides the dialog and watches the whole application for the left release.
 * OK applies non-neutral values through the session and writes the keep flag and values into the
 * dialog's own copy of the settings, and done ends any preview before closing the session.
 */
#include "editor/TAdjustDialog.h"

#include "common/DialogPlacement.h"
#include "editor/EditorCommands.h"
#include "editor/ImageDocument.h"
#include "platform/imaging/Resample.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QThread>
#include <QToolButton>

namespace {

constexpr int ClientWidth = 433;
// Slider row i has its top at 190 + 36·i, so the third row (i = 2) sits at 262.
constexpr int FirstSliderTop = 190;
constexpr int SliderPitch = 36;

// With divisor 1 the raw integer is shown; otherwise one decimal of value / divisor, so the BCG
// third slider's 250 with divisor 100 shows "2.5".
QString valueText(int value, int divisor)
{
    return divisor == 1 ? QString::number(value) : QString::number(double(value) / divisor, 'f', 1);
}

// The label is 2 pixels wider and taller than ThumbnailSize, leaving room for the box frame around
// a full-size thumbnail; centring places narrower or shorter thumbnails in the middle.
QLabel *thumbnailView(QWidget *parent, int x)
{
    auto *view = new QLabel(parent);
    view->setGeometry(
        x, 26, TAdjustDialog::ThumbnailSize.width() + 2, TAdjustDialog::ThumbnailSize.height() + 2);
    view->setFrameShape(QFrame::Box);
    view->setAlignment(Qt::AlignCenter);
    view->setAutoFillBackground(true);
    return view;
}

} // namespace

// The timer is single-shot at 10 ms, so a burst of slider changes ends in one thumbnail update.
// The session is not created here but on first show.
TAdjustDialog::TAdjustDialog(const AdjustDialogDesign &design, ImageDocument &document,
    const TProgramSettings &settings, QRgb background, QWidget *parent)
    : QDialog(parent), m_design(design), m_document(document), m_settings(settings), m_background(background)
{
    setObjectName(QString::fromLatin1(design.objectName));
    setWindowTitle(design.title);
    m_sliderTimer.setSingleShot(true);
    m_sliderTimer.setInterval(10);
    connect(&m_sliderTimer, &QTimer::timeout, this, &TAdjustDialog::updateAfterThumbnail);
    buildControls();
}

TAdjustDialog::~TAdjustDialog() = default;

void TAdjustDialog::buildControls()
{
    const int sliderCount = int(m_design.sliders.size());
    // A single slider gets a shorter client area; the keep row sits 72 and the buttons 40 above
    // its bottom.
    const int clientHeight = sliderCount == 1 ? 308 : 380;

    auto *before = new QLabel(QStringLiteral("之前"), this);
    before->setGeometry(12, 6, 100, 18);
    m_beforeView = thumbnailView(this, 12);
    m_beforeView->setObjectName(QStringLiteral("BeforeView"));
    auto *after = new QLabel(QStringLiteral("之后"), this);
    after->setGeometry(ClientWidth - 214, 6, 100, 18);
    m_afterView = thumbnailView(this, ClientWidth - 214);
    m_afterView->setObjectName(QStringLiteral("AfterView"));

    for (int i = 0; i < sliderCount; ++i) {
        const AdjustDialogDesign::Slider &sliderDesign = m_design.sliders[std::size_t(i)];
        const int top = FirstSliderTop + i * SliderPitch;
        auto *caption = new QLabel(sliderDesign.caption, this);
        caption->setGeometry(12, top + 2, 84, 20);
        auto *slider = new QSlider(Qt::Horizontal, this);
        slider->setObjectName(QStringLiteral("Slider%1").arg(i + 1));
        slider->setRange(sliderDesign.minimum, sliderDesign.maximum);
        // The slider is set to its neutral value before valueChanged is connected below, so this
        // call runs no sliderMoved.
        slider->setValue(neutralValues(m_design.kind)[std::size_t(i)]);
        slider->setGeometry(98, top, 228, 24);
        auto *box = new QLineEdit(this);
        box->setReadOnly(true);
        box->setAlignment(Qt::AlignRight);
        box->setGeometry(334, top, 64, 24);
        auto *up = new QToolButton(this);
        up->setArrowType(Qt::UpArrow);
        up->setGeometry(400, top, 20, 12);
        auto *down = new QToolButton(this);
        down->setArrowType(Qt::DownArrow);
        down->setGeometry(400, top + 12, 20, 12);
        // Each lambda captures its row index i, which matches the slider's position in m_sliders
        // and m_valueBoxes because of the push_back order below.
        connect(up, &QToolButton::clicked, this, [this, i] { arrowClick(i, 1); });
        connect(down, &QToolButton::clicked, this, [this, i] { arrowClick(i, -1); });
        connect(slider, &QSlider::valueChanged, this, [this, i] { sliderMoved(i); });
        m_sliders.push_back(slider);
        m_valueBoxes.push_back(box);
    }

    const int keepTop = clientHeight - 72;
    m_keep = new QCheckBox(QStringLiteral("保持设置"), this);
    m_keep->setObjectName(QStringLiteral("KeepSettings"));
    m_keep->setGeometry(12, keepTop, 100, 22);
    m_progressLabel = new QLabel(QStringLiteral("进度:"), this);
    m_progressLabel->setGeometry(130, keepTop + 2, 44, 18);
    m_progress = new QProgressBar(this);
    m_progress->setRange(0, 100);
    m_progress->setTextVisible(false);
    m_progress->setGeometry(176, keepTop + 2, ClientWidth - 188, 18);
    // Hidden and zeroed until a preview or OK runs.
    showProgress(false);

    const int buttonTop = clientHeight - 40;
    m_preview = new QPushButton(QStringLiteral("按下预览"), this);
    m_preview->setObjectName(QStringLiteral("BntPreview"));
    m_preview->setAutoDefault(false);
    m_preview->setGeometry(12, buttonTop, 96, 28);
    connect(m_preview, &QPushButton::pressed, this, &TAdjustDialog::previewPressed);
    auto *reset = new QPushButton(QStringLiteral("重置"), this);
    reset->setObjectName(QStringLiteral("BntReset"));
    reset->setAutoDefault(false);
    reset->setGeometry(114, buttonTop, 70, 28);
    connect(reset, &QPushButton::clicked, this, &TAdjustDialog::BntResetClick);
    m_ok = new QPushButton(QStringLiteral("确定"), this);
    m_ok->setObjectName(QStringLiteral("BntOK"));
    m_ok->setDefault(true);
    m_ok->setGeometry(ClientWidth - 172, buttonTop, 78, 28);
    connect(m_ok, &QPushButton::clicked, this, &TAdjustDialog::BntOKClick);
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_cancel->setObjectName(QStringLiteral("BntCancel"));
    m_cancel->setAutoDefault(false);
    m_cancel->setGeometry(ClientWidth - 88, buttonTop, 78, 28);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Fills every value box once, since the initial setValue happened before the connection;
    // m_shown is still false, so no timer starts.
    for (int i = 0; i < sliderCount; ++i)
        sliderMoved(i);
    SetDialogClientSize(this, ClientWidth, clientHeight);
    setFixedSize(size());
}

// Wider than 4:3 fits the width: 400 × 200 gives 800 < 1200, so 200 × round(200·200/400) = 200 ×
// 100. Otherwise the height: 300 × 400 gives 150 high and round(150·300/400) = 113 wide. The max
// keeps a very thin side at 1 pixel; an empty source gives an empty picture.
Picture TAdjustDialog::makeThumbnail(const Picture &source)
{
    if (source.isEmpty())
        return Picture();
    const double width = source.width();
    const double height = source.height();
    QSize size;
    if (4.0 * height < 3.0 * width)
        size = QSize(
            ThumbnailSize.width(), std::max(1, int(std::lround(ThumbnailSize.width() * height / width))));
    else
        size = QSize(
            std::max(1, int(std::lround(ThumbnailSize.height() * width / height))), ThumbnailSize.height());
    return Imaging::resample(source, size, Imaging::ResampleFilter::Linear);
}

void TAdjustDialog::showEvent(QShowEvent *event)
{
    // m_shown makes the setup run on the first show only.
    if (!m_shown)
        firstShow();
    QDialog::showEvent(event);
}

void TAdjustDialog::firstShow()
{
    CentreOnEditorMonitor(this, parentWidget());
    // Creating the session here, not in the constructor, ties it to a dialog that is actually
    // displayed.
    m_session = std::make_unique<AdjustSession>(m_document, m_design.kind);
    // The selection's box, with the editor's background colour outside its exact shape.
    m_thumbnail = makeThumbnail(EditorCommands(m_document).selectionBitmap(m_background));
    m_after = m_thumbnail;
    m_beforeView->setPixmap(QPixmap::fromImage(m_thumbnail.image()));
    m_afterView->setPixmap(QPixmap::fromImage(m_after.image()));

    // The member pointer picks which of the settings' keep flags belongs to this design.
    m_keep->setChecked(m_settings.*m_design.keepSettings);
    if (m_keep->isChecked()) {
        // These setValue calls reach sliderMoved while m_shown is still false, so no timer is
        // started and the thumbnail is updated directly below; m_shown is set last for that
        // reason.
        const AdjustValues last = m_design.lastValues(m_settings);
        for (std::size_t i = 0; i < m_sliders.size(); ++i)
            m_sliders[i]->setValue(last[i]);
        updateAfterThumbnail();
    }
    m_shown = true;
}

AdjustValues TAdjustDialog::values() const
{
    // Starting from the neutral values keeps the entries past the slider count neutral, as for the
    // single-slider sharpen/blur design.
    AdjustValues result = neutralValues(m_design.kind);
    for (std::size_t i = 0; i < m_sliders.size(); ++i)
        result[i] = m_sliders[i]->value();
    return result;
}

void TAdjustDialog::sliderMoved(int index)
{
    const AdjustDialogDesign::Slider &sliderDesign = m_design.sliders[std::size_t(index)];
    m_valueBoxes[std::size_t(index)]->setText(
        valueText(m_sliders[std::size_t(index)]->value(), sliderDesign.divisor));
    // Before the first show the timer stays idle, so building and restoring controls causes no
    // update.
    if (m_shown)
        m_sliderTimer.start();
}

void TAdjustDialog::arrowClick(int index, int direction)
{
    QSlider *slider = m_sliders[std::size_t(index)];
    // QSlider clamps to its range, so a step past the end stops at the limit; a changed value
    // reaches sliderMoved through valueChanged.
    slider->setValue(slider->value() + direction * m_design.sliders[std::size_t(index)].arrowStep);
}

void TAdjustDialog::updateAfterThumbnail()
{
    // Stopping the timer keeps a direct call from being followed by a second, redundant update.
    m_sliderTimer.stop();
    // Starting from a fresh copy of the before thumbnail stops adjustments from piling up on each
    // other.
    m_after = m_thumbnail;
    if (!m_after.isEmpty())
        applyAdjustment(m_design.kind, values(), m_after, QRegion(m_after.rect()));
    m_afterView->setPixmap(QPixmap::fromImage(m_after.image()));
}

void TAdjustDialog::BntResetClick()
{
    // Setting the neutral values fires sliderMoved, which restarts the timer once shown; the after
    // view is reset at once without waiting for it.
    const AdjustValues neutral = neutralValues(m_design.kind);
    for (std::size_t i = 0; i < m_sliders.size(); ++i)
        m_sliders[i]->setValue(neutral[i]);
    m_after = m_thumbnail;
    m_afterView->setPixmap(QPixmap::fromImage(m_after.image()));
}

void TAdjustDialog::showProgress(bool visible)
{
    m_progressLabel->setVisible(visible);
    m_progress->setVisible(visible);
    // Zeroing on hide makes the next run start from an empty bar.
    if (!visible)
        m_progress->setValue(0);
}

void TAdjustDialog::setProgress(int percent)
{
    m_progress->setValue(percent);
    // The bar is the only sign of life during the work: let it paint.
    m_progress->repaint();
}

void TAdjustDialog::previewPressed()
{
    // Without a session (not yet shown) or during a preview, a press does nothing.
    if (!m_session || m_previewing)
        return;
    m_previewing = true;
    showProgress(true);
    // The copy of a cached result is quick; its two short pauses let the bar be seen moving.
    const auto cachedSteps = [this](int percent) {
        if (percent == 20 || percent == 75)
            QThread::msleep(10);
        setProgress(percent);
    };
    // The first callback reports computed work and the second a cached result's copy.
    m_session->preview(
        values(), [this](int percent) { setProgress(percent); }, cachedSteps);
    showProgress(false);
    // The pointer's grab goes with the hidden window, so the editor window takes it and its
    // release ends the preview. QDialog's own hide would also end the modal run of exec(), so
    // only the widget is taken off screen.
    QWidget *editor = parentWidget() ? parentWidget()->window() : nullptr;
    QWidget::setVisible(false);
    QApplication::setOverrideCursor(Qt::BlankCursor);
    if (editor && editor->isVisible())
        editor->grabMouse();
    // Installed last, once the dialog is hidden and the grab is set, so the filter only sees the
    // release that belongs to this preview.
    qApp->installEventFilter(this);
}

bool TAdjustDialog::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sits on the application, so it sees the events of every object; only a left
    // release during a preview is taken, and returning true keeps it from any widget.
    if (m_previewing && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        previewReleased();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TAdjustDialog::previewReleased()
{
    // m_previewing makes a second call, such as the one from done, a no-op.
    if (!m_previewing)
        return;
    m_previewing = false;
    // The filter goes first so no further release reenters this method.
    qApp->removeEventFilter(this);
    if (QWidget *grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    m_session->endPreview();
    // Pairs with the BlankCursor set when the preview began.
    QApplication::restoreOverrideCursor();
    // The button never saw its own release, so it is raised by hand.
    m_preview->setDown(false);
    QWidget::setVisible(true);
}

void TAdjustDialog::BntOKClick()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const AdjustValues current = values();
    // Neutral values skip the session, so no work is done and no undo step is added.
    if (m_session && !isNeutral(m_design.kind, current)) {
        // The buttons are disabled while the session applies the adjustment.
        m_ok->setEnabled(false);
        m_cancel->setEnabled(false);
        m_preview->setEnabled(false);
        showProgress(true);
        const auto cachedSteps = [this](int percent) {
            if (percent == 20 || percent == 75)
                QThread::msleep(10);
            setProgress(percent);
        };
        m_session->apply(
            current, [this](int percent) { setProgress(percent); }, cachedSteps);
        showProgress(false);
    }
    m_settings.*m_design.keepSettings = m_keep->isChecked();
    // With keep unchecked the neutral values are stored, so the next dialog does not restore
    // these.
    m_design.storeValues(m_settings, m_keep->isChecked() ? current : neutralValues(m_design.kind));
    QApplication::restoreOverrideCursor();
    accept();
}

void TAdjustDialog::done(int result)
{
    // Reached from OK, Cancel and a close alike; a running preview is ended before its session is
    // closed.
    if (m_previewing)
        previewReleased();
    if (m_session)
        m_session->close();
    QDialog::done(result);
}

AdjustDialogDesign bcgDesign()
{
    // Slider fields in order: caption, minimum, maximum, arrow step, divisor.
    return {AdjustKind::BrightnessContrastGamma, "TAdjustColorBCG", QStringLiteral("亮度 对比度 灰度"),
        {{QStringLiteral("亮度:"), -100, 100, 1, 1}, {QStringLiteral("对比度:"), -100, 100, 1, 1},
            {QStringLiteral("灰度:"), 10, 1000, 10, 100}},
        &TProgramSettings::BCGKeepSettings,
        [](const TProgramSettings &s) {
            // LastGamma maps to the slider as LastGamma / 10 (1000 gives 100, shown as "1.0"), and
            // storing multiplies by 10 (slider 250 stores 2500).
            return AdjustValues {
                s.LastBrightness, s.LastContrast, int(std::lround(s.LastGamma / 1000.0 * 100))};
        },
        [](TProgramSettings &s, const AdjustValues &v) {
            s.LastBrightness = v[0];
            s.LastContrast = v[1];
            s.LastGamma = v[2] * 10;
        }};
}

AdjustDialogDesign hslDesign()
{
    return {AdjustKind::HueSaturationLightness, "TAdjustColorHSL", QStringLiteral("色度 饱和度 明度"),
        {{QStringLiteral("色度:"), -100, 100, 1, 1}, {QStringLiteral("饱和度:"), -100, 100, 1, 1},
            {QStringLiteral("明度:"), -100, 100, 10, 1}},
        &TProgramSettings::HSLKeepSettings,
        [](const TProgramSettings &s) {
            return AdjustValues {s.LastHue, s.LastSaturation, s.LastLightness};
        },
        [](TProgramSettings &s, const AdjustValues &v) {
            s.LastHue = v[0];
            s.LastSaturation = v[1];
            s.LastLightness = v[2];
        }};
}

AdjustDialogDesign rgbDesign()
{
    return {AdjustKind::RgbLevels, "TAdjustColorRGB", QStringLiteral("RGB 级别"),
        {{QStringLiteral("红:"), -255, 255, 1, 1}, {QStringLiteral("绿:"), -255, 255, 1, 1},
            {QStringLiteral("蓝:"), -255, 255, 10, 1}},
        &TProgramSettings::RGBKeepSettings,
        [](const TProgramSettings &s) {
            return AdjustValues {s.LastRed, s.LastGreen, s.LastBlue};
        },
        [](TProgramSettings &s, const AdjustValues &v) {
            s.LastRed = v[0];
            s.LastGreen = v[1];
            s.LastBlue = v[2];
        }};
}

AdjustDialogDesign sharpenBlurDesign()
{
    return {AdjustKind::SharpenBlur, "TSharpenBlur", QStringLiteral("锐化 / 模糊"),
        {{QStringLiteral("锐化 / 模糊:"), -10, 10, 1, 1}}, &TProgramSettings::SBKeepSettings,
        [](const TProgramSettings &s) {
            // Only the first slot is used; the two others are padded with 0 and never stored.
            return AdjustValues {s.LastSharpBlur, 0, 0};
        },
        [](TProgramSettings &s, const AdjustValues &v) { s.LastSharpBlur = v[0]; }};
}
