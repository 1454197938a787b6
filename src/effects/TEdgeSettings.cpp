/*
 * Builds the edge and watermark dialog from fixed geometry, fills it from its own copy of the
 * settings on first show, and redraws the preview whenever a control changes. On OK it writes the
 * controls back into that copy. m_previewReady stops rebuilds while many controls are set at once,
 * and each bulk load sets it again before one final rebuild. m_offset holds the watermark's shift
 * from the preset position chosen in the combo box. m_watermarkImage caches the loaded watermark
 * between rebuilds and is read from disk only when the file or its tick changes.
 */
#include "effects/TEdgeSettings.h"

#include "common/DialogPlacement.h"
#include "common/NumberEdit.h"
#include "effects/EdgeEffects.h"
#include "effects/EdgePreview.h"
#include "effects/Watermark.h"
#include "settings/TProgramSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>

namespace {

constexpr int ClientWidth = 594;
constexpr int ClientHeight = 542;
// The height of the UseEffects row. In editor mode that row is hidden, the dialog is made shorter
// by this amount, and the widgets below it move up by the same amount.
constexpr int EditorModeShift = 29;
// The preview widget's size. The grey sample and the canvas used for preset watermark positions
// are both 10 pixels smaller in each direction.
constexpr QSize PreviewSize(560, 283);
const QString PreviewTitle = QStringLiteral("预览");
const QString PreviewTitleWithHint = QStringLiteral("预览 (提示: 水印图像可以用鼠标拖动)");

// Both bounds are inclusive, so inRange(0, 0, 2) is true.
bool inRange(int value, int low, int high)
{
    return value >= low && value <= high;
}

// Makes a right-aligned label 22 pixels high. The label is owned by its Qt parent, so the pointer
// is not kept.
QLabel *label(const QString &text, QWidget *parent, int x, int y, int width)
{
    auto *result = new QLabel(text, parent);
    result->setGeometry(x, y, width, 22);
    result->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return result;
}

// The picture-open dialog's filter: every format together, then one entry per format.
QString watermarkFilter()
{
    struct Format {
        const char *name;
        const char *patterns;
    };
    const Format formats[] = {
        {"JPEG", "*.jpg *.jpe *.jpeg"}, {"BMP", "*.bmp"},          {"GIF", "*.gif"},   {"TIFF", "*.tif *.tiff"},
        {"CUR", "*.cur"},               {"ICO", "*.ico"},          {"PNG", "*.png"},   {"PCX", "*.pcx"},
        {"JPEG 2000", "*.jp2 *.j2k"},   {"TGA", "*.tga"},          {"PPM", "*.ppm"},   {"WMF", "*.wmf"},
    };
    // `all` collects every pattern for the combined first entry, giving "所有格式 (*.jpg *.jpe *.jpeg
    // *.bmp …)". Each following entry is separated by ";;", as Qt's filter syntax requires.
    QStringList all;
    QStringList entries;
    for (const Format &format : formats) {
        all << QLatin1String(format.patterns);
        entries << QStringLiteral("%1 (%2)").arg(QLatin1String(format.name), QLatin1String(format.patterns));
    }
    return QStringLiteral("所有格式 (%1);;").arg(all.join(QLatin1Char(' '))) + entries.join(QStringLiteral(";;"));
}

} // namespace

// Replaces each field that lies outside its inclusive range with a default and leaves in-range
// values as they are. For example, a TornEdgeBorder of 3 becomes 2.
void correctEdgeSettings(TProgramSettings &settings)
{
    if (!inRange(settings.DropShadowSize, 1, 10))
        settings.DropShadowSize = 3;
    if (!inRange(settings.DropShadowBlur, 1, 10))
        settings.DropShadowBlur = 3;
    if (!inRange(settings.DropShadowDark, 1, 10))
        settings.DropShadowDark = 7;
    if (!inRange(settings.TornEdgeSize, 1, 30))
        settings.TornEdgeSize = 10;
    if (!inRange(settings.TornEdgeBorder, 0, 2))
        settings.TornEdgeBorder = 2;
    if (!inRange(settings.WatermarkPos, 0, 6))
        settings.WatermarkPos = 6;
    if (!inRange(settings.WatermarkX, -1000, 1000))
        settings.WatermarkX = 0;
    if (!inRange(settings.WatermarkY, -1000, 1000))
        settings.WatermarkY = 0;
    if (!inRange(settings.WatermarkTrans, 0, 10))
        settings.WatermarkTrans = 9;
}

// Only creates and lays out the widgets. No setting reaches a control until the first show, when
// FormShow runs.
TEdgeSettings::TEdgeSettings(const TProgramSettings &settings, bool editorMode, const QWidget *anchor, QWidget *parent)
    : QDialog(parent), programFolder(QCoreApplication::applicationDirPath()), m_settings(settings),
      m_editorMode(editorMode), m_anchor(anchor)
{
    setWindowTitle(QStringLiteral("边缘 / 水印"));
    setObjectName(QStringLiteral("TEdgeSettings"));

    m_useEffects = new QCheckBox(QStringLiteral("自动应用已选中的效果"), this);
    m_useEffects->setObjectName(QStringLiteral("UseEffects"));
    QFont bold = m_useEffects->font();
    bold.setBold(true);
    m_useEffects->setFont(bold);
    m_useEffects->setGeometry(14, 8, 560, 22);

    m_effectsGroup = new QGroupBox(QStringLiteral("效果"), this);
    m_effectsGroup->setGeometry(10, 34, 574, 166);

    // Shadow row.
    m_useDropShadow = new QCheckBox(QStringLiteral("阴影"), m_effectsGroup);
    m_useDropShadow->setObjectName(QStringLiteral("UseDropShadow"));
    m_useDropShadow->setGeometry(14, 24, 100, 24);
    // A container for the row's number boxes, so applyVisibility can hide the whole row with one
    // call. The tear and watermark rows use the same pattern.
    m_shadowControls = new QWidget(m_effectsGroup);
    m_shadowControls->setGeometry(114, 22, 450, 28);
    label(QStringLiteral("深度 :"), m_shadowControls, 0, 3, 50);
    m_dropShadowSize = new NumberEdit(1, 10, 3, m_shadowControls);
    m_dropShadowSize->setObjectName(QStringLiteral("DropShadowSize"));
    m_dropShadowSize->setGeometry(56, 1, 60, 26);
    label(QStringLiteral("模糊 :"), m_shadowControls, 130, 3, 50);
    m_dropShadowBlur = new NumberEdit(1, 10, 3, m_shadowControls);
    m_dropShadowBlur->setObjectName(QStringLiteral("DropShadowBlur"));
    m_dropShadowBlur->setGeometry(186, 1, 60, 26);
    label(QStringLiteral("暗度 :"), m_shadowControls, 260, 3, 50);
    m_dropShadowDark = new NumberEdit(1, 10, 8, m_shadowControls);
    m_dropShadowDark->setObjectName(QStringLiteral("DropShadowDark"));
    m_dropShadowDark->setGeometry(316, 1, 60, 26);

    // Torn edge row.
    m_useTornEdge = new QCheckBox(QStringLiteral("撕裂边缘"), m_effectsGroup);
    m_useTornEdge->setObjectName(QStringLiteral("UseTornEdge"));
    m_useTornEdge->setGeometry(14, 58, 100, 24);
    m_tearControls = new QWidget(m_effectsGroup);
    m_tearControls->setGeometry(114, 56, 450, 28);
    label(QStringLiteral("大小 :"), m_tearControls, 0, 3, 50);
    m_tornEdgeSize = new NumberEdit(1, 30, 10, m_tearControls);
    m_tornEdgeSize->setObjectName(QStringLiteral("TornEdgeSize"));
    m_tornEdgeSize->setGeometry(56, 1, 60, 26);
    label(QStringLiteral("边缘 :"), m_tearControls, 130, 3, 50);
    m_tornEdgeBorder = new QComboBox(m_tearControls);
    m_tornEdgeBorder->setObjectName(QStringLiteral("TornEdgeBorder"));
    // The index order here is what TornEdgeBorder stores. rebuildPreview passes index + 1 as the
    // number of torn sides.
    m_tornEdgeBorder->addItems({QStringLiteral("下"), QStringLiteral("右"), QStringLiteral("下右")});
    m_tornEdgeBorder->setGeometry(186, 1, 90, 26);

    // Watermark rows.
    m_useWatermark = new QCheckBox(QStringLiteral(" 水印图像"), m_effectsGroup);
    m_useWatermark->setObjectName(QStringLiteral("UseWatermark"));
    m_useWatermark->setGeometry(14, 92, 100, 24);
    m_watermarkControls = new QWidget(m_effectsGroup);
    m_watermarkControls->setGeometry(114, 90, 456, 66);
    m_watermarkFile = new QLineEdit(m_watermarkControls);
    m_watermarkFile->setObjectName(QStringLiteral("WatermarkFile"));
    // Read-only, so the path changes only through "..." or the default logo in UseWatermarkClick.
    m_watermarkFile->setReadOnly(true);
    m_watermarkFile->setGeometry(6, 1, 400, 26);
    m_browse = new QToolButton(m_watermarkControls);
    m_browse->setObjectName(QStringLiteral("BntBrowse"));
    m_browse->setText(QStringLiteral("..."));
    m_browse->setToolTip(QStringLiteral("选择图像文件"));
    m_browse->setGeometry(410, 1, 36, 26);
    label(QStringLiteral("位置 :"), m_watermarkControls, 0, 37, 50);
    m_watermarkPos = new QComboBox(m_watermarkControls);
    m_watermarkPos->setObjectName(QStringLiteral("WatermarkPos"));
    // The seven indices are what WatermarkPos stores, and they are passed unchanged to
    // Watermark::presetPosition.
    m_watermarkPos->addItems({QStringLiteral("上左"), QStringLiteral("上中"), QStringLiteral("上右"),
                              QStringLiteral("居中"), QStringLiteral("下左"), QStringLiteral("下中"),
                              QStringLiteral("下右")});
    m_watermarkPos->setGeometry(56, 35, 80, 26);
    m_offsetLabel = new QLabel(m_watermarkControls);
    m_offsetLabel->setObjectName(QStringLiteral("OffsetLabel"));
    m_offsetLabel->setGeometry(146, 37, 150, 22);
    label(QStringLiteral("不透明度 :"), m_watermarkControls, 290, 37, 80);
    m_watermarkTrans = new NumberEdit(1, 10, 8, m_watermarkControls);
    m_watermarkTrans->setObjectName(QStringLiteral("WatermarkTrans"));
    m_watermarkTrans->setGeometry(376, 35, 60, 26);

    m_previewGroup = new QGroupBox(PreviewTitle, this);
    m_previewGroup->setGeometry(10, 204, 574, 302);
    m_preview = new EdgePreview(m_previewGroup);
    m_preview->setObjectName(QStringLiteral("Preview"));
    m_preview->setGeometry(7, 16, PreviewSize.width(), PreviewSize.height());

    m_reset = new QPushButton(QStringLiteral("重置"), this);
    m_reset->setObjectName(QStringLiteral("BntReset"));
    m_reset->setGeometry(10, 508, 90, 28);
    m_reset->setAutoDefault(false);
    m_ok = new QPushButton(QStringLiteral("确定"), this);
    m_ok->setObjectName(QStringLiteral("BntOK"));
    m_ok->setGeometry(398, 508, 90, 28);
    // Enter triggers OK. Reset and Cancel are kept from becoming the default button.
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_cancel->setObjectName(QStringLiteral("BntCancel"));
    m_cancel->setGeometry(494, 508, 90, 28);
    m_cancel->setAutoDefault(false);

    // The default chooser opens in the current file's folder. It returns an empty string when
    // cancelled, which BntBrowseClick treats as no change.
    chooseWatermarkFile = [this](const QString &current) {
        return QFileDialog::getOpenFileName(this, QString(), QFileInfo(current).absolutePath(), watermarkFilter());
    };

    // The master switch only changes what is visible. It does not change the drawing, so the
    // preview is not rebuilt.
    connect(m_useEffects, &QCheckBox::toggled, this, [this] { applyVisibility(); });
    for (QCheckBox *box : {m_useDropShadow, m_useTornEdge}) {
        connect(box, &QCheckBox::toggled, this, [this] {
            applyVisibility();
            rebuildPreview(false);
        });
    }
    // This handler may fill in a default logo path and must reload the image, so it is more than a
    // plain rebuild.
    connect(m_useWatermark, &QCheckBox::toggled, this, &TEdgeSettings::UseWatermarkClick);
    for (NumberEdit *edit : {m_dropShadowSize, m_dropShadowBlur, m_dropShadowDark, m_tornEdgeSize, m_watermarkTrans})
        connect(edit, &NumberEdit::numberChanged, this, [this] { rebuildPreview(false); });
    // These signals also fire while loadControls or BntResetClick set indices. m_previewReady
    // makes the resulting rebuilds return at once.
    connect(m_tornEdgeBorder, &QComboBox::currentIndexChanged, this, [this] { rebuildPreview(false); });
    connect(m_watermarkPos, &QComboBox::currentIndexChanged, this, &TEdgeSettings::WatermarkPosChange);
    connect(m_browse, &QToolButton::clicked, this, &TEdgeSettings::BntBrowseClick);
    // Emitted when the user drags the watermark in the preview. The drop point is turned back into
    // an offset.
    connect(m_preview, &EdgePreview::watermarkMoved, this, &TEdgeSettings::previewWatermarkMoved);
    connect(m_reset, &QPushButton::clicked, this, &TEdgeSettings::BntResetClick);
    connect(m_ok, &QPushButton::clicked, this, &TEdgeSettings::BntOKClick);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

TEdgeSettings::~TEdgeSettings() = default;

void TEdgeSettings::showEvent(QShowEvent *event)
{
    // Setup runs on the first show only. Running it again would reload the controls and move the
    // editor-mode widgets up a second time.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
    QDialog::showEvent(event);
}

// Reached through accept, reject and closing the window, so the image is always released.
void TEdgeSettings::done(int result)
{
    // The watermark may be a large picture; it is not kept once the dialog closes.
    m_preview->clearWatermarkLayer();
    m_watermarkImage = Picture();
    QDialog::done(result);
}

void TEdgeSettings::FormShow()
{
    SetDialogClientSize(this, ClientWidth, m_editorMode ? ClientHeight - EditorModeShift : ClientHeight);
    // Fixes the size after the client area is set, so the absolute layout cannot be stretched.
    setFixedSize(size());
    CentreOnMonitorOf(this, m_anchor);
    if (m_editorMode) {
        m_ok->setText(QStringLiteral("应用"));
        m_useEffects->hide();
        // Closes the gap left by the hidden UseEffects check box.
        for (QWidget *widget : {static_cast<QWidget *>(m_effectsGroup), static_cast<QWidget *>(m_previewGroup),
                                static_cast<QWidget *>(m_reset), static_cast<QWidget *>(m_ok),
                                static_cast<QWidget *>(m_cancel)})
            widget->move(widget->x(), widget->y() - EditorModeShift);
    }
    // Correcting first keeps the combo indices and numbers in range when they are loaded. The
    // changes stay in m_settings even if the dialog is cancelled.
    correctEdgeSettings(m_settings);
    loadControls();
    applyVisibility();
    // Enabled only after every control is loaded, so the one rebuild below runs with
    // reloadWatermark true and reads the watermark file.
    m_previewReady = true;
    rebuildPreview(true);
}

void TEdgeSettings::loadControls()
{
    // Stops the signals from the setters below from rebuilding the preview. This function leaves
    // the flag false, so its caller must set it true again.
    m_previewReady = false;
    m_useEffects->setChecked(m_settings.UseEffects);
    m_useDropShadow->setChecked(m_settings.UseDropShadow);
    m_dropShadowSize->setNumber(m_settings.DropShadowSize);
    m_dropShadowBlur->setNumber(m_settings.DropShadowBlur);
    m_dropShadowDark->setNumber(m_settings.DropShadowDark);
    m_useTornEdge->setChecked(m_settings.UseTornEdge);
    m_tornEdgeSize->setNumber(m_settings.TornEdgeSize);
    m_tornEdgeBorder->setCurrentIndex(m_settings.TornEdgeBorder);
    // Ticking this box runs UseWatermarkClick, which may fill in the logo path. The next line
    // overwrites that with the stored file, even when the stored file is empty.
    m_useWatermark->setChecked(m_settings.UseWatermark);
    m_watermarkFile->setText(m_settings.WatermarkFile);
    m_watermarkPos->setCurrentIndex(m_settings.WatermarkPos);
    m_watermarkTrans->setNumber(m_settings.WatermarkTrans);
    // Set directly rather than through a signal, so the stored offset is not cleared by
    // WatermarkPosChange.
    m_offset = QPoint(m_settings.WatermarkX, m_settings.WatermarkY);
    m_previewGroup->setTitle(m_settings.UseWatermark ? PreviewTitleWithHint : PreviewTitle);
    updateOffsetLabel();
}

void TEdgeSettings::applyVisibility()
{
    m_shadowControls->setVisible(m_useDropShadow->isChecked());
    m_tearControls->setVisible(m_useTornEdge->isChecked());
    m_watermarkControls->setVisible(m_useWatermark->isChecked());
    // In editor mode the master switch is hidden, so the groups and Reset stay visible.
    if (m_editorMode)
        return;
    const bool on = m_useEffects->isChecked();
    m_effectsGroup->setVisible(on);
    m_previewGroup->setVisible(on);
    m_reset->setVisible(on);
}

void TEdgeSettings::updateOffsetLabel()
{
    // For example, an offset of (-35, -35) shows as "(X, Y= -35, -35)".
    m_offsetLabel->setText(QStringLiteral("(X, Y= %1, %2)").arg(m_offset.x()).arg(m_offset.y()));
}

QPoint TEdgeSettings::presetPosition() const
{
    // 550 by 273 pixels, the sample size when no effect grows it. The result depends on
    // m_watermarkImage's size, so the image must be loaded first.
    const QSize canvas(PreviewSize.width() - 10, PreviewSize.height() - 10);
    return Watermark::presetPosition(m_watermarkPos->currentIndex(), canvas, m_watermarkImage.size());
}

void TEdgeSettings::rebuildPreview(bool reloadWatermark)
{
    if (!m_previewReady)
        return;
    const bool shadow = m_useDropShadow->isChecked();
    const bool tear = m_useTornEdge->isChecked();
    const bool watermark = m_useWatermark->isChecked();
    // With nothing ticked, the preview is hidden and left untouched.
    if (!shadow && !tear && !watermark) {
        m_preview->hide();
        return;
    }
    m_preview->show();

    const int blur = m_dropShadowBlur->clampedNumber();
    const int offset = m_dropShadowSize->clampedNumber();
    // Room kept free around the sample for the effect to draw into. With blur 3 and shadow size 3
    // the growth is 21, so the sample is 529 by 252. With only the torn edge ticked, the growth is
    // 7, giving 543 by 266.
    const int growth = shadow ? 5 * blur + 2 * offset : tear ? 7 : 0;
    Picture sample(PreviewSize.width() - 10 - growth, PreviewSize.height() - 10 - growth, false, qRgb(240, 240, 240));

    // The torn size goes back into its box held to its range; a box emptied while typing is
    // left alone until something is typed.
    const int tornSize = m_tornEdgeSize->clampedNumber();
    // Clearing m_previewReady around the write-back stops numberChanged from starting a second,
    // nested rebuild.
    if (!m_tornEdgeSize->text().trimmed().isEmpty() && m_tornEdgeSize->text() != QString::number(tornSize)) {
        m_previewReady = false;
        m_tornEdgeSize->setNumber(tornSize);
        m_previewReady = true;
    }
    if (shadow || tear) {
        EdgeEffectParams params;
        params.shadowOffset = offset;
        // A blur of 0 when the shadow is unticked leaves only the tear to draw.
        params.shadowBlur = shadow ? blur : 0;
        params.shadowDark = m_dropShadowDark->clampedNumber();
        params.tornDepth = tornSize;
        // Maps the combo indices 0 to 2 onto 1 to 3, while 0 turns the tear off.
        params.tornSides = tear ? m_tornEdgeBorder->currentIndex() + 1 : 0;
        params.keyColor = DefaultEffectsKeyColor;
        params.randomTear = false;
        (void)ApplyEdgeEffects(sample, params);
    }
    m_preview->setSample(sample);

    // Cleared on every rebuild, so unticking the watermark removes it from the preview.
    m_preview->clearWatermarkLayer();
    if (watermark) {
        // Only the tick, the browse button and the first show reload the file. Number and position
        // changes reuse the cached image.
        if (reloadWatermark) {
            m_watermarkImage = Watermark::load(m_watermarkFile->text().trimmed());
            // A missing file leaves an invisible placeholder to drag.
            if (m_watermarkImage.isEmpty())
                m_watermarkImage = Picture(3, 3, true, qRgba(0, 0, 0, 0));
        }
        const int opacity = m_watermarkTrans->clampedNumber();
        // The drawn position is the preset position plus the offset. previewWatermarkMoved
        // reverses this sum.
        m_preview->setWatermarkLayer(m_watermarkImage, Watermark::opacityLimit(opacity), presetPosition() + m_offset);
    }
}

void TEdgeSettings::UseWatermarkClick()
{
    // The default logo is used only when the box is newly ticked, the path is empty and the file
    // exists in programFolder.
    if (m_useWatermark->isChecked() && m_watermarkFile->text().isEmpty()) {
        const QString logo = QDir(programFolder).filePath(QStringLiteral("QBLogo.png"));
        if (QFileInfo::exists(logo))
            m_watermarkFile->setText(logo);
    }
    m_previewGroup->setTitle(m_useWatermark->isChecked() ? PreviewTitleWithHint : PreviewTitle);
    applyVisibility();
    rebuildPreview(true);
}

void TEdgeSettings::BntBrowseClick()
{
    const QString chosen = chooseWatermarkFile(m_watermarkFile->text());
    // A cancelled chooser or a path that no longer exists leaves the file, the image and the
    // offset as they were.
    if (chosen.isEmpty() || !QFileInfo::exists(chosen))
        return;
    m_watermarkFile->setText(chosen);
    rebuildPreview(true);
}

void TEdgeSettings::WatermarkPosChange()
{
    // Without this guard, setting the stored index during loadControls would clear the stored
    // offset.
    if (!m_previewReady)
        return;
    m_offset = QPoint(0, 0);
    updateOffsetLabel();
    rebuildPreview(false);
}

void TEdgeSettings::previewWatermarkMoved(QPoint position)
{
    // For example, if the preset position is (400, 200) and the watermark is dropped at (365,
    // 165), the offset becomes (-35, -35).
    m_offset = position - presetPosition();
    updateOffsetLabel();
}

void TEdgeSettings::BntResetClick()
{
    // The tick boxes and the watermark file are left as they are. Only the numbers, indices and
    // offset go back to the values below.
    m_previewReady = false;
    m_dropShadowSize->setNumber(3);
    m_dropShadowBlur->setNumber(3);
    m_dropShadowDark->setNumber(7);
    m_tornEdgeSize->setNumber(10);
    m_tornEdgeBorder->setCurrentIndex(2);
    m_watermarkPos->setCurrentIndex(6);
    m_watermarkTrans->setNumber(8);
    m_offset = QPoint(-35, -35);
    updateOffsetLabel();
    m_previewReady = true;
    // One rebuild after all the changes. The watermark file is unchanged, so the image is not
    // reloaded.
    rebuildPreview(false);
}

void TEdgeSettings::BntOKClick()
{
    m_settings.UseEffects = m_useEffects->isChecked();
    m_settings.UseDropShadow = m_useDropShadow->isChecked();
    m_settings.DropShadowSize = m_dropShadowSize->clampedNumber();
    m_settings.DropShadowBlur = m_dropShadowBlur->clampedNumber();
    m_settings.DropShadowDark = m_dropShadowDark->clampedNumber();
    m_settings.UseTornEdge = m_useTornEdge->isChecked();
    m_settings.TornEdgeSize = m_tornEdgeSize->clampedNumber();
    m_settings.TornEdgeBorder = m_tornEdgeBorder->currentIndex();
    m_settings.UseWatermark = m_useWatermark->isChecked();
    m_settings.WatermarkFile = m_watermarkFile->text().trimmed();
    m_settings.WatermarkPos = m_watermarkPos->currentIndex();
    m_settings.WatermarkX = m_offset.x();
    m_settings.WatermarkY = m_offset.y();
    m_settings.WatermarkTrans = m_watermarkTrans->clampedNumber();
    // Depends only on the three effect ticks, not on UseEffects, so it can be true even with the
    // master switch off.
    m_applyRequested = m_settings.UseDropShadow || m_settings.UseTornEdge || m_settings.UseWatermark;
    // accept goes through done, which releases the watermark image after the values above are
    // saved.
    accept();
}
