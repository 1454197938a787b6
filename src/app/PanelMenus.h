#pragma once

#include <QString>

#include <array>

class QAction;
class QActionGroup;
class QMenu;
class QWidget;

// The panel's "输出" and "设置" menus and the tray menu, with their items under the names the
// rest of the program knows them by. TMainPanel connects the items to its handlers.
struct PanelMenus {
    // "输出": the five destinations, then the three option items.
    QMenu *OutputList = nullptr;
    std::array<QAction *, 5> destinationMenu{}; // ToEditorMenu .. ToPrinterMenu
    QAction *EffectsMenu = nullptr;             // "边缘 / 水印"
    QAction *CaptionMenu = nullptr;             // "题注"
    QAction *IncludeMouseMenu = nullptr;        // "包括鼠标"

    // "设置".
    QMenu *SettingsList = nullptr;
    QAction *SettingsMenu = nullptr;
    QAction *MenuHelp = nullptr;
    QAction *OpenFileMenu = nullptr;
    QAction *MagnifierMenu = nullptr;
    QAction *PickColorMenu = nullptr;
    QMenu *SkinMenu = nullptr;
    std::array<QAction *, 4> skinItems{}; // SkinMenu1 .. SkinMenu4, tags 1..4
    QAction *AboutMenu = nullptr;
    QAction *ExitMenu = nullptr;

    // The tray menu.
    QMenu *TrayMenu = nullptr;
    QAction *MinimizeMenu = nullptr;
    std::array<QAction *, 6> trayCaptureItems{}; // CaptureActiveWindow1 .. CaptureScrollingWebPage1
    QMenu *TrayOutput = nullptr;
    std::array<QAction *, 5> destinationPopup{}; // ToEditorPopup .. ToPrinterPopup
    QAction *EffectsPopup = nullptr;
    QAction *CaptionPopup = nullptr;
    QAction *IncludeMousePopup = nullptr;
    QAction *OpenFile1 = nullptr;
    QAction *ScreenMagnifier1 = nullptr;
    QAction *PickScreenColor1 = nullptr;
    QAction *Settings1 = nullptr;
    QAction *About1 = nullptr;
    QAction *Exit1 = nullptr;

    // The tray item of a command slot (1..8).
    QAction *trayItem(int slot) const;
};

// Creates the menus as children of `owner`.
PanelMenus buildPanelMenus(QWidget *owner);

// The caption of command `slot` (1..8) as its button and tray item show it.
QString commandCaption(int slot);
