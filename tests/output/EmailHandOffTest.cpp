// The hand-off through the real xdg-email to a mailto handler of the test's own: a desktop entry
// for x-scheme-handler/mailto in a private XDG data folder, made the default in a private
// mimeapps.list. The handler records the URL it was given and copies the attachment it names at
// the moment it runs. No desktop environment is seen, so xdg-email takes xdg-mime's default; no
// real browser or mail program can be reached.
#include "output/TEmailWindow.h"
#include "platform/codecs/Codecs.h"
#include "settings/TProgramSettings.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

// The recording handler returns at once, but a loaded machine may take a while to run the
// scripts; the failures below must not pass for a mail program that is still starting.
constexpr int PatientWaitMs = 120000;

void writeFile(const QString &path, const QByteArray &bytes, bool executable = false)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
    file.close();
    if (executable)
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class EmailHandOffTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        for (const char *name : {"XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                                 "GNOME_DESKTOP_SESSION_ID", "MATE_DESKTOP_SESSION_ID", "LXQT_SESSION_CONFIG",
                                 "DBUS_SESSION_BUS_ADDRESS", "MAILER", "DISPLAY"})
            qunsetenv(name);
        // xdg-open looks for scheme handlers only when it believes a display exists; it never
        // connects to one.
        qputenv("WAYLAND_DISPLAY", "quorbel-no-display");
        // Whatever xdg-open would fall back to instead of a mail program fails at once.
        qputenv("BROWSER", "false");
        qputenv("HOME", home.path().toLocal8Bit());
        qputenv("XDG_DATA_HOME", path("data").toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", path("config").toLocal8Bit());
        qputenv("XDG_DATA_DIRS", path("system-data").toLocal8Bit());
        qputenv("XDG_CONFIG_DIRS", path("system-config").toLocal8Bit());
        qputenv("QUORBEL_MAILTO_RECORD", path("record").toLocal8Bit());
        QDir().mkpath(path("record"));
        QDir().mkpath(path("settings"));
    }

    QString path(const QString &relative) const { return home.filePath(relative); }

    // Registers the recording handler; it ends with `exitCode`.
    void registerHandler(int exitCode)
    {
        writeFile(path("bin/record-mailto"),
                  "#!/bin/bash\n"
                  "printf '%s\\n' \"$@\" > \"$QUORBEL_MAILTO_RECORD/arguments\"\n"
                  "query=${1#*\\?}\n"
                  "IFS='&' read -ra fields <<< \"$query\"\n"
                  "for field in \"${fields[@]}\"; do\n"
                  "  if [[ $field == attach=* ]]; then\n"
                  "    file=$(printf '%b' \"${field#attach=}\" | sed 's/%\\([0-9A-Fa-f][0-9A-Fa-f]\\)/\\\\x\\1/g')\n"
                  "    cp -- \"$(printf '%b' \"$file\")\" \"$QUORBEL_MAILTO_RECORD/attachment\"\n"
                  "  fi\n"
                  "done\n"
                  "exit "
                      + QByteArray::number(exitCode) + "\n",
                  true);
        writeFile(path("data/applications/quorbel-test-mailer.desktop"),
                  "[Desktop Entry]\nType=Application\nName=Recording mailer\nExec=" + path("bin/record-mailto").toUtf8()
                      + " %u\nMimeType=x-scheme-handler/mailto;\n");
        writeFile(path("config/mimeapps.list"),
                  "[Default Applications]\nx-scheme-handler/mailto=quorbel-test-mailer.desktop\n");
    }

    // Runs the dialog's "发送" on a picture, with the file name typed.
    void send(const QString &fileName)
    {
        window = std::make_unique<TEmailWindow>(settings, picture, path("settings") + "/");
        window->showMessage = [this](QMessageBox::Icon, const QString &text) { messages << text; };
        window->mail.handOffWaitMs = PatientWaitMs;
        window->show();
        window->EditFileName->setText(fileName);
        QTest::mouseClick(window->BntSend, Qt::LeftButton);
    }

    QTemporaryDir home;
    TProgramSettings settings;
    Picture picture = TestSupport::patternPicture(160, 120);
    std::unique_ptr<TEmailWindow> window;
    QStringList messages;
};

TEST_F(EmailHandOffTest, HandlerGetsTheAttachmentWithThePicturesBytes)
{
    registerHandler(0);
    send(QStringLiteral("截图 1.png"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_EQ(window->result(), QDialog::Accepted);
    EXPECT_EQ(window->mail.LastResult, 0);

    const QString attachment = path("settings/Email/截图 1.png");
    const QStringList arguments = QString::fromUtf8(readFile(path("record/arguments"))).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(arguments.size(), 1);
    const QUrl url(arguments[0]);
    EXPECT_EQ(url.scheme(), "mailto");
    EXPECT_EQ(QUrlQuery(url).queryItemValue(QStringLiteral("attach"), QUrl::FullyDecoded), attachment);
    EXPECT_FALSE(QUrlQuery(url).hasQueryItem(QStringLiteral("subject")));

    // What the handler found on disk while it ran, and what is still there for the mail program.
    const QByteArray seen = readFile(path("record/attachment"));
    EXPECT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen, window->attachment());
    EXPECT_EQ(readFile(attachment), window->attachment());
    Result<LoadedPicture> decoded = Codecs::read(seen);
    ASSERT_TRUE(decoded.ok());
    EXPECT_TRUE(TestSupport::picturesMatch(picture, decoded->picture));
}

TEST_F(EmailHandOffTest, RecipientsReachTheHandlerByKind)
{
    registerHandler(0);
    TMAPIMail mail;
    mail.handOffWaitMs = PatientWaitMs;
    mail.Recipients = {QStringLiteral("joe@example.org"), QStringLiteral("bcc:Bob"), QStringLiteral("CC: Ann")};
    mail.Subject = QStringLiteral("截图");
    ASSERT_TRUE(mail.Send());
    const QUrlQuery query(QUrl(QString::fromUtf8(readFile(path("record/arguments"))).trimmed()));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("to"), QUrl::FullyDecoded), "joe@example.org");
    EXPECT_EQ(query.queryItemValue(QStringLiteral("bcc"), QUrl::FullyDecoded), "Bob");
    EXPECT_EQ(query.queryItemValue(QStringLiteral("cc"), QUrl::FullyDecoded), " Ann");
    EXPECT_EQ(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), "截图");
}

TEST_F(EmailHandOffTest, FailedOrMissingHandOffsReportTheirText)
{
    const struct {
        const char *what;
        std::optional<int> handlerExit; // none: no handler registered
        const char *message;
    } cases[] = {
        {"handler failed", 1, "发送图象时发生错误: General MAPI failure"},
        {"no handler", std::nullopt, "发送图象时发生错误: 不支持"},
    };
    for (const auto &c : cases) {
        QDir(path("config")).removeRecursively();
        QDir(path("data")).removeRecursively();
        if (c.handlerExit)
            registerHandler(*c.handlerExit);
        messages.clear();
        send(QStringLiteral("shot.png"));
        ASSERT_EQ(messages.size(), 1) << c.what;
        EXPECT_EQ(messages[0], QString::fromUtf8(c.message)) << c.what;
        EXPECT_EQ(window->result(), QDialog::Rejected) << c.what;
        EXPECT_TRUE(QFile::exists(path("settings/Email/shot.png"))) << c.what;
    }
}

TEST_F(EmailHandOffTest, MissingAttachmentIsReported)
{
    registerHandler(0);
    TMAPIMail mail;
    mail.handOffWaitMs = PatientWaitMs;
    mail.Attachments = {path("nowhere.png")};
    EXPECT_FALSE(mail.Send());
    EXPECT_EQ(mail.LastResult, MapiResult::AttachmentNotFound);
    EXPECT_FALSE(QFile::exists(path("record/arguments")));
}

TEST_F(EmailHandOffTest, SendingRemovesAttachmentsOlderThanADay)
{
    registerHandler(0);
    const QString old = path("settings/Email/old.png");
    writeFile(old, "old");
    QFile file(old);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addDays(-2), QFileDevice::FileModificationTime));
    file.close();
    send(QStringLiteral("new.png"));
    EXPECT_FALSE(QFile::exists(old));
    EXPECT_TRUE(QFile::exists(path("settings/Email/new.png")));
}

} // namespace
