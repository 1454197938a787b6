#pragma once

#include "output/EmailAttachment.h"
#include "output/TMAPIMail.h"
#include "platform/picture/Picture.h"
#include "settings/TProgramSettings.h"

#include <QDialog>
#include <QMessageBox>

#include <functional>

class EmailPreview;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The e-mail dialog "Email": encodes one picture in a chosen format and quality, shows the
// compressed result and its size, writes it to the e-mail folder under a typed name and hands it
// to the user's mail program as the attachment of a new message. It reads its choices from the
// settings when it is created and stores them in its own copy when it closes, sent or not; the
// caller takes editedSettings() back.
class TEmailWindow : public QDialog {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 740;
    static constexpr int ClientHeight = 500;

    // `settingsFolder` holds the "Email" folder. `editor` is the window whose monitor the dialog
    // centres on.
    TEmailWindow(const TProgramSettings &settings, const Picture &picture, const QString &settingsFolder,
                 QWidget *editor = nullptr, QWidget *parent = nullptr);
    ~TEmailWindow() override;

    const TProgramSettings &editedSettings() const { return m_settings; }
    EmailAttachment::Choice choice() const;
    // The attachment as last encoded; empty before the dialog is first shown.
    const QByteArray &attachment() const { return m_attachment; }
    // Where the last "发送" wrote the attachment.
    const QString &attachmentPath() const { return m_attachmentPath; }

    // The hand-off; tests may point its program elsewhere.
    TMAPIMail mail;
    // Shows a message box; replaceable for tests.
    std::function<void(QMessageBox::Icon icon, const QString &text)> showMessage;

    void done(int result) override;

    EmailPreview *Preview = nullptr;
    QGroupBox *GroupPreview = nullptr;
    QComboBox *ComboFormat = nullptr;
    QLabel *LabelQuality = nullptr;
    QComboBox *ComboGifColours = nullptr;
    QComboBox *ComboJpegQuality = nullptr;
    QComboBox *ComboPngColours = nullptr;
    QLineEdit *EditFileName = nullptr;
    QLabel *LabelSize = nullptr;
    QPushButton *BntSend = nullptr;
    QPushButton *BntCancel = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildControls();
    void ComboFormatChange();
    void QualityChange();
    void BuildAttachment();
    void BntSendClick();

    TProgramSettings m_settings;
    Picture m_picture;
    QString m_settingsFolder;
    QByteArray m_attachment;
    QString m_attachmentPath;
    bool m_shown = false;
};
