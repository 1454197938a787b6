#pragma once

#include <QDialog>
#include <QSize>

#include <functional>

class ImageDocument;
class NumberEdit;
class QComboBox;

// "调整大小": scales the editor's picture with the Lanczos3 filter, always keeping its
// proportions. OK resamples the picture as one undo point and closes.
class TResizeImage : public QDialog {
    Q_OBJECT
public:
    TResizeImage(ImageDocument &document, QWidget *parent = nullptr);

    NumberEdit *widthBox() const { return m_width; }
    NumberEdit *heightBox() const { return m_height; }
    QComboBox *standardSizes() const { return m_sizes; }

    // Shows the information message for an invalid box (replaceable for tests).
    std::function<void(const QString &)> informationMessage;

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Which control is being changed by the dialog itself, so its echo is not taken as typing.
    enum class Guard { None, Width, Height, List };

    void widthChanged();
    void heightChanged();
    void standardSizeChosen(int index);
    void BntOKClick();

    ImageDocument &m_document;
    QSize m_original;
    Guard m_guard = Guard::None;
    NumberEdit *m_width = nullptr;
    NumberEdit *m_height = nullptr;
    QComboBox *m_sizes = nullptr;
};
