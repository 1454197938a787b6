/*
 * Gives each RichText its own QTextDocument. Copies clone the document. A move hands the document
 * over and leaves the source a fresh empty one. The text accessors read the document directly.
 */
#include "annotate/RichText.h"

#include <QTextDocument>

#include <utility>

RichText::RichText() : m_document(std::make_unique<QTextDocument>()) {}

RichText::RichText(const QString &text) : RichText()
{
    // Qt::mightBeRichText takes a quick look at the text to choose between HTML and plain text, so
    // plain text keeps characters such as < as written.
    if (Qt::mightBeRichText(text))
        m_document->setHtml(text);
    else
        m_document->setPlainText(text);
}

RichText::RichText(const RichText &other) : m_document(other.m_document->clone()) {}

RichText &RichText::operator=(const RichText &other)
{
    // The check skips a needless clone on self-assignment.
    if (this != &other)
        m_document.reset(other.m_document->clone());
    return *this;
}

// A moved-from value keeps an empty document of its own, so every RichText has one.
RichText::RichText(RichText &&other) : m_document(std::exchange(other.m_document, nullptr))
{
    other.m_document = std::make_unique<QTextDocument>();
}

RichText &RichText::operator=(RichText &&other)
{
    // Swapping gives the other side this value's old document, so neither end is left without one.
    std::swap(m_document, other.m_document);
    return *this;
}

RichText::~RichText() = default;

bool RichText::isEmpty() const
{
    return m_document->isEmpty();
}

QString RichText::toHtml() const
{
    return m_document->toHtml();
}

QString RichText::toPlainText() const
{
    return m_document->toPlainText();
}
