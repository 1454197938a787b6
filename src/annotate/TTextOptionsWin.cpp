/*
 * A one-row floating window of font name, size box with step arrows, bold/italic/underline
 * toggles, four alignment toggles and a colour swatch, wired to a TextTarget. Data moves both
 * ways: SyncFromText copies the format at the cursor into the controls, and every control handler
 * ends in ApplyToText, which rebuilds a TextFormat from the controls and calls applyFormat with a
 * change code. The m_loading flag, set through the Loading guard, makes ApplyToText, SyncFromText
 * and sizeTyped return at once while controls are being filled by code. loadSettings and
 * writeSettings move the text tool defaults to and from TTextBoardSettings.
 */
#include "annotate/TTextOptionsWin.h"

#include "annotate/Log.h"

#include <QColorDialog>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QToolButton>

#include <algorithm>
#include <exception>

namespace {

// 495 holds the last control, the colour button at 466 + 26 = 492; 32 is the row's 24 pixels plus
// 4 above and 4 below.
constexpr int ClientWidth = 495;
constexpr int ClientHeight = 32;
// The controls' places in the one row, at fixed positions so the window keeps its width whatever
// the style; x and width.
constexpr int Top = 4, RowHeight = 24;
// Each QPoint here holds (x, width), not a point; the font name spans 32..192, the size box
// 194..248 and the arrows 250..266.
constexpr QPoint FontButtonAt(4, 26), FontNameAt(32, 160), FontSizeAt(194, 54), ArrowsAt(250, 16);
// The three style toggles fill 274..352 and the four alignment toggles fill 360..464.
constexpr int StyleX = 274, AlignX = 360, ToggleWidth = 26;
constexpr QPoint ColourAt(466, 26);

void place(QWidget *widget, QPoint xAndWidth)
{
    // The QPoint's y() is used as the width.
    widget->setGeometry(xAndWidth.x(), Top, xAndWidth.y(), RowHeight);
}
// Bounds for m_sizePosition, which is clamped to 0..1000.
constexpr int MaximumSize = 1000;
const char *const SizeList[]
    = {"8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "24", "26", "28", "32", "36", "48", "72"};

// Sets a flag for the lifetime of the scope, and clears it on every way out.
class Loading {
public:
    // Nested guards are not counted: the inner one's destructor clears the flag while the outer
    // one is still live.
    explicit Loading(bool &flag) : m_flag(flag) { m_flag = true; }
    ~Loading() { m_flag = false; }
    Loading(const Loading &) = delete;
    Loading &operator=(const Loading &) = delete;

private:
    bool &m_flag;
};

QToolButton *toggle(QWidget *parent, const QString &name, const QString &hint, const QString &text)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(hint);
    button->setText(text);
    button->setCheckable(true);
    // No focus, so clicking a toggle leaves the keyboard with the text box.
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoRaise(true);
    return button;
}

} // namespace

namespace TextOptionsRules {

int sizeFromBox(const QString &text)
{
    bool ok = false;
    const int size = text.trimmed().toInt(&ok);
    // "abc" or an empty box gives 16; "0" gives 0.
    return ok ? size : 16;
}

bool appliesTypedSize(const QString &text)
{
    bool ok = false;
    const int size = text.trimmed().toInt(&ok);
    // Both "" and "0" are refused; "12" is applied.
    return ok && size != 0;
}

QPoint place(const QRect &monitor, int frameWidth)
{
    // For example, a monitor at (0, 0) of 1920×1080 with a frame width of 503 gives (1395, 32).
    return QPoint(monitor.x() + monitor.width() - 22 - frameWidth, monitor.y() + 32);
}

int alignCode(TextAlign align)
{
    switch (align) {
    case TextAlign::Left:
        return 0;
    case TextAlign::Centre:
        return 1;
    case TextAlign::Right:
        return 2;
    case TextAlign::Justify:
        break;
    }
    // Justify and any value outside the enum both end here with 3.
    return 3;
}

TextAlign alignFromCode(int code)
{
    // Any other code, such as 7 or -1, gives Justify.
    return code == 0 ? TextAlign::Left
        : code == 1  ? TextAlign::Centre
        : code == 2  ? TextAlign::Right
                     : TextAlign::Justify;
}

} // namespace TextOptionsRules

TTextOptionsWin::TTextOptionsWin(TextTarget &target, QWidget *parent)
    : QWidget(parent,
        Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
            | Qt::WindowCloseButtonHint),
      m_target(target)
{
    setObjectName(QStringLiteral("TTextOptionsWin"));
    setWindowTitle(QStringLiteral("文本样式"));
    // Showing it must leave the keyboard with the text being typed.
    setAttribute(Qt::WA_ShowWithoutActivating);
    chooseColour = [this](const QColor &initial) -> std::optional<QColor> {
        const QColor colour = QColorDialog::getColor(initial, this);
        // A cancelled QColorDialog returns an invalid colour, which becomes nullopt.
        return colour.isValid() ? std::optional<QColor>(colour) : std::nullopt;
    };
    chooseFont = [this](const QFont &initial) -> std::optional<QFont> {
        bool ok = false;
        const QFont font = QFontDialog::getFont(&ok, initial, this);
        // QFontDialog sets ok to false on cancel.
        return ok ? std::optional<QFont>(font) : std::nullopt;
    };
    buildControls();
    // Fixed after the controls are placed, since their coordinates are absolute.
    setFixedSize(ClientWidth, ClientHeight);
}

void TTextOptionsWin::buildControls()
{
    m_fontButton = new QToolButton(this);
    m_fontButton->setObjectName(QStringLiteral("BntFont"));
    m_fontButton->setToolTip(QStringLiteral("打开字体对话框"));
    m_fontButton->setText(QStringLiteral("字"));
    m_fontButton->setFocusPolicy(Qt::NoFocus);
    m_fontButton->setAutoRaise(true);
    place(m_fontButton, FontButtonAt);
    connect(m_fontButton, &QToolButton::clicked, this, &TTextOptionsWin::fontDialogClicked);

    m_fontName = new QComboBox(this);
    m_fontName->setObjectName(QStringLiteral("FontName"));
    m_fontName->setToolTip(QStringLiteral("字体名称"));
    QStringList families = QFontDatabase::families();
    families.sort(Qt::CaseInsensitive);
    // Sorted case-insensitively first, so the list's index order is alphabetical; removeDuplicates
    // removes repeated names wherever they stand.
    families.removeDuplicates();
    m_fontName->addItems(families);
    m_fontName->setMaxVisibleItems(20);
    place(m_fontName, FontNameAt);
    // activated comes from a choice, not from browsing the open list.
    connect(m_fontName, &QComboBox::activated, this, [this] { ApplyToText(Source::FontName, m_fontName); });

    m_fontSize = new QComboBox(this);
    m_fontSize->setObjectName(QStringLiteral("FontSize"));
    m_fontSize->setToolTip(QStringLiteral("字体大小"));
    m_fontSize->setEditable(true);
    // A typed size is applied but never added to the list.
    m_fontSize->setInsertPolicy(QComboBox::NoInsert);
    for (const char *size : SizeList)
        m_fontSize->addItem(QLatin1String(size));
    place(m_fontSize, FontSizeAt);
    // textEdited fires only for the user's typing, not for setEditText.
    connect(m_fontSize->lineEdit(), &QLineEdit::textEdited, this, &TTextOptionsWin::sizeTyped);
    connect(m_fontSize, &QComboBox::activated, this, [this] {
        setSizePosition(TextOptionsRules::sizeFromBox(m_fontSize->currentText()));
        ApplyToText(Source::Size, m_fontSize);
        // Focus goes back to the text here because ApplyToText does not refocus for a size change.
        m_target.focusText();
    });

    m_sizeUp = new QToolButton(this);
    m_sizeUp->setObjectName(QStringLiteral("FontSizeUpDown"));
    m_sizeDown = new QToolButton(this);
    m_sizeDown->setObjectName(QStringLiteral("FontSizeUpDownDown"));
    for (QToolButton *button : {m_sizeUp, m_sizeDown}) {
        button->setArrowType(button == m_sizeUp ? Qt::UpArrow : Qt::DownArrow);
        button->setGeometry(
            ArrowsAt.x(), button == m_sizeUp ? Top : Top + RowHeight / 2, ArrowsAt.y(), RowHeight / 2);
        button->setFocusPolicy(Qt::NoFocus);
        button->setToolTip(QStringLiteral("字体大小"));
        // Holding an arrow repeats clicked, stepping the size by 1 each time.
        button->setAutoRepeat(true);
    }
    connect(m_sizeUp, &QToolButton::clicked, this, [this] { stepSize(1); });
    connect(m_sizeDown, &QToolButton::clicked, this, [this] { stepSize(-1); });

    const struct {
        const char *name;
        const char *hint;
        const char *text;
    } styles[]
        = {{"BoldButton", "粗体", "B"}, {"ItalicButton", "斜体", "I"}, {"UnderlineButton", "下划线", "U"}};
    for (std::size_t i = 0; i < m_style.size(); ++i) {
        m_style[i] = toggle(this, QLatin1String(styles[i].name), QString::fromUtf8(styles[i].hint),
            QLatin1String(styles[i].text));
        QFont look = m_style[i]->font();
        look.setBold(i == 0);
        look.setItalic(i == 1);
        look.setUnderline(i == 2);
        // Each toggle's label shows its own effect.
        m_style[i]->setFont(look);
        place(m_style[i], QPoint(StyleX + int(i) * ToggleWidth, ToggleWidth));
        connect(
            m_style[i], &QToolButton::clicked, this, [this, i] { ApplyToText(Source::Style, m_style[i]); });
    }

    const struct {
        TextAlign align;
        const char *name;
        const char *hint;
        const char *text;
    } aligns[] = {{TextAlign::Left, "LeftAlign", "左对齐", "≡←"},
        {TextAlign::Centre, "CenterAlign", "居中", "≡"}, {TextAlign::Right, "RightAlign", "右对齐", "→≡"},
        {TextAlign::Justify, "JustifyAlign", "两端对齐", "☰"}};
    int alignX = AlignX;
    for (const auto &align : aligns) {
        QToolButton *button = toggle(
            this, QLatin1String(align.name), QString::fromUtf8(align.hint), QString::fromUtf8(align.text));
        // Indexed by the enum value, not by loop order.
        m_align[std::size_t(align.align)] = button;
        place(button, QPoint(alignX, ToggleWidth));
        alignX += ToggleWidth;
        connect(
            button, &QToolButton::clicked, this, [this, button] { ApplyToText(Source::Alignment, button); });
    }

    m_colour = new QToolButton(this);
    m_colour->setObjectName(QStringLiteral("ColorSelect"));
    m_colour->setToolTip(QStringLiteral("字体颜色"));
    m_colour->setFocusPolicy(Qt::NoFocus);
    m_colour->setAutoRaise(true);
    place(m_colour, ColourAt);
    connect(m_colour, &QToolButton::clicked, this, &TTextOptionsWin::chooseColourClicked);
    setColour(makeTColor(0, 0, 0));
}

void TTextOptionsWin::setColour(TColor colour)
{
    m_colourValue = colour;
    QPixmap swatch(20, 16);
    swatch.fill(toQColor(colour));
    // The outline at 19×15 stays inside the 20×16 pixmap; the temporary painter ends with this
    // statement, before the pixmap becomes the icon.
    QPainter(&swatch).drawRect(0, 0, 19, 15);
    m_colour->setIcon(swatch);
    m_colour->setIconSize(swatch.size());
}

void TTextOptionsWin::setSizePosition(int position)
{
    // For example, 1005 becomes 1000 and -1 becomes 0.
    m_sizePosition = std::clamp(position, 0, MaximumSize);
}

void TTextOptionsWin::showFont(const QString &name, int size)
{
    // A font that is not installed leaves the list without a selection. Its name still shows,
    // dimmed, where the box would otherwise be blank: "Arial", the default, is only ever a
    // fontconfig substitute here.
    m_fontName->setCurrentIndex(m_fontName->findText(name, Qt::MatchFixedString));
    m_fontName->setPlaceholderText(name);
    setSizePosition(size);
    m_fontSize->setEditText(QString::number(size));
}

std::optional<TextAlign> TTextOptionsWin::alignmentDown() const
{
    // The first checked toggle in enum order wins; with none checked, the result is nullopt.
    for (TextAlign align : {TextAlign::Left, TextAlign::Centre, TextAlign::Right, TextAlign::Justify})
        if (m_align[std::size_t(align)]->isChecked())
            return align;
    return std::nullopt;
}

void TTextOptionsWin::setAlignmentDown(std::optional<TextAlign> align)
{
    for (std::size_t i = 0; i < m_align.size(); ++i)
        m_align[i]->setChecked(align && std::size_t(*align) == i);
}

void TTextOptionsWin::SyncFromText()
{
    // Cursor and key signals can arrive while a change is being applied; they are ignored then.
    if (m_loading)
        return;
    Loading loading(m_loading);
    const TextFormat format = m_target.formatAtCursor();
    showFont(format.font.Name, format.font.Size);
    // m_styleState, not the buttons' own check state, is what ApplyToText flips.
    m_styleState = {format.font.Bold, format.font.Italic, format.font.Underline};
    for (std::size_t i = 0; i < m_style.size(); ++i)
        m_style[i]->setChecked(m_styleState[i]);
    setColour(format.font.Color);
    setAlignmentDown(format.align);
}

TextFormat TTextOptionsWin::controlsFormat() const
{
    TextFormat format;
    // With no list selection the name is empty.
    format.font.Name = m_fontName->currentIndex() >= 0 ? m_fontName->currentText() : QString();
    // The size is read from the box text, not from m_sizePosition.
    format.font.Size = TextOptionsRules::sizeFromBox(m_fontSize->currentText());
    format.font.Bold = m_style[0]->isChecked();
    format.font.Italic = m_style[1]->isChecked();
    format.font.Underline = m_style[2]->isChecked();
    format.font.Color = m_colourValue;
    return format;
}

void TTextOptionsWin::ApplyToText(Source source, QObject *control)
{
    if (m_loading)
        return;
    Loading loading(m_loading);
    // Exceptions from the target are logged here instead of passing into Qt's signal dispatch.
    try {
        const TextFormat current = m_target.formatAtCursor();
        for (std::size_t i = 0; i < m_style.size(); ++i) {
            if (control == m_style[i])
                m_styleState[i] = !m_styleState[i];
            m_style[i]->setChecked(m_styleState[i]);
        }
        if (source == Source::Alignment)
            for (QToolButton *button : m_align)
                button->setChecked(button == control);
        TextFormat format = controlsFormat();
        // With no toggle down, the alignment at the cursor is kept.
        format.align = alignmentDown().value_or(current.align);
        // Indexed by Source, so the order must follow the enum; FontDialog maps to WholeFont.
        static constexpr TextChange Codes[] = {TextChange::FontName, TextChange::Size, TextChange::Style,
            TextChange::Colour, TextChange::WholeFont, TextChange::Alignment};
        m_target.applyFormat(format, Codes[int(source)]);
        // A size change keeps the focus in the size box while typing; the list and the arrows
        // refocus for themselves.
        if (source != Source::Size)
            m_target.focusText();
    } catch (const std::exception &error) {
        qCWarning(lcAnnotate) << "text format not applied:" << error.what();
    }
}

void TTextOptionsWin::sizeTyped(const QString &text)
{
    if (m_loading)
        return;
    if (!TextOptionsRules::appliesTypedSize(text)) {
        // The focus stays in the box for the next try.
        Loading loading(m_loading);
        // The guard is held while the box is emptied, so for example "0" or "1a" leaves an empty
        // box.
        m_fontSize->setEditText(QString());
        return;
    }
    setSizePosition(TextOptionsRules::sizeFromBox(text));
    ApplyToText(Source::Size, m_fontSize);
}

void TTextOptionsWin::stepSize(int delta)
{
    // Steps from the stored position, not from the box text: 14 goes up to 15, and the box then
    // shows "15".
    setSizePosition(m_sizePosition + delta);
    {
        // The guard's scope closes before ApplyToText, which would otherwise do nothing.
        Loading loading(m_loading);
        m_fontSize->setEditText(QString::number(m_sizePosition));
    }
    // m_sizeUp serves both directions; the control only matters for style and alignment.
    ApplyToText(Source::Size, m_sizeUp);
    m_target.focusText();
}

void TTextOptionsWin::chooseColourClicked()
{
    if (const std::optional<QColor> chosen
        = chooseColour ? chooseColour(toQColor(m_colourValue)) : std::nullopt)
        setColour(fromQColor(*chosen));
    // This runs even after a cancel, applying the unchanged colour again.
    ApplyToText(Source::Colour, m_colour);
}

void TTextOptionsWin::fontDialogClicked()
{
    const TextFormat format = controlsFormat();
    QFont initial(format.font.Name);
    bool isSize = false;
    const int size = m_fontSize->currentText().trimmed().toInt(&isSize);
    // A box holding "abc" or "0" starts the dialog at 8 points.
    initial.setPointSize(isSize && size > 0 ? size : 8);
    initial.setBold(format.font.Bold);
    initial.setItalic(format.font.Italic);
    initial.setUnderline(format.font.Underline);
    const std::optional<QFont> chosen = chooseFont ? chooseFont(initial) : std::nullopt;
    if (!chosen)
        return;
    {
        Loading loading(m_loading);
        // pointSize() is -1 for a pixel-sized font, so the size from the box is used then.
        showFont(chosen->family(), chosen->pointSize() > 0 ? chosen->pointSize() : format.font.Size);
        m_styleState = {chosen->bold(), chosen->italic(), chosen->underline()};
        for (std::size_t i = 0; i < m_style.size(); ++i)
            m_style[i]->setChecked(m_styleState[i]);
    }
    ApplyToText(Source::FontDialog, m_fontButton);
}

void TTextOptionsWin::loadSettings(const TTextBoardSettings &settings)
{
    Loading loading(m_loading);
    showFont(settings.TextFontName, settings.TextSize);
    m_styleState = {settings.TextBold, settings.TextItalic, settings.TextUnderline};
    for (std::size_t i = 0; i < m_style.size(); ++i)
        m_style[i]->setChecked(m_styleState[i]);
    setAlignmentDown(TextOptionsRules::alignFromCode(settings.TextAlign));
    setColour(settings.TextColor);
}

void TTextOptionsWin::writeSettings(TTextBoardSettings &settings) const
{
    // A font that is not in the list keeps the stored name.
    settings.TextFontName
        = m_fontName->currentIndex() >= 0 ? m_fontName->currentText() : settings.TextFontName;
    // Stores the clamped position, not the box text.
    settings.TextSize = m_sizePosition;
    settings.TextBold = m_style[0]->isChecked();
    settings.TextItalic = m_style[1]->isChecked();
    settings.TextUnderline = m_style[2]->isChecked();
    if (const std::optional<TextAlign> align = alignmentDown())
        settings.TextAlign = TextOptionsRules::alignCode(*align);
    settings.TextColor = m_colourValue;
}

void TTextOptionsWin::showBeside(QWidget *editor)
{
    const QScreen *screen = editor && editor->screen() ? editor->screen() : this->screen();
    if (screen) {
        const QRect frame = frameGeometry();
        // move() places the widget, not its frame, so the frame's offset is added to put the
        // frame's corner at the computed point.
        move(TextOptionsRules::place(screen->geometry(), frame.width()) + (pos() - frame.topLeft()));
    }
    show();
    // Raised without being activated, since WA_ShowWithoutActivating keeps the keyboard in the
    // text box.
    raise();
}

void TTextOptionsWin::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // Escape ends the edit through the target; other keys go to the default handler.
        m_target.endEditing();
        return;
    }
    QWidget::keyPressEvent(event);
}
