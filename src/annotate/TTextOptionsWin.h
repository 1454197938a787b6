#pragma once

#include "annotate/TTextBoardSettings.h"
#include "annotate/TextFormat.h"

#include <QFont>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QComboBox;
class QToolButton;

// "文本样式": the drawing board's small floating window showing the format at the edit cursor of
// the text box being edited and applying the user's changes to it. It also holds the text tool's
// default font, which the board loads from and writes back into the settings.
class TTextOptionsWin : public QWidget {
    Q_OBJECT
public:
    // The control that applies a change, each with its change code.
    enum class Source { FontName, Size, Style, Colour, FontDialog, Alignment };

    // `parent` is the window it floats over.
    TTextOptionsWin(TextTarget &target, QWidget *parent);

    // Reads the format at the edit cursor into the controls (nothing while loading).
    void SyncFromText();
    // Builds the format from the controls and applies it with the code of `source`.
    void ApplyToText(Source source, QObject *control = nullptr);

    // The text tool's default font from the settings, and back. Without an alignment toggle down,
    // TextAlign stays as it was.
    void loadSettings(const TTextBoardSettings &settings);
    void writeSettings(TTextBoardSettings &settings) const;
    // The font and alignment the controls hold, as a text box's default format.
    TextFormat controlsFormat() const;

    // Shown on top, without taking the focus, at its place on the monitor of `editor`.
    void showBeside(QWidget *editor);

    bool loading() const { return m_loading; }
    std::optional<TextAlign> alignmentDown() const;
    void setAlignmentDown(std::optional<TextAlign> align);

    QComboBox *fontName() const { return m_fontName; }
    QComboBox *fontSize() const { return m_fontSize; }
    QToolButton *sizeUp() const { return m_sizeUp; }
    QToolButton *sizeDown() const { return m_sizeDown; }
    QToolButton *fontButton() const { return m_fontButton; }
    QToolButton *colourButton() const { return m_colour; }
    QToolButton *styleButton(int index) const { return m_style[std::size_t(index)]; }
    QToolButton *alignButton(TextAlign align) const { return m_align[std::size_t(align)]; }
    int sizePosition() const { return m_sizePosition; }
    TColor colour() const { return m_colourValue; }

    // Replaceable for tests: the colour dialog and the font dialog (nullopt = cancelled).
    std::function<std::optional<QColor>(const QColor &)> chooseColour;
    std::function<std::optional<QFont>(const QFont &)> chooseFont;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildControls();
    void setColour(TColor colour);
    void setSizePosition(int position);
    void sizeTyped(const QString &text);
    void stepSize(int delta);
    void chooseColourClicked();
    void fontDialogClicked();
    // The controls take a font name (no selection when it is not listed) and a size.
    void showFont(const QString &name, int size);

    TextTarget &m_target;
    QToolButton *m_fontButton = nullptr;
    QComboBox *m_fontName = nullptr;
    QComboBox *m_fontSize = nullptr;
    QToolButton *m_sizeUp = nullptr;
    QToolButton *m_sizeDown = nullptr;
    std::array<QToolButton *, 3> m_style {}; // bold, italic, underline
    std::array<bool, 3> m_styleState {};
    // Indexed by TextAlign: left, right, centre, justify.
    std::array<QToolButton *, 4> m_align {};
    QToolButton *m_colour = nullptr;
    TColor m_colourValue = 0;
    int m_sizePosition = 0;
    bool m_loading = false;
};

namespace TextOptionsRules {

// The size the size box means: its integer, or 16 when it holds none.
int sizeFromBox(const QString &text);
// Whether typed text is a size to apply; anything else empties the box.
bool appliesTypedSize(const QString &text);
// The window's top-left corner: 32 pixels below the monitor's top, its right edge 22 pixels
// left of the monitor's right edge.
QPoint place(const QRect &monitor, int frameWidth);
// The stored alignment code: 0 left, 1 centre, 2 right, 3 justify; any other value loads as
// justify.
int alignCode(TextAlign align);
TextAlign alignFromCode(int code);

} // namespace TextOptionsRules
