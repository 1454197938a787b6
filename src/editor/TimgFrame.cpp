/*
 * Assembles the editor window: a menu bar, a toolbar of large buttons, the image view and three
 * status panels. It creates one QAction per EditorCommand. The menu bar and context menus reuse
 * these actions, and the toolbar mirrors them with twin actions. Each action's enabled state comes
 * from available(): a wired hook's own test, off for outside commands that have no hook, and
 * otherwise the document's state. refreshEnabling applies this on document signals, when a menu
 * opens, when a command is wired and on each checker tick. The selection mode is kept in the
 * shared settings, mapped to the view's mouse mode, and with the zoom it decides the view cursor.
 */
#include "editor/TimgFrame.h"

#include "common/ProgramTitle.h"
#include "editor/EditorIcons.h"
#include "settings/TProgramSettings.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>

using C = EditorCommand;

namespace {

// The status bar's panels: their widths when their texts are short.
constexpr std::array<int, 3> StatusPanelWidths = {110, 90, 120};

} // namespace

TimgFrame::TimgFrame(TProgramSettings &settings, QWidget *parent)
    : QWidget(parent), m_settings(settings), m_commands(m_document)
{
    m_view = new ImageView(this);
    m_view->setDocument(&m_document);
    m_view->setBackgroundColor(toQColor(settings.EditorBackgroundColor));
    // In a scroll area, mouse events reach the viewport while key events reach the view itself, so
    // eventFilter watches both objects.
    m_view->viewport()->installEventFilter(this);
    m_view->installEventFilter(this);

    // Until it is replaced, dialogGuard simply runs the work with no flag set.
    dialogGuard = [](const std::function<void()> &work) { work(); };
    informationMessage
        = [this](const QString &text) { QMessageBox::information(this, programTitle(), text); };

    // The actions must exist first, because the menus and toolbar look them up with action() and
    // the toolbar twins copy their enabled state.
    buildActions();
    buildMenus();
    buildToolBar();
    buildStatusBar();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_menuBar);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_statusBar);

    // A stored mode outside 0..SelectionModeCount-1 is replaced by Rectangle and written back into
    // the caller's settings object.
    if (m_settings.SelectMode < 0 || m_settings.SelectMode >= SelectionModeCount)
        m_settings.SelectMode = int(SelectionMode::Rectangle);
    ApplySelectMode();

    // The interval is set here, but the timer runs only once startCheckerTimer is called.
    m_checkerTimer.setInterval(500);
    connect(&m_checkerTimer, &QTimer::timeout, this, &TimgFrame::checkerTick);
    // A picture change can change the size panel, the pan cursor (which compares the zoom with
    // FillZoom) and which commands apply.
    connect(&m_document, &ImageDocument::pictureChanged, this, [this] {
        UpdateStatusBar();
        UpdateViewCursor();
        refreshEnabling();
    });
    connect(&m_document, &ImageDocument::selectionChanged, this, [this] {
        UpdateStatusBar();
        refreshEnabling();
    });
    connect(&m_document, &ImageDocument::undoStateChanged, this, &TimgFrame::refreshEnabling);
    connect(m_view, &ImageView::viewChanged, this, [this] {
        UpdateStatusBar();
        UpdateViewCursor();
    });
    // selectionChanging keeps the selection size panel current while a selection is still being
    // dragged.
    connect(m_view, &ImageView::selectionChanging, this, &TimgFrame::UpdateStatusBar);
    // This first pass makes the panels and items correct before any signal arrives.
    UpdateStatusBar();
    refreshEnabling();
}

TimgFrame::~TimgFrame()
{
    // The view observes the document, which is destroyed before the view's parent lets it go.
    m_view->setDocument(nullptr);
}

void TimgFrame::buildActions()
{
    // m_actions is indexed by the command's value, from 0 to Count - 1, which is the same index
    // that action() and m_hooks use.
    for (int i = 0; i < int(C::Count); ++i) {
        const EditorCommandInfo &info = commandInfo(EditorCommand(i));
        // The key text is shown beside the item; the key itself is acted on by the window, so
        // that it works whatever the item's enabled state shows (see TMainWin).
        auto *action
            = new QAction(info.key.isEmpty() ? info.text : info.text + QLatin1Char('\t') + info.key, this);
        action->setObjectName(QString::fromLatin1(info.name));
        // The captured index is turned back into a command, so every item goes through runCommand,
        // the same path a key takes.
        connect(action, &QAction::triggered, this, [this, i] { runCommand(EditorCommand(i)); });
        m_actions[std::size_t(i)] = action;
    }
    // These paste items are separate from action(C::Paste), and all of them call paste(true).
    // refreshEnabling sets their enabled state from available(C::Paste) explicitly, because no
    // enabledChanged link ties them to that action.
    m_toolbarPaste = new QAction(QStringLiteral("粘贴"), this);
    m_toolbarPaste->setObjectName(QStringLiteral("BntPaste"));
    connect(m_toolbarPaste, &QAction::triggered, this, [this] { paste(true); });
    m_contextPaste = new QAction(QStringLiteral("粘贴\tCtrl+V"), this);
    connect(m_contextPaste, &QAction::triggered, this, [this] { paste(true); });
    // This context-menu twin of Draw shows the key text "T". Its enabled state is also set by
    // refreshEnabling.
    m_contextDraw = new QAction(QStringLiteral("绘画\tT"), this);
    connect(m_contextDraw, &QAction::triggered, this, [this] { runCommand(C::Draw); });
}

void TimgFrame::buildMenus()
{
    m_menuBar = new QMenuBar(this);
    m_menuBar->setNativeMenuBar(false);
    // In an item list, a negative number adds a separator, which is what Sep (-1) stands for; any
    // other number is cast to a command.
    auto add = [this](QMenu *menu, std::initializer_list<int> items) {
        for (int item : items) {
            if (item < 0)
                menu->addSeparator();
            else
                menu->addAction(action(EditorCommand(item)));
        }
    };
    constexpr int Sep = -1;
    // Each call builds a fresh "旋转" submenu around the same four shared actions, so the edit menu
    // and the general context menu each get their own submenu.
    auto rotateMenu = [this](QMenu *parent) {
        QMenu *rotate = parent->addMenu(QStringLiteral("旋转"));
        for (C c : {C::RotateLeft, C::RotateRight, C::FlipHorizontal, C::FlipVertical})
            rotate->addAction(action(c));
    };

    QMenu *file = m_menuBar->addMenu(QStringLiteral("文件"));
    add(file,
        {int(C::Open), int(C::SaveAs), int(C::SaveSelectionAs), int(C::Email), int(C::Print), Sep,
            int(C::Close)});
    QMenu *edit = m_menuBar->addMenu(QStringLiteral("编辑"));
    add(edit,
        {int(C::Undo), int(C::Redo), Sep, int(C::SelectAll), int(C::SelectNone), int(C::SelectionSize),
            int(C::InvertSelection), Sep, int(C::Crop), int(C::Cut), int(C::Copy), int(C::Paste),
            int(C::Delete), Sep, int(C::Pixelate), int(C::BlurOut), int(C::BlackOut), Sep});
    // The edit list above ends with Sep, so the rotate submenu sits in a group of its own.
    rotateMenu(edit);
    add(edit,
        {int(C::Resize), int(C::CanvasSize), int(C::ExpandCanvas), Sep, int(C::BrightnessContrastGamma),
            int(C::HueSaturationLightness), int(C::RgbLevels), int(C::SharpenBlur),
            int(C::BackgroundTransparency)});
    QMenu *draw = m_menuBar->addMenu(QStringLiteral("绘画"));
    add(draw, {int(C::Draw), int(C::Caption)});
    QMenu *effects = m_menuBar->addMenu(QStringLiteral("效果"));
    add(effects, {int(C::EdgeWatermark), int(C::Grayscale), int(C::Sepia), int(C::Negative)});
    QMenu *viewMenu = m_menuBar->addMenu(QStringLiteral("查看"));
    add(viewMenu, {int(C::ZoomIn), int(C::ZoomOut), Sep, int(C::ActualSize), int(C::FitToWindow), Sep});
    // This loop assumes Zoom100 through Zoom900 are consecutive enum values.
    for (int i = int(C::Zoom100); i <= int(C::Zoom900); ++i)
        viewMenu->addAction(action(EditorCommand(i)));
    QMenu *settingsMenu = m_menuBar->addMenu(QStringLiteral("设置"));
    settingsMenu->addAction(action(C::Settings));
    QMenu *help = m_menuBar->addMenu(QStringLiteral("帮助"));
    add(help, {int(C::Help), int(C::About)});
    // Enabling is refreshed as each menu opens, so clipboard and selection changes since the last
    // tick are shown.
    for (QMenu *menu : {file, edit, draw, effects, viewMenu, settingsMenu, help})
        connect(menu, &QMenu::aboutToShow, this, &TimgFrame::refreshEnabling);

    m_generalMenu = new QMenu(this);
    m_generalMenu->setObjectName(QStringLiteral("GeneralMenu"));
    add(m_generalMenu,
        {int(C::Open), int(C::SaveAs), int(C::SaveSelectionAs), int(C::Email), int(C::Print), Sep,
            int(C::Crop), int(C::Cut), int(C::Copy)});
    // The general menu uses the context paste item rather than the C::Paste action.
    m_generalMenu->addAction(m_contextPaste);
    add(m_generalMenu, {int(C::Delete), Sep});
    rotateMenu(m_generalMenu);
    add(m_generalMenu, {int(C::Resize), int(C::CanvasSize), int(C::ExpandCanvas)});
    m_generalMenu->addAction(m_contextDraw);
    add(m_generalMenu,
        {Sep, int(C::BrightnessContrastGamma), int(C::HueSaturationLightness), int(C::RgbLevels),
            int(C::SharpenBlur), Sep, int(C::Grayscale), int(C::Sepia), int(C::Negative)});

    m_selectionMenu = new QMenu(this);
    m_selectionMenu->setObjectName(QStringLiteral("SelectionMenu"));
    // This item has its own key text, Alt+S. refreshEnabling does not reach it, so its aboutToShow
    // handler enables it from available(C::SaveSelectionAs).
    auto *saveSelection = m_selectionMenu->addAction(QStringLiteral("选区另存为...\tAlt+S"));
    connect(saveSelection, &QAction::triggered, this, [this] { runCommand(C::SaveSelectionAs); });
    connect(m_selectionMenu, &QMenu::aboutToShow, this,
        [this, saveSelection] { saveSelection->setEnabled(available(C::SaveSelectionAs)); });
    add(m_selectionMenu, {int(C::Print), Sep, int(C::ZoomToSelection)});
    auto *deselect = m_selectionMenu->addAction(QStringLiteral("取消选择\tCtrl+D"));
    connect(deselect, &QAction::triggered, this, [this] { runCommand(C::SelectNone); });
    add(m_selectionMenu,
        {int(C::SelectionSize), int(C::InvertSelection), Sep, int(C::Crop), int(C::Cut), int(C::Copy)});
    m_selectionMenu->addAction(m_contextPaste);
    m_selectionMenu->addAction(action(C::Delete));
    add(m_selectionMenu, {Sep, int(C::Pixelate), int(C::BlurOut), int(C::BlackOut)});
    for (QMenu *menu : {m_generalMenu, m_selectionMenu})
        connect(menu, &QMenu::aboutToShow, this, &TimgFrame::refreshEnabling);
}

void TimgFrame::buildToolBar()
{
    using G = EditorIcons::Glyph;
    m_toolBar = new QToolBar(this);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolBar->setIconSize(QSize(32, 32));
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    // The initial setEnabled is needed because enabledChanged only reports later changes.
    auto button = [this](QAction *source, const QString &caption, G glyph, const char *name) {
        // A toolbar twin of a menu item: the caption without key text, the same enabled state.
        auto *twin = new QAction(EditorIcons::icon(glyph), caption, this);
        twin->setObjectName(QString::fromLatin1(name));
        if (source) {
            connect(twin, &QAction::triggered, source, &QAction::trigger);
            connect(source, &QAction::enabledChanged, twin, &QAction::setEnabled);
            twin->setEnabled(source->isEnabled());
        }
        m_toolBar->addAction(twin);
        return twin;
    };
    button(action(C::Open), QStringLiteral("打开"), G::Open, "BntOpen");
    button(action(C::SaveAs), QStringLiteral("另存为"), G::Save, "BntSave");

    // The mode button pops up four checkable actions. Indices 0 to 3 (pan, rectangle, circle,
    // freehand) must match the mouse-mode table in ApplySelectMode. The actions are not grouped,
    // so ApplySelectMode checks one and unchecks the rest.
    m_modeButton = new QToolButton(m_toolBar);
    m_modeButton->setObjectName(QStringLiteral("BntSelectMode"));
    m_modeButton->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_modeButton->setPopupMode(QToolButton::InstantPopup);
    auto *modeMenu = new QMenu(m_modeButton);
    const std::array<std::pair<QString, G>, 4> modes
        = {{{QStringLiteral("拖动"), G::Pan}, {QStringLiteral("矩形"), G::Rectangle},
            {QStringLiteral("圆形"), G::Circle}, {QStringLiteral("手绘"), G::Freehand}}};
    for (int i = 0; i < 4; ++i) {
        QAction *mode = modeMenu->addAction(
            EditorIcons::icon(modes[std::size_t(i)].second), modes[std::size_t(i)].first);
        mode->setCheckable(true);
        connect(mode, &QAction::triggered, this, [this, i] { setSelectMode(i); });
        m_modeActions[std::size_t(i)] = mode;
    }
    m_modeButton->setMenu(modeMenu);
    m_toolBar->addWidget(m_modeButton);

    button(action(C::ZoomIn), QStringLiteral("放大"), G::ZoomIn, "BntZoomIn");
    button(action(C::ZoomOut), QStringLiteral("缩小"), G::ZoomOut, "BntZoomOut");
    // "缩放至" reuses the same zoom actions as the view menu, so their enabled state is shared.
    auto *zoomTo = new QToolButton(m_toolBar);
    zoomTo->setObjectName(QStringLiteral("BntZoomTo"));
    zoomTo->setText(QStringLiteral("缩放至"));
    zoomTo->setIcon(EditorIcons::icon(G::ZoomTo));
    zoomTo->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    zoomTo->setPopupMode(QToolButton::InstantPopup);
    auto *zoomMenu = new QMenu(zoomTo);
    zoomMenu->addAction(action(C::ActualSize));
    zoomMenu->addAction(action(C::FitToWindow));
    for (int i = int(C::Zoom100); i <= int(C::Zoom900); ++i)
        zoomMenu->addAction(action(EditorCommand(i)));
    zoomTo->setMenu(zoomMenu);
    m_toolBar->addWidget(zoomTo);
    m_toolBar->addSeparator();
    button(action(C::Crop), QStringLiteral("裁剪"), G::Crop, "BntCrop");
    button(action(C::Cut), QStringLiteral("剪切"), G::Cut, "BntCut");
    button(action(C::Copy), QStringLiteral("复制"), G::Copy, "BntCopy");
    // The toolbar paste item is not a twin; it gets its icon here and its enabled state from
    // refreshEnabling.
    m_toolbarPaste->setIcon(EditorIcons::icon(G::Paste));
    m_toolBar->addAction(m_toolbarPaste);
    m_toolBar->addSeparator();
    QAction *draw = button(action(C::Draw), QStringLiteral("绘画"), G::Draw, "BntDraw");
    QFont bold = m_toolBar->font();
    bold.setBold(true);
    draw->setFont(bold);
    // Pointers to Caption and Resize are kept so that narrow screens can hide these buttons below.
    m_toolbarCaption = button(action(C::Caption), QStringLiteral("题注"), G::Caption, "BntCaption");
    button(action(C::EdgeWatermark), QStringLiteral("边缘"), G::Edge, "BntEdge");
    m_toolbarResize = button(action(C::Resize), QStringLiteral("调整大小"), G::Resize, "BntResize");
    m_toolBar->addSeparator();
    button(action(C::Email), QStringLiteral("Email"), G::Email, "BntEmail");
    button(action(C::Print), QStringLiteral("打印"), G::Print, "BntPrint");
    m_toolBar->addSeparator();
    button(action(C::Close), QStringLiteral("关闭"), G::Close, "BntClose");

    // Narrow screens lose the least used buttons.
    const QScreen *primary = QGuiApplication::primaryScreen();
    // Without a primary screen, a width of 1920 is assumed, so both buttons show. With a width of
    // 1024 to 1279, Caption shows and Resize is hidden; below 1024, both are hidden.
    const int screenWidth = primary ? primary->geometry().width() : 1920;
    m_toolbarResize->setVisible(screenWidth >= 1280);
    m_toolbarCaption->setVisible(screenWidth >= 1024);
}

void TimgFrame::buildStatusBar()
{
    m_statusBar = new QStatusBar(this);
    m_statusBar->setSizeGripEnabled(false);
    // The three panels are size, zoom and selection, with minimum widths of 110, 90 and 120 from
    // StatusPanelWidths.
    for (int i = 0; i < 3; ++i) {
        auto *label = new QLabel(m_statusBar);
        label->setMinimumWidth(StatusPanelWidths[std::size_t(i)]);
        label->setAlignment(Qt::AlignCenter);
        label->setFrameShape(QFrame::StyledPanel);
        m_statusBar->addWidget(label);
        m_statusPanels[std::size_t(i)] = label;
    }
}

QString TimgFrame::statusText(int panel) const
{
    // A panel number outside 0 to 2 gives an empty string instead of indexing past the array.
    return panel >= 0 && panel < 3 ? m_statusPanels[std::size_t(panel)]->text() : QString();
}

void TimgFrame::UpdateStatusBar()
{
    const Picture &picture = m_document.picture();
    // The zoom is rounded to a whole percent, so 149.6 shows as "150%".
    m_statusPanels[0]->setText(QStringLiteral("大小: %1 x %2").arg(picture.width()).arg(picture.height()));
    m_statusPanels[1]->setText(QStringLiteral("缩放: %1%").arg(std::lround(m_view->zoom())));
    // The box is read even without a selection, but it is used only when hasSelection holds;
    // otherwise the panel is blank.
    const QRect box = m_document.selectionBox();
    m_statusPanels[2]->setText(m_document.hasSelection()
            ? QStringLiteral("选择: %1 x %2").arg(box.width()).arg(box.height())
            : QString());
    for (std::size_t i = 0; i < m_statusPanels.size(); ++i) {
        // At least the panels' usual widths; wider when a long size like
        // "1920 x 20000" needs it, with a few pixels left between the text and the frame.
        QLabel *label = m_statusPanels[i];
        // For example, a text advance of 130 with a frame width of 1 needs 130 + 2 + 8 = 140,
        // which beats the usual 120.
        const int needed = label->fontMetrics().horizontalAdvance(label->text()) + 2 * label->frameWidth() + 8;
        label->setMinimumWidth(std::max(StatusPanelWidths[i], needed));
    }
}

void TimgFrame::startCheckerTimer()
{
    // Ticking at once means the items and panels do not wait the first 500 ms.
    m_checkerTimer.start();
    checkerTick();
}

void TimgFrame::checkerTick()
{
    refreshEnabling();
    UpdateStatusBar();
}

void TimgFrame::wireCommand(EditorCommand id, const EditorCommandHook &hook)
{
    // Refreshing right after storing the hook makes its item reflect the hook's availability
    // straight away.
    m_hooks[std::size_t(id)] = hook;
    refreshEnabling();
}

bool TimgFrame::available(EditorCommand id) const
{
    const EditorCommandHook &hook = m_hooks[std::size_t(id)];
    // A hook that has run but no available test is always available. An outside command with no
    // hook stays off.
    if (hook.run)
        return !hook.available || hook.available();
    if (commandInfo(id).wiredFromOutside)
        return false;
    const bool selection = m_document.hasSelection();
    switch (id) {
    case C::Crop:
    case C::Cut:
    case C::Delete:
    case C::Pixelate:
    case C::BlurOut:
    case C::BlackOut:
    case C::SelectNone:
    case C::InvertSelection:
    case C::ZoomToSelection:
        // These commands act on or remove the selection, so they need one.
        return selection;
    case C::Undo:
        return m_document.canUndo();
    case C::Redo:
        return m_document.canRedo();
    case C::Paste:
        return EditorCommands::clipboardHasPicture();
    case C::Copy:
        // Copy also works with no selection, as long as the picture is not empty.
        return selection || !m_document.isEmpty();
    case C::BackgroundTransparency:
        return m_commands.canMakeBackgroundTransparent();
    // Every command not listed above is available whenever it is not an unwired outside command.
    default:
        return true;
    }
}

void TimgFrame::refreshEnabling()
{
    for (int i = 0; i < int(C::Count); ++i)
        m_actions[std::size_t(i)]->setEnabled(available(EditorCommand(i)));
    // Both paste items share one test, so they are always enabled together.
    const bool paste = available(C::Paste);
    m_toolbarPaste->setEnabled(paste);
    m_contextPaste->setEnabled(paste);
    m_contextDraw->setEnabled(available(C::Draw));
}

void TimgFrame::setSelectMode(int mode)
{
    // m_settings refers to the caller's settings object, so the new mode is visible there too.
    m_settings.SelectMode = mode;
    ApplySelectMode();
}

void TimgFrame::ApplySelectMode()
{
    static const ImageView::MouseMode modes[4] = {ImageView::MouseMode::Pan, ImageView::MouseMode::Rectangle,
        ImageView::MouseMode::Ellipse, ImageView::MouseMode::Freehand};
    // Clamping keeps the table index in range even if the settings were changed since the
    // constructor's check.
    const int mode = std::clamp(m_settings.SelectMode, 0, SelectionModeCount - 1);
    m_view->setMouseMode(modes[mode]);
    // Applying a mode ends any temporary mode that a held Ctrl or Shift had set.
    m_temporaryMode = false;
    for (int i = 0; i < 4; ++i)
        m_modeActions[std::size_t(i)]->setChecked(i == mode);
    // The button shows the text and icon of the current mode.
    m_modeButton->setText(m_modeActions[std::size_t(mode)]->text());
    m_modeButton->setIcon(m_modeActions[std::size_t(mode)]->icon());
    UpdateViewCursor();
}

void TimgFrame::UpdateViewCursor()
{
    // While a mouse button is held, this leaves the cursor as it is.
    if (m_buttonHeld)
        return;
    QWidget *target = m_view->viewport();
    switch (m_view->mouseMode()) {
    case ImageView::MouseMode::Pan:
        // The open hand appears only when the zoom exceeds FillZoom by more than 0.00001. For
        // example, with FillZoom at 100 and a zoom of 100.000001, the arrow stays, so rounding
        // noise does not count as zoomed in.
        if (m_view->zoom() > FillZoom() + 0.00001)
            target->setCursor(EditorIcons::openHand());
        else
            target->setCursor(Qt::ArrowCursor);
        return;
    case ImageView::MouseMode::Rectangle:
    case ImageView::MouseMode::Ellipse: {
        // The global pointer position is mapped into the viewport. When selectionCursorAt gives a
        // cursor there, that cursor is used; otherwise a cross is shown.
        const auto over = m_view->selectionCursorAt(target->mapFromGlobal(QCursor::pos()));
        target->setCursor(over ? *over : Qt::CrossCursor);
        return;
    }
    case ImageView::MouseMode::Freehand:
        target->setCursor(EditorIcons::freeHand());
        return;
    // Select-and-zoom always uses a cross, whatever lies under the pointer.
    case ImageView::MouseMode::SelectZoom:
        target->setCursor(Qt::CrossCursor);
        return;
    }
}
