#pragma once

#include "output/PrintLayout.h"
#include "platform/picture/Picture.h"
#include "settings/TProgramSettings.h"

#include <QDialog>

#include <array>
#include <memory>

class NumberBox;
class PrintPreview;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPrinter;
class QPushButton;
class QRadioButton;
class QTimer;
class QToolButton;
class QWidget;

// The print dialog "打印": lays one picture out on printer pages with margins, a placement grid,
// a size mode, a unit, the orientation, a gamma and optional splitting into pages, shows the page
// in a preview and prints it. It reads its choices from the settings when it is created and stores
// them in its own copy when it closes, printed or not; the caller takes editedSettings() back. The picture is the dialog's own copy.
class TPrintWindow : public QDialog {
    Q_OBJECT
public:
    // `monitor` is the geometry of the monitor the dialog centres on (the editor's when the editor
    // is visible, otherwise the capture panel's); the primary screen's when empty.
    TPrintWindow(const TProgramSettings &settings, const Picture &picture, const QRect &monitor = QRect(),
                 QWidget *parent = nullptr);
    ~TPrintWindow() override;

    // The settings with the dialog's choices, once it has closed.
    const TProgramSettings &editedSettings() const { return m_settings; }

    QPrinter &printer() { return *m_printer; }
    const Picture &picture() const { return m_picture; }
    // The choices as the layout sees them, in inches; and the gamma.
    PrintLayoutOptions layoutOptions() const;
    double gamma() const;
    int pageCount() const;
    int currentPage() const;
    // True once a print run failed: the dialog then only cancels.
    bool printFailed() const { return m_printFailed; }

    void done(int result) override;

    // The controls, by their roles.
    QGroupBox *GroupMargins = nullptr;
    NumberBox *EditTop = nullptr;
    NumberBox *EditLeft = nullptr;
    NumberBox *EditRight = nullptr;
    NumberBox *EditBottom = nullptr;
    std::array<QToolButton *, 9> GridButtons{};
    QComboBox *ComboSize = nullptr;
    QLabel *LabelWidth = nullptr;
    QLabel *LabelHeight = nullptr;
    NumberBox *EditWidth = nullptr;
    NumberBox *EditHeight = nullptr;
    QLabel *LabelWidthUnit = nullptr;
    QLabel *LabelHeightUnit = nullptr;
    QCheckBox *ChkKeepAspect = nullptr;
    QComboBox *ComboUnit = nullptr;
    QRadioButton *RadioPortrait = nullptr;
    QRadioButton *RadioLandscape = nullptr;
    QComboBox *ComboSplit = nullptr;
    NumberBox *EditGamma = nullptr;
    PrintPreview *Preview = nullptr;
    QWidget *PageNavigation = nullptr;
    QToolButton *BntPrevPage = nullptr;
    QComboBox *ComboPage = nullptr;
    QToolButton *BntNextPage = nullptr;
    QCheckBox *ChkCurrentPageOnly = nullptr;
    QPushButton *BntPrintSetup = nullptr;
    QPushButton *BntReset = nullptr;
    QPushButton *BntPrint = nullptr;
    QPushButton *BntCancel = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildControls();
    void FormActivate();
    void loadSettings();
    void storeSettings();
    void setUnit(PrintUnit unit, bool convertValues);
    void ControlChange();
    void SizeChange();
    void SplitChange();
    void OrientationChange();
    void RefreshPreview();
    void BntPrevPageClick();
    void BntNextPageClick();
    void BntPrintSetupClick();
    void BntResetClick();
    void BntPrintClick();
    void ForegroundTimerTimer();
    bool runPrinterSetup();
    void placeDialog(QRect monitor);

    TProgramSettings m_settings;
    Picture m_picture;
    std::unique_ptr<QPrinter> m_printer;
    QTimer *m_foregroundTimer;
    PrintUnit m_unit = PrintUnit::Inches;
    bool m_loaded = false;
    bool m_activated = false;
    bool m_printerDialogShowing = false;
    bool m_appWasActive = true;
    bool m_printFailed = false;
};
