/*
 * Lets the user choose a new size for the document's picture and resamples it with a Lanczos3
 * filter. The width and height boxes follow the original's proportions: typing in one recomputes
 * the other, and picking a standard size fills both. The Guard value keeps each box's change
 * signal from feeding back into the other. OK validates the boxes, fits the size to the picture's
 * proportions, resamples, then replaces the document's picture and accepts.
 */
#include "editor/TResizeImage.h"

#include "common/DialogPlacement.h"
#include "common/NumberEdit.h"
#include "common/ProgramTitle.h"
#include "editor/ImageDocument.h"
#include "editor/SizeDialogParts.h"
#include "editor/SizeRules.h"
#include "platform/imaging/Lanczos.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QMessageBox>

namespace {
// Client area in pixels; the buttons and the size list are laid out against it, and the dialog is
// then fixed at this size.
constexpr int ClientWidth = 279;
constexpr int ClientHeight = 155;
} // namespace

TResizeImage::TResizeImage(ImageDocument &document, QWidget *parent)
    : QDialog(parent), m_document(document), m_original(document.picture().size())
{
    setObjectName(QStringLiteral("TResizeImage"));
    setWindowTitle(QStringLiteral("调整大小"));
    informationMessage
        = [this](const QString &text) { QMessageBox::information(this, programTitle(), text); };

    SizeDialogParts::addHeading(this, QStringLiteral("调整大小 :"), 12, 14);
    const SizeDialogParts::Boxes boxes = SizeDialogParts::addSizeBoxes(this, 100, 12, 10000, 10000);
    m_width = boxes.width;
    m_height = boxes.height;
    m_sizes = SizeDialogParts::addStandardSizes(this, 12, 74, ClientWidth - 24);
    SizeDialogParts::addButtons(this, ClientWidth, ClientHeight, [this] { BntOKClick(); });

    m_width->setNumber(m_original.width());
    m_height->setNumber(m_original.height());
    connect(m_width, &NumberEdit::numberChanged, this, &TResizeImage::widthChanged);
    connect(m_height, &NumberEdit::numberChanged, this, &TResizeImage::heightChanged);
    connect(m_sizes, &QComboBox::activated, this, &TResizeImage::standardSizeChosen);
    SetDialogClientSize(this, ClientWidth, ClientHeight);
    setFixedSize(size());
}

void TResizeImage::showEvent(QShowEvent *event)
{
    CentreOnEditorMonitor(this, parentWidget());
    QDialog::showEvent(event);
}

void TResizeImage::widthChanged()
{
    // While the width handler writes the height, the height box's echo returns here at once
    // instead of recomputing the width from a rounded value.
    if (m_guard != Guard::None)
        return;
    m_guard = Guard::Width;
    // Text that is not a whole number counts as 0; when proportionalSide gives no value, the other
    // box is left unchanged.
    const int typed = SizeRules::wholeNumber(m_width->text()).value_or(0);
    if (const auto height = SizeRules::proportionalSide(typed, m_original.width(), m_original.height()))
        m_height->setNumber(*height);
    m_guard = Guard::None;
}

void TResizeImage::heightChanged()
{
    if (m_guard != Guard::None)
        return;
    m_guard = Guard::Height;
    const int typed = SizeRules::wholeNumber(m_height->text()).value_or(0);
    if (const auto width = SizeRules::proportionalSide(typed, m_original.height(), m_original.width()))
        m_width->setNumber(*width);
    m_guard = Guard::None;
}

void TResizeImage::standardSizeChosen(int index)
{
    // Only entries above index 0 set a size; the list is then put back on its first entry, and
    // focus goes back to the width box.
    if (index > 0) {
        const QSize size = SizeRules::resizeBoxesForEntry(m_sizes->itemText(index), m_original);
        // Guard::List blocks both change handlers, so the pair from the list is kept as given
        // rather than rescaled from one side.
        m_guard = Guard::List;
        m_width->setNumber(size.width());
        m_height->setNumber(size.height());
        m_guard = Guard::None;
    }
    m_sizes->setCurrentIndex(0);
    m_width->setFocus();
}

void TResizeImage::BntOKClick()
{
    const auto typed
        = SizeDialogParts::checkedSize({m_width, m_height}, SizeDialogParts::positive, informationMessage);
    if (!typed)
        return;
    QSize target = SizeRules::fitToProportions(*typed, m_document.picture().size());
    // A very flat picture fitted to a narrow size would lose its last row: keep one.
    target = target.expandedTo(QSize(1, 1));
    // The wait cursor covers only the resampling, and it is restored before the empty-result check
    // returns.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const Picture resized = Imaging::resampleLanczos3(m_document.picture(), target);
    QGuiApplication::restoreOverrideCursor();
    // An empty result means the size went past the picture limit: the dialog stays for another.
    if (resized.isEmpty())
        return;
    m_document.replacePicture(resized);
    accept();
}
