#pragma once

#include "annotate/BoardRules.h"
#include "annotate/TTextBoardSettings.h"
#include "annotate/VectorLayer.h"

#include <QDialog>
#include <QTimer>

#include <array>
#include <functional>
#include <optional>

class QCheckBox;
class QGraphicsView;
class QPushButton;
class QSlider;
class QSpinBox;
class QTabWidget;
class QToolButton;
class TextBoxEditor;
class TTextOptionsWin;

// "绘画": the drawing board. The user places objects over a copy of the editor's picture; OK
// renders them into it (renderedPicture), Cancel and Esc drop them. The board edits a copy of the
// drawing tools' settings and hands it back (editedSettings) whenever it closes.
class TTextBoard : public QDialog {
    Q_OBJECT
public:
    using Tool = BoardRules::Tool;

    // `editor` is the window the board centres on before it maximises; may be null.
    TTextBoard(const Picture &picture, const TTextBoardSettings &settings, QWidget *editor,
               QWidget *parent = nullptr);
    ~TTextBoard() override;

    // The picture with the objects rendered in, after OK with at least one object.
    const std::optional<Picture> &renderedPicture() const { return m_rendered; }
    // The settings as the board's controls hold them.
    TTextBoardSettings editedSettings() const;

    VectorLayer &layer() { return m_layer; }
    QGraphicsView *view() const { return m_view; }
    QToolButton *toolButton(Tool tool) const { return m_toolButtons[std::size_t(tool)]; }
    QTabWidget *pagePanel() const { return m_pages; }
    int currentPage() const { return m_currentPage; }
    double zoom() const;
    // Zooms keeping the picture point under `viewPoint` (viewport pixels) in place.
    void zoomAbout(double percent, QPoint viewPoint);
    // Zooms about the view's centre.
    void zoomTo(double percent);

    void chooseTool(Tool tool);
    // Recomputes the page to show (the 250 ms timer does it too).
    void syncPage();
    // OK and Esc as their button and key do.
    void okClicked();
    void escapePressed();

    // The controls of one page (null where the page has none).
    struct PageControls {
        QToolButton *penColour = nullptr;
        QToolButton *fillColour = nullptr;
        QToolButton *borderColour = nullptr;
        QSpinBox *weight = nullptr;
        QSpinBox *spacing = nullptr;
        QCheckBox *round = nullptr;
        QCheckBox *arrow = nullptr;
        QCheckBox *background = nullptr;
        QSlider *trans = nullptr;
        QCheckBox *shadow = nullptr;
        QToolButton *shadowMore = nullptr;
    };
    const PageControls &page(int number) const { return m_controls[std::size_t(number)]; }
    QCheckBox *antiAliasBox() const { return m_antiAlias; }
    // In-place editing of text boxes and the text options window that goes with it.
    TextBoxEditor &textEditor() const { return *m_textEditor; }
    TTextOptionsWin *textOptions() const { return m_textOptions; }

    // Replaceable for tests: the discard question (true = Yes), the colour dialog, the
    // watermark's open dialog (an empty name = cancelled) and the shadow dialog.
    std::function<bool()> askDiscard;
    std::function<std::optional<QColor>(const QColor &)> chooseColour;
    std::function<QString()> chooseWatermarkFile;
    std::function<std::optional<ShadowParams>(const ShadowParams &)> editShadow;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void done(int result) override;

private:
    void buildTools();
    void buildPages();
    QWidget *buildPage(int number);
    void layOut();
    void loadControls();
    void loadFromObject(const DrawingObject &object);
    void objectCreated();
    void watermarkTool();
    void setViewCursor(int cursorNumber);
    // Puts the tool's button down and the others up.
    void pushToolButton(Tool tool);
    bool viewKey(QKeyEvent *event);
    bool viewMouse(QEvent *event);
    void showObjectMenu(QPoint globalPos);
    // The one selected object when it belongs to `page`, else null.
    ObjectItem *selectedOnPage(int page) const;
    // Applies `change` to the selected object of the page (when there is one) and, when
    // `alsoTemplate` or no object is selected, to the template.
    void applyToPage(int page, bool alsoTemplate, const std::function<void(DrawingObject &)> &change);
    void controlChanged(int page, QObject *control);
    void showTextFrameControls();
    void pickColour(int page, QToolButton *swatch);
    void editPageShadow(int page);
    void buildTextEditing();

    VectorLayer m_layer;
    TTextBoardSettings m_settings;
    QWidget *m_editor = nullptr;
    QGraphicsView *m_view = nullptr;
    std::array<QToolButton *, 10> m_toolButtons{};
    QToolButton *m_deleteButton = nullptr;
    QPushButton *m_zoom100 = nullptr;
    QPushButton *m_zoomFit = nullptr;
    QTabWidget *m_pages = nullptr;
    std::array<PageControls, BoardRules::PageCount> m_controls{};
    QCheckBox *m_antiAlias = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    QTimer m_pageTimer;
    TextBoxEditor *m_textEditor = nullptr;
    TTextOptionsWin *m_textOptions = nullptr;

    int m_currentPage = -1;
    bool m_loadingControls = false;
    std::array<ShadowParams, BoardRules::PageCount> m_shadows{};
    int m_toolCursor = 0;
    std::optional<Picture> m_rendered;

    // Panning: the cursor's screen position and the scroll position at the press.
    std::optional<QPoint> m_panCursor;
    QPoint m_panScroll;
    QPoint m_pressPos;
    Qt::MouseButton m_pressButton = Qt::NoButton;
};
