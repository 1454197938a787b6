/*
 * Shows the adjustable save parameters of one file format next to a before-and-after preview of
 * the picture encoded with them. buildPage creates only the controls that format uses. params()
 * reads whichever of them exist over a copy of the input parameters, so the fields of other
 * formats pass through unchanged. Each control change marks the preview out of date and, unless
 * the preview is locked, restarts a 150 ms debounce that re-encodes through
 * SaveRules::encodeForPreview and updates the new size. The two views mirror each other's zoom and
 * origin. The full-screen button opens a TMyFullPreview on the current state and turns off the
 * views' mouse modes while it runs.
 */
#include "editor/TSaveOptionsDialog.h"

#include "editor/SaveRules.h"
#include "platform/codecs/Codecs.h"
#include "viewer/SizeText.h"
#include "viewer/ViewerIcons.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

// GIF gets palettes from 8 bits down to 1, each with one sample. PNG gets one true-colour entry
// first, with 4 samples when the picture has alpha, then the same eight palettes. PCX offers true
// colour and a single 8-bit palette. Any other type gets an empty list, and buildPage then adds no
// colour box.
QList<TSaveOptionsDialog::ColourChoice> TSaveOptionsDialog::colourChoices(FileType type, bool pictureHasAlpha)
{
    QList<ColourChoice> choices;
    auto palettes = [&](int maxBits) {
        for (int bits = maxBits; bits >= 1; --bits)
            choices.append({QStringLiteral("%1 色").arg(1 << bits), bits, 1});
    };
    const ColourChoice trueColour {QStringLiteral("真彩色 (24 位)"), 8, 3};
    switch (type) {
    case FileType::Gif:
        palettes(8);
        break;
    case FileType::Png:
        choices.append(
            pictureHasAlpha ? ColourChoice {QStringLiteral("真彩色 + Alpha (32 位)"), 8, 4} : trueColour);
        palettes(8);
        break;
    case FileType::Pcx:
        choices.append(trueColour);
        choices.append({QStringLiteral("256 色"), 8, 1});
        break;
    default:
        break;
    }
    return choices;
}

QString TSaveOptionsDialog::pageTitle(FileType type)
{
    switch (type) {
    case FileType::Bmp:
        return QStringLiteral("BMP 格式");
    case FileType::Gif:
        return QStringLiteral("GIF 格式");
    case FileType::Jpeg:
        return QStringLiteral("JPEG 格式");
    case FileType::Jpeg2000:
        return QStringLiteral("JPEG2000");
    case FileType::J2k:
        return QStringLiteral("JPEG2000 编码流");
    case FileType::Pcx:
        return QStringLiteral("PCX 格式");
    case FileType::Png:
        return QStringLiteral("PNG 格式");
    case FileType::Ppm:
        return QStringLiteral("PPM 格式");
    case FileType::Tga:
        return QStringLiteral("TGA 格式");
    case FileType::Tiff:
        return QStringLiteral("TIFF 格式");
    case FileType::Pdf:
        return QStringLiteral("Adobe PDF 格式");
    default:
        // Types without their own title here take the codec's format name.
        return Codecs::formatName(type);
    }
}

TSaveOptionsDialog::TSaveOptionsDialog(const Inputs &inputs, QWidget *parent)
    : QDialog(parent), m_inputs(inputs)
{
    setObjectName(QStringLiteral("SaveOptions"));
    setWindowTitle(QStringLiteral("参数预览"));
    setSizeGripEnabled(true);

    // Replaceable hook; by default the full preview runs modally through exec.
    runFullPreview = [](TMyFullPreview &window) { window.exec(); };

    // buildPage must run before refreshPreview at the end of the constructor, because params()
    // reads the controls it creates.
    auto *page = buildPage();

    m_before = new PreviewView(this);
    m_before->setObjectName(QStringLiteral("BeforeView"));
    m_after = new PreviewView(this);
    m_after->setObjectName(QStringLiteral("AfterView"));
    for (PreviewView *view : {m_before, m_after}) {
        view->setMinimumSize(300, 260);
        view->setBackgroundColor(QColor(200, 200, 200));
    }
    m_before->setPicture(inputs.picture);
    m_after->setPlaceholderText(QStringLiteral("无法预览"));
    // Each view's change copies its zoom and origin into the other; m_syncing stops the copy from
    // bouncing back.
    connect(m_before, &PreviewView::viewChanged, this, [this] { syncViews(m_before, m_after); });
    connect(m_after, &PreviewView::viewChanged, this, [this] { syncViews(m_after, m_before); });

    auto *views = new QGridLayout;
    views->addWidget(new QLabel(QStringLiteral("应用参数前"), this), 0, 0, Qt::AlignHCenter);
    views->addWidget(new QLabel(QStringLiteral("应用参数后"), this), 0, 1, Qt::AlignHCenter);
    views->addWidget(m_before, 1, 0);
    views->addWidget(m_after, 1, 1);
    views->setRowStretch(1, 1);
    m_oldSize = new QLabel(this);
    m_oldSize->setObjectName(QStringLiteral("OldSize"));
    m_newSizeLabel = new QLabel(this);
    m_newSizeLabel->setObjectName(QStringLiteral("NewSize"));
    m_originalQuality = new QLabel(this);
    m_originalQuality->setObjectName(QStringLiteral("OriginalQuality"));
    views->addWidget(m_oldSize, 2, 0);
    views->addWidget(m_newSizeLabel, 2, 1);
    views->addWidget(m_originalQuality, 3, 0);
    auto *tip = new QLabel(QStringLiteral("提示: 滚动鼠标滚轮进行缩放，拖动以移动图象"), this);
    tip->setEnabled(false);
    views->addWidget(tip, 3, 1);

    m_lock = new QCheckBox(QStringLiteral("锁定预览"), this);
    m_lock->setObjectName(QStringLiteral("LockPreview"));
    m_lock->setToolTip(QStringLiteral("选中后，更改参数时预览不会自动更新"));
    m_refresh = new QPushButton(QStringLiteral("预览"), this);
    m_refresh->setObjectName(QStringLiteral("BntPreview"));
    m_refresh->setAutoDefault(false);
    m_fullScreen
        = new QPushButton(ViewerIcons::icon(ViewerIcons::Glyph::FullScreen), QStringLiteral("全屏"), this);
    m_fullScreen->setObjectName(QStringLiteral("BntFullScreen"));
    m_fullScreen->setAutoDefault(false);
    connect(m_refresh, &QPushButton::clicked, this, &TSaveOptionsDialog::refreshPreview);
    connect(m_fullScreen, &QPushButton::clicked, this, &TSaveOptionsDialog::openFullScreen);
    connect(m_lock, &QCheckBox::toggled, this, [this](bool locked) {
        // Unlocking catches up at once if a parameter changed while the preview was locked.
        if (!locked && m_outOfDate)
            refreshPreview();
    });

    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole)
        ->setObjectName(QStringLiteral("BntOK"));
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("BntCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *left = new QVBoxLayout;
    left->addWidget(page);
    left->addStretch(1);
    left->addWidget(m_lock);
    auto *previewButtons = new QHBoxLayout;
    previewButtons->addWidget(m_refresh);
    previewButtons->addWidget(m_fullScreen);
    left->addLayout(previewButtons);

    auto *top = new QHBoxLayout;
    top->addLayout(left, 0);
    top->addLayout(views, 1);
    auto *main = new QVBoxLayout(this);
    main->addLayout(top, 1);
    main->addWidget(buttons);

    m_oldSize->setText(QStringLiteral("原始文件大小: ") + SizeText(inputs.oldSize));
    m_newSizeLabel->setText(QStringLiteral("新文件大小: ---"));
    m_originalQuality->setText(QStringLiteral("原始 JPEG 品质: ")
        + (inputs.originalJpegQuality >= 1 && inputs.originalJpegQuality <= 100
                ? QString::number(inputs.originalJpegQuality)
                : QStringLiteral("N/A")));

    m_debounce.setSingleShot(true);
    // Changes that come less than 150 ms apart restart the timer, so a drag on the quality slider
    // encodes only once it pauses.
    m_debounce.setInterval(150);
    connect(&m_debounce, &QTimer::timeout, this, &TSaveOptionsDialog::refreshPreview);
    m_panModeTimer.setSingleShot(true);
    m_panModeTimer.setInterval(200);
    // Puts both views back in pan mode; openFullScreen turns the mode off and starts this timer
    // after the full preview returns.
    connect(&m_panModeTimer, &QTimer::timeout, this, [this] {
        m_before->setMouseMode(PreviewView::MouseMode::Pan);
        m_after->setMouseMode(PreviewView::MouseMode::Pan);
    });

    resize(900, 520);
    // The first preview is encoded at once, so the new size is shown from the start.
    refreshPreview();
    // Start with the whole picture in sight.
    QTimer::singleShot(0, this, [this] { m_before->setZoom(std::min(m_before->FitZoom(), 100.0)); });
}

QWidget *TSaveOptionsDialog::buildPage()
{
    const FileType type = m_inputs.type;
    const FormatParams &p = m_inputs.params;
    auto *box = new QGroupBox(pageTitle(type), this);
    box->setObjectName(QStringLiteral("FormatPage"));
    box->setMinimumWidth(250);
    auto *form = new QFormLayout(box);

    if (type == FileType::Jpeg) {
        m_quality = new QSpinBox(box);
        m_quality->setObjectName(QStringLiteral("JpegQuality"));
        m_quality->setRange(1, 100);
        // The stored quality is clamped into the spin box range before it is shown.
        m_quality->setValue(std::clamp(p.jpegQuality, 1, 100));
        m_qualitySlider = new QSlider(Qt::Horizontal, box);
        m_qualitySlider->setRange(1, 100);
        m_qualitySlider->setValue(m_quality->value());
        // The slider and the spin box set each other, and the loop ends because valueChanged fires
        // only on a real change; only the spin box reports to parameterChanged, so one edit
        // refreshes once.
        connect(m_qualitySlider, &QSlider::valueChanged, m_quality, &QSpinBox::setValue);
        connect(m_quality, &QSpinBox::valueChanged, m_qualitySlider, &QSlider::setValue);
        connect(m_quality, &QSpinBox::valueChanged, this, &TSaveOptionsDialog::parameterChanged);
        form->addRow(QStringLiteral("品质:"), m_quality);
        form->addRow(m_qualitySlider);
        auto *hint = new QLabel(QStringLiteral("品质越高，文件越大。"), box);
        hint->setWordWrap(true);
        form->addRow(hint);
    }

    const QList<ColourChoice> colours = colourChoices(type, m_inputs.picture.hasAlpha());
    if (!colours.isEmpty()) {
        m_colours = new QComboBox(box);
        m_colours->setObjectName(QStringLiteral("Colours"));
        // The last matching entry wins, and with no match the first entry stays selected. Example:
        // for PNG without alpha and parameters of 8 bits and 4 samples, no entry matches exactly,
        // but the second test still picks true colour at index 0. Parameters of 8 bits and 1
        // sample pick the 256-colour entry at index 1.
        int current = 0;
        for (int i = 0; i < colours.size(); ++i) {
            m_colours->addItem(colours[i].text);
            if (colours[i].bitsPerSample == p.bitsPerSample
                && colours[i].samplesPerPixel == p.samplesPerPixel)
                current = i;
            // True colour with or without alpha is the same choice.
            if (colours[i].samplesPerPixel >= 3 && p.samplesPerPixel >= 3)
                current = i;
        }
        m_colours->setCurrentIndex(current);
        connect(m_colours, &QComboBox::currentIndexChanged, this, &TSaveOptionsDialog::parameterChanged);
        form->addRow(QStringLiteral("颜色:"), m_colours);
    }

    if (type == FileType::Jpeg2000 || type == FileType::J2k) {
        m_rate = new QDoubleSpinBox(box);
        m_rate->setObjectName(QStringLiteral("J2kRate"));
        m_rate->setDecimals(3);
        // The rate runs from 0.001 to 1 in three decimals, and the stored value is clamped into
        // that range.
        m_rate->setRange(0.001, 1.0);
        m_rate->setSingleStep(0.01);
        m_rate->setValue(std::clamp(p.j2kRate, 0.001, 1.0));
        connect(m_rate, &QDoubleSpinBox::valueChanged, this, &TSaveOptionsDialog::parameterChanged);
        form->addRow(QStringLiteral("压缩率:"), m_rate);
        auto *hint = new QLabel(QStringLiteral("文件大小与未压缩大小之比 (1 = 无损)。"), box);
        hint->setWordWrap(true);
        form->addRow(hint);
    }

    if (type == FileType::Pdf) {
        auto points = [box](int value, const char *name) {
            auto *spin = new QSpinBox(box);
            spin->setObjectName(QLatin1String(name));
            spin->setRange(1, 14400);
            spin->setSuffix(QStringLiteral(" 点"));
            spin->setValue(std::clamp(value, 1, 14400));
            return spin;
        };
        // A paper side that is zero or negative in the parameters starts at 595 by 842 points; any
        // side is held between 1 and 14400.
        const int w = p.pdfPaperWidth > 0 ? p.pdfPaperWidth : 595;
        const int h = p.pdfPaperHeight > 0 ? p.pdfPaperHeight : 842;
        m_pdfWidth = points(w, "PdfWidth");
        m_pdfHeight = points(h, "PdfHeight");
        form->addRow(QStringLiteral("页面宽度:"), m_pdfWidth);
        form->addRow(QStringLiteral("页面高度:"), m_pdfHeight);
        form->addRow(QStringLiteral("压缩:"), new QLabel(QStringLiteral("JPEG (品质 90)"), box));
        connect(m_pdfWidth, &QSpinBox::valueChanged, this, &TSaveOptionsDialog::parameterChanged);
        connect(m_pdfHeight, &QSpinBox::valueChanged, this, &TSaveOptionsDialog::parameterChanged);
    }

    // The note appears when none of the four control groups was created; BMP, for example, has no
    // quality, colour, rate or paper control.
    if (!m_quality && !m_colours && !m_rate && !m_pdfWidth) {
        auto *none = new QLabel(QStringLiteral("此格式没有可调整的参数。"), box);
        none->setWordWrap(true);
        form->addRow(none);
    }
    return box;
}

FormatParams TSaveOptionsDialog::params() const
{
    // Starting from the input parameters keeps fields this page has no control for; fileType is
    // always set to the page's type.
    FormatParams p = m_inputs.params;
    p.fileType = m_inputs.type;
    if (m_quality)
        p.jpegQuality = m_quality->value();
    if (m_colours) {
        // The list is rebuilt with the same arguments buildPage used, so the combo index points to
        // the same entry.
        const QList<ColourChoice> colours = colourChoices(m_inputs.type, m_inputs.picture.hasAlpha());
        const int i = m_colours->currentIndex();
        if (i >= 0 && i < colours.size()) {
            p.bitsPerSample = colours[i].bitsPerSample;
            p.samplesPerPixel = colours[i].samplesPerPixel;
        }
    }
    if (m_rate)
        p.j2kRate = m_rate->value();
    if (m_pdfWidth) {
        p.pdfPaperWidth = m_pdfWidth->value();
        p.pdfPaperHeight = m_pdfHeight->value();
    }
    return p;
}

void TSaveOptionsDialog::parameterChanged()
{
    m_outOfDate = true;
    // While the preview is locked, a change is only noted; unlocking or the full-screen button
    // refreshes it later.
    if (!m_lock->isChecked())
        m_debounce.start();
}

void TSaveOptionsDialog::refreshPreview()
{
    // Stopping the debounce keeps a pending timeout from encoding the same parameters again after
    // a direct call.
    m_debounce.stop();
    const SaveRules::EncodedPreview preview = SaveRules::encodeForPreview(m_inputs.picture, params());
    m_newSize = preview.size;
    m_afterPicture = preview.after;
    m_after->setPicture(preview.after);
    // The new view shows the same place as the old one.
    syncViews(m_before, m_after);
    m_newSizeLabel->setText(QStringLiteral("新文件大小: ") + SizeText(preview.size));
    m_outOfDate = false;
}

void TSaveOptionsDialog::syncViews(PreviewView *from, PreviewView *to)
{
    // A view change raised by the setZoom or setViewOrigin below returns here instead of syncing
    // back.
    if (m_syncing)
        return;
    m_syncing = true;
    to->setZoom(from->zoom());
    to->setViewOrigin(from->viewOrigin());
    m_syncing = false;
}

QString TSaveOptionsDialog::oldSizeText() const
{
    return m_oldSize->text();
}

QString TSaveOptionsDialog::newSizeText() const
{
    return m_newSizeLabel->text();
}

QString TSaveOptionsDialog::originalQualityText() const
{
    return m_originalQuality->text();
}

FullPreviewInputs TSaveOptionsDialog::fullPreviewInputs() const
{
    FullPreviewInputs in;
    in.before = m_inputs.picture;
    in.after = m_afterPicture;
    in.oldSize = m_inputs.oldSize;
    in.newSize = m_newSize;
    // The full preview opens at the zoom of the before view and centred on the picture point that
    // view shows.
    in.centrePoint = m_before->centrePicturePoint();
    in.startZoom = m_before->zoom();
    return in;
}

void TSaveOptionsDialog::openFullScreen()
{
    // An outdated preview is encoded first, so the full screen compares the current parameters.
    if (m_outOfDate)
        refreshPreview();
    QRect monitor = m_inputs.mainMonitor;
    // An empty monitor falls back to the primary screen, or to 1024 by 768 at the origin when
    // there is none.
    if (monitor.isEmpty()) {
        const QScreen *screen = QGuiApplication::primaryScreen();
        monitor = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    }
    m_panModeTimer.stop();
    // Both views leave pan mode while the full preview runs; the timer started afterwards turns it
    // back on.
    m_before->setMouseMode(PreviewView::MouseMode::None);
    m_after->setMouseMode(PreviewView::MouseMode::None);
    {
        TMyFullPreview window(fullPreviewInputs(), monitor, this);
        runFullPreview(window);
    }
    m_panModeTimer.start();
}
