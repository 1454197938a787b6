/*
 * Sets up a non-native Qt save dialog with the picture format filters and localised labels. It
 * adds an options button to the dialog's button row and replaces accept, so the typed name decides
 * the path. The caller attaches the format parameters and the picture before showing it.
 * openOptions copies them into a TSaveOptionsDialog and writes the edited parameters back only on
 * OK. accept turns the name into an absolute path, opens folders, adds the filter's extension to a
 * bare name, asks before replacing an existing file and keeps the result for chosenPath.
 */
#include "editor/TSaveImageDialog.h"

#include "editor/SaveRules.h"
#include "platform/codecs/Codecs.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

TSaveImageDialog::TSaveImageDialog(QWidget *parent) : QFileDialog(parent)
{
    setObjectName(QStringLiteral("SaveImageDialog"));
    // Non-native mode also provides the widgets named buttonBox and fileNameEdit that the
    // findChild lookups below depend on.
    setOption(QFileDialog::DontUseNativeDialog, true);
    // The overwrite question is ours, so that it speaks the program's language.
    setOption(QFileDialog::DontConfirmOverwrite, true);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    setSizeGripEnabled(true);
    setNameFilters(SaveRules::dialogFilters(SaveRules::saveFilter()));
    setLabelText(QFileDialog::LookIn, QStringLiteral("保存在:"));
    setLabelText(QFileDialog::FileName, QStringLiteral("文件名:"));
    setLabelText(QFileDialog::FileType, QStringLiteral("保存类型:"));
    setLabelText(QFileDialog::Accept, QStringLiteral("保存"));
    setLabelText(QFileDialog::Reject, QStringLiteral("取消"));

    m_optionsButton = new QPushButton(QStringLiteral("参数预览..."), this);
    m_optionsButton->setObjectName(QStringLiteral("BntAdvanced"));
    m_optionsButton->setAutoDefault(false);
    // If the box is not found, the button is created but never placed in the button row.
    if (auto *box = findChild<QDialogButtonBox *>(QStringLiteral("buttonBox")))
        box->addButton(m_optionsButton, QDialogButtonBox::ActionRole);
    connect(m_optionsButton, &QPushButton::clicked, this, &TSaveImageDialog::openOptions);

    runOptions = [](TSaveOptionsDialog &dialog) { return dialog.exec() == QDialog::Accepted; };
    confirmOverwrite = [this](const QString &path) {
        // No is the default button, so pressing Enter keeps the existing file.
        return QMessageBox::question(this, windowTitle(),
                   QStringLiteral("%1 已存在。\n要替换它吗？").arg(QFileInfo(path).fileName()),
                   QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            == QMessageBox::Yes;
    };
}

void TSaveImageDialog::attach(
    FormatParams *params, const Picture &picture, std::int64_t oldSize, int originalJpegQuality)
{
    m_params = params;
    m_picture = picture;
    m_oldSize = oldSize;
    m_originalJpegQuality = originalJpegQuality;
}

void TSaveImageDialog::detach()
{
    m_params = nullptr;
    // The picture copy is dropped along with the pointer, so openOptions does nothing until the
    // next attach.
    m_picture = Picture();
}

void TSaveImageDialog::proposeName(const QString &path)
{
    const QFileInfo info(path);
    setDirectory(info.absolutePath());
    selectFile(info.fileName());
}

QLineEdit *TSaveImageDialog::fileNameEdit() const
{
    return findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
}

::FileType TSaveImageDialog::currentFileType() const
{
    const QLineEdit *edit = fileNameEdit();
    // Example: with shot.png in the box and a writable PNG codec, PNG is returned. With shot, or
    // with an extension the codecs cannot write, the type comes from the filter at the same
    // position in the parsed save filter; this relies on dialogFilters keeping that order.
    const QString suffix = edit ? QFileInfo(edit->text().trimmed()).suffix() : QString();
    const ::FileType byName = Codecs::fileTypeForExtension(suffix);
    if (byName != ::FileType::Unknown && Codecs::canWrite(byName))
        return byName;
    const QList<SaveRules::NameFilter> filters = SaveRules::parseFilter(SaveRules::saveFilter());
    const qsizetype index = nameFilters().indexOf(selectedNameFilter());
    if (index >= 0 && index < filters.size() && !filters[index].patterns.isEmpty())
        return Codecs::fileTypeForExtension(QFileInfo(filters[index].patterns.first()).suffix());
    return ::FileType::Unknown;
}

void TSaveImageDialog::openOptions()
{
    // Without attached parameters the button does nothing.
    if (!m_params)
        return;
    TSaveOptionsDialog::Inputs in;
    in.picture = m_picture;
    in.params = *m_params;
    in.type = currentFileType();
    in.oldSize = m_oldSize;
    in.originalJpegQuality = m_originalJpegQuality;
    in.mainMonitor = m_mainMonitor;
    TSaveOptionsDialog options(in, this);
    // Cancel leaves the attached parameters as they were.
    if (runOptions(options))
        *m_params = options.params();
}

QString TSaveImageDialog::pathWithExtension(QString path) const
{
    // Blanks around the typed name are no part of it.
    const QFileInfo typed(path);
    // Only the file name part is trimmed; the folder part is kept as typed.
    path = QDir(typed.path()).filePath(typed.fileName().trimmed());
    if (!QFileInfo(path).suffix().isEmpty())
        return path;
    // A bare name takes the extension of the chosen filter, as it would be listed under it.
    const QList<SaveRules::NameFilter> filters = SaveRules::parseFilter(SaveRules::saveFilter());
    const qsizetype index = nameFilters().indexOf(selectedNameFilter());
    // Example: a bare shot under a filter whose first pattern is *.png becomes shot.png. With no
    // matching filter the path stays without an extension.
    if (index >= 0 && index < filters.size() && !filters[index].patterns.isEmpty())
        path += QFileInfo(filters[index].patterns.first()).completeSuffix().prepend(QLatin1Char('.'));
    return path;
}

void TSaveImageDialog::accept()
{
    QLineEdit *edit = fileNameEdit();
    // Without the name box the standard accept runs and chosenPath stays empty.
    if (!edit) {
        QFileDialog::accept();
        return;
    }
    // The name box is what the user means: a file picked in the list is copied into it, while a
    // list selection can be left over from the proposed name after the user typed another.
    const QString text = edit->text().trimmed();
    // An empty name does nothing and the dialog stays open.
    if (text.isEmpty())
        return;
    QString full = text;
    // A leading ~ becomes the home folder; any other relative name is resolved against the folder
    // the dialog shows.
    if (full == QStringLiteral("~") || full.startsWith(QStringLiteral("~/")))
        full.replace(0, 1, QDir::homePath());
    if (!QDir::isAbsolutePath(full))
        full = directory().filePath(full);
    if (QFileInfo(full).isDir()) {
        // A folder's name opens the folder.
        setDirectory(full);
        edit->clear();
        return;
    }
    const QString path = pathWithExtension(full);
    // Refusing the overwrite keeps the dialog open for another name.
    if (QFileInfo::exists(path) && !confirmOverwrite(path))
        return;
    m_chosen = path;
    // Calling QDialog::accept directly skips QFileDialog's own accept, so its checks do not run a
    // second time on the resolved path.
    QDialog::accept();
}
