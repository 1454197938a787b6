// The drawing board's text boxes: in-place editing and the text options window shown with it.
#include "annotate/TTextBoard.h"

#include "annotate/TTextOptionsWin.h"
#include "annotate/TextBoxEditor.h"

#include <QGraphicsView>

void TTextBoard::buildTextEditing()
{
    m_textEditor = new TextBoxEditor(m_layer, this);
    // A child of the board rather than of the editor: the board is modal, and a modal window
    // leaves only its own children usable.
    m_textOptions = new TTextOptionsWin(*m_textEditor, this);
    m_textOptions->loadSettings(m_settings);
    connect(m_textEditor, &TextBoxEditor::editingStarted, this, [this] {
        m_textOptions->SyncFromText();
        m_textOptions->showBeside(m_editor ? m_editor : this);
        m_textEditor->focusText();
    });
    connect(m_textEditor, &TextBoxEditor::editingEnded, this, [this] {
        m_textOptions->hide();
        m_view->setFocus();
        syncPage();
    });
    connect(m_textEditor, &TextBoxEditor::cursorMoved, m_textOptions, &TTextOptionsWin::SyncFromText);
    connect(m_textEditor, &TextBoxEditor::keyPressed, m_textOptions, &TTextOptionsWin::SyncFromText);
}
