/*
 * Runs the drawing board. It is a dialog with a QGraphicsView over a VectorLayer, a column of tool
 * buttons on the left, a tab widget of option pages below, and an anti-alias box with OK and
 * Cancel. Choosing a tool sets the layer's mode and rebuilds its next-object template from the
 * edited settings and the shadow of that tool's page. After each created object the board returns
 * to selection, except with the pen, which stays armed. syncPage runs on tool changes, on
 * selection and from a 250 ms timer, and shows only the page that matches the mode or the selected
 * object. OK renders the objects into m_rendered; done() stores the edited settings and clears the
 * layer on every close.
 */
#include "annotate/TTextBoard.h"

#include "annotate/Log.h"
#include "annotate/TShadowSettings.h"
#include "annotate/TTextOptionsWin.h"
#include "annotate/TextBoxEditor.h"
#include "common/CursorTable.h"
#include "common/DialogPlacement.h"
#include "platform/codecs/Codecs.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QFileDialog>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <initializer_list>

using BoardRules::Tool;

namespace {

// Describes one tool button: the tool it selects, its object name, its tooltip and the glyph shown
// on it.
struct ToolInfo {
    Tool tool;
    const char *name;
    const char *hint;
    const char *label;
};

// Both layOut and captionFits use this one size, so the fit test measures the same button that is
// drawn.
constexpr QSize ZoomButtonSize(31, 26);
// fitCaptions never shrinks captions below this point size, even if they still do not fit.
constexpr double SmallestCaptionPoints = 6;

// Measures the caption against the content rectangle that the current style leaves inside a button
// of ZoomButtonSize, which is the area left after the frame and margins.
bool captionFits(const QPushButton *button, const QFont &font)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.rect = QRect(QPoint(), ZoomButtonSize);
    const QRect inside = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    return QFontMetrics(font).horizontalAdvance(button->text()) <= inside.width();
}

// The zoom buttons keep the narrow column of a layout made for an 8-point Tahoma, and the fonts
// that stand in for it here are wider: the captions take the largest size, in half points, at
// which every one of them fits inside its button's frame, so that "100%" is not cut at both ends.
void fitCaptions(std::initializer_list<QPushButton *> buttons)
{
    // The loop starts from the first button's font, and every button ends up with that one font,
    // so all captions share a size.
    QFont font = (*buttons.begin())->font();
    const auto allFit = [&] {
        return std::all_of(buttons.begin(), buttons.end(), [&](const QPushButton *b) { return captionFits(b, font); });
    };
    // Steps down half a point while the next size stays at or above 6. For example, from 9 points
    // it tries 8.5, then 8, and so on. It stops at the first size where all captions fit, or at 6.
    while (font.pointSizeF() - 0.5 >= SmallestCaptionPoints && !allFit())
        font.setPointSizeF(font.pointSizeF() - 0.5);
    for (QPushButton *button : buttons)
        button->setFont(font);
}

// In the order they are stacked on the left.
constexpr ToolInfo Tools[] = {
    {Tool::Select, "BntSelect", "选择对象", "↖"},   {Tool::Text, "BntText", "文本", "A"},
    {Tool::Line, "BntLine", "直线", "╱"},            {Tool::Polyline, "BntPolyline", "画笔", "✎"},
    {Tool::Rectangle1, "BntRectangle1", "矩形 (仅边框)", "□"}, {Tool::Rectangle2, "BntRectangle2", "矩形", "■"},
    {Tool::Ellipse1, "BntEllipse1", "椭圆 (仅边框)", "○"},    {Tool::Ellipse2, "BntEllipse2", "椭圆", "●"},
    {Tool::Marker, "BntMarker", "高亮", "▬"},        {Tool::Watermark, "BntWatermark", "水印图象", "▣"},
};

// Maps a tool to the layer mode that places its kind of object. Both rectangles and the marker
// share PutBox, and both ellipses share PutEllipse; syncPage tells them apart by the next-object
// template. The trailing return covers values outside the enum.
VectorLayer::Mode modeOf(Tool tool)
{
    switch (tool) {
    case Tool::Select:
        return VectorLayer::Mode::Select;
    case Tool::Text:
        return VectorLayer::Mode::PutText;
    case Tool::Polyline:
        return VectorLayer::Mode::PutPolyline;
    case Tool::Line:
        return VectorLayer::Mode::PutLine;
    case Tool::Rectangle1:
    case Tool::Rectangle2:
    case Tool::Marker:
        return VectorLayer::Mode::PutBox;
    case Tool::Ellipse1:
    case Tool::Ellipse2:
        return VectorLayer::Mode::PutEllipse;
    case Tool::Watermark:
        return VectorLayer::Mode::PutPicture;
    }
    return VectorLayer::Mode::Select;
}

const QString DiscardQuestion = QStringLiteral("此图象已被修改，放弃更改吗？");

} // namespace

TTextBoard::TTextBoard(const Picture &picture, const TTextBoardSettings &settings, QWidget *editor, QWidget *parent)
    : QDialog(parent), m_settings(settings), m_editor(editor)
{
    setObjectName(QStringLiteral("TTextBoard"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // The dialog hooks are assignable function members. escapePressed and watermarkTool check
    // theirs for being empty before calling it.
    askDiscard = [this] {
        return QMessageBox::question(this, windowTitle(), DiscardQuestion, QMessageBox::Yes | QMessageBox::No) ==
               QMessageBox::Yes;
    };
    // A cancelled colour dialog returns an invalid QColor, which is turned into nullopt.
    chooseColour = [this](const QColor &initial) -> std::optional<QColor> {
        const QColor colour = QColorDialog::getColor(initial, this);
        return colour.isValid() ? std::optional<QColor>(colour) : std::nullopt;
    };
    chooseWatermarkFile = [this] {
        return QFileDialog::getOpenFileName(
            this, QString(), QString(),
            QStringLiteral("所有图形 (*.tif *.tiff *.jpg *.jpeg *.jpe *.pcx *.bmp *.dib *.rle *.ico *.cur *.png "
                           "*.wmf *.emf *.tga *.targa *.vda *.icb *.vst *.pix *.pxm *.ppm *.pgm *.pbm *.avi);;"
                           "JPEG (*.jpg *.jpeg *.jpe);;PNG (*.png);;BMP (*.bmp *.dib *.rle);;TIFF (*.tif *.tiff);;"
                           "PCX (*.pcx);;ICO (*.ico);;CUR (*.cur);;TGA (*.tga *.targa *.vda *.icb *.vst);;"
                           "PPM (*.ppm *.pgm *.pbm *.pxm *.pix)"));
    };
    // Runs the shadow dialog modally. It returns nullopt on cancel and the edited values on OK.
    editShadow = [this](const ShadowParams &shadow) -> std::optional<ShadowParams> {
        TShadowSettings dialog(shadow, m_editor, this);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.shadow();
    };

    // m_layer is the view's scene. Key presses on the view and all events on its viewport pass
    // through this dialog's eventFilter.
    m_view = new QGraphicsView(&m_layer, this);
    m_view->setObjectName(QStringLiteral("BoardView"));
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_view->setBackgroundBrush(QColor(192, 192, 192));
    m_view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_view->setMouseTracking(true);
    m_view->setFocusPolicy(Qt::StrongFocus);
    m_view->viewport()->installEventFilter(this);
    m_view->installEventFilter(this);
    m_layer.setPicture(picture);
    m_layer.setMode(VectorLayer::Mode::Select);

    buildTools();
    buildPages();
    m_antiAlias = new QCheckBox(QStringLiteral("反锯齿"), this);
    m_antiAlias->setObjectName(QStringLiteral("AntiAlias"));
    m_ok = new QPushButton(QStringLiteral("确定"), this);
    m_ok->setObjectName(QStringLiteral("BntOK"));
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_cancel->setObjectName(QStringLiteral("BntCancel"));
    // Neither button becomes the dialog's default when it has focus, so Enter in the board does
    // not press OK or Cancel.
    m_ok->setAutoDefault(false);
    m_cancel->setAutoDefault(false);
    connect(m_ok, &QPushButton::clicked, this, &TTextBoard::okClicked);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    // objectCreated is deferred through a zero-delay timer, so the mode and tool change only after
    // the layer's signal has returned.
    connect(&m_layer, &VectorLayer::objectCreated, this, [this] { QTimer::singleShot(0, this, [this] { objectCreated(); }); });
    // With exactly one object selected, its properties are loaded into the page controls before
    // the page is switched.
    connect(&m_layer, &VectorLayer::objectSelected, this, [this] {
        const std::vector<ObjectItem *> selected = m_layer.selectedObjects();
        if (selected.size() == 1)
            loadFromObject(selected.front()->object());
        syncPage();
    });
    // syncPage also runs every 250 ms. It returns at once when the page has not changed.
    m_pageTimer.setInterval(250);
    connect(&m_pageTimer, &QTimer::timeout, this, &TTextBoard::syncPage);
    m_pageTimer.start();

    buildTextEditing();
    loadControls();
    syncPage();
    resize(1000, 700);
    CentreOnEditorMonitor(this, editor);
    // The 1000 × 700 size and the centring give the normal geometry; the window then opens
    // maximised.
    setWindowState(windowState() | Qt::WindowMaximized);
    // Cursor number 0 stands for the plain arrow.
    setViewCursor(0);
}

TTextBoard::~TTextBoard() = default;

void TTextBoard::buildTools()
{
    for (const ToolInfo &info : Tools) {
        auto *button = new QToolButton(this);
        button->setObjectName(QLatin1String(info.name));
        button->setToolTip(QString::fromUtf8(info.hint));
        button->setText(QString::fromUtf8(info.label));
        button->setCheckable(true);
        button->setAutoRaise(true);
        // Each button captures its tool by value, and a click goes through chooseTool.
        connect(button, &QToolButton::clicked, this, [this, tool = info.tool] { chooseTool(tool); });
        // Buttons are stored by the tool's enum value rather than by their place in Tools, so
        // pushToolButton can index them by tool.
        m_toolButtons[std::size_t(info.tool)] = button;
    }
    // The Select button starts checked, which matches the Select mode set on the layer in the
    // constructor.
    m_toolButtons[std::size_t(Tool::Select)]->setChecked(true);
    m_deleteButton = new QToolButton(this);
    m_deleteButton->setObjectName(QStringLiteral("BntDelete"));
    m_deleteButton->setToolTip(QStringLiteral("删除"));
    m_deleteButton->setText(QStringLiteral("✕"));
    m_deleteButton->setAutoRaise(true);
    connect(m_deleteButton, &QToolButton::clicked, this, [this] { m_layer.deleteSelected(); });
    m_zoom100 = new QPushButton(QStringLiteral("100%"), this);
    m_zoom100->setObjectName(QStringLiteral("Bnt100"));
    m_zoomFit = new QPushButton(QStringLiteral("适合"), this);
    m_zoomFit->setObjectName(QStringLiteral("BntFit"));
    for (QPushButton *button : {m_zoom100, m_zoomFit}) {
        button->setAutoDefault(false);
        // The zoom buttons never take focus, so a click on them leaves keyboard focus on the view
        // and its zoom and arrow keys keep working.
        button->setFocusPolicy(Qt::NoFocus);
    }
    // fitCaptions runs after the captions are set, because it measures their text.
    fitCaptions({m_zoom100, m_zoomFit});
    // Does nothing when the zoom is already 100%, so the scroll position stays as it is.
    connect(m_zoom100, &QPushButton::clicked, this, [this] {
        if (zoom() != 100)
            zoomTo(100);
    });
    connect(m_zoomFit, &QPushButton::clicked, this,
            [this] { zoomTo(BoardRules::fitZoom(m_layer.picture().size(), m_view->viewport()->size())); });
}

double TTextBoard::zoom() const
{
    // zoomAbout sets equal x and y scales, so m11 alone gives the zoom as a percentage.
    return m_view->transform().m11() * 100;
}

// Keeps the scene point under viewPoint in place. It records that point, rescales, then scrolls by
// how far the point moved in view coordinates. For example, with no scroll, view x 200 at 100% is
// scene x 200; at 200% that point maps to view x 400, so the horizontal bar moves 200 right,
// within its range.
void TTextBoard::zoomAbout(double percent, QPoint viewPoint)
{
    const QPointF anchor = m_view->mapToScene(viewPoint);
    m_view->setTransform(QTransform::fromScale(percent / 100, percent / 100));
    m_layer.setViewScale(percent / 100);
    const QPointF shift = m_view->mapFromScene(anchor) - QPointF(viewPoint);
    m_view->horizontalScrollBar()->setValue(m_view->horizontalScrollBar()->value() + int(std::lround(shift.x())));
    m_view->verticalScrollBar()->setValue(m_view->verticalScrollBar()->value() + int(std::lround(shift.y())));
}

void TTextBoard::zoomTo(double percent)
{
    // Zooms about the viewport's centre.
    zoomAbout(percent, m_view->viewport()->rect().center());
}

// Places every child by hand. The tool column starts at top = min(70, (height − 300) / 2), with 30
// px per button. At height 700, top is 70, so the ten tools run from 70 to 368, Delete sits at 380
// and the zoom buttons at 420 and 450. The view fills everything except a 33 px strip on the left
// and an 85 px band at the bottom, which holds the pages, the anti-alias box, OK and Cancel.
void TTextBoard::layOut()
{
    const int width = this->width();
    const int height = this->height();
    const int top = std::min(70, (height - 300) / 2);
    int y = top;
    for (const ToolInfo &info : Tools) {
        m_toolButtons[std::size_t(info.tool)]->setGeometry(3, y, 28, 28);
        y += 30;
    }
    m_deleteButton->setGeometry(3, top + 310, 28, 28);
    m_zoom100->setGeometry(QRect(QPoint(1, top + 350), ZoomButtonSize));
    m_zoomFit->setGeometry(QRect(QPoint(1, top + 380), ZoomButtonSize));
    // Widths and heights are clamped at zero, so a tiny window gives empty sizes rather than
    // negative ones.
    m_view->setGeometry(33, 0, std::max(0, width - 33), std::max(0, height - 85));
    m_pages->setGeometry(3, height - 85 + 2, std::max(0, width - 110), 80);
    m_antiAlias->setGeometry(width - 104, height - 82, 100, 18);
    m_ok->setGeometry(width - 74, height - 62, 70, 26);
    m_cancel->setGeometry(width - 74, height - 30, 70, 26);
}

void TTextBoard::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    layOut();
}

void TTextBoard::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    setWindowTitle(QStringLiteral("Quorbel 编辑器 - 绘画"));
    layOut();
}

void TTextBoard::setViewCursor(int cursorNumber)
{
    // The tool's cursor number is remembered so the end of a pan can restore it.
    m_toolCursor = cursorNumber;
    m_view->viewport()->setCursor(cursorNumber ? CursorTable::cursor(cursorNumber) : QCursor(Qt::ArrowCursor));
}

void TTextBoard::pushToolButton(Tool tool)
{
    // Checks only the given tool's button and unchecks all the others.
    for (std::size_t i = 0; i < m_toolButtons.size(); ++i)
        m_toolButtons[i]->setChecked(i == std::size_t(tool));
}

// The watermark tool needs a file first, so it takes its own path. Any other tool clears the
// selection, sets the layer mode, checks its button and sets the cursor: the arrow for Select, the
// pen for Polyline, a cross otherwise.
void TTextBoard::chooseTool(Tool tool)
{
    if (tool == Tool::Watermark) {
        watermarkTool();
        return;
    }
    m_layer.deselectAll();
    m_layer.setMode(modeOf(tool));
    pushToolButton(tool);
    setViewCursor(tool == Tool::Select ? 0 : tool == Tool::Polyline ? CursorTable::Pen : CursorTable::Cross);
    // For drawing tools, the current template is passed in, together with the shadow of the page
    // BoardRules gives to that tool.
    if (tool != Tool::Select)
        m_layer.nextObject() = BoardRules::toolTemplate(tool, m_layer.nextObject(), editedSettings(),
                                                        m_shadows[std::size_t(BoardRules::pageOfTool(tool))]);
    syncPage();
}

void TTextBoard::watermarkTool()
{
    const QString path = chooseWatermarkFile ? chooseWatermarkFile() : QString();
    // An empty path, from a cancel or from no chooser being set, falls back to the select tool.
    if (path.isEmpty()) {
        chooseTool(Tool::Select);
        return;
    }
    Picture picture;
    // A file that fails to load is logged and leaves the picture empty. Then only the page is
    // resynced, and the mode and template stay as they were.
    if (Result<LoadedPicture> loaded = Codecs::readFile(path))
        picture = loaded->picture;
    else
        qCWarning(lcAnnotate) << "watermark picture" << path << "not loaded:" << loaded.error().message;
    if (!picture.isEmpty()) {
        m_layer.deselectAll();
        m_layer.setMode(VectorLayer::Mode::PutPicture);
        pushToolButton(Tool::Watermark);
        DrawingObject &next = m_layer.nextObject();
        next = BoardRules::toolTemplate(Tool::Watermark, next, editedSettings(), m_shadows[9]);
        next.Name = path;
        // Pictures under 3 px on a side get 50 px on that side instead. For example, a 2 × 400
        // picture is placed as 50 × 400.
        next.Width = picture.width() < 3 ? 50 : picture.width();
        next.Height = picture.height() < 3 ? 50 : picture.height();
        // Unless WatermarkBackground is set, removePictureBackground runs on the picture before it
        // goes into the template.
        if (!m_settings.WatermarkBackground)
            removePictureBackground(picture);
        next.Picture = picture;
        setViewCursor(CursorTable::Cross);
    }
    syncPage();
}

void TTextBoard::objectCreated()
{
    // With the pen, chooseTool re-enters the polyline tool and rebuilds its template, so the next
    // stroke can start at once.
    if (m_layer.mode() == VectorLayer::Mode::PutPolyline) {
        chooseTool(Tool::Polyline);
        return;
    }
    m_layer.setMode(VectorLayer::Mode::Select);
    setViewCursor(0);
    pushToolButton(Tool::Select);
    syncPage();
}

// Picks one page for the current state. In select mode it is the page of the single selected
// object, otherwise 0. Text, pen, line and picture have fixed pages. Boxes and ellipses take the
// page of the next-object template, since several tools share each of those modes.
void TTextBoard::syncPage()
{
    int page = 0;
    switch (m_layer.mode()) {
    case VectorLayer::Mode::Select: {
        const std::vector<ObjectItem *> selected = m_layer.selectedObjects();
        page = selected.size() == 1 ? pageOfObject(selected.front()->object()) : 0;
        break;
    }
    case VectorLayer::Mode::PutText:
        page = 1;
        break;
    case VectorLayer::Mode::PutPolyline:
        page = 2;
        break;
    case VectorLayer::Mode::PutLine:
        page = 3;
        break;
    case VectorLayer::Mode::PutBox:
        page = BoardRules::pageOfTemplate(ObjectKind::Box, m_layer.nextObject());
        break;
    case VectorLayer::Mode::PutEllipse:
        page = BoardRules::pageOfTemplate(ObjectKind::Ellipse, m_layer.nextObject());
        break;
    case VectorLayer::Mode::PutPicture:
        page = 9;
        break;
    }
    // The early return keeps the timer from redoing the tab work when nothing has changed.
    if (page == m_currentPage)
        return;
    // Updates are paused while the tabs are hidden and shown, and the chosen tab is left as the
    // only visible one.
    m_pages->setUpdatesEnabled(false);
    for (int i = 0; i < BoardRules::PageCount; ++i)
        m_pages->setTabVisible(i, i == page);
    m_pages->setCurrentIndex(page);
    m_pages->setUpdatesEnabled(true);
    m_currentPage = page;
}

void TTextBoard::okClicked()
{
    // Any open text edit is closed before rendering.
    m_textEditor->endEditing();
    // With no objects, m_rendered is left as it was. Otherwise it receives the render with the
    // anti-alias choice, and the layer is cleared.
    if (m_layer.objectCount() > 0) {
        m_rendered = m_layer.render(m_antiAlias->isChecked());
        m_layer.clearObjects();
    }
    accept();
}

void TTextBoard::escapePressed()
{
    // Esc first leaves text editing. Otherwise it closes without asking when there are no objects,
    // and with objects only if askDiscard is set and returns true.
    if (m_textEditor->editing()) {
        m_textEditor->endEditing();
        return;
    }
    if (m_layer.objectCount() == 0 || (askDiscard && askDiscard()))
        reject();
}

void TTextBoard::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        escapePressed();
        return;
    }
    QDialog::keyPressEvent(event);
}

TTextBoardSettings TTextBoard::editedSettings() const
{
    // Starts from the stored settings and lays the page shadows, the anti-alias box and the text
    // options over them. When a control does not exist yet, the stored value stays.
    TTextBoardSettings settings = m_settings;
    BoardRules::writeShadows(settings, m_shadows);
    settings.AntiAlias = m_antiAlias ? m_antiAlias->isChecked() : settings.AntiAlias;
    if (m_textOptions)
        m_textOptions->writeSettings(settings);
    return settings;
}

// OK, Cancel, Esc and the window's close all end in done. It ends editing, stores the edited
// settings in m_settings whether the dialog was accepted or not, clears the layer and stops the
// page timer.
void TTextBoard::done(int result)
{
    m_textEditor->endEditing();
    m_settings = editedSettings();
    m_layer.clearObjects();
    m_pageTimer.stop();
    QDialog::done(result);
}

bool TTextBoard::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses on the view go to viewKey, while every viewport event goes to viewMouse; a
    // true result consumes the event.
    if (watched == m_view && event->type() == QEvent::KeyPress)
        return viewKey(static_cast<QKeyEvent *>(event));
    if (watched == m_view->viewport())
        return viewMouse(event);
    return QDialog::eventFilter(watched, event);
}

bool TTextBoard::viewKey(QKeyEvent *event)
{
    // Keys typed into a text box are text.
    if (m_textEditor->editing())
        return false;
    const int key = event->key();
    // The keypad flag is split off, so a keypad key with no other modifier still counts as
    // unmodified.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool keypad = event->modifiers() & Qt::KeypadModifier;
    if (key == Qt::Key_Delete) {
        m_layer.deleteSelected();
        syncPage();
        return true;
    }
    // A, '/' or '1' zoom to 100%.
    if ((key == Qt::Key_A && modifiers == Qt::NoModifier) || key == Qt::Key_Slash || key == Qt::Key_1) {
        zoomTo(100);
        return true;
    }
    // B, Space, '*' or Shift+8 zoom to fit the viewport.
    if ((key == Qt::Key_B && modifiers == Qt::NoModifier) || key == Qt::Key_Space || (key == Qt::Key_Asterisk && keypad) ||
        (key == Qt::Key_Asterisk && (modifiers & Qt::ShiftModifier)) || (key == Qt::Key_8 && modifiers == Qt::ShiftModifier)) {
        zoomTo(BoardRules::fitZoom(m_layer.picture().size(), m_view->viewport()->size()));
        return true;
    }
    const bool arrow = key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
    // All other non-arrow keys go on to the view.
    if (!arrow)
        return false;
    const std::vector<ObjectItem *> selected = m_layer.selectedObjects();
    // Arrow keys are always consumed. They act only on a single selected object whose page is not
    // 0; for example, with two objects selected they do nothing and the view does not scroll.
    if (selected.size() != 1 || pageOfObject(selected.front()->object()) == 0)
        return true;
    const int dx = key == Qt::Key_Left ? -1 : key == Qt::Key_Right ? 1 : 0;
    const int dy = key == Qt::Key_Up ? -1 : key == Qt::Key_Down ? 1 : 0;
    // Shift with an arrow resizes by 1 in that direction; a plain arrow moves by 1.
    if (modifiers & Qt::ShiftModifier)
        m_layer.resizeSelected(dx, dy);
    else
        m_layer.moveSelected(dx, dy);
    return true;
}

bool TTextBoard::viewMouse(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // The press position and button are kept for the right-click test on release and for the
        // deferred pan check.
        m_pressPos = mouse->globalPosition().toPoint();
        m_pressButton = mouse->button();
        // Outside select mode, presses go straight to the layer for drawing.
        if (m_layer.mode() != VectorLayer::Mode::Select)
            return false;
        // Let the layer select or deselect first; a press that leaves nothing selected pans.
        QMetaObject::invokeMethod(
            this,
            [this, button = mouse->button(), pos = m_pressPos] {
                // Runs queued, after the layer has handled the press. If nothing is selected and
                // no other button has been pressed since, a left or right drag starts panning from
                // this position and the current scroll values.
                if (m_layer.selectedObjects().empty() && m_pressButton == button &&
                    (button == Qt::LeftButton || button == Qt::RightButton)) {
                    m_panCursor = pos;
                    m_panScroll = QPoint(m_view->horizontalScrollBar()->value(), m_view->verticalScrollBar()->value());
                    m_view->viewport()->setCursor(CursorTable::cursor(CursorTable::CloseHand));
                }
            },
            Qt::QueuedConnection);
        return false;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Moving over the view gives it keyboard focus, so its keys work without a click. This is
        // skipped while a text box is being edited or a spin box has focus, so typing there is not
        // interrupted.
        if (!m_textEditor->editing() && !m_view->hasFocus() && !qobject_cast<QAbstractSpinBox *>(QApplication::focusWidget()))
            m_view->setFocus();
        // Panning scrolls by the cursor's distance from the press, against the drag: dragging 50
        // px right lowers the horizontal bar by 50 from its starting value.
        if (m_panCursor && mouse->buttons() != Qt::NoButton) {
            const QPoint shift = *m_panCursor - mouse->globalPosition().toPoint();
            m_view->horizontalScrollBar()->setValue(m_panScroll.x() + shift.x());
            m_view->verticalScrollBar()->setValue(m_panScroll.y() + shift.y());
            return true;
        }
        return false;
    }
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const bool panned = m_panCursor.has_value();
        // Ending a pan restores the current tool's cursor.
        if (panned) {
            m_panCursor.reset();
            setViewCursor(m_toolCursor);
        }
        const QPoint moved = mouse->globalPosition().toPoint() - m_pressPos;
        // A right click that moved at most 2 px each way, with one object selected, opens the
        // object menu.
        if (mouse->button() == Qt::RightButton && std::abs(moved.x()) <= 2 && std::abs(moved.y()) <= 2 &&
            m_layer.selectedObjects().size() == 1) {
            showObjectMenu(mouse->globalPosition().toPoint());
            return true;
        }
        return false;
    }
    case QEvent::Wheel: {
        auto *wheel = static_cast<QWheelEvent *>(event);
        const int steps = wheel->angleDelta().y();
        // Every wheel turn scrolls 100 px, down for a negative delta, whatever its size. The event
        // is always consumed, so the view's own wheel scrolling never runs.
        if (steps != 0) {
            QScrollBar *bar = m_view->verticalScrollBar();
            bar->setValue(bar->value() + (steps < 0 ? 100 : -100));
        }
        return true;
    }
    default:
        return false;
    }
}

void TTextBoard::showObjectMenu(QPoint globalPos)
{
    // The menu acts on the first selected object. Bring to front is disabled when the object is
    // already topmost (z index of count − 1), and send to back when its z index is 0.
    ObjectItem *item = m_layer.firstSelected();
    if (!item)
        return;
    QMenu menu(this);
    QAction *front = menu.addAction(QStringLiteral("前置"));
    front->setEnabled(m_layer.zIndexOf(item) < m_layer.objectCount() - 1);
    QAction *back = menu.addAction(QStringLiteral("后置"));
    back->setEnabled(m_layer.zIndexOf(item) > 0);
    menu.addSeparator();
    QAction *remove = menu.addAction(QStringLiteral("删除\tDel"));
    QAction *chosen = menu.exec(globalPos);
    if (chosen == front)
        m_layer.bringToFront(item);
    else if (chosen == back)
        m_layer.sendToBack(item);
    else if (chosen == remove)
        m_layer.deleteSelected();
    // The page is resynced after any choice, including a dismissed menu.
    syncPage();
}
