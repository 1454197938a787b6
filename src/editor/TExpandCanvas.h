#pragma once

#include "common/TColor.h"
#include "settings/TProgramSettings.h"

#include <QDialog>
#include <QSize>

#include <array>
#include <functional>
#include <optional>

class ColorSwatch;
class ImageDocument;
class NumberEdit;
class QLabel;
class QToolButton;

// "扩大画布" (expand mode: the numbers are added to the picture's size) and "画布大小" (size mode:
// the numbers are the new size): a new canvas in the background colour with the picture placed by
// one of nine anchors. OK stores the anchor and colour (and in expand mode the numbers) and
// resizes the canvas as one undo point.
class TExpandCanvas : public QDialog {
    Q_OBJECT
public:
    // `pickScreenColour` runs the screen colour picker; without it the pick button is hidden.
    TExpandCanvas(ImageDocument &document, const TProgramSettings &settings, bool expandMode,
        std::function<std::optional<TColor>()> pickScreenColour, QWidget *parent = nullptr);

    const TProgramSettings &editedSettings() const { return m_settings; }

    NumberEdit *widthBox() const { return m_width; }
    NumberEdit *heightBox() const { return m_height; }
    QToolButton *anchorButton(int number) const { return m_anchors[std::size_t(number - 1)]; }
    ColorSwatch *colourPanel() const { return m_colour; }
    QString sizeLabelText() const;

    std::function<void(const QString &)> informationMessage;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refreshSizeLabel();
    void colourPanelClick();
    void BntPickClick();
    void BntOKClick();
    int pressedAnchor() const;

    ImageDocument &m_document;
    TProgramSettings m_settings;
    bool m_expandMode;
    QSize m_pictureSize;
    std::function<std::optional<TColor>()> m_pickScreenColour;
    NumberEdit *m_width = nullptr;
    NumberEdit *m_height = nullptr;
    std::array<QToolButton *, 9> m_anchors {};
    ColorSwatch *m_colour = nullptr;
    QLabel *m_sizeLabel = nullptr;
};
