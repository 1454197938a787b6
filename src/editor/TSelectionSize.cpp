/*
 * Builds the "选择大小" dialog from the shared size-dialog parts: a heading, width and height boxes,
 * and a list of standard sizes. The boxes start at the current selection's size, or at 0 when
 * there is no selection. Choosing a list entry copies its size into the boxes and puts the list
 * back on its first entry. On OK, both numbers are checked, SizeRules works out a rectangle from
 * the picture size and the old selection box, and that rectangle replaces the document's
 * selection. The size is then recorded in the dialog's own copy of the settings, which
 * editedSettings returns.
 */
#include "editor/TSelectionSize.h"

#include "common/DialogPlacement.h"
#include "common/NumberEdit.h"
#include "common/ProgramTitle.h"
#include "editor/ImageDocument.h"
#include "editor/SizeDialogParts.h"
#include "editor/SizeRules.h"

#include <QComboBox>
#include <QMessageBox>

namespace {
// The fixed client size serves both the layout and SetDialogClientSize. For example, the size list
// is ClientWidth - 24 = 262 pixels wide, which leaves 12 pixels at each side.
constexpr int ClientWidth = 286;
constexpr int ClientHeight = 155;
} // namespace

TSelectionSize::TSelectionSize(ImageDocument &document, const TProgramSettings &settings, QWidget *parent)
    : QDialog(parent), m_document(document), m_settings(settings)
{
    setObjectName(QStringLiteral("TSelectionSize"));
    setWindowTitle(QStringLiteral("选择大小"));
    // A message box is the default; tests can replace informationMessage with their own function.
    informationMessage
        = [this](const QString &text) { QMessageBox::information(this, programTitle(), text); };

    const QSize picture = document.picture().size();
    SizeDialogParts::addHeading(this, QStringLiteral("选择大小 :"), 12, 14);
    const SizeDialogParts::Boxes boxes
        = SizeDialogParts::addSizeBoxes(this, 100, 12, picture.width(), picture.height());
    m_width = boxes.width;
    m_height = boxes.height;
    m_sizes = SizeDialogParts::addStandardSizes(this, 12, 74, ClientWidth - 24);
    // The remembered size is offered only when both of its numbers are positive. It goes in at
    // index 1, just after the first entry, which standardSizeChosen treats as choosing nothing.
    if (m_settings.LastSelectionW > 0 && m_settings.LastSelectionH > 0)
        m_sizes->insertItem(1, SizeRules::lastUseEntry(m_settings.LastSelectionW, m_settings.LastSelectionH));
    SizeDialogParts::addButtons(this, ClientWidth, ClientHeight, [this] { BntOKClick(); });

    // The selection box is read only when a selection exists, so both boxes start at 0 when there
    // is none.
    const QRect box = document.hasSelection() ? document.selectionBox() : QRect();
    m_width->setNumber(document.hasSelection() ? box.width() : 0);
    m_height->setNumber(document.hasSelection() ? box.height() : 0);
    connect(m_sizes, &QComboBox::activated, this, &TSelectionSize::standardSizeChosen);
    SetDialogClientSize(this, ClientWidth, ClientHeight);
    // This runs after SetDialogClientSize, so the dialog is fixed at the size that call produced.
    setFixedSize(size());
}

void TSelectionSize::showEvent(QShowEvent *event)
{
    CentreOnEditorMonitor(this, parentWidget());
    QDialog::showEvent(event);
}

void TSelectionSize::standardSizeChosen(int index)
{
    // Index 0 changes no numbers. The " (Last Use)" suffix is stripped first, so the remembered
    // entry parses like any standard size.
    if (index > 0) {
        const QSize size = SizeRules::parseSizeEntry(SizeRules::withoutLastUse(m_sizes->itemText(index)));
        m_width->setNumber(size.width());
        m_height->setNumber(size.height());
    }
    // After any choice, the list returns to its first entry and typing resumes in the width box.
    m_sizes->setCurrentIndex(0);
    m_width->setFocus();
}

void TSelectionSize::BntOKClick()
{
    const auto typed
        = SizeDialogParts::checkedSize({m_width, m_height}, SizeDialogParts::positive, informationMessage);
    // checkedSize is handed informationMessage for its complaint. An empty result leaves the
    // dialog open and the selection unchanged.
    if (!typed)
        return;
    const int width = typed->width();
    const int height = typed->height();
    const std::optional<QRect> oldBox
        = m_document.hasSelection() ? std::optional<QRect>(m_document.selectionBox()) : std::nullopt;
    m_document.setSelection(
        Selection::rectangle(SizeRules::sizedSelection(m_document.picture().size(), oldBox, width, height)));
    // The size is remembered only after the selection has been replaced. It goes into m_settings,
    // a copy, so the caller must read editedSettings to keep it.
    m_settings.LastSelectionW = width;
    m_settings.LastSelectionH = height;
    accept();
}
