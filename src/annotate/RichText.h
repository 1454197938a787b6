#pragma once

#include <QString>

#include <memory>

class QTextDocument;

// A text box's content: a rich-text document in which characters may carry their own font, size,
// style and colour. A value: copies are independent documents (the next-object template and the
// objects made from it never share one), so an object's document can be edited in place.
class RichText {
public:
    RichText();
    explicit RichText(const QString &text); // plain text, or HTML when it looks like it
    RichText(const RichText &other);
    RichText &operator=(const RichText &other);
    RichText(RichText &&other);
    RichText &operator=(RichText &&other);
    ~RichText();

    QTextDocument &document() { return *m_document; }
    const QTextDocument &document() const { return *m_document; }

    bool isEmpty() const;
    QString toHtml() const;
    QString toPlainText() const;

private:
    std::unique_ptr<QTextDocument> m_document;
};
