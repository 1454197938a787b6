/*
 * Builds and runs the print dialog that lays out one picture on paper and prints it. Settings are
 * read into the controls once by loadSettings and written back by storeSettings from done, so they
 * are saved however the dialog closes. Every control change goes through RefreshPreview, which
 * gets page geometry from the printer and layout numbers from layoutOptions. The flag m_loaded
 * holds the preview back while controls are still being filled. A 500 ms timer, started on first
 * show, keeps an open printer set-up dialog in front when the program comes back to the
 * foreground.
 */
#include "output/TPrintWindow.h"

#include "common/Rounding.h"
#include "output/Log.h"
#include "output/NumberBox.h"
#include "output/PicturePrinter.h"
#include "output/PrintPreview.h"
#include "settings/TProgramSettings.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Fixed client size of the dialog; placeDialog uses it to centre the window on the monitor.
constexpr int ClientWidth = 677;
constexpr int ClientHeight = 327;

// Group title for the margin fields, switched by setUnit whenever the unit changes.
QString marginsCaption(PrintUnit unit)
{
    return unit == PrintUnit::Centimetres ? QStringLiteral(" 页边距 (cm) ") : QStringLiteral(" 页边距 (英寸) ");
}

// Suffix shown beside the width and height fields for the current unit.
QString unitLabel(PrintUnit unit)
{
    return unit == PrintUnit::Centimetres ? QStringLiteral("cm") : QStringLiteral("英寸");
}

// The printer to start with: the system's default queue, else the first one there is. Without
// any queue the printer writes PDF, which keeps the dialog usable for its layout.
std::unique_ptr<QPrinter> makePrinter()
{
    // With neither a default queue nor any listed printer, info stays null and the PDF-writing
    // printer described above is made.
    QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) {
        const QList<QPrinterInfo> printers = QPrinterInfo::availablePrinters();
        if (!printers.isEmpty())
            info = printers.first();
    }
    // Both branches ask for high resolution; setUpPrinter then applies the common printer set-up
    // before the printer is returned.
    auto printer = info.isNull() ? std::make_unique<QPrinter>(QPrinter::HighResolution)
                                 : std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    setUpPrinter(*printer);
    return printer;
}

// A small sheet with a block where the grid button puts the picture.
QIcon positionIcon(int cell)
{
    // 22 by 16 pixels, the same size buildControls gives the tool buttons as their icon size.
    QPixmap pixmap(22, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(QColor(90, 90, 90));
    painter.setBrush(Qt::white);
    painter.drawRect(0, 0, 21, 15);
    // The sheet is split into a 3 by 3 grid of 6 by 4 blocks, row-major. Cell 4, the centre, fills
    // x 8 to 13 and y 6 to 9. Cell 8 fills x 14 to 19 and y 10 to 13, still inside the 21 by 15
    // frame.
    painter.fillRect(2 + (cell % 3) * 6, 2 + (cell / 3) * 4, 6, 4, QColor(40, 90, 170));
    return QIcon(pixmap);
}

QGroupBox *group(const QString &title, QWidget *parent)
{
    return new QGroupBox(title, parent);
}

} // namespace

// The printer is made in the initialiser list, so it already exists when loadSettings sets its
// orientation.
TPrintWindow::TPrintWindow(const TProgramSettings &settings, const Picture &picture, const QRect &monitor,
                           QWidget *parent)
    : QDialog(parent), m_settings(settings), m_picture(picture), m_printer(makePrinter())
{
    setWindowTitle(QStringLiteral("打印"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Controls must exist before placeDialog, the timer hookup and loadSettings, which all use
    // them.
    buildControls();
    placeDialog(monitor);
    m_foregroundTimer = new QTimer(this);
    m_foregroundTimer->setInterval(500);
    connect(m_foregroundTimer, &QTimer::timeout, this, &TPrintWindow::ForegroundTimerTimer);
    // Signals fired while loading reach RefreshPreview, which returns at once because m_loaded is
    // still false.
    loadSettings();
    m_loaded = true;
    // The one real preview after construction, made once every control holds its loaded value.
    RefreshPreview();
}

TPrintWindow::~TPrintWindow() = default;

void TPrintWindow::buildControls()
{
    // The dialog is laid out in three columns: margins, position and gamma on the left; size,
    // unit, orientation and splitting in the middle; and the preview with the buttons on the
    // right.
    auto *root = new QHBoxLayout(this);
    root->setContentsMargins(8, 6, 8, 8);
    root->setSpacing(8);

    // Left column: margins, position, gamma.
    auto *left = new QVBoxLayout;
    left->setSpacing(4);
    // The inch caption is only a starting value; loadSettings calls setUnit, which sets the
    // caption for the stored unit.
    GroupMargins = group(marginsCaption(PrintUnit::Inches), this);
    auto *margins = new QGridLayout(GroupMargins);
    margins->setContentsMargins(8, 4, 8, 6);
    margins->setVerticalSpacing(4);
    EditTop = new NumberBox(0.01, 0.0, GroupMargins);
    EditLeft = new NumberBox(0.01, 0.0, GroupMargins);
    EditRight = new NumberBox(0.01, 0.0, GroupMargins);
    EditBottom = new NumberBox(0.01, 0.0, GroupMargins);
    margins->addWidget(new QLabel(QStringLiteral("上"), GroupMargins), 0, 0);
    margins->addWidget(EditTop, 0, 1);
    margins->addWidget(new QLabel(QStringLiteral("下"), GroupMargins), 0, 2);
    margins->addWidget(EditBottom, 0, 3);
    margins->addWidget(new QLabel(QStringLiteral("左"), GroupMargins), 1, 0);
    margins->addWidget(EditLeft, 1, 1);
    margins->addWidget(new QLabel(QStringLiteral("右"), GroupMargins), 1, 2);
    margins->addWidget(EditRight, 1, 3);
    left->addWidget(GroupMargins);

    auto *position = group(QStringLiteral(" 位置"), this);
    auto *grid = new QGridLayout(position);
    grid->setContentsMargins(8, 4, 8, 6);
    grid->setSpacing(2);
    auto *gridGroup = new QButtonGroup(this);
    gridGroup->setExclusive(true);
    // Nine position buttons, ids 1 to 9, matching Print_Position. Button i sits at row i / 3 and
    // column i % 3, so id 5 (GridButtons[4]) is the centre.
    for (int i = 0; i < 9; ++i) {
        auto *button = new QToolButton(position);
        button->setCheckable(true);
        button->setAutoRaise(false);
        button->setFixedSize(34, 24);
        button->setIcon(positionIcon(i));
        button->setIconSize(QSize(22, 16));
        gridGroup->addButton(button, i + 1);
        grid->addWidget(button, i / 3, i % 3, Qt::AlignCenter);
        GridButtons[i] = button;
    }
    // idToggled fires both for the button turned off and for the one turned on. Reacting only to
    // the checked one redraws the preview once per choice.
    connect(gridGroup, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked)
            ControlChange();
    });
    left->addWidget(position);

    auto *gammaGroup = group(QStringLiteral(" 灰度校正"), this);
    auto *gamma = new QHBoxLayout(gammaGroup);
    gamma->setContentsMargins(8, 4, 8, 6);
    EditGamma = new NumberBox(0.1, 1.0, gammaGroup);
    gamma->addWidget(new QLabel(QStringLiteral("值:"), gammaGroup));
    gamma->addWidget(EditGamma, 1);
    left->addWidget(gammaGroup);
    left->addStretch(1);
    root->addLayout(left);

    // Middle column: size, unit, orientation, long documents.
    auto *middle = new QVBoxLayout;
    middle->setSpacing(4);
    auto *sizeGroup = group(QStringLiteral(" 大小"), this);
    auto *size = new QGridLayout(sizeGroup);
    size->setContentsMargins(8, 4, 8, 6);
    size->setVerticalSpacing(4);
    ComboSize = new QComboBox(sizeGroup);
    ComboSize->addItems({QStringLiteral("标准"), QStringLiteral("适合页面"), QStringLiteral("拉伸至整页"),
                         QStringLiteral("指定大小")});
    LabelWidth = new QLabel(QStringLiteral(" 宽度:"), sizeGroup);
    LabelHeight = new QLabel(QStringLiteral(" 高度:"), sizeGroup);
    EditWidth = new NumberBox(0.01, 1.0, sizeGroup);
    EditHeight = new NumberBox(0.01, 1.0, sizeGroup);
    LabelWidthUnit = new QLabel(sizeGroup);
    LabelHeightUnit = new QLabel(sizeGroup);
    ChkKeepAspect = new QCheckBox(QStringLiteral("保持长宽比"), sizeGroup);
    size->addWidget(ComboSize, 0, 0, 1, 3);
    size->addWidget(LabelWidth, 1, 0);
    size->addWidget(EditWidth, 1, 1);
    size->addWidget(LabelWidthUnit, 1, 2);
    size->addWidget(LabelHeight, 2, 0);
    size->addWidget(EditHeight, 2, 1);
    size->addWidget(LabelHeightUnit, 2, 2);
    size->addWidget(ChkKeepAspect, 3, 0, 1, 3);
    size->setColumnStretch(1, 1);
    middle->addWidget(sizeGroup);

    auto *unitGroup = group(QStringLiteral(" 度量单位"), this);
    auto *unit = new QHBoxLayout(unitGroup);
    unit->setContentsMargins(8, 4, 8, 6);
    ComboUnit = new QComboBox(unitGroup);
    // Index 0 is inches and 1 is centimetres; the unit lambda below and setUnit both rely on this
    // order.
    ComboUnit->addItems({QStringLiteral("英寸"), QStringLiteral("厘米")});
    unit->addWidget(new QLabel(QStringLiteral("单位:"), unitGroup));
    unit->addWidget(ComboUnit, 1);
    middle->addWidget(unitGroup);

    auto *orientationGroup = group(QStringLiteral("定位"), this);
    auto *orientation = new QHBoxLayout(orientationGroup);
    orientation->setContentsMargins(8, 4, 8, 6);
    RadioPortrait = new QRadioButton(QStringLiteral("人像"), orientationGroup);
    RadioLandscape = new QRadioButton(QStringLiteral("风景"), orientationGroup);
    orientation->addWidget(RadioPortrait);
    orientation->addWidget(RadioLandscape);
    middle->addWidget(orientationGroup);

    auto *splitGroup = group(QStringLiteral("长文档"), this);
    auto *split = new QHBoxLayout(splitGroup);
    split->setContentsMargins(8, 4, 8, 6);
    ComboSplit = new QComboBox(splitGroup);
    // Index 0 means no splitting. SplitChange, currentPage and layoutOptions all treat index 0
    // that way.
    ComboSplit->addItems({QStringLiteral("(不分页)"), QStringLiteral("垂直"), QStringLiteral("水平")});
    split->addWidget(new QLabel(QStringLiteral("自动分页:"), splitGroup));
    split->addWidget(ComboSplit, 1);
    middle->addWidget(splitGroup);
    middle->addStretch(1);
    root->addLayout(middle);

    // Right column: preview with page navigation, then the buttons.
    auto *right = new QVBoxLayout;
    right->setSpacing(4);
    auto *previewGroup = group(QStringLiteral(" 预览"), this);
    auto *preview = new QVBoxLayout(previewGroup);
    preview->setContentsMargins(6, 2, 6, 4);
    preview->setSpacing(2);
    Preview = new PrintPreview(previewGroup);
    preview->addWidget(Preview, 1);
    PageNavigation = new QWidget(previewGroup);
    auto *navigation = new QHBoxLayout(PageNavigation);
    navigation->setContentsMargins(0, 0, 0, 0);
    navigation->setSpacing(3);
    BntPrevPage = new QToolButton(PageNavigation);
    BntPrevPage->setText(QStringLiteral("<"));
    BntPrevPage->setToolTip(QStringLiteral("前一页"));
    ComboPage = new QComboBox(PageNavigation);
    BntNextPage = new QToolButton(PageNavigation);
    BntNextPage->setText(QStringLiteral(">"));
    BntNextPage->setToolTip(QStringLiteral("后一页"));
    ChkCurrentPageOnly = new QCheckBox(QStringLiteral("仅打印当前页"), PageNavigation);
    navigation->addWidget(new QLabel(QStringLiteral("页:"), PageNavigation));
    navigation->addWidget(BntPrevPage);
    navigation->addWidget(ComboPage, 1);
    navigation->addWidget(BntNextPage);
    navigation->addWidget(ChkCurrentPageOnly);
    preview->addWidget(PageNavigation);
    right->addWidget(previewGroup, 1);

    auto *buttons = new QGridLayout;
    buttons->setSpacing(6);
    BntPrintSetup = new QPushButton(QStringLiteral("打印设置"), this);
    BntReset = new QPushButton(QStringLiteral("重置"), this);
    BntPrint = new QPushButton(QStringLiteral("打印"), this);
    BntCancel = new QPushButton(QStringLiteral("取消"), this);
    // Only the print button is default, so Enter prints and never triggers set-up, reset or
    // cancel.
    BntPrint->setDefault(true);
    BntPrint->setAutoDefault(true);
    for (QPushButton *button : {BntPrintSetup, BntReset, BntCancel})
        button->setAutoDefault(false);
    buttons->addWidget(BntPrintSetup, 0, 0);
    buttons->addWidget(BntReset, 0, 1);
    buttons->addWidget(BntPrint, 0, 2);
    buttons->addWidget(BntCancel, 0, 3);
    right->addLayout(buttons);
    root->addLayout(right, 1);

    for (NumberBox *box : {EditTop, EditLeft, EditRight, EditBottom, EditWidth, EditHeight, EditGamma})
        connect(box, &NumberBox::edited, this, &TPrintWindow::ControlChange);
    // Size mode changes also show or hide the specified-size fields, so they go to SizeChange
    // rather than ControlChange.
    connect(ComboSize, &QComboBox::currentIndexChanged, this, &TPrintWindow::SizeChange);
    connect(ChkKeepAspect, &QCheckBox::toggled, this, &TPrintWindow::ControlChange);
    connect(ComboUnit, &QComboBox::currentIndexChanged, this,
            [this](int index) { setUnit(index == 1 ? PrintUnit::Centimetres : PrintUnit::Inches, true); });
    // Only the portrait button is connected. The two radio buttons share a parent and are
    // auto-exclusive, so any change toggles portrait too.
    connect(RadioPortrait, &QRadioButton::toggled, this, &TPrintWindow::OrientationChange);
    connect(ComboSplit, &QComboBox::currentIndexChanged, this, &TPrintWindow::SplitChange);
    connect(ComboPage, &QComboBox::currentIndexChanged, this, &TPrintWindow::ControlChange);
    connect(BntPrevPage, &QToolButton::clicked, this, &TPrintWindow::BntPrevPageClick);
    connect(BntNextPage, &QToolButton::clicked, this, &TPrintWindow::BntNextPageClick);
    connect(BntPrintSetup, &QPushButton::clicked, this, &TPrintWindow::BntPrintSetupClick);
    connect(BntReset, &QPushButton::clicked, this, &TPrintWindow::BntResetClick);
    connect(BntPrint, &QPushButton::clicked, this, &TPrintWindow::BntPrintClick);
    connect(BntCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TPrintWindow::loadSettings()
{
    // Any stored value other than the centimetre code falls back to inches.
    const PrintUnit unit
        = m_settings.Print_Unit == int(PrintUnit::Centimetres) ? PrintUnit::Centimetres : PrintUnit::Inches;
    // No conversion here: the stored lengths are already in the stored unit.
    setUnit(unit, false);
    // Lengths and gamma are stored as thousandths. For example, Print_Top 1000 shows as 1.00, and
    // storeSettings writes it back through toThousandths.
    EditTop->setValue(m_settings.Print_Top / 1000.0);
    EditLeft->setValue(m_settings.Print_Left / 1000.0);
    EditRight->setValue(m_settings.Print_Right / 1000.0);
    EditBottom->setValue(m_settings.Print_Bottem / 1000.0);
    EditWidth->setValue(m_settings.Print_CustomedWidth / 1000.0);
    EditHeight->setValue(m_settings.Print_CustomedHeight / 1000.0);
    EditGamma->setValue(m_settings.Print_GammaCorrection / 1000.0);
    ChkKeepAspect->setChecked(m_settings.Print_AspectRatio);
    // A stored position outside 1 to 9 falls back to 5, the centre button.
    const int position = m_settings.Print_Position >= 1 && m_settings.Print_Position <= 9 ? m_settings.Print_Position
                                                                                          : 5;
    GridButtons[position - 1]->setChecked(true);
    const bool landscape = m_settings.Print_Orientation != 0;
    RadioLandscape->setChecked(landscape);
    RadioPortrait->setChecked(!landscape);
    // The printer gets the orientation now, so page geometry is right at the first preview.
    m_printer->setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    const int split = m_settings.Print_DividedbyScreenSize;
    // Out-of-range split and size indices fall back to 0.
    ComboSplit->setCurrentIndex(split >= 0 && split <= 2 ? split : 0);
    const int size = m_settings.Print_Size;
    ComboSize->setCurrentIndex(size >= 0 && size <= 3 ? size : 0);
    ChkCurrentPageOnly->setChecked(m_settings.Print_CurrentPageOnly);
    // Called directly because setCurrentIndex emits nothing when the index does not change. The
    // visibility of the size fields and the page navigation must still be set.
    SizeChange();
    SplitChange();
}

void TPrintWindow::storeSettings()
{
    m_settings.Print_Top = toThousandths(EditTop->value());
    m_settings.Print_Left = toThousandths(EditLeft->value());
    m_settings.Print_Right = toThousandths(EditRight->value());
    m_settings.Print_Bottem = toThousandths(EditBottom->value());
    m_settings.Print_CustomedWidth = toThousandths(EditWidth->value());
    m_settings.Print_CustomedHeight = toThousandths(EditHeight->value());
    m_settings.Print_GammaCorrection = toThousandths(EditGamma->value());
    // Only a checked button is written. If none is checked, the old Print_Position stays.
    for (int i = 0; i < 9; ++i) {
        if (GridButtons[i]->isChecked())
            m_settings.Print_Position = i + 1;
    }
    m_settings.Print_Size = ComboSize->currentIndex();
    m_settings.Print_Unit = int(m_unit);
    m_settings.Print_Orientation = RadioPortrait->isChecked() ? 0 : 1;
    m_settings.Print_DividedbyScreenSize = ComboSplit->currentIndex();
    m_settings.Print_AspectRatio = ChkKeepAspect->isChecked();
    m_settings.Print_CurrentPageOnly = ChkCurrentPageOnly->isChecked();
}

void TPrintWindow::done(int result)
{
    // The timer is stopped first so that it cannot act on a window that is closing.
    m_foregroundTimer->stop();
    storeSettings();
    QDialog::done(result);
}

void TPrintWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // showEvent also runs after the dialog is hidden and shown again; m_activated keeps
    // FormActivate to its first run.
    if (!m_activated) {
        m_activated = true;
        FormActivate();
    }
}

// Runs once, when the dialog first shows. Later activations (coming back from the printer
// set-up dialog, say) leave the user's unsaved choices alone.
void TPrintWindow::FormActivate()
{
    raise();
    activateWindow();
    // Sets the starting state for ForegroundTimerTimer, which acts only when the state goes from
    // inactive to active.
    m_appWasActive = QGuiApplication::applicationState() == Qt::ApplicationActive;
    m_foregroundTimer->start();
}

void TPrintWindow::placeDialog(QRect monitor)
{
    setFixedSize(ClientWidth, ClientHeight);
    // An empty rectangle means no monitor was given. The primary screen is used then, and with no
    // screen at all the dialog keeps its default position.
    if (monitor.isEmpty()) {
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            monitor = screen->geometry();
        else
            return;
    }
    // Centred on the monitor. On a 1920 by 1080 monitor at the origin the offsets are 621.5 and
    // 376.5 before roundToInt, plus the monitor's own left and top.
    move(roundToInt((monitor.width() - width()) / 2.0) + monitor.left(),
         roundToInt((monitor.height() - height()) / 2.0) + monitor.top());
}

void TPrintWindow::setUnit(PrintUnit unit, bool convertValues)
{
    // Only the six lengths are converted. Gamma has no unit, so a 1-inch margin becomes its
    // centimetre equivalent but a gamma of 1.0 stays.
    if (convertValues && unit != m_unit) {
        for (NumberBox *box : {EditTop, EditLeft, EditRight, EditBottom, EditWidth, EditHeight})
            box->setValue(convertLength(box->value(), m_unit, unit));
    }
    m_unit = unit;
    {
        // Blocked so that setting the combo does not call this function again through its own
        // signal.
        const QSignalBlocker blocker(ComboUnit);
        ComboUnit->setCurrentIndex(unit == PrintUnit::Centimetres ? 1 : 0);
    }
    GroupMargins->setTitle(marginsCaption(unit));
    LabelWidthUnit->setText(unitLabel(unit));
    LabelHeightUnit->setText(unitLabel(unit));
    // Returns early while m_loaded is false (during loading or reset); otherwise the preview is
    // redrawn with the new unit.
    ControlChange();
}

PrintLayoutOptions TPrintWindow::layoutOptions() const
{
    PrintLayoutOptions options;
    // Every length goes to layout in inches, whatever unit is on screen.
    options.margins = {toInches(EditTop->value(), m_unit), toInches(EditLeft->value(), m_unit),
                       toInches(EditRight->value(), m_unit), toInches(EditBottom->value(), m_unit)};
    // Indices are clamped before the cast, so an index of -1 from an empty combo still gives a
    // valid mode.
    options.sizeMode = PrintSizeMode(std::clamp(ComboSize->currentIndex(), 0, 3));
    options.specifiedSize = QSizeF(toInches(EditWidth->value(), m_unit), toInches(EditHeight->value(), m_unit));
    options.keepAspect = ChkKeepAspect->isChecked();
    // Used when no grid button is checked.
    options.position = 5;
    for (int i = 0; i < 9; ++i) {
        if (GridButtons[i]->isChecked())
            options.position = i + 1;
    }
    options.split = PrintSplit(std::clamp(ComboSplit->currentIndex(), 0, 2));
    return options;
}

double TPrintWindow::gamma() const
{
    return EditGamma->value();
}

int TPrintWindow::pageCount() const
{
    // The same metrics RefreshPreview builds, so both count pages the same way.
    const PrintPictureMetrics metrics{m_picture.size(), m_picture.dpiX(), m_picture.dpiY()};
    return splitPageCount(printerGeometry(*m_printer), layoutOptions(), metrics);
}

int TPrintWindow::currentPage() const
{
    // When the combo is empty its index is -1; std::max makes that page 1 rather than page 0.
    return ComboSplit->currentIndex() == 0 ? 1 : std::max(0, ComboPage->currentIndex()) + 1;
}

void TPrintWindow::ControlChange()
{
    RefreshPreview();
}

void TPrintWindow::SizeChange()
{
    // The width, height, unit labels and keep-aspect box matter only for the specified-size mode,
    // so they are hidden otherwise.
    const bool specified = ComboSize->currentIndex() == int(PrintSizeMode::Specified);
    for (QWidget *widget : std::initializer_list<QWidget *>{LabelWidth, LabelHeight, EditWidth, EditHeight,
                                                            LabelWidthUnit, LabelHeightUnit, ChkKeepAspect})
        widget->setVisible(specified);
    RefreshPreview();
}

void TPrintWindow::SplitChange()
{
    // Page navigation is shown only when the picture is split into pages.
    PageNavigation->setVisible(ComboSplit->currentIndex() != 0);
    RefreshPreview();
}

void TPrintWindow::OrientationChange()
{
    // The printer follows at once, so that its page size is the one the layout uses.
    m_printer->setPageOrientation(RadioPortrait->isChecked() ? QPageLayout::Portrait : QPageLayout::Landscape);
    RefreshPreview();
}

void TPrintWindow::RefreshPreview()
{
    // Guards against the many signals fired while loadSettings or BntResetClick fill the controls.
    if (!m_loaded)
        return;
    const PrinterGeometry geometry = printerGeometry(*m_printer);
    const PrintLayoutOptions options = layoutOptions();
    const PrintPictureMetrics metrics{m_picture.size(), m_picture.dpiX(), m_picture.dpiY()};
    int page = 1;
    // Without splitting the page combo is left alone and page 1 is shown.
    if (options.split != PrintSplit::None) {
        const int count = splitPageCount(geometry, options, metrics);
        const int chosen = ComboPage->currentIndex();
        // Blocked so that rebuilding and re-selecting items does not fire ControlChange and
        // re-enter this function.
        const QSignalBlocker blocker(ComboPage);
        // The list is rebuilt only when the page count changes, so the user's chosen page survives
        // other edits.
        if (ComboPage->count() != count) {
            ComboPage->clear();
            for (int n = 1; n <= count; ++n)
                ComboPage->addItem(QStringLiteral("%1 / %2").arg(n).arg(count));
        }
        // The chosen page is kept if it still exists, else page 1 is used. For example, with page
        // 5 of 5 chosen and a new count of 3, index 4 is out of range and page 1 is shown.
        ComboPage->setCurrentIndex(chosen >= 0 && chosen < count ? chosen : 0);
        page = ComboPage->currentIndex() + 1;
    }
    // The preview shows the page exactly as it will print.
    const PrintPage layout = layoutPrintPage(geometry, options, metrics, page);
    // Paper and printable areas are in inches, the same unit as layout.placeInches.
    const QRectF paper = m_printer->paperRect(QPrinter::Inch);
    const QRectF printable = m_printer->pageRect(QPrinter::Inch);
    Preview->setPage(paper.size(), printable, layout.placeInches, m_picture.image(), layout.band, gamma());
}

void TPrintWindow::BntPrevPageClick()
{
    // Stops at the first page; the combo change then redraws through ControlChange.
    if (ComboPage->currentIndex() > 0)
        ComboPage->setCurrentIndex(ComboPage->currentIndex() - 1);
}

void TPrintWindow::BntNextPageClick()
{
    // Stops at the last page, in the same way as the previous-page button.
    if (ComboPage->currentIndex() + 1 < ComboPage->count())
        ComboPage->setCurrentIndex(ComboPage->currentIndex() + 1);
}

bool TPrintWindow::runPrinterSetup()
{
    QPrintDialog dialog(m_printer.get(), this);
    dialog.setWindowTitle(QStringLiteral("打印设置"));
    // Selection, page ranges and current page are switched off in the dialog, because page choice
    // is made in this dialog itself.
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    // Qt's dialog says "Print" on its confirming button; here it only confirms the set-up.
    if (auto *box = dialog.findChild<QDialogButtonBox *>()) {
        if (QPushButton *ok = box->button(QDialogButtonBox::Ok))
            ok->setText(QStringLiteral("确定"));
    }
    // The flag brackets exec so that ForegroundTimerTimer knows a printer dialog is open during
    // the nested event loop.
    m_printerDialogShowing = true;
    const bool confirmed = dialog.exec() == QDialog::Accepted;
    m_printerDialogShowing = false;
    if (confirmed) {
        // Another printer may have been chosen: take its resolution, and show its orientation.
        m_printer->setResolution(printerResolution(QPrinterInfo(*m_printer)));
        const bool landscape = m_printer->pageLayout().orientation() == QPageLayout::Landscape;
        // Blocked because the printer already has this orientation; OrientationChange would only
        // set it again. The preview is redrawn below in any case.
        const QSignalBlocker portrait(RadioPortrait);
        const QSignalBlocker landscapeBlocker(RadioLandscape);
        RadioLandscape->setChecked(landscape);
        RadioPortrait->setChecked(!landscape);
    }
    // Redrawn whether the dialog was confirmed or not.
    RefreshPreview();
    return confirmed;
}

void TPrintWindow::BntPrintSetupClick()
{
    // The result is not needed here, unlike in BntPrintClick.
    runPrinterSetup();
}

void TPrintWindow::BntResetClick()
{
    // The previous m_loaded is restored afterwards, so all the signals fired by the resets lead to
    // the single RefreshPreview at the end.
    const bool wasLoaded = m_loaded;
    m_loaded = false;
    // Reset values are in inches, so the unit is switched first without converting the old values.
    setUnit(PrintUnit::Inches, false);
    for (NumberBox *box : {EditTop, EditLeft, EditRight, EditBottom})
        box->setText(QStringLiteral("1.00"));
    EditWidth->setText(QStringLiteral("6.00"));
    EditHeight->setText(QStringLiteral("4.00"));
    EditGamma->setText(QStringLiteral("1.00"));
    // GridButtons[4] is the centre button, position 5.
    GridButtons[4]->setChecked(true);
    ComboSize->setCurrentIndex(int(PrintSizeMode::FitToPage));
    ComboSplit->setCurrentIndex(int(PrintSplit::None));
    // Checking landscape unchecks portrait, so OrientationChange sets the printer's orientation.
    // Its preview call is skipped because m_loaded is false.
    RadioLandscape->setChecked(true);
    ChkCurrentPageOnly->setChecked(false);
    m_loaded = wasLoaded;
    RefreshPreview();
}

void TPrintWindow::BntPrintClick()
{
    if (!BntPrint->isEnabled())
        return;
    // When set-up is to be shown first, cancelling it cancels printing.
    if (m_settings.ShowPrintSetup && !runPrinterSetup())
        return;
    // Disabled before printing starts and left disabled after a failure.
    BntPrint->setEnabled(false);
    // Set again from the radio buttons in case the set-up dialog left the printer with another
    // orientation.
    m_printer->setPageOrientation(RadioPortrait->isChecked() ? QPageLayout::Portrait : QPageLayout::Landscape);
    const PrintLayoutOptions options = layoutOptions();
    // Unsplit pictures always print as the single page 1. Split ones hand the count, the
    // current-page-only box and the shown page to pagesToPrint.
    const QList<int> pages = options.split == PrintSplit::None
        ? QList<int>{1}
        : pagesToPrint(pageCount(), ChkCurrentPageOnly->isChecked(), currentPage());
    const Status status = printPicture(*m_printer, m_picture, options, gamma(), pages);
    if (!status) {
        qCWarning(lcOutput, "%ls", qUtf16Printable(status.error().message));
        // The dialog stays, with printing disabled, so that it can only be cancelled.
        m_printFailed = true;
        return;
    }
    // Closes through done, which also saves the settings.
    accept();
}

void TPrintWindow::ForegroundTimerTimer()
{
    // Sampled every 500 ms. m_appWasActive holds the state from the last tick, or from
    // FormActivate for the first one.
    const bool active = QGuiApplication::applicationState() == Qt::ApplicationActive;
    // The program has just come back to the front while a printer dialog of ours is open: keep
    // that dialog on top rather than this one.
    if (m_printerDialogShowing && active && !m_appWasActive) {
        // The nested printer dialog is the active modal widget while it is open; it is raised
        // above this dialog.
        if (QWidget *modal = QApplication::activeModalWidget()) {
            modal->raise();
            modal->activateWindow();
        }
    }
    // Recorded on every tick so that only the next inactive-to-active change counts again.
    m_appWasActive = active;
}
