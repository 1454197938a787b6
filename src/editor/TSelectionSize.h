#pragma once

#include "settings/TProgramSettings.h"

#include <QDialog>

#include <functional>

class ImageDocument;
class NumberEdit;
class QComboBox;

// "选择大小": makes a rectangular selection of a typed size, from the old selection's corner or
// centred, replacing any selection. OK remembers the size for the " (Last Use)" entry.
class TSelectionSize : public QDialog {
    Q_OBJECT
public:
    TSelectionSize(ImageDocument &document, const TProgramSettings &settings, QWidget *parent = nullptr);

    const TProgramSettings &editedSettings() const { return m_settings; }

    NumberEdit *widthBox() const { return m_width; }
    NumberEdit *heightBox() const { return m_height; }
    QComboBox *standardSizes() const { return m_sizes; }

    std::function<void(const QString &)> informationMessage;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void standardSizeChosen(int index);
    void BntOKClick();

    ImageDocument &m_document;
    TProgramSettings m_settings;
    NumberEdit *m_width = nullptr;
    NumberEdit *m_height = nullptr;
    QComboBox *m_sizes = nullptr;
};
