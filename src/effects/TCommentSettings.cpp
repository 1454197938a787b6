/*
 * Builds the caption-settings dialog with fixed geometry and shows a sample caption bar that is
 * redrawn after each change. The first showEvent runs FormShow, which sizes and centres the dialog
 * and loads the controls from m_settings. When opened from the caption input, FormShow also hides
 * the on/off box and moves the rest up. m_previewReady holds drawPreview off while controls are
 * set in bulk, so their toggled signals cannot redraw from half-loaded state. Colour and font
 * choices go through the chooseColor and chooseFont callables, and OK writes every control back
 * into m_settings.
 */
#include "effects/TCommentSettings.h"

#include "common/DialogPlacement.h"
#include "common/NumberEdit.h"
#include "effects/CaptionInfo.h"
#include "effects/ColorSwatch.h"
#include "settings/TProgramSettings.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QFontDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

namespace {

constexpr int ClientWidth = 549;
constexpr int ClientHeight = 502;
// The height of the on/off row removed when opened from the caption input: the client height drops
// from 502 to 474 and everything below moves up by 28.
constexpr int CaptionInputShift = 28;
constexpr QSize PreviewSize(514, 226);
// The sample text laid out in the preview bar.
const QString PreviewCaption = QStringLiteral("这是个题注示例");

// Four lines aligned left, centred or right, for the alignment toggles.
QIcon alignIcon(int align)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(QPen(Qt::black, 1));
    const int lengths[] = {14, 9, 14, 9};
    for (int i = 0; i < 4; ++i) {
        const int length = lengths[i];
        // Left lines start at 1; centred ones at 1 + (14 − length) / 2, so the 9-long lines start
        // at 3; right ones end at 14, so the 9-long lines start at 6.
        const int left = align == 0 ? 1 : align == 1 ? 1 + (14 - length) / 2 : 15 - length;
        painter.drawLine(left, 2 + i * 4, left + length - 1, 2 + i * 4);
    }
    return QIcon(pixmap);
}

} // namespace

TCommentSettings::TCommentSettings(const TProgramSettings &settings, bool fromCaptionInput, const QWidget *anchor,
                                   QWidget *parent)
    : QDialog(parent), m_settings(settings), m_fromCaptionInput(fromCaptionInput), m_anchor(anchor),
      m_previewTime(QDateTime::currentDateTime())
{
    setWindowTitle(QStringLiteral("题注"));
    setObjectName(QStringLiteral("TCommentSettings"));

    m_useCaption = new QCheckBox(QStringLiteral("自动提示题注"), this);
    m_useCaption->setObjectName(QStringLiteral("UseCaption"));
    QFont bold = m_useCaption->font();
    bold.setBold(true);
    m_useCaption->setFont(bold);
    m_useCaption->setGeometry(14, 8, 400, 22);

    m_optionsGroup = new QGroupBox(QStringLiteral("选项"), this);
    m_optionsGroup->setGeometry(10, 34, 529, 168);

    auto *titleLabel = new QLabel(QStringLiteral("标题 :"), m_optionsGroup);
    titleLabel->setGeometry(14, 28, 60, 20);
    m_computerName = new QCheckBox(QStringLiteral("计算机名"), m_optionsGroup);
    m_computerName->setObjectName(QStringLiteral("CaptionComputerName"));
    m_computerName->setGeometry(90, 27, 110, 22);
    m_userName = new QCheckBox(QStringLiteral("用户名"), m_optionsGroup);
    m_userName->setObjectName(QStringLiteral("CaptionUsername"));
    m_userName->setGeometry(210, 27, 100, 22);
    m_dateTime = new QCheckBox(QStringLiteral("日期时间"), m_optionsGroup);
    m_dateTime->setObjectName(QStringLiteral("CaptionDateTime"));
    m_dateTime->setGeometry(320, 27, 110, 22);

    auto *frameLabel = new QLabel(QStringLiteral("框架 :"), m_optionsGroup);
    frameLabel->setGeometry(14, 66, 60, 20);
    m_borderColor = new ColorSwatch(m_optionsGroup);
    m_borderColor->setObjectName(QStringLiteral("CaptionBorderColor"));
    m_borderColor->setToolTip(QStringLiteral("边框颜色"));
    m_borderColor->setGeometry(90, 62, 30, 26);
    m_backColor = new ColorSwatch(m_optionsGroup);
    m_backColor->setObjectName(QStringLiteral("CaptionBKColor"));
    m_backColor->setToolTip(QStringLiteral("背景颜色"));
    m_backColor->setGeometry(124, 62, 30, 26);
    auto *borderLabel = new QLabel(QStringLiteral("边框大小 :"), m_optionsGroup);
    borderLabel->setGeometry(172, 66, 80, 20);
    m_borderSize = new NumberEdit(0, 10, 3, m_optionsGroup);
    m_borderSize->setObjectName(QStringLiteral("CaptionBorderSize"));
    m_borderSize->setGeometry(254, 62, 60, 26);
    m_bottom = new QCheckBox(QStringLiteral("下"), m_optionsGroup);
    m_bottom->setObjectName(QStringLiteral("CaptionBottom"));
    m_bottom->setGeometry(332, 64, 80, 22);

    m_fontButton = new QPushButton(QStringLiteral("字体"), m_optionsGroup);
    m_fontButton->setObjectName(QStringLiteral("BntFont"));
    m_fontButton->setGeometry(14, 102, 70, 28);
    m_fontButton->setAutoDefault(false);
    m_fontColor = new ColorSwatch(m_optionsGroup);
    m_fontColor->setObjectName(QStringLiteral("CaptionFontColor"));
    m_fontColor->setToolTip(QStringLiteral("字体颜色"));
    m_fontColor->setGeometry(90, 103, 30, 26);
    const char *alignNames[] = {"BntAlignLeft", "BntAlignCenter", "BntAlignRight"};
    for (int i = 0; i < 3; ++i) {
        m_align[i] = new QToolButton(m_optionsGroup);
        m_align[i]->setObjectName(QLatin1String(alignNames[i]));
        m_align[i]->setCheckable(true);
        m_align[i]->setIcon(alignIcon(i));
        m_align[i]->setGeometry(134 + i * 30, 103, 28, 26);
        // Each toggle passes its index to alignClick, which keeps at most one of them down.
        connect(m_align[i], &QToolButton::clicked, this, [this, i] { alignClick(i); });
    }
    m_fontLabel = new QLabel(m_optionsGroup);
    m_fontLabel->setObjectName(QStringLiteral("FontLabel"));
    m_fontLabel->setGeometry(14, 138, 500, 20);

    m_previewGroup = new QGroupBox(QStringLiteral("预览"), this);
    m_previewGroup->setGeometry(10, 206, 529, 252);
    m_previewLabel = new QLabel(m_previewGroup);
    m_previewLabel->setObjectName(QStringLiteral("Preview"));
    m_previewLabel->setGeometry(7, 20, PreviewSize.width(), PreviewSize.height());
    m_previewLabel->setAlignment(Qt::AlignCenter);
    m_previewLabel->setFrameShape(QFrame::StyledPanel);
    m_previewLabel->setFrameShadow(QFrame::Sunken);

    m_reset = new QPushButton(QStringLiteral("重置"), this);
    m_reset->setObjectName(QStringLiteral("BntReset"));
    m_reset->setGeometry(10, 464, 90, 28);
    m_ok = new QPushButton(QStringLiteral("确定"), this);
    m_ok->setObjectName(QStringLiteral("BntOK"));
    m_ok->setGeometry(353, 464, 90, 28);
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_cancel->setObjectName(QStringLiteral("BntCancel"));
    m_cancel->setGeometry(449, 464, 90, 28);
    // Only OK is the default; turning autoDefault off on the other buttons keeps Enter from
    // pressing whichever of them has focus.
    m_cancel->setAutoDefault(false);
    m_reset->setAutoDefault(false);

    // Form defaults until the settings are loaded.
    m_borderColor->setColor(Qt::red);
    m_backColor->setColor(Qt::white);
    m_fontColor->setColor(Qt::black);
    m_borderSize->setNumber(3);

    // swatchClick and BntFontClick reach the standard dialogs only through these callables; an
    // invalid colour from QColorDialog means the user cancelled.
    chooseColor = [this](const QColor &current, const QString &title) -> std::optional<QColor> {
        const QColor chosen = QColorDialog::getColor(current, this, title);
        return chosen.isValid() ? std::optional<QColor>(chosen) : std::nullopt;
    };
    chooseFont = [this](const CaptionFontChoice &current) -> std::optional<CaptionFontChoice> {
        QFont initial(current.name);
        // A stored size below 1 is raised to 1 so the font dialog starts from a valid point size.
        initial.setPointSize(std::max(1, current.size));
        initial.setBold(current.styles.contains(fsBold));
        initial.setItalic(current.styles.contains(fsItalic));
        initial.setUnderline(current.styles.contains(fsUnderline));
        initial.setStrikeOut(current.styles.contains(fsStrikeOut));
        bool ok = false;
        const QFont font = QFontDialog::getFont(&ok, initial, this, QStringLiteral("字体"));
        if (!ok)
            return std::nullopt;
        CaptionFontChoice choice;
        choice.name = font.family();
        // pointSize() is −1 for a pixel-sized font, in which case the previous size is kept.
        choice.size = font.pointSize() > 0 ? font.pointSize() : current.size;
        choice.styles.set(fsBold, font.bold());
        choice.styles.set(fsItalic, font.italic());
        choice.styles.set(fsUnderline, font.underline());
        choice.styles.set(fsStrikeOut, font.strikeOut());
        return choice;
    };

    auto redraw = [this] { drawPreview(); };
    // Toggling captions shows or hides the groups before redrawing.
    connect(m_useCaption, &QCheckBox::toggled, this, [this] {
        applyVisibility();
        drawPreview();
    });
    for (QCheckBox *box : {m_computerName, m_userName, m_dateTime, m_bottom})
        connect(box, &QCheckBox::toggled, this, redraw);
    connect(m_borderSize, &NumberEdit::numberChanged, this, redraw);
    connect(m_borderColor, &QToolButton::clicked, this, [this] { swatchClick(m_borderColor, QStringLiteral("边框颜色")); });
    connect(m_backColor, &QToolButton::clicked, this, [this] { swatchClick(m_backColor, QStringLiteral("背景颜色")); });
    connect(m_fontColor, &QToolButton::clicked, this, [this] { swatchClick(m_fontColor, QStringLiteral("字体颜色")); });
    connect(m_fontButton, &QPushButton::clicked, this, &TCommentSettings::BntFontClick);
    connect(m_reset, &QPushButton::clicked, this, &TCommentSettings::BntResetClick);
    connect(m_ok, &QPushButton::clicked, this, &TCommentSettings::BntOKClick);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TCommentSettings::showEvent(QShowEvent *event)
{
    // FormShow runs only on the first show, once the dialog can be measured against its frame.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
    QDialog::showEvent(event);
}

void TCommentSettings::FormShow()
{
    // The dialog is CaptionInputShift shorter when the top checkbox will be hidden.
    SetDialogClientSize(this, ClientWidth, m_fromCaptionInput ? ClientHeight - CaptionInputShift : ClientHeight);
    // Locked at that size so the fixed control positions always fit.
    setFixedSize(size());
    CentreOnMonitorOf(this, m_anchor);
    if (m_fromCaptionInput) {
        m_useCaption->hide();
        // Everything below the hidden checkbox moves up by its row.
        for (QWidget *widget : {static_cast<QWidget *>(m_optionsGroup), static_cast<QWidget *>(m_previewGroup),
                                static_cast<QWidget *>(m_reset), static_cast<QWidget *>(m_ok),
                                static_cast<QWidget *>(m_cancel)})
            widget->move(widget->x(), widget->y() - CaptionInputShift);
    }
    // Controls load with the preview held off; it is enabled and drawn once, after visibility is
    // settled.
    loadControls();
    applyVisibility();
    m_previewReady = true;
    drawPreview();
}

void TCommentSettings::loadControls()
{
    // loadControls clears m_previewReady and leaves it false; the caller must set it again before
    // the preview can draw.
    m_previewReady = false;
    m_useCaption->setChecked(m_settings.UseCaption);
    m_computerName->setChecked(m_settings.CaptionComputerName);
    m_userName->setChecked(m_settings.CaptionUsername);
    m_dateTime->setChecked(m_settings.CaptionDateTime);
    m_borderColor->setColor(toQColor(m_settings.CaptionBorderColor));
    m_backColor->setColor(toQColor(m_settings.CaptionBKColor));
    m_borderSize->setNumber(m_settings.CaptionBorderSize);
    m_bottom->setChecked(m_settings.CaptionBottom);
    m_fontColor->setColor(toQColor(m_settings.CaptionFontColor));
    m_font = {m_settings.CaptionFontName, m_settings.CaptionFontSize, m_settings.CaptionFontStyle};
    for (int i = 0; i < 3; ++i)
        m_align[i]->setChecked(i == m_settings.CaptionAlign);
    updateFontLabel();
}

void TCommentSettings::applyVisibility()
{
    // When opened from the caption input the checkbox is hidden, so the groups always stay shown.
    if (m_fromCaptionInput)
        return;
    const bool on = m_useCaption->isChecked();
    m_optionsGroup->setVisible(on);
    m_previewGroup->setVisible(on);
    m_reset->setVisible(on);
}

void TCommentSettings::updateFontLabel()
{
    m_fontLabel->setText(fontDescription(m_font));
}

int TCommentSettings::currentAlign() const
{
    if (m_align[0]->isChecked())
        return 0;
    if (m_align[1]->isChecked())
        return 1;
    // With no toggle down, which alignClick allows, the alignment counts as right.
    return 2;
}

void TCommentSettings::drawPreview()
{
    if (!m_previewReady)
        return;
    const int dpi = screenLogicalDpi();
    // The sample is 10 pixels smaller than the label each way, 504 × 216, light grey with no alpha
    // plane.
    Picture picture(PreviewSize.width() - 10, PreviewSize.height() - 10, false, qRgb(240, 240, 240));
    CaptionBarStyle style;
    style.align = currentAlign();
    style.fontColor = m_fontColor->color().rgb();
    style.font = captionFont(m_font, dpi);
    style.bottom = m_bottom->isChecked();
    style.borderSize = m_borderSize->clampedNumber();
    style.backColor = m_backColor->color().rgb();
    style.borderColor = m_borderColor->color().rgb();
    style.infoFont = infoLineFont(dpi);
    // Each part is passed empty when its box is off, and joinInfoLine builds the line from the
    // three.
    const QString info = joinInfoLine(m_computerName->isChecked() ? GetComputerNameText() : QString(),
                                      m_userName->isChecked() ? GetUserNameText() : QString(),
                                      m_dateTime->isChecked() ? captionDateTimeText(m_previewTime) : QString());
    const CaptionBarLayout layout = layoutCaptionBar(info, PreviewCaption, style, picture.width(), false);
    // The bar sits at the top, or against the bottom edge: a 40-pixel bar on the 216-high sample
    // would start at row 176.
    const int top = style.bottom ? picture.height() - layout.height : 0;
    paintCaptionBar(picture.mutableImage(), top, info, layout, style);
    m_preview = picture;
    m_previewLabel->setPixmap(QPixmap::fromImage(picture.image()));
}

void TCommentSettings::swatchClick(ColorSwatch *swatch, const QString &title)
{
    // A cancelled picker returns none, so the swatch and the preview stay as they were.
    if (const std::optional<QColor> chosen = chooseColor(swatch->color(), title)) {
        swatch->setColor(*chosen);
        drawPreview();
    }
}

void TCommentSettings::BntFontClick()
{
    if (const std::optional<CaptionFontChoice> chosen = chooseFont(m_font)) {
        m_font = *chosen;
        updateFontLabel();
        drawPreview();
    }
}

void TCommentSettings::alignClick(int align)
{
    // At most one toggle is down; clicking the one that is down leaves all up.
    if (m_align[align]->isChecked()) {
        for (int i = 0; i < 3; ++i)
            if (i != align)
                m_align[i]->setChecked(false);
    }
    drawPreview();
}

void TCommentSettings::BntResetClick()
{
    // The preview is held off while the controls change, since several of them would otherwise
    // redraw; one draw follows at the end.
    m_previewReady = false;
    m_computerName->setChecked(false);
    m_userName->setChecked(false);
    m_dateTime->setChecked(true);
    m_borderColor->setColor(Qt::red);
    m_backColor->setColor(Qt::white);
    m_borderSize->setNumber(3);
    m_bottom->setChecked(false);
    // The reset font colour is blue, not the black the constructor starts with.
    m_fontColor->setColor(Qt::blue);
    for (int i = 0; i < 3; ++i)
        m_align[i]->setChecked(i == 0);
    m_font = {QStringLiteral("Arial"), 16, {fsBold}};
    updateFontLabel();
    m_previewReady = true;
    drawPreview();
}

void TCommentSettings::BntOKClick()
{
    m_settings.UseCaption = m_useCaption->isChecked();
    m_settings.CaptionDateTime = m_dateTime->isChecked();
    m_settings.CaptionComputerName = m_computerName->isChecked();
    m_settings.CaptionUsername = m_userName->isChecked();
    m_settings.CaptionBorderColor = fromQColor(m_borderColor->color());
    m_settings.CaptionBKColor = fromQColor(m_backColor->color());
    m_settings.CaptionBorderSize = m_borderSize->clampedNumber();
    m_settings.CaptionBottom = m_bottom->isChecked();
    m_settings.CaptionFontName = m_font.name;
    m_settings.CaptionFontStyle = m_font.styles;
    m_settings.CaptionFontSize = m_font.size;
    m_settings.CaptionFontColor = fromQColor(m_fontColor->color());
    // The alignment is stored as currentAlign reads it, so a state with no toggle down is saved as
    // 2.
    m_settings.CaptionAlign = currentAlign();
    accept();
}
