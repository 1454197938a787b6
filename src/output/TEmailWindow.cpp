/*
 * Builds and runs the e-mail dialog. The constructor creates fixed-position controls, restores the
 * stored format and quality choices and connects the combo boxes. Encoding waits for the first
 * show; after that, each format or quality change re-encodes the picture into the attachment, the
 * preview and the size label. Sending writes the attachment into the e-mail folder, hides the
 * dialog, hands the file to `mail` and closes. done stores the current choices in the dialog's
 * copy of the settings whichever way it closes.
 */
#include "output/TEmailWindow.h"

#include "common/DialogPlacement.h"
#include "common/ProgramTitle.h"
#include "common/TColor.h"
#include "output/EmailPreview.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

using namespace EmailAttachment;

namespace {

// Puts up the hourglass until the end of the scope.
struct BusyCursor {
    // The destructor restores the cursor, so early returns also remove the hourglass. Copying
    // would restore it twice, hence the deleted copy operations.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

QComboBox *comboBox(const QStringList &items, QWidget *parent, const QRect &place)
{
    auto *box = new QComboBox(parent);
    box->addItems(items);
    box->setGeometry(place);
    return box;
}

QLabel *label(const QString &text, QWidget *parent, const QRect &place)
{
    auto *result = new QLabel(text, parent);
    result->setGeometry(place);
    return result;
}

} // namespace

TEmailWindow::TEmailWindow(const TProgramSettings &settings, const Picture &picture, const QString &settingsFolder,
                           QWidget *editor, QWidget *parent)
    : QDialog(parent), m_settings(settings), m_picture(picture), m_settingsFolder(settingsFolder)
{
    setWindowTitle(QStringLiteral("Email"));
    showMessage = [this](QMessageBox::Icon icon, const QString &text) {
        // Once the dialog has been hidden for sending, message boxes are owned by the parent
        // window instead.
        QWidget *owner = isVisible() ? this : parentWidget();
        if (icon == QMessageBox::Critical)
            QMessageBox::critical(owner, programTitle(), text);
        else
            QMessageBox::information(owner, programTitle(), text);
    };
    buildControls();

    const Choice stored = loadChoice(m_settings);
    // The stored indexes are set before the signals are connected. ComboFormatChange is called
    // once by hand so the caption, the visible quality box and the file name match the stored
    // format; m_shown is still false, so nothing is encoded.
    ComboFormat->setCurrentIndex(stored.format);
    ComboJpegQuality->setCurrentIndex(stored.jpegQuality);
    ComboGifColours->setCurrentIndex(stored.gifColours);
    ComboPngColours->setCurrentIndex(stored.png16M ? 1 : 0);
    ComboFormatChange();
    connect(ComboFormat, &QComboBox::currentIndexChanged, this, &TEmailWindow::ComboFormatChange);
    for (QComboBox *box : {ComboJpegQuality, ComboGifColours, ComboPngColours})
        connect(box, &QComboBox::currentIndexChanged, this, &TEmailWindow::QualityChange);

    SetDialogClientSize(this, ClientWidth, ClientHeight);
    // The client size is fixed because every control has an absolute geometry and would not follow
    // a resize.
    setFixedSize(ClientWidth, ClientHeight);
    CentreOnEditorMonitor(this, editor);
}

TEmailWindow::~TEmailWindow() = default;

void TEmailWindow::buildControls()
{
    GroupPreview = new QGroupBox(QStringLiteral("预览"), this);
    GroupPreview->setGeometry(8, 4, 544, 488);
    Preview = new EmailPreview(GroupPreview);
    Preview->setObjectName(QStringLiteral("Preview"));
    Preview->setBackgroundColor(toQColor(m_settings.EditorBackgroundColor));
    auto *previewLayout = new QVBoxLayout(GroupPreview);
    previewLayout->setContentsMargins(8, 4, 8, 8);
    previewLayout->addWidget(Preview);

    const int left = 564;
    const int width = ClientWidth - left - 12;
    label(QStringLiteral("文件格式:"), this, QRect(left, 16, width, 18));
    ComboFormat = comboBox(formatItems(), this, QRect(left, 36, width, 26));
    LabelQuality = label(QString(), this, QRect(left, 74, width, 18));
    // The three quality boxes share one place, and ComboFormatChange shows only the one for the
    // current format.
    ComboGifColours = comboBox(gifColourItems(), this, QRect(left, 94, width, 26));
    ComboJpegQuality = comboBox(jpegQualityItems(), this, QRect(left, 94, width, 26));
    ComboPngColours = comboBox(pngColourItems(), this, QRect(left, 94, width, 26));
    label(QStringLiteral("文件名:"), this, QRect(left, 132, width, 18));
    EditFileName = new QLineEdit(this);
    EditFileName->setGeometry(left, 152, width, 26);
    LabelSize = label(QString(), this, QRect(left, 192, width, 22));
    QFont bold = LabelSize->font();
    bold.setBold(true);
    LabelSize->setFont(bold);

    BntSend = new QPushButton(QStringLiteral("发送"), this);
    BntSend->setGeometry(left, ClientHeight - 80, width, 30);
    BntSend->setDefault(true);
    BntCancel = new QPushButton(QStringLiteral("取消"), this);
    BntCancel->setGeometry(left, ClientHeight - 42, width, 30);
    connect(BntSend, &QPushButton::clicked, this, &TEmailWindow::BntSendClick);
    connect(BntCancel, &QPushButton::clicked, this, &QDialog::reject);
}

Choice TEmailWindow::choice() const
{
    Choice result;
    result.format = ComboFormat->currentIndex();
    result.jpegQuality = ComboJpegQuality->currentIndex();
    result.gifColours = ComboGifColours->currentIndex();
    result.png16M = ComboPngColours->currentIndex() == 1;
    return result;
}

void TEmailWindow::ComboFormatChange()
{
    const int format = ComboFormat->currentIndex();
    const QString caption = qualityCaption(format);
    LabelQuality->setText(caption);
    LabelQuality->setVisible(!caption.isEmpty());
    ComboGifColours->setVisible(format == Gif);
    ComboJpegQuality->setVisible(format == Jpg);
    ComboPngColours->setVisible(format == Png);
    // Each format change replaces the file name with a fresh suggestion, dropping any typed name.
    EditFileName->setText(suggestedFileName(m_settings, format, QDateTime::currentDateTime()));
    // Before the first show nothing is encoded, so the constructor's call costs no encoding.
    if (m_shown)
        BuildAttachment();
}

void TEmailWindow::QualityChange()
{
    if (m_shown)
        BuildAttachment();
}

void TEmailWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Later shows reuse the attachment built on the first one.
    if (!m_shown) {
        m_shown = true;
        BuildAttachment();
    }
}

void TEmailWindow::BuildAttachment()
{
    const BusyCursor busy;
    // Everything is cleared before encoding, so a failed encode leaves no attachment, preview or
    // size from an earlier choice.
    m_attachment.clear();
    Preview->clear();
    LabelSize->clear();
    // A picture that cannot be encoded leaves the preview empty; "发送" then says so.
    Result<Encoded> encoded = encode(m_picture, choice());
    if (!encoded)
        return;
    m_attachment = encoded->bytes;
    Preview->setPicture(encoded->preview);
    LabelSize->setText(sizeLabel(m_attachment.size()));
}

void TEmailWindow::BntSendClick()
{
    const QString name = bareFileName(EditFileName->text());
    if (name.isEmpty()) {
        showMessage(QMessageBox::Information, QStringLiteral("无效的文件名"));
        EditFileName->setFocus();
        return;
    }
    const QString folder = emailFolder(m_settingsFolder);
    // mkpath also succeeds when the folder already exists.
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        showMessage(QMessageBox::Information, QStringLiteral("无法创建 Email 文件夹"));
        return;
    }
    // Attachments of earlier messages stay until the mail program has surely read them.
    removeOldAttachments(folder, QDateTime::currentDateTime());

    const QString path = folder + name;
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves no partial attachment under the typed name.
    QSaveFile file(path);
    // An empty attachment means encoding failed or never ran, and counts as a failed preparation.
    if (m_attachment.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(m_attachment) != m_attachment.size()
        || !file.commit()) {
        showMessage(QMessageBox::Information, QStringLiteral("准备附件失败"));
        return;
    }
    m_attachmentPath = path;

    // Hidden before the hand-off; from here on, messages go to the parent window.
    hide();
    mail.Subject.clear();
    mail.Body.clear();
    mail.Attachments = {path};
    mail.AttachmentNames = {name};
    mail.EditDialog = true;
    bool sent = false;
    {
        // The inner scope restores the cursor before any error message is shown.
        const BusyCursor busy;
        sent = mail.Send();
    }
    if (!sent)
        showMessage(QMessageBox::Critical, QStringLiteral("发送图象时发生错误: ") + MapiErrorText(mail.LastResult));
    // The file stays: the mail program reads it after the hand-off has returned.
    done(sent ? QDialog::Accepted : QDialog::Rejected);
}

void TEmailWindow::done(int result)
{
    // Accept, reject and the close button all end here, so the choices are stored even when the
    // dialog is cancelled.
    storeChoice(m_settings, choice());
    QDialog::done(result);
}
