/*
 * Builds the panel once: six label and value pairs in a group, then a read-only 13-row EXIF table
 * on a tab page. Later fill calls only rewrite texts and table items. The constructor fills from
 * empty facts so the labels show before any file arrives, and the two getters read back whatever
 * fill left.
 */
#include "viewer/ViewerInfoPanel.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

ViewerInfoPanel::ViewerInfoPanel(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("InfoPanel"));
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    // Without auto-fill, the Window colour set below would not be painted behind the children. The
    // fixed colours keep the panel light grey with black text under any desktop palette.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(240, 240, 240));
    palette.setColor(QPalette::WindowText, Qt::black);
    setPalette(palette);
    // The small dialog font the fixed column widths were made for.
    setFont(QFont(QStringLiteral("Tahoma"), 8));

    auto *layout = new QVBoxLayout(this);
    // The table's two columns take nearly the whole width of the 300-pixel panel.
    layout->setContentsMargins(2, 4, 2, 4);
    layout->setSpacing(4);
    auto *group = new QGroupBox(QStringLiteral("文件信息"), this);
    auto *grid = new QGridLayout(group);
    grid->setColumnStretch(1, 1);
    grid->setVerticalSpacing(2);
    grid->setContentsMargins(6, 4, 6, 4);
    // Row indexes follow the order ViewerRules::fileRows returns, so row 1 is the folder and row 2
    // the format description.
    for (int row = 0; row < 6; ++row) {
        auto *label = new QLabel(group);
        auto *value = new QLabel(group);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // The folder and the format description can be long.
        value->setWordWrap(row == 1 || row == 2);
        grid->addWidget(label, row, 0, Qt::AlignLeft | Qt::AlignTop);
        grid->addWidget(value, row, 1);
        m_fileLabels.append(label);
        m_fileValues.append(value);
    }
    layout->addWidget(group);

    auto *pages = new QTabWidget(this);
    m_exif = new QTableWidget(13, 2, pages);
    m_exif->setObjectName(QStringLiteral("ExifTable"));
    m_exif->horizontalHeader()->hide();
    m_exif->verticalHeader()->hide();
    // The labels' column fits its longest label in whatever font this desktop substitutes for
    // the dialog font, so "ISO Speed ratings" is never cut; the values take the rest.
    m_exif->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_exif->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_exif->verticalHeader()->setDefaultSectionSize(22);
    // With both scroll bars off the table never scrolls; its 13 rows of 22 pixels need 286 pixels
    // of height.
    m_exif->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_exif->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_exif->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_exif->setSelectionMode(QAbstractItemView::NoSelection);
    m_exif->setFocusPolicy(Qt::NoFocus);
    pages->setDocumentMode(true);
    pages->addTab(m_exif, QStringLiteral("EXIF"));
    layout->addWidget(pages, 1);
    // A default FileFacts has size −1 and no format description, so size, date and quality start
    // as "N/A".
    fill(ViewerRules::fileRows({}), Codecs::exifRows({}));
}

void ViewerInfoPanel::fill(const QList<ViewerRules::InfoRow> &fileRows, const QList<ExifRow> &exifRows)
{
    // Only the smaller count is copied. Any row past the end of the given list keeps its previous
    // text.
    for (int row = 0; row < m_fileLabels.size() && row < fileRows.size(); ++row) {
        m_fileLabels[row]->setText(fileRows[row].label);
        m_fileValues[row]->setText(fileRows[row].value);
    }
    for (int row = 0; row < m_exif->rowCount() && row < exifRows.size(); ++row) {
        // setItem deletes any item already in the cell, so refilling does not pile up items. EXIF
        // rows past the given list keep their old items.
        m_exif->setItem(row, 0, new QTableWidgetItem(exifRows[row].label));
        m_exif->setItem(row, 1, new QTableWidgetItem(exifRows[row].value));
    }
}

QString ViewerInfoPanel::fileValue(int row) const
{
    return row >= 0 && row < m_fileValues.size() ? m_fileValues[row]->text() : QString();
}

QString ViewerInfoPanel::exifValue(int row) const
{
    // item gives null for a cell never filled or a row outside the table, and that yields an empty
    // string.
    const QTableWidgetItem *item = m_exif->item(row, 1);
    return item ? item->text() : QString();
}
