/*
 * A modal dialog for adding, editing, removing and reordering file-name templates. The constructor
 * copies TemplateList and places widgets at fixed positions. The first show fills the tree from
 * that copy; every later change works on the tree's rows alone and sets m_modified. OK joins the
 * rows into m_storedList only when something changed, and Cancel leaves it empty. askText supplies
 * the text for Add and Edit and can be replaced.
 */
#include "settings_ui/TFileTemplateWin.h"

#include "common/DialogPlacement.h"
#include "settings/TProgramSettings.h"
#include "settings_ui/SettingsControls.h"
#include "settings_ui/SettingsMessages.h"
#include "settings_ui/SettingsRules.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// The client area size applied at first show; the fixed geometries below fit inside it.
constexpr int ClientWidth = 341;
constexpr int ClientHeight = 317;
constexpr int ColumnWidth = 225;

// A row with a little air above and below its text, so underscores stay clear of the next row.
QTreeWidgetItem *templateItem(const QString &text, const QFontMetrics &metrics)
{
    auto *item = new QTreeWidgetItem(QStringList {text});
    // A width of -1 leaves the width to the view; the height is the font's line height plus 6
    // pixels.
    item->setSizeHint(0, QSize(-1, metrics.height() + 6));
    return item;
}

} // namespace

TFileTemplateWin::TFileTemplateWin(const TProgramSettings &settings, const QWidget *anchor, QWidget *parent)
    : QDialog(parent), m_templateList(settings.TemplateList), m_anchor(anchor)
{
    setWindowTitle(QStringLiteral("文件名称模版列表"));
    setObjectName(QStringLiteral("TFileTemplateWin"));
    UseFixedDialogFrame(this);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("TemplateListView"));
    m_list->setGeometry(8, 8, 240, 196);
    m_list->setColumnCount(1);
    m_list->setHeaderLabels({QStringLiteral("模板列表")});
    m_list->setHeaderHidden(true);
    m_list->setColumnWidth(0, ColumnWidth);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Rows change only through the Add and Edit prompts, never in place.
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setAllColumnsShowFocus(true);

    m_add = new QPushButton(QStringLiteral("添加"), this);
    m_add->setObjectName(QStringLiteral("BntAdd"));
    m_add->setGeometry(258, 8, 75, 28);
    m_edit = new QPushButton(QStringLiteral("编辑"), this);
    m_edit->setObjectName(QStringLiteral("BntEdit"));
    m_edit->setGeometry(258, 42, 75, 28);
    m_remove = new QPushButton(QStringLiteral("移除"), this);
    m_remove->setObjectName(QStringLiteral("BntRemove"));
    m_remove->setGeometry(258, 76, 75, 28);
    m_up = new QToolButton(this);
    m_up->setObjectName(QStringLiteral("BntUp"));
    m_up->setToolTip(QStringLiteral("上移"));
    m_up->setArrowType(Qt::UpArrow);
    m_up->setGeometry(258, 120, 34, 26);
    m_down = new QToolButton(this);
    m_down->setObjectName(QStringLiteral("BntDown"));
    m_down->setToolTip(QStringLiteral("下移"));
    m_down->setArrowType(Qt::DownArrow);
    m_down->setGeometry(299, 120, 34, 26);
    // Focused buttons never become the default, so Enter always goes to the default OK button.
    for (QPushButton *button : {m_add, m_edit, m_remove})
        button->setAutoDefault(false);

    auto *hintTitle = new QLabel(QStringLiteral("提示:"), this);
    hintTitle->setGeometry(10, 210, 320, 18);
    const QString hintLines[] = {
        QStringLiteral("#  - 表示贯列阿拉伯序数字 "),
        QStringLiteral("$Y - 年,     $M - 月,     $D - 日"),
        QStringLiteral("$H - 时,      $N - 分,     $S - 秒"),
    };
    for (int i = 0; i < 3; ++i) {
        auto *line = new QLabel(hintLines[i], this);
        line->setGeometry(22, 228 + i * 18, 310, 18);
    }

    m_ok = new QPushButton(QStringLiteral("确定"), this);
    m_ok->setObjectName(QStringLiteral("BntOK"));
    m_ok->setGeometry(172, 283, 78, 28);
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_cancel->setObjectName(QStringLiteral("BntCancel"));
    m_cancel->setGeometry(256, 283, 78, 28);
    m_cancel->setAutoDefault(false);

    // This is the default prompt; replacing askText after construction changes what Add and Edit
    // ask.
    askText = [this](const QString &caption, const QString &prompt, const QString &text) {
        return AskSettingsText(this, caption, prompt, text);
    };

    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &TFileTemplateWin::UpdateButtons);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &TFileTemplateWin::BntEditClick);
    connect(m_add, &QPushButton::clicked, this, &TFileTemplateWin::BntAddClick);
    connect(m_edit, &QPushButton::clicked, this, &TFileTemplateWin::BntEditClick);
    connect(m_remove, &QPushButton::clicked, this, &TFileTemplateWin::BntRemoveClick);
    connect(m_up, &QToolButton::clicked, this, [this] { moveSelected(-1); });
    connect(m_down, &QToolButton::clicked, this, [this] { moveSelected(1); });
    connect(m_ok, &QPushButton::clicked, this, &TFileTemplateWin::BntOKClick);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFileTemplateWin::showEvent(QShowEvent *event)
{
    // Only the first show fills the list, so hiding and showing again keeps the edits in the tree.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
    QDialog::showEvent(event);
}

void TFileTemplateWin::FormShow()
{
    SetDialogClientSize(this, ClientWidth, ClientHeight);
    setFixedSize(size());
    CentreOnMonitorOf(this, m_anchor);
    m_list->clear();
    for (const QString &item : TemplateListItems(m_templateList))
        m_list->addTopLevelItem(templateItem(item, m_list->fontMetrics()));
    m_modified = false;
    // Row 0 starts selected when there is one, so Edit and Remove are ready; an empty list leaves
    // all row buttons disabled.
    if (m_list->topLevelItemCount() > 0)
        selectRow(0);
    UpdateButtons();
}

QStringList TFileTemplateWin::items() const
{
    QStringList texts;
    for (int row = 0; row < m_list->topLevelItemCount(); ++row)
        texts << m_list->topLevelItem(row)->text(0);
    return texts;
}

int TFileTemplateWin::selectedRow() const
{
    const QList<QTreeWidgetItem *> selected = m_list->selectedItems();
    // Gives -1 when nothing is selected. Otherwise it gives the row of the first selected item,
    // which is the only one under single selection.
    return selected.isEmpty() ? -1 : m_list->indexOfTopLevelItem(selected.first());
}

void TFileTemplateWin::selectRow(int row)
{
    QTreeWidgetItem *item = m_list->topLevelItem(row);
    // Rows out of range, such as -1, are ignored.
    if (!item)
        return;
    m_list->setCurrentItem(item);
    item->setSelected(true);
    m_list->scrollToItem(item);
}

void TFileTemplateWin::UpdateButtons()
{
    const int row = selectedRow();
    const bool selected = row >= 0;
    m_edit->setEnabled(selected);
    m_remove->setEnabled(selected);
    // With 3 rows, row 0 disables Up and row 2 disables Down.
    m_up->setEnabled(selected && row > 0);
    m_down->setEnabled(selected && row < m_list->topLevelItemCount() - 1);
}

void TFileTemplateWin::BntAddClick()
{
    const std::optional<QString> text
        = askText(QStringLiteral("添加"), QStringLiteral("新建名称模版:"), QString());
    // Cancel and blank text add nothing. The text is trimmed, and a text already in the list is
    // added again.
    if (!text || text->trimmed().isEmpty())
        return;
    m_list->addTopLevelItem(templateItem(text->trimmed(), m_list->fontMetrics()));
    selectRow(m_list->topLevelItemCount() - 1);
    m_list->setFocus();
    m_modified = true;
}

void TFileTemplateWin::BntEditClick()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    QTreeWidgetItem *item = m_list->topLevelItem(row);
    const std::optional<QString> text
        = askText(QStringLiteral("编辑"), QStringLiteral("更改名称模版:"), item->text(0));
    if (!text || text->trimmed().isEmpty())
        return;
    // The text is replaced in place; a blank answer keeps the old text.
    item->setText(0, text->trimmed());
    selectRow(row);
    m_modified = true;
}

void TFileTemplateWin::BntRemoveClick()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    // takeTopLevelItem hands the row back without freeing it, so it is deleted here.
    delete m_list->takeTopLevelItem(row);
    const int count = m_list->topLevelItemCount();
    // The row below moves up into the removed place: removing row 2 of 3 selects row 1, and
    // removing row 0 selects the new row 0.
    if (count > 0)
        selectRow(row < count ? row : count - 1);
    // This is called directly, so the buttons are also disabled when the last row went and nothing
    // is left to select.
    UpdateButtons();
    m_modified = true;
    m_list->setFocus();
}

void TFileTemplateWin::moveSelected(int offset)
{
    const int row = selectedRow();
    const int target = row + offset;
    // Row 0 with offset -1, or the last row with +1, stays where it is.
    if (row < 0 || target < 0 || target >= m_list->topLevelItemCount())
        return;
    // The item is taken and reinserted rather than copied, so its text and size hint move with it.
    QTreeWidgetItem *item = m_list->takeTopLevelItem(row);
    m_list->insertTopLevelItem(target, item);
    m_list->clearSelection();
    selectRow(target);
    m_list->setFocus();
    UpdateButtons();
    m_modified = true;
}

void TFileTemplateWin::BntOKClick()
{
    // An unchanged list leaves storedTemplateList empty. A changed one is stored even if the rows
    // end up as they were.
    if (m_modified)
        m_storedList = JoinTemplateList(items());
    accept();
}
