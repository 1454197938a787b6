#pragma once

#include "editor/TSaveOptionsDialog.h"
#include "platform/codecs/FormatParams.h"
#include "platform/picture/Picture.h"

#include <QFileDialog>

#include <cstdint>
#include <functional>

class QLineEdit;
class QPushButton;

// The editor's save dialog: Qt's own (non-native, so it looks and behaves the same on every
// desktop) file dialog with the eleven picture formats as filters, its own overwrite question,
// and "参数预览..." which opens the advanced options of the format the name asks for. Those
// options write into the format parameters attached to the dialog.
class TSaveImageDialog : public QFileDialog {
    Q_OBJECT
public:
    explicit TSaveImageDialog(QWidget *parent = nullptr);

    // The parameters the options page edits (owned by the caller, at least until detach), the
    // picture being saved, the byte count of the document's file and the quality its JPEG was
    // written with (0 when unknown).
    void attach(FormatParams *params, const Picture &picture, std::int64_t oldSize, int originalJpegQuality);
    void detach();
    FormatParams *attachedParams() const { return m_params; }
    // The monitor where the options' large comparison opens.
    void setMainMonitor(const QRect &monitor) { m_mainMonitor = monitor; }

    // Opens in the folder of `path` with its file name in the name box.
    void proposeName(const QString &path);
    // The name accepted, with the chosen filter's extension added when it had none.
    QString chosenPath() const { return m_chosen; }

    QLineEdit *fileNameEdit() const;
    QPushButton *optionsButton() const { return m_optionsButton; }
    // The format the name in the box asks for by its extension, else the chosen filter's.
    ::FileType currentFileType() const;

    // "参数预览...": opens the options of currentFileType().
    void openOptions();
    // Runs the options dialog (modal); replaceable for tests. Returns true on OK.
    std::function<bool(TSaveOptionsDialog &)> runOptions;
    // Asks whether an existing file may be replaced; replaceable for tests.
    std::function<bool(const QString &path)> confirmOverwrite;

public slots:
    void accept() override;

private:
    QString pathWithExtension(QString path) const;

    FormatParams *m_params = nullptr;
    Picture m_picture;
    std::int64_t m_oldSize = 0;
    int m_originalJpegQuality = 0;
    QRect m_mainMonitor;
    QPushButton *m_optionsButton = nullptr;
    QString m_chosen;
};
