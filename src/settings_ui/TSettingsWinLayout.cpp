// The settings window's controls and where they sit.

#include "settings_ui/TSettingsWin.h"

#include "settings/TProgramSettings.h"
#include "settings_ui/SettingsControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>

namespace {

QLabel *label(const QString &text, QWidget *parent, QRect geometry)
{
    // An unnamed label, owned by its parent widget; tests cannot find it by name.
    auto *widget = new QLabel(text, parent);
    widget->setGeometry(geometry);
    return widget;
}

template <typename T> T *named(T *widget, const char *name, QRect geometry)
{
    // The object name is what TSettingsWin::control<T>() finds; the same pointer comes back with
    // its own type.
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(geometry);
    return widget;
}

QCheckBox *checkBox(const QString &text, QWidget *parent, const char *name, QRect geometry)
{
    return named(new QCheckBox(text, parent), name, geometry);
}

QComboBox *list(
    const QStringList &items, QWidget *parent, const char *name, QRect geometry, bool editable = false)
{
    auto *combo = named(new QComboBox(parent), name, geometry);
    combo->setEditable(editable);
    // Only the DPI, template and JPEG-quality lists are editable; their typed text is read back
    // through currentText().
    if (editable) {
        // The typed text is the value: nothing is completed or added to the list behind the user's back.
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setCompleter(nullptr);
    }
    combo->addItems(items);
    return combo;
}

QToolButton *smallButton(
    const QString &text, const QString &hint, QWidget *parent, const char *name, QRect geometry)
{
    // A small button known by its object name, with a tooltip to explain its short caption.
    auto *button = named(new QToolButton(parent), name, geometry);
    button->setText(text);
    button->setToolTip(hint);
    return button;
}

// The pictures of the panel's magnifier and colour-picker buttons.
QPixmap panelButtonPicture(bool magnifier)
{
    // A 20x20 transparent picture: the magnifier is a lens circle with a handle, the picker a
    // closed pipette outline with a blue drop at its tip.
    QPixmap pixmap(20, 20);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    if (magnifier) {
        painter.setPen(QPen(QColor(40, 40, 40), 2));
        painter.setBrush(QColor(200, 230, 255));
        painter.drawEllipse(QRectF(2, 2, 11, 11));
        painter.setPen(QPen(QColor(90, 60, 30), 3, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(12.5, 12.5), QPointF(18, 18));
    } else {
        painter.setPen(QPen(QColor(40, 40, 40), 1.5));
        painter.setBrush(QColor(230, 230, 230));
        QPainterPath pipette;
        pipette.moveTo(3, 17);
        pipette.lineTo(4, 13);
        pipette.lineTo(12, 5);
        pipette.lineTo(15, 8);
        pipette.lineTo(7, 16);
        pipette.closeSubpath();
        painter.drawPath(pipette);
        painter.setBrush(QColor(30, 120, 220));
        painter.drawEllipse(QRectF(12, 1.5, 6.5, 6.5));
    }
    return pixmap;
}

} // namespace

void TSettingsWin::createControls()
{
    // The groups come first, then OK and Cancel along the bottom edge of the client area.
    createCaptureGroup();
    createHotkeyGroup();
    createRightColumn();

    m_ok = named(new QPushButton(QStringLiteral("确定"), this), "BntOK", QRect(548, 481, 80, 28));
    // OK is the default button, so Enter in a field triggers BntOKClick; Cancel must not become
    // default when it gets the focus.
    m_ok->setDefault(true);
    m_cancel = named(new QPushButton(QStringLiteral("取消"), this), "BntCancel", QRect(635, 481, 80, 28));
    m_cancel->setAutoDefault(false);
}

void TSettingsWin::createCaptureGroup()
{
    auto *group = new QGroupBox(QStringLiteral("捕捉"), this);
    group->setGeometry(8, 6, 350, 256);
    m_runAtStartup
        = checkBox(QStringLiteral("在 Windows 启动时运行"), group, "RunAtStartup", QRect(12, 22, 330, 22));
    m_minimizeAtStartUp = checkBox(
        QStringLiteral("安静启动 (最小化到系统托盘区)"), group, "MinimizeAtStartUp", QRect(12, 46, 330, 22));
    m_displayMouseCursor = checkBox(
        QStringLiteral("捕捉的图像中包括鼠标"), group, "DisplayMouseCursor", QRect(12, 70, 330, 22));

    label(QStringLiteral("捕捉前延时 :"), group, QRect(12, 98, 104, 24));
    // The delay's text is read back in storeSettings with 0 as the fallback.
    m_delay = named(new NumberEdit(0, 600, 0, group), "DelayBeforeCapture", QRect(118, 96, 64, 26));
    label(QStringLiteral("秒"), group, QRect(188, 98, 30, 24));

    label(QStringLiteral("按钮 \"X\" 是用于 :"), group, QRect(12, 130, 140, 24));
    m_closeButton = list({QStringLiteral("退出程序"), QStringLiteral("最小化到系统图盘区")}, group,
        "CloseButtonOnly", QRect(158, 128, 180, 26));

    label(QStringLiteral("将文件拖放到捕捉面板时 :"), group, QRect(12, 162, 172, 24));
    m_dropTarget = list({QStringLiteral("编辑"), QStringLiteral("全屏")}, group, "DropToFullScreenViewer",
        QRect(188, 160, 150, 26));

    label(QStringLiteral("捕捉面板上的按钮 :"), group, QRect(12, 194, 130, 24));
    // These boxes have no caption; the pictures beside them stand in for one.
    m_includeMagnifier = checkBox(QString(), group, "IncludeMagnifier", QRect(148, 195, 20, 22));
    m_includePicker = checkBox(QString(), group, "IncludePicker", QRect(210, 195, 20, 22));
    const struct {
        QCheckBox *box;
        bool magnifier;
        const char *name;
        int left;
    } pictures[] = {
        {m_includeMagnifier, true, "MagnifierPicture", 170}, {m_includePicker, false, "PickerPicture", 232}};
    // Each picture toggles its box when clicked and takes no focus, so it is no tab stop.
    for (const auto &picture : pictures) {
        auto *field = named(new ClickField(group), picture.name, QRect(picture.left, 194, 24, 24));
        field->setFrameShape(QFrame::NoFrame);
        field->setFocusPolicy(Qt::NoFocus);
        field->setAlignment(Qt::AlignCenter);
        field->setPixmap(panelButtonPicture(picture.magnifier));
        connect(field, &ClickField::clicked, picture.box, &QCheckBox::toggle);
    }

    m_audioNotification
        = checkBox(QStringLiteral("声音提示"), group, "AudioNotification", QRect(12, 226, 330, 22));
}

void TSettingsWin::createHotkeyGroup()
{
    auto *group = new QGroupBox(QStringLiteral("快捷键"), this);
    group->setGeometry(8, 266, 350, 242);
    QFont headingFont = group->font();
    headingFont.setBold(true);
    label(QStringLiteral("功能"), group, QRect(12, 20, 150, 18))->setFont(headingFont);
    // Headings in the group's own font made bold, over the caption column and the key column.
    label(QStringLiteral("快捷键"), group, QRect(170, 20, 60, 18))->setFont(headingFont);
    // Shown only while desktop bindings freed for our hotkeys wait to be given back.
    m_restoreDesktopShortcuts = new QPushButton(QStringLiteral("恢复桌面快捷键"), group);
    m_restoreDesktopShortcuts->setObjectName(QStringLiteral("BntRestoreDesktopShortcuts"));
    m_restoreDesktopShortcuts->setGeometry(232, 17, 106, 22);
    connect(m_restoreDesktopShortcuts, &QPushButton::clicked, this, &TSettingsWin::BntRestoreDesktopShortcutsClick);
    // In the same place, where the desktop keeps keys from the program: how to bind them there.
    m_desktopKeyBindings = new QPushButton(QStringLiteral("在桌面中绑定"), group);
    m_desktopKeyBindings->setObjectName(QStringLiteral("BntDesktopKeyBindings"));
    m_desktopKeyBindings->setGeometry(232, 17, 106, 22);
    connect(m_desktopKeyBindings, &QPushButton::clicked, this, &TSettingsWin::BntDesktopKeyBindingsClick);
    // One caption per slot, in slot order; the array is sized by HotkeySlotCount.
    const QString captions[HotkeySlotCount] = {
        QStringLiteral("捕捉活动窗口 :"),
        QStringLiteral("捕捉窗口 / 对象 :"),
        QStringLiteral("捕捉矩形区域 :"),
        QStringLiteral("捕捉手绘区域 :"),
        QStringLiteral("捕捉全屏幕 :"),
        QStringLiteral("捕捉滚动窗口 :"),
        QStringLiteral("屏幕放大镜 :"),
        QStringLiteral("拾取屏幕颜色 :"),
    };
    for (int i = 0; i < HotkeySlotCount; ++i) {
        // Rows are 24 apart from 42, so the eighth row sits at 210 and ends at 232, inside the
        // group's height of 242.
        const int top = 42 + i * 24;
        label(captions[i], group, QRect(12, top, 150, 22));
        auto *field = new ClickField(group);
        // Named Hotkey1..Hotkey8 by slot, which is how tests find them.
        field->setObjectName(QStringLiteral("Hotkey%1").arg(i + 1));
        field->setGeometry(170, top, 168, 22);
        // A filled white background makes the field look like an edit box; refreshHotkeyFields
        // sets its text, weight and text colour.
        field->setAutoFillBackground(true);
        QPalette colours = field->palette();
        colours.setColor(QPalette::Window, Qt::white);
        field->setPalette(colours);
        field->setIndent(4);
        m_hotkeyFields[std::size_t(i)] = field;
        // The index is captured by value and passed on as a 1-based slot, matching hotkeyField and
        // workingHotkey.
        connect(field, &ClickField::clicked, this, [this, i] { HotkeyFieldClick(i + 1); });
    }
}

void TSettingsWin::createRightColumn()
{
    // The groups below span x 366..715, the same right edge as Cancel, and stack downwards from 6
    // to 476, ending above the buttons at 481.
    constexpr int Left = 366;
    constexpr int Width = 349;

    auto *dpiGroup = new QGroupBox(QStringLiteral("DPI"), this);
    dpiGroup->setGeometry(Left, 6, Width, 54);
    label(QStringLiteral("DPI :"), dpiGroup, QRect(12, 22, 40, 24));
    m_useScreenDpi = list({QStringLiteral("和屏幕相同的 DPI"), QStringLiteral("自定义")}, dpiGroup,
        "UseScreenDPI", QRect(56, 20, 170, 26));
    // Editable so any DPI can be typed; storeSettings replaces values outside 10..5000.
    m_dpi = list({"96", "120", "150", "200", "250", "300", "350", "400", "500", "600"}, dpiGroup, "DPI",
        QRect(234, 20, 104, 26), true);

    auto *fileGroup = new QGroupBox(QStringLiteral("文件名"), this);
    fileGroup->setGeometry(Left, 64, Width, 88);
    label(QStringLiteral("文件名称模版 :"), fileGroup, QRect(12, 22, 100, 24));
    // Created without items; loadTemplateItems fills them from the template list on the first
    // show.
    m_template = list({}, fileGroup, "FilenameTemplate", QRect(112, 20, 160, 26), true);
    m_templateHelp = smallButton(
        QStringLiteral("?"), QStringLiteral("帮助"), fileGroup, "BntTemplateHelp", QRect(278, 20, 28, 26));
    m_templateList = smallButton(QStringLiteral("..."), QStringLiteral("编辑模版列表"), fileGroup,
        "BntTemplateList", QRect(310, 20, 28, 26));
    m_serialLabel = label(QStringLiteral("# 始于 :"), fileGroup, QRect(12, 54, 100, 24));
    m_serial = named(new NumberEdit(1, 30000, 1, fileGroup), "AutoSerial", QRect(112, 52, 90, 26));
    m_resetSerial
        = named(new QPushButton(QStringLiteral("重置"), fileGroup), "BntResetSerial", QRect(208, 52, 64, 26));
    m_resetSerial->setToolTip(QStringLiteral("重置 # 到 1"));
    m_resetSerial->setAutoDefault(false);

    auto *saveGroup = new QGroupBox(QStringLiteral("自动保存"), this);
    saveGroup->setGeometry(Left, 156, Width, 116);
    label(QStringLiteral("输出文件夹 :"), saveGroup, QRect(12, 22, 90, 24));
    m_outputFolder = named(new QLineEdit(saveGroup), "AutoOutputFolder", QRect(104, 20, 202, 26));
    m_browseFolder = smallButton(QStringLiteral("..."), QStringLiteral("选择输出文件夹"), saveGroup,
        "BntOutputFolder", QRect(310, 20, 28, 26));
    label(QStringLiteral("输出格式 :"), saveGroup, QRect(12, 54, 90, 24));
    m_outputFormat = list(
        {"BMP", "GIF", "JPG", "PNG", "TIF", "PDF"}, saveGroup, "AutoOutputFormat", QRect(104, 52, 80, 26));
    // Its text is set by updateFormatControls, which switches between colours and quality.
    m_qualityLabel = named(new QLabel(saveGroup), "QualityLabel", QRect(196, 54, 48, 24));
    // The three lists share one geometry; updateFormatControls shows at most one of them, matching
    // the chosen format.
    m_gifColors
        = list({"4", "8", "16", "32", "64", "128", "256"}, saveGroup, "AutoGIFColor", QRect(248, 52, 90, 26));
    m_jpegQuality = list({"30", "40", "50", "60", "70", "80", "90", "100"}, saveGroup, "AutoJPEGQuality",
        QRect(248, 52, 90, 26), true);
    m_pngColors = list({"256", "16M"}, saveGroup, "AutoPNG16M", QRect(248, 52, 90, 26));
    m_outputOpen = checkBox(QStringLiteral("捕捉的图像保存后打开输出的文件夹"), saveGroup, "AutoOutputOpen",
        QRect(12, 86, 330, 22));

    auto *magnifierGroup = new QGroupBox(QStringLiteral("屏幕放大镜"), this);
    magnifierGroup->setGeometry(Left, 276, Width, 86);
    label(QStringLiteral("缩放:"), magnifierGroup, QRect(12, 22, 40, 24));
    m_magnifierRatio
        = list({"1.5", "2.0", "2.5", "3.0"}, magnifierGroup, "MagnifierRatio", QRect(54, 20, 90, 26));
    label(QStringLiteral("大小:"), magnifierGroup, QRect(160, 22, 40, 24));
    // The last item stands for the full screen; the stored MagnifierSize is the item's index, not
    // the number shown.
    m_magnifierSize
        = list({"100", "150", "200", "300", "400", "500", "550", "600", "650", QStringLiteral("全屏")},
            magnifierGroup, "MagnifierSize", QRect(202, 20, 100, 26));
    label(QStringLiteral("形状:"), magnifierGroup, QRect(12, 54, 40, 24));
    m_magnifierShape = list({QStringLiteral("矩形"), QStringLiteral("圆角矩形"), QStringLiteral("圆形")},
        magnifierGroup, "MagnifierShape", QRect(54, 52, 90, 26));
    m_smoothMagnifier
        = checkBox(QStringLiteral("平滑"), magnifierGroup, "SmoothMagnifier", QRect(160, 54, 120, 22));

    auto *editorGroup = new QGroupBox(QStringLiteral("编辑"), this);
    editorGroup->setGeometry(Left, 366, Width, 110);
    label(QStringLiteral("背景颜色 :"), editorGroup, QRect(12, 22, 84, 24));
    // A ColorField is used, not a list; clicking it opens the colour chooser connected in the
    // constructor.
    m_background = named(new ColorField(editorGroup), "EditorBackgroundColor", QRect(100, 21, 56, 24));
    label(QStringLiteral("鼠标滚轮 :"), editorGroup, QRect(12, 54, 84, 24));
    m_mouseWheel = list({QStringLiteral("放大 / 缩小"), QStringLiteral("向上滚动 / 向下滚动")}, editorGroup,
        "MouseWheelZoom", QRect(100, 52, 180, 26));
    m_autoCloseEditor = checkBox(QStringLiteral("捕捉的图像保存后关闭 Quorbel 编辑器"), editorGroup,
        "AutoCloseEditor", QRect(12, 84, 330, 22));
}

void TSettingsWin::applyFonts()
{
    // The old dialog font at the common resolution, a scalable one elsewhere; fontconfig
    // substitutes what is installed.
    const QString family
        = screenLogicalDpi() == 96 ? QStringLiteral("MS Sans Serif") : QStringLiteral("Arial");
    // Only these nine controls change family; the rest keep the application font, and each keeps
    // its own size and weight.
    for (QWidget *widget : std::initializer_list<QWidget *> {m_outputFolder, m_closeButton, m_useScreenDpi,
             m_dpi, m_template, m_magnifierRatio, m_magnifierSize, m_magnifierShape, m_mouseWheel}) {
        QFont font = widget->font();
        font.setFamilies({family});
        widget->setFont(font);
    }
}
