/*
 * Drives the settings window: the first show fills the controls from the window's own copy of the
 * settings and loads the eight working hotkey pairs, each activation starts a half-second checker
 * timer, and the click handlers open the hotkey, template-list, folder and colour dialogs. OK runs
 * checkTemplate and checkOutputFolder, then storeSettings writes every control back into the copy
 * and flags the changes that need applying at once; the hooks then commit, apply and save.
 * Clicking a hotkey field releases the program's hotkeys, and done() (or the destructor if done()
 * never ran) registers them again. A template list from its editor is stored through the hook at
 * once, not on OK.
 */
#include "settings_ui/TSettingsWin.h"

#include "common/DialogPlacement.h"
#include "common/Folders.h"
#include "common/TextHelpers.h"
#include "settings/SettingsEnums.h"
#include "settings/TProgramSettings.h"
#include "settings_ui/SettingsControls.h"
#include "settings_ui/SettingsMessages.h"
#include "settings_ui/SettingsRules.h"
#include "settings_ui/TFileTemplateWin.h"
#include "settings_ui/THotkeyWin.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>

namespace {

// The client area FormShow asks for before the window is frozen at that size; the layout fits it,
// e.g. Cancel spans x 635..715 and y 481..509.
constexpr int ClientWidth = 723;
constexpr int ClientHeight = 515;
// How often CheckerTimerTimer polls whether the program is the active application.
constexpr int CheckerIntervalMs = 500;

// Indexes into the output-format list built in createRightColumn (BMP 0, GIF 1, JPG 2, PNG 3, TIF
// 4, PDF 5); they choose which colour or quality list updateFormatControls shows.
constexpr int FormatGif = 1;
constexpr int FormatJpeg = 2;
constexpr int FormatPng = 3;

// The message shown by the template help button.
const QString TemplateHelpText = QStringLiteral(
    "#  - 一个连续的阿拉伯数字\r$Y -  年\r$M -  月\r$D -  日\r$H -  时\r$N -  分\r$S -  秒\r\r"
    "实例 1: 当使用 $Y-$M-$D_$H$N$S 时, JPEG 文件会命名为 2006-06-18_190326.jpg\r"
    "实例 2: 当使用 ScreenShot##### 时, 第 32 张 JPEG 格式的屏幕截图会被命名为 ScreenShot00032.jpg");

// An index that fits the list, or -1 (no item chosen).
int listIndex(const QComboBox *combo, int index)
{
    // A stored index the list cannot show becomes -1: a stored AutoGIFColor of 9 against the seven
    // colour items loads as no choice, which storeSettings later turns into 6.
    return index >= 0 && index < combo->count() ? index : -1;
}

// The list's choice, or the stored value when nothing is chosen.
int chosenIndex(const QComboBox *combo, int stored)
{
    // The counterpart of listIndex on saving: when loading left no choice, the stored value is
    // kept instead of -1, e.g. a MagnifierRatio of 7 against four items loads as -1 and is saved
    // back as 7.
    return combo->currentIndex() >= 0 ? combo->currentIndex() : stored;
}

} // namespace

// The settings are held as a copy, so nothing reaches the program's settings except through
// commitSettings on OK.
TSettingsWin::TSettingsWin(
    const TProgramSettings &settings, SettingsWinHooks hooks, bool focusOutputFolder, QWidget *parent)
    : QDialog(parent), m_settings(settings), m_hooks(std::move(hooks)), m_focusOutputFolder(focusOutputFolder)
{
    setWindowTitle(QStringLiteral("设置"));
    setObjectName(QStringLiteral("TSettingsWin"));
    UseFixedDialogFrame(this);
    // An empty executable would give the start-up entry nothing to start, so it falls back to this
    // program's own path.
    if (m_hooks.executable.isEmpty())
        m_hooks.executable = QCoreApplication::applicationFilePath();

    // The controls must exist before the connections below, which take their pointers.
    createControls();

    // Only set up here: FormActivate starts the timer and done() stops it.
    m_checkerTimer.setInterval(CheckerIntervalMs);
    connect(&m_checkerTimer, &QTimer::timeout, this, &TSettingsWin::CheckerTimerTimer);

    // The counter, format and DPI controls follow edits as they happen; loadControls also calls
    // each once after filling the controls.
    connect(m_template, &QComboBox::editTextChanged, this, &TSettingsWin::updateCounterControls);
    connect(m_serial, &NumberEdit::numberChanged, this, &TSettingsWin::updateCounterControls);
    connect(m_outputFormat, &QComboBox::currentIndexChanged, this, &TSettingsWin::updateFormatControls);
    connect(m_useScreenDpi, &QComboBox::currentIndexChanged, this, &TSettingsWin::updateDpiControls);
    connect(m_templateHelp, &QToolButton::clicked, this, &TSettingsWin::BntTemplateHelpClick);
    connect(m_templateList, &QToolButton::clicked, this, &TSettingsWin::BntTemplateListClick);
    connect(m_resetSerial, &QPushButton::clicked, this, &TSettingsWin::BntResetSerialClick);
    connect(m_browseFolder, &QToolButton::clicked, this, &TSettingsWin::BntOutputFolderClick);
    connect(m_background, &ClickField::clicked, this, &TSettingsWin::EditorBackgroundColorClick);
    connect(m_ok, &QPushButton::clicked, this, &TSettingsWin::BntOKClick);
    // Cancel goes straight to reject, which still passes through done() and so still registers the
    // hotkeys again.
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

TSettingsWin::~TSettingsWin()
{
    // Closed without passing through done() (its owner went first): the hotkeys must not stay
    // released for the rest of the run.
    if (m_hotkeysEdited && m_hooks.registerHotkeys)
        m_hooks.registerHotkeys();
}

// Slots are 1-based; any slot outside 1..HotkeySlotCount gives an empty binding instead of reading
// past the array.
HotkeyBinding TSettingsWin::workingHotkey(int slot) const
{
    return slot >= 1 && slot <= HotkeySlotCount ? m_hotkeys[std::size_t(slot - 1)] : HotkeyBinding {};
}

ClickField *TSettingsWin::hotkeyField(int slot) const
{
    // Same 1-based rule as workingHotkey; an out-of-range slot gives null.
    return slot >= 1 && slot <= HotkeySlotCount ? m_hotkeyFields[std::size_t(slot - 1)] : nullptr;
}

const QWidget *TSettingsWin::anchor() const
{
    // The editor window wins only when the hook exists and returns a window; otherwise the panel,
    // which may itself be null.
    if (m_hooks.editorWindow) {
        if (QWidget *editor = m_hooks.editorWindow())
            return editor;
    }
    return m_hooks.panel;
}

void TSettingsWin::showEvent(QShowEvent *event)
{
    // m_shown is never reset, so the controls are filled only on the first show; showing the
    // window again keeps what the user has typed.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
    QDialog::showEvent(event);
}

bool TSettingsWin::event(QEvent *event)
{
    // Every activation, not only the first, reaches FormActivate.
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    return QDialog::event(event);
}

void TSettingsWin::FormShow()
{
    applyFonts();
    // Where no start-up entry can be made, the box is disabled and unchecked, so storeSettings
    // sees it unchecked.
    const bool available = StartupChoiceAvailable(m_hooks.autostart);
    m_runAtStartup->setEnabled(available);
    m_runAtStartup->setChecked(available && HasStartupShortcut(m_hooks.autostart));
    SetDialogClientSize(this, ClientWidth, ClientHeight);
    // Freezes the window at the size just set, so the user cannot resize it.
    setFixedSize(size());
    CentreOnMonitorOf(this, anchor());
    // Both hotkey flags start clear for this showing; done() relies on them to decide whether to
    // register again.
    m_hotkeysEdited = false;
    m_hotkeysChanged = false;
    loadControls();
    for (int slot = 1; slot <= HotkeySlotCount; ++slot)
        m_hotkeys[std::size_t(slot - 1)] = HotkeySlotBinding(m_settings, slot);
    refreshHotkeyFields();
    updateRestoreDesktopShortcuts();
}

void TSettingsWin::loadControls()
{
    const TProgramSettings &s = m_settings;
    m_minimizeAtStartUp->setChecked(s.MinimizeAtStartUp);
    m_displayMouseCursor->setChecked(s.DisplayMouseCursor);
    m_delay->setNumber(s.DelayBeforeCapture);
    // Boolean lists map true to a fixed item: CloseButtonOnly and DropToFullScreenViewer to item
    // 1, UseScreenDPI and MouseWheelZoom to item 0; storeSettings reads them back with the same
    // mapping.
    m_closeButton->setCurrentIndex(s.CloseButtonOnly ? 1 : 0);
    m_dropTarget->setCurrentIndex(s.DropToFullScreenViewer ? 1 : 0);
    m_includeMagnifier->setChecked(s.IncludeMagnifier);
    m_includePicker->setChecked(s.IncludePicker);
    m_audioNotification->setChecked(s.AudioNotification);

    m_useScreenDpi->setCurrentIndex(s.UseScreenDPI ? 0 : 1);
    m_dpi->setEditText(QString::number(s.DPI));

    // The items are reloaded first because loadTemplateItems keeps the current edit text; the
    // stored template then replaces it.
    loadTemplateItems();
    m_template->setEditText(s.FilenameTemplate);
    m_serial->setNumber(s.AutoSerial);

    m_outputFolder->setText(s.AutoOutputFolder);
    // listIndex keeps an out-of-range stored index from selecting anything.
    m_outputFormat->setCurrentIndex(listIndex(m_outputFormat, s.AutoOutputFormat));
    m_gifColors->setCurrentIndex(listIndex(m_gifColors, s.AutoGIFColor));
    m_jpegQuality->setEditText(QString::number(s.AutoJPEGQuality));
    m_pngColors->setCurrentIndex(s.AutoPNG16M ? 1 : 0);
    m_outputOpen->setChecked(s.AutoOutputOpen);

    m_magnifierRatio->setCurrentIndex(listIndex(m_magnifierRatio, s.MagnifierRatio));
    m_magnifierSize->setCurrentIndex(listIndex(m_magnifierSize, s.MagnifierSize));
    m_magnifierShape->setCurrentIndex(listIndex(m_magnifierShape, s.MagnifierShape));
    m_smoothMagnifier->setChecked(s.SmoothMagnifier);

    m_background->setColor(s.EditorBackgroundColor);
    m_mouseWheel->setCurrentIndex(s.MouseWheelZoom ? 0 : 1);
    m_autoCloseEditor->setChecked(s.AutoCloseEditor);

    // Called explicitly because a control already holding the loaded value emits no change signal.
    updateCounterControls();
    updateFormatControls();
    updateDpiControls();
}

void TSettingsWin::storeTemplateList(const QString &list)
{
    // The copy is updated as well as the hook, so a later OK hands over the same list that was
    // stored.
    m_settings.TemplateList = list;
    if (m_hooks.storeTemplateList)
        m_hooks.storeTemplateList(list);
}

void TSettingsWin::loadTemplateItems()
{
    // An empty list is replaced by the defaults and stored at once, even if the window is then
    // cancelled.
    if (m_settings.TemplateList.isEmpty())
        storeTemplateList(DefaultTemplateList());
    // The list's items change; the template being edited stays as typed.
    const QString text = m_template->currentText();
    // Without the blocker, clear() and addItems would emit editTextChanged and run
    // updateCounterControls against half-rebuilt text.
    const QSignalBlocker blocker(m_template);
    m_template->clear();
    m_template->addItems(TemplateListItems(m_settings.TemplateList));
    m_template->setEditText(text);
}

void TSettingsWin::refreshHotkeyFields()
{
    for (int i = 0; i < HotkeySlotCount; ++i) {
        const HotkeyBinding &pair = m_hotkeys[std::size_t(i)];
        ClickField *field = m_hotkeyFields[std::size_t(i)];
        field->setText(HotkeyText(pair.ctrl, pair.code));
        QFont font = field->font();
        // A slot with code 0 shows in plain black, any bound slot in bold blue.
        font.setBold(pair.code != 0);
        field->setFont(font);
        QPalette colours = field->palette();
        colours.setColor(QPalette::WindowText, pair.code != 0 ? QColor(Qt::blue) : QColor(Qt::black));
        field->setPalette(colours);
    }
}

void TSettingsWin::updateCounterControls()
{
    // The counter start and its label appear only when the template uses a counter; the reset
    // button also depends on the serial text.
    const bool counter = TemplateUsesCounter(m_template->currentText());
    m_serialLabel->setVisible(counter);
    m_serial->setVisible(counter);
    m_resetSerial->setVisible(CounterResetVisible(m_template->currentText(), m_serial->text()));
}

void TSettingsWin::updateFormatControls()
{
    const int format = m_outputFormat->currentIndex();
    // e.g. format 2 (JPG) gives the label "品质 :" and only the quality list; BMP, TIF, PDF or no
    // choice (-1) hide the label and all three lists.
    const bool colours = format == FormatGif || format == FormatPng;
    m_qualityLabel->setText(colours ? QStringLiteral("颜色 :") : QStringLiteral("品质 :"));
    m_qualityLabel->setVisible(colours || format == FormatJpeg);
    m_gifColors->setVisible(format == FormatGif);
    m_jpegQuality->setVisible(format == FormatJpeg);
    m_pngColors->setVisible(format == FormatPng);
}

void TSettingsWin::updateDpiControls()
{
    // The DPI entry appears only for item 1, "自定义".
    m_dpi->setVisible(m_useScreenDpi->currentIndex() == 1);
}

void TSettingsWin::FormActivate()
{
    // Restarting an already running timer on each activation does no harm.
    m_checkerTimer.start();
    if (m_focusOutputFolder) {
        // One-shot: cleared on the first activation so later activations leave the focus where the
        // user put it.
        m_focusOutputFolder = false;
        m_outputFolder->setFocus(Qt::OtherFocusReason);
        m_outputFolder->selectAll();
    }
}

void TSettingsWin::CheckerTimerTimer()
{
    const bool active = QGuiApplication::applicationState() == Qt::ApplicationActive;
    // Coming back to the program while the list editor is open must show that editor, not leave
    // it hidden behind other windows.
    if (m_templateDialogOpen && m_templateDialog && active && !m_lastAppActive) {
        m_templateDialog->raise();
        m_templateDialog->activateWindow();
    }
    m_lastAppActive = active;
}

void TSettingsWin::HotkeyFieldClick(int slot)
{
    // Pressing a registered combination in the editor must not start a capture.
    if (m_hooks.releaseHotkeys)
        m_hooks.releaseHotkeys();
    // Set before the editor opens, so even a cancelled edit makes done() register the released
    // hotkeys again.
    m_hotkeysEdited = true;
    THotkeyWin editor(m_hooks.keyboardGrab, anchor(), this);
    editor.setPair(m_hotkeys[std::size_t(slot - 1)]);
    // Only an accepted edit changes the working pair; m_settings is changed later, by
    // storeSettings on OK.
    if (editor.exec() == QDialog::Accepted) {
        m_hotkeys[std::size_t(slot - 1)] = editor.pair();
        refreshHotkeyFields();
    }
}

void TSettingsWin::updateRestoreDesktopShortcuts()
{
    const QStringList freed = m_hooks.freedDesktopShortcuts ? m_hooks.freedDesktopShortcuts() : QStringList();
    // Shown only when the hook reports freed bindings and a restore hook exists; the binding-hint
    // button sits in the same place and is shown only while this one is hidden, so the two never
    // appear together.
    m_restoreDesktopShortcuts->setVisible(!freed.isEmpty() && m_hooks.restoreDesktopShortcuts);
    m_restoreDesktopShortcuts->setToolTip(QStringLiteral("把为本程序释放的桌面快捷键还给桌面:\n") + freed.join(QLatin1Char('\n')));
    m_desktopKeyBindings->setVisible(!m_hooks.desktopKeyBindingHint.isEmpty() && m_restoreDesktopShortcuts->isHidden());
}

void TSettingsWin::BntDesktopKeyBindingsClick()
{
    ShowSettingsMessage(this, QMessageBox::Information, m_hooks.desktopKeyBindingHint);
}

void TSettingsWin::BntRestoreDesktopShortcutsClick()
{
    if (!m_hooks.restoreDesktopShortcuts)
        return;
    const QString message = m_hooks.restoreDesktopShortcuts();
    // Refreshed before the message, so the button hides once nothing freed is left.
    updateRestoreDesktopShortcuts();
    ShowSettingsMessage(this, QMessageBox::Information, message);
}

void TSettingsWin::BntTemplateHelpClick()
{
    ShowSettingsMessage(this, QMessageBox::Information, TemplateHelpText);
}

void TSettingsWin::BntTemplateListClick()
{
    TFileTemplateWin editor(m_settings, anchor(), this);
    // The pointer is valid only while exec() runs and is cleared straight after, so the timer
    // never reaches the destroyed editor; starting m_lastAppActive as true means only a later
    // return to the program raises it.
    m_templateDialog = &editor;
    m_templateDialogOpen = true;
    m_lastAppActive = true;
    editor.exec();
    m_templateDialogOpen = false;
    m_templateDialog = nullptr;
    // A stored list is kept at once through the hook; the combo items are rebuilt only when the
    // editor reports a change, keeping the typed template.
    if (editor.storedTemplateList())
        storeTemplateList(*editor.storedTemplateList());
    if (editor.Modified())
        loadTemplateItems();
}

void TSettingsWin::BntResetSerialClick()
{
    m_serial->setNumber(1);
    // Refreshes the reset button's visibility against the new serial text.
    updateCounterControls();
}

void TSettingsWin::BntOutputFolderClick()
{
    QFileDialog browser(this, QStringLiteral("选择文件夹"));
    browser.setObjectName(QStringLiteral("OutputFolderBrowser"));
    browser.setOption(QFileDialog::DontUseNativeDialog);
    browser.setOption(QFileDialog::ShowDirsOnly);
    browser.setFileMode(QFileDialog::Directory);
    browser.setAcceptMode(QFileDialog::AcceptOpen);
    browser.setLabelText(QFileDialog::LookIn, QStringLiteral("输出文件夹"));
    browser.setLabelText(QFileDialog::FileName, QStringLiteral("文件夹:"));
    browser.setLabelText(QFileDialog::FileType, QStringLiteral("文件类型:"));
    browser.setLabelText(QFileDialog::Accept, QStringLiteral("选择"));
    browser.setLabelText(QFileDialog::Reject, QStringLiteral("取消"));
    const QString current = OutputFolderPath(m_outputFolder->text());
    // Without a folder to start at, the home folder: the program's working folder means nothing to
    // the user.
    browser.setDirectory(!current.isEmpty() && QFileInfo(current).isDir() ? current : QDir::homePath());
    if (browser.exec() != QDialog::Accepted || browser.selectedFiles().isEmpty())
        return;
    const QString chosen = browser.selectedFiles().first();
    // A choice that is not a directory leaves the field unchanged; a directory is cleaned and
    // given a trailing separator.
    if (QFileInfo(chosen).isDir())
        m_outputFolder->setText(AddTrailingBackslash(QDir::cleanPath(chosen)));
}

void TSettingsWin::EditorBackgroundColorClick()
{
    // Starts from the field's colour; only the field changes here, and m_settings takes the colour
    // in storeSettings.
    QColorDialog chooser(toQColor(m_background->color()), this);
    chooser.setObjectName(QStringLiteral("BackgroundColorDialog"));
    chooser.setOption(QColorDialog::DontUseNativeDialog);
    chooser.setWindowTitle(QStringLiteral("颜色"));
    CaptionOkCancel(&chooser);
    if (chooser.exec() == QDialog::Accepted && chooser.selectedColor().isValid())
        m_background->setColor(fromQColor(chooser.selectedColor()));
}

bool TSettingsWin::checkTemplate()
{
    // A failing template stops OK before anything is stored, with the focus put on the template.
    if (ValidFilenameTemplate(m_template->currentText()))
        return true;
    ShowSettingsMessage(this, QMessageBox::Information, QStringLiteral("名称模版是空的或无效的!"));
    m_template->setFocus();
    return false;
}

bool TSettingsWin::checkOutputFolder()
{
    const QString typed = m_outputFolder->text().trimmed();
    // A blank or whitespace-only folder is accepted: it is saved as empty, and automatic saving as
    // the destination is switched to the editor.
    if (typed.isEmpty()) {
        // Automatic saving has nowhere to go any more; captures go to the editor instead.
        if (m_settings.CaptureDestination == OutputDestinations::ToAutoSave && m_hooks.switchToEditorDestination) {
            m_hooks.switchToEditorDestination();
            // The copy handed back on OK must not bring the automatic save back.
            m_settings.CaptureDestination = OutputDestinations::ToEditor;
        }
        m_outputFolder->setText(QString());
        return true;
    }
    const QString folder = OutputFolderPath(typed);
    // A missing folder is created only after the user agrees; declining keeps the window open with
    // the focus on the folder.
    if (!QFileInfo(folder).isDir()) {
        const QString question
            = FormatMessageArgs(QStringLiteral("输出文件夹 \"%1%\" 不存在。\r\r你要创建它吗？"), folder);
        const auto answer = ShowSettingsMessage(
            this, QMessageBox::Question, question, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok);
        if (answer != QMessageBox::Ok) {
            m_outputFolder->setFocus();
            return false;
        }
        // The mkpath result is not used; the folder is checked again instead, so any failure to
        // create it is reported the same way.
        QDir().mkpath(folder);
        if (!QFileInfo(folder).isDir()) {
            ShowSettingsMessage(this, QMessageBox::Critical, QStringLiteral("创建文件夹失败!"));
            m_outputFolder->setFocus();
            return false;
        }
    }
    // The accepted folder is written back with a trailing separator, and storeSettings saves it in
    // that form.
    m_outputFolder->setText(AddTrailingBackslash(folder));
    return true;
}

void TSettingsWin::BntOKClick()
{
    // Either check failing leaves the window open and the settings untouched.
    if (!checkTemplate() || !checkOutputFolder())
        return;
    const PendingEffects effects = storeSettings();
    // Committed before any effect is applied or the file saved, as the hook requires.
    if (m_hooks.commitSettings)
        m_hooks.commitSettings(m_settings);
    if (effects.editorBackground && m_hooks.setEditorBackground)
        m_hooks.setEditorBackground(m_settings.EditorBackgroundColor);
    if (effects.closeButtonMode && m_hooks.applyCloseButtonMode)
        m_hooks.applyCloseButtonMode();
    if (effects.panelButtons && m_hooks.layoutPanelButtons)
        m_hooks.layoutPanelButtons();
    if (m_hooks.saveSettings)
        m_hooks.saveSettings();
    // accept() leads to done(), which stops the timer and registers the hotkeys again if needed.
    accept();
}

TSettingsWin::PendingEffects TSettingsWin::storeSettings()
{
    TProgramSettings &s = m_settings;
    PendingEffects effects;
    s.FilenameTemplate = m_template->currentText().trimmed();
    // Out-of-range values are replaced below: JPEG quality 5 or 150 becomes 90, a format of -1 (no
    // choice) becomes 3 (PNG), a GIF colour of -1 becomes 6 (the last item, 256).
    s.AutoSerial = NumberOr(m_serial->text(), 1);
    s.AutoOutputFolder = m_outputFolder->text().trimmed();
    s.AutoOutputFormat = m_outputFormat->currentIndex();
    s.AutoOutputOpen = m_outputOpen->isChecked();
    s.AutoJPEGQuality = NumberOr(m_jpegQuality->currentText(), 90);
    s.AutoGIFColor = m_gifColors->currentIndex();
    s.AutoPNG16M = m_pngColors->currentIndex() == 1;
    if (s.AutoOutputFormat < 0 || s.AutoOutputFormat > 5)
        s.AutoOutputFormat = 3;
    if (s.AutoJPEGQuality < 10 || s.AutoJPEGQuality > 100)
        s.AutoJPEGQuality = 90;
    if (s.AutoGIFColor < 0 || s.AutoGIFColor > 6)
        s.AutoGIFColor = 6;

    // The start-up entry is changed at once and only when the box differs from what exists now; a
    // cancelled window never touches it.
    if (m_runAtStartup->isChecked() != HasStartupShortcut(m_hooks.autostart)) {
        if (m_runAtStartup->isChecked())
            CreateStartupShortcut(m_hooks.autostart, m_hooks.executable);
        else
            RemoveStartupShortcut(m_hooks.autostart);
    }

    s.MinimizeAtStartUp = m_minimizeAtStartUp->isChecked();
    s.DisplayMouseCursor = m_displayMouseCursor->isChecked();
    s.DropToFullScreenViewer = m_dropTarget->currentIndex() == 1;
    s.AudioNotification = m_audioNotification->isChecked();
    s.MouseWheelZoom = m_mouseWheel->currentIndex() == 0;
    s.AutoCloseEditor = m_autoCloseEditor->isChecked();
    // The range is enforced when the settings are next loaded.
    s.DelayBeforeCapture = NumberOr(m_delay->text(), 0);

    // Each effect flag is raised only when the value really changed, so an unchanged setting
    // triggers no repaint or relayout.
    if (m_background->color() != s.EditorBackgroundColor) {
        s.EditorBackgroundColor = m_background->color();
        effects.editorBackground = true;
    }
    const bool closeButtonOnly = m_closeButton->currentIndex() == 1;
    if (closeButtonOnly != s.CloseButtonOnly) {
        s.CloseButtonOnly = closeButtonOnly;
        effects.closeButtonMode = true;
    }
    // A change to either box relays out the panel's buttons, since both are laid out together.
    if (m_includeMagnifier->isChecked() != s.IncludeMagnifier
        || m_includePicker->isChecked() != s.IncludePicker) {
        s.IncludeMagnifier = m_includeMagnifier->isChecked();
        s.IncludePicker = m_includePicker->isChecked();
        effects.panelButtons = true;
    }

    s.SmoothMagnifier = m_smoothMagnifier->isChecked();
    // chosenIndex keeps the stored value wherever loading found no matching item.
    s.MagnifierRatio = chosenIndex(m_magnifierRatio, s.MagnifierRatio);
    s.MagnifierSize = chosenIndex(m_magnifierSize, s.MagnifierSize);
    s.MagnifierShape = chosenIndex(m_magnifierShape, s.MagnifierShape);
    s.UseScreenDPI = m_useScreenDpi->currentIndex() == 0;
    const int screenDpi = screenLogicalDpi();
    // The DPI is stored even while the screen's DPI is in use; e.g. 20000 or 5 falls outside
    // 10..5000 and becomes the screen's logical DPI.
    s.DPI = NumberOr(m_dpi->currentText(), screenDpi);
    if (s.DPI < 10 || s.DPI > 5000)
        s.DPI = screenDpi;

    m_hotkeysChanged = false;
    for (int slot = 1; slot <= HotkeySlotCount; ++slot)
        m_hotkeysChanged = m_hotkeysChanged || HotkeySlotBinding(s, slot) != m_hotkeys[std::size_t(slot - 1)];
    if (m_hotkeysChanged) {
        for (int slot = 1; slot <= HotkeySlotCount; ++slot)
            SetHotkeySlotBinding(s, slot, m_hotkeys[std::size_t(slot - 1)]);
    }
    return effects;
}

void TSettingsWin::done(int result)
{
    // The timer stops before the window closes, so it cannot poll for a closed window.
    m_checkerTimer.stop();
    QDialog::done(result);
    if (m_hotkeysChanged || m_hotkeysEdited) {
        if (m_hooks.registerHotkeys)
            m_hooks.registerHotkeys();
        // Only m_hotkeysEdited is cleared, which keeps the destructor from registering a second
        // time.
        m_hotkeysEdited = false;
    }
}
