/*
 * Builds the canvas dialog in expand or size mode over one ImageDocument: two number boxes, nine
 * exclusive anchor buttons, a label with the resulting or old size, and a background swatch with a
 * colour dialog and an optional screen pick. The boxes start from the stored expand numbers or the
 * picture size, and the anchor and colour come from the settings. OK fills empty boxes with 0 and
 * checks that the numbers are not negative. It then writes the anchor, the colour and, in expand
 * mode, the numbers into its own settings copy. SizeRules::canvasTarget gives the new size, and
 * the picture is replaced only when a size comes back and the resized canvas is not empty.
 */
#include "editor/TExpandCanvas.h"

#include "common/DialogPlacement.h"
#include "common/NumberEdit.h"
#include "common/ProgramTitle.h"
#include "editor/ImageDocument.h"
#include "editor/SizeDialogParts.h"
#include "editor/SizeRules.h"
#include "effects/ColorSwatch.h"
#include "platform/imaging/CanvasResize.h"

#include <QButtonGroup>
#include <QColorDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QToolButton>

namespace {

constexpr int ClientWidth = 346;
constexpr int ClientHeight = 178;
constexpr int AnchorSide = 22;

// The centre button shows the picture as a block; the others an arrow toward their side, where
// the picture is kept.
QIcon anchorIcon(int number)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink(40, 90, 170);
    // Button numbers map to a column and row offset of −1, 0 or 1: 1 gives (−1, −1), 5 gives (0,
    // 0) and 6 gives (1, 0).
    const int dx = (number - 1) % 3 - 1;
    const int dy = (number - 1) / 3 - 1;
    if (dx == 0 && dy == 0) {
        painter.fillRect(4, 4, 8, 8, ink);
        return QIcon(pixmap);
    }
    const QPointF centre(8, 8);
    // For button 9 the tip is (13.5, 13.5), and the line starts 0.4 of that distance behind the
    // centre, at (5.8, 5.8).
    const QPointF tip(8 + dx * 5.5, 8 + dy * 5.5);
    painter.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(centre - (tip - centre) * 0.4, tip);
    painter.setBrush(ink);
    painter.drawEllipse(tip, 2.2, 2.2);
    return QIcon(pixmap);
}

// A small eyedropper for the screen pick button.
QIcon pickIcon()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(3, 13), QPointF(10, 6));
    painter.setBrush(Qt::black);
    painter.drawEllipse(QPointF(11.5, 4.5), 2.5, 2.5);
    return QIcon(pixmap);
}

} // namespace

TExpandCanvas::TExpandCanvas(ImageDocument &document, const TProgramSettings &settings, bool expandMode,
    std::function<std::optional<TColor>()> pickScreenColour, QWidget *parent)
    : QDialog(parent), m_document(document), m_settings(settings), m_expandMode(expandMode),
      m_pictureSize(document.picture().size()), m_pickScreenColour(std::move(pickScreenColour))
{
    setObjectName(QStringLiteral("TExpandCanvas"));
    setWindowTitle(expandMode ? QStringLiteral("扩大画布") : QStringLiteral("画布大小"));
    informationMessage
        = [this](const QString &text) { QMessageBox::information(this, programTitle(), text); };

    SizeDialogParts::addHeading(
        this, expandMode ? QStringLiteral("扩大按 :") : QStringLiteral("新大小 : "), 12, 14);
    const SizeDialogParts::Boxes boxes = SizeDialogParts::addSizeBoxes(this, 100, 12, 10000, 10000);
    m_width = boxes.width;
    m_height = boxes.height;

    auto *anchors = new QButtonGroup(this);
    anchors->setExclusive(true);
    for (int i = 0; i < 9; ++i) {
        auto *button = new QToolButton(this);
        button->setObjectName(QStringLiteral("Anchor%1").arg(i + 1));
        button->setCheckable(true);
        button->setAutoRaise(false);
        button->setIcon(anchorIcon(i + 1));
        // The grid is anchored to the right edge: x = 268 + 22·column and y = 10 + 22·row, so
        // button 6 (i = 5) lies at (312, 32).
        button->setGeometry(ClientWidth - 12 - 3 * AnchorSide + (i % 3) * AnchorSide,
            10 + (i / 3) * AnchorSide, AnchorSide, AnchorSide);
        // The button's group id and its slot in m_anchors both follow its number (1..9), which
        // anchorButton and pressedAnchor depend on.
        anchors->addButton(button, i + 1);
        m_anchors[std::size_t(i)] = button;
    }

    auto *sizeCaption
        = new QLabel(expandMode ? QStringLiteral("新画布大小 : ") : QStringLiteral("旧大小 : "), this);
    sizeCaption->setGeometry(12, 88, 90, 18);
    m_sizeLabel = new QLabel(this);
    m_sizeLabel->setObjectName(QStringLiteral("SizeLabel"));
    m_sizeLabel->setGeometry(104, 88, 140, 18);

    auto *background = new QLabel(QStringLiteral("背景"), this);
    background->setGeometry(12, 122, 40, 18);
    m_colour = new ColorSwatch(this);
    m_colour->setObjectName(QStringLiteral("ColorPanel"));
    m_colour->setGeometry(56, 118, 44, 26);
    connect(m_colour, &QToolButton::clicked, this, &TExpandCanvas::colourPanelClick);
    auto *pick = new QToolButton(this);
    pick->setObjectName(QStringLiteral("BntPick"));
    pick->setIcon(pickIcon());
    pick->setGeometry(104, 118, 26, 26);
    pick->setVisible(bool(m_pickScreenColour));
    connect(pick, &QToolButton::clicked, this, &TExpandCanvas::BntPickClick);

    SizeDialogParts::addButtons(this, ClientWidth, ClientHeight, [this] { BntOKClick(); });

    if (expandMode) {
        // A negative stored number shows as 0; size mode starts from the current picture size
        // instead.
        m_width->setNumber(std::max(m_settings.ExpandCanvasW, 0));
        m_height->setNumber(std::max(m_settings.ExpandCanvasH, 0));
    } else {
        m_width->setNumber(m_pictureSize.width());
        m_height->setNumber(m_pictureSize.height());
    }
    // A stored anchor outside 1..9 falls back to 5, the centre.
    const int pressed
        = m_settings.ExpandCanvasPos >= 1 && m_settings.ExpandCanvasPos <= 9 ? m_settings.ExpandCanvasPos : 5;
    anchorButton(pressed)->setChecked(true);
    m_colour->setColor(toQColor(m_settings.ExpandCanvasColor));
    connect(m_width, &NumberEdit::numberChanged, this, &TExpandCanvas::refreshSizeLabel);
    connect(m_height, &NumberEdit::numberChanged, this, &TExpandCanvas::refreshSizeLabel);
    // The connections come after the boxes are filled, so the label is filled once here.
    refreshSizeLabel();
    SetDialogClientSize(this, ClientWidth, ClientHeight);
    setFixedSize(size());
}

void TExpandCanvas::showEvent(QShowEvent *event)
{
    CentreOnEditorMonitor(this, parentWidget());
    QDialog::showEvent(event);
}

QString TExpandCanvas::sizeLabelText() const
{
    return m_sizeLabel->text();
}

void TExpandCanvas::refreshSizeLabel()
{
    // The arrows' positions: the typed numbers held to their range.
    const QSize shown = m_expandMode ? QSize(m_pictureSize.width() + m_width->clampedNumber(),
                            m_pictureSize.height() + m_height->clampedNumber())
                                     : m_pictureSize;
    m_sizeLabel->setText(QStringLiteral("%1 x %2").arg(shown.width()).arg(shown.height()));
}

void TExpandCanvas::colourPanelClick()
{
    const QColor chosen = QColorDialog::getColor(m_colour->color(), this, QString());
    // Cancelling the colour dialog yields an invalid colour and keeps the current one.
    if (chosen.isValid())
        m_colour->setColor(chosen);
}

void TExpandCanvas::BntPickClick()
{
    // A picker that returns nothing leaves the colour as it is.
    if (const std::optional<TColor> picked = m_pickScreenColour())
        m_colour->setColor(toQColor(*picked));
}

int TExpandCanvas::pressedAnchor() const
{
    for (int i = 0; i < 9; ++i) {
        if (m_anchors[std::size_t(i)]->isChecked())
            return i + 1;
    }
    // Used when no button is checked.
    return 5;
}

void TExpandCanvas::BntOKClick()
{
    for (NumberEdit *box : {m_width, m_height}) {
        // A blank box counts as 0, meaning no change on that side.
        if (box->text().trimmed().isEmpty())
            box->setNumber(0);
    }
    const auto typed
        = SizeDialogParts::checkedSize({m_width, m_height}, SizeDialogParts::notNegative, informationMessage);
    // The failed check has already shown its message, and the dialog stays open.
    if (!typed)
        return;
    const int width = typed->width();
    const int height = typed->height();
    const int anchor = pressedAnchor();
    // The settings are written before the size decision, so they are kept even when the picture
    // does not change; size mode keeps the old stored numbers.
    m_settings.ExpandCanvasPos = anchor;
    if (m_expandMode) {
        m_settings.ExpandCanvasW = width;
        m_settings.ExpandCanvasH = height;
    }
    m_settings.ExpandCanvasColor = fromQColor(m_colour->color());
    // With no target (expand with both numbers 0, or size mode without two positive numbers) the
    // picture is left alone but the dialog still accepts. Expand 640 × 480 by 0 and 20 targets 640
    // × 500.
    if (const auto target = SizeRules::canvasTarget(m_expandMode, m_pictureSize, width, height)) {
        const Picture canvas = Imaging::resizeCanvas(m_document.picture(), *target,
            SizeRules::horizontalAnchor(anchor), SizeRules::verticalAnchor(anchor), m_colour->color().rgb());
        if (!canvas.isEmpty())
            m_document.replacePicture(canvas);
    }
    accept();
}
