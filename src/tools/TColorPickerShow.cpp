/*
 * Builds the dialog for adjusting a picked colour and keeps its views in step. An edit in the HSV
 * box or an RGB field calls hsvChanged or fieldChanged, which record where the change came from
 * and start the single-shot 50 ms timer. TimerTimer then reads the new colour from that source,
 * and showColor writes it to the new swatch, the fields and the texts, and also to the HSV box
 * when the change came from the fields. m_changeSource stays set from the change until TimerTimer
 * ends, and other change signals are dropped while it is set.
 */
#include "tools/TColorPickerShow.h"

#include "common/CursorTable.h"
#include "common/DialogPlacement.h"
#include "common/NumberEdit.h"
#include "tools/ColorPickerRules.h"
#include "tools/HsvColorBox.h"
#include "tools/Log.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

namespace {

// Two overlapping sheets: the copy glyph of the copy buttons.
QIcon copyIcon()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(QColor(60, 60, 60));
    painter.setBrush(Qt::white);
    painter.drawRect(1, 1, 9, 10);
    painter.drawRect(5, 4, 9, 10);
    painter.setPen(QColor(120, 120, 120));
    // Three text lines, at y = 7, 9 and 11 and from x 7 to 12, lie inside the front sheet, which
    // spans x 5 to 14.
    for (int y = 7; y <= 11; y += 2)
        painter.drawLine(7, y, 12, y);
    return QIcon(pixmap);
}

} // namespace

ColorPanel::ColorPanel(QWidget *parent) : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
}

void ColorPanel::setColor(TColor color)
{
    m_color = color;
    update();
}

void ColorPanel::paintEvent(QPaintEvent *event)
{
    {
        // The painter lives in its own scope so that it has ended before QFrame::paintEvent opens
        // one on the same widget to draw the sunken frame over the fill.
        QPainter painter(this);
        painter.fillRect(contentsRect(), toQColor(m_color));
    }
    QFrame::paintEvent(event);
}

void ColorPanel::mousePressEvent(QMouseEvent *event)
{
    // Only the left button reports a click; presses of other buttons do nothing here.
    if (event->button() == Qt::LeftButton)
        emit clicked();
}

TColorPickerShow::TColorPickerShow(TColor originalColor, const QRect &panelMonitor, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint),
      m_originalColor(originalColor),
      m_newColor(originalColor), m_panelMonitor(panelMonitor)
{
    setWindowTitle(QStringLiteral("屏幕取色器"));
    setFixedSize(397, 341);

    m_hsvBox = new HsvColorBox(this);
    m_hsvBox->setGeometry(13, 18, 372, 209);
    m_hsvBox->setCursor(CursorTable::cursor(CursorTable::Swallow));

    auto swatch = [this](const QString &caption, int left) {
        auto *label = new QLabel(caption, this);
        label->setGeometry(left, 239, 80, 16);
        auto *panel = new ColorPanel(this);
        // The 73 × 63 colour inside a 75 × 65 lowered panel.
        panel->setGeometry(left, 259, 75, 65);
        return panel;
    };
    m_originalSwatch = swatch(QStringLiteral("原始颜色"), 11);
    m_originalSwatch->setCursor(CursorTable::cursor(CursorTable::Swallow));
    m_newSwatch = swatch(QStringLiteral("新颜色"), 93);

    auto field = [this](const QString &caption, int top) {
        auto *label = new QLabel(caption, this);
        label->setGeometry(184, top + 3, 22, 16);
        auto *edit = new NumberEdit(0, 255, 255, this);
        // 37 for the text and the up-down arrows beside it.
        edit->setGeometry(206, top, 37 + 18, 22);
        edit->setNumber(0);
        // Every edit of a field reaches fieldChanged, including the dialog's own setText calls in
        // showColor, which is why showColor sets m_fillingFields.
        connect(edit, &NumberEdit::numberChanged, this, &TColorPickerShow::fieldChanged);
        return edit;
    };
    m_red = field(QStringLiteral("红:"), 244);
    m_green = field(QStringLiteral("绿:"), 271);
    m_blue = field(QStringLiteral("蓝:"), 298);

    auto text = [this](const QString &caption, int top, QToolButton *&copy) {
        auto *label = new QLabel(caption, this);
        label->setGeometry(264, top + 3, 28, 16);
        auto *edit = new QLineEdit(this);
        edit->setReadOnly(true);
        // Wide enough for the eight digits of white's decimal value in this desktop's font.
        edit->setGeometry(292, top, 69, 22);
        copy = new QToolButton(this);
        copy->setIcon(copyIcon());
        copy->setToolTip(QStringLiteral("复制到剪贴板"));
        copy->setGeometry(362, top, 22, 22);
        copy->setAutoRaise(true);
        return edit;
    };
    m_dec = text(QStringLiteral("Dec:"), 244, m_copyDec);
    m_hex = text(QStringLiteral("Hex:"), 271, m_copyHex);
    // Each button copies its field's text as it stands at the moment of the click.
    connect(m_copyDec, &QToolButton::clicked, this, [this] { copyAndClose(m_dec->text()); });
    connect(m_copyHex, &QToolButton::clicked, this, [this] { copyAndClose(m_hex->text()); });

    m_close = new QPushButton(QStringLiteral("关闭"), this);
    m_close->setGeometry(300, 302, 84, 25);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);

    m_timer.setSingleShot(true);
    m_timer.setInterval(50);
    connect(&m_timer, &QTimer::timeout, this, &TColorPickerShow::TimerTimer);
    connect(m_hsvBox, &HsvColorBox::colorChanged, this, &TColorPickerShow::hsvChanged);
    // Clicking the original swatch restores the original colour at once, without the timer, and
    // moves the HSV box to it.
    connect(m_originalSwatch, &ColorPanel::clicked, this, [this] {
        m_newColor = m_originalColor;
        showColor(m_newColor, true);
    });
}

void TColorPickerShow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    SetDialogClientSize(this, 397, 341);
    CentreOnMonitor(this, m_panelMonitor);
    // Clearing the source also turns a timeout still pending from an earlier showing into a no-op,
    // because TimerTimer acts only on "HSV" or "TEXT".
    m_changeSource.clear();
    m_originalSwatch->setColor(m_originalColor);
    m_newColor = m_originalColor;
    showColor(m_newColor, true);
    m_close->setFocus();
}

void TColorPickerShow::showColor(TColor color, bool setHsvBox)
{
    m_newSwatch->setColor(color);
    // When the colour came from the HSV box, the box is not set back from the converted colour.
    if (setHsvBox)
        m_hsvBox->setColor(toQColor(color));
    const ColorTextSet texts = ColorTexts(color);
    m_fillingFields = true;
    m_red->editor()->setText(texts.red);
    m_green->editor()->setText(texts.green);
    m_blue->editor()->setText(texts.blue);
    m_dec->setText(texts.dec);
    m_hex->setText(texts.hex);
    m_fillingFields = false;
}

void TColorPickerShow::hsvChanged()
{
    // Only the first source counts until the update runs. A colorChanged sent while TimerTimer's
    // showColor sets the box arrives with the source still set, so it is dropped.
    if (!m_changeSource.isEmpty())
        return;
    m_changeSource = QStringLiteral("HSV");
    m_timer.start();
}

void TColorPickerShow::fieldChanged()
{
    // Changes the dialog makes itself, including those of the update, are no user's.
    if (m_fillingFields || !m_changeSource.isEmpty())
        return;
    m_changeSource = QStringLiteral("TEXT");
    m_timer.start();
}

void TColorPickerShow::TimerTimer()
{
    // The flag stops a nested call while an update is in progress. Stopping the timer means that a
    // direct call, as a test may make, is not followed by a second run at the timeout.
    if (m_timerRunning)
        return;
    m_timerRunning = true;
    m_timer.stop();
    try {
        if (m_changeSource == QLatin1String("HSV")) {
            m_newColor = fromQColor(m_hsvBox->color());
            showColor(m_newColor, false);
        } else if (m_changeSource == QLatin1String("TEXT")) {
            m_newColor = makeTColor(colorFieldValue(m_red->text()), colorFieldValue(m_green->text()),
                colorFieldValue(m_blue->text()));
            showColor(m_newColor, true);
        }
    } catch (const std::exception &error) {
        qCWarning(lcTools, "the colour could not be updated: %s", error.what());
    }
    // The source and the flag are cleared whether or not the update threw, so the next change is
    // taken.
    m_changeSource.clear();
    m_timerRunning = false;
}

void TColorPickerShow::copyAndClose(const QString &text)
{
    // With no clipboard the text is not copied, but the dialog is still accepted.
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
    accept();
}
