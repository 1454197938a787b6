#include "output/TMAPIMail.h"

#include <QCoreApplication>
#include <QProcess>

#include <array>
#include <utility>

QString MapiErrorText(int code)
{
    static const std::array<std::pair<int, const char *>, 25> texts = {{
        {1, "用户已要求取消"},
        {2, "General MAPI failure"},
        {3, "Logon failure"},
        {4, "磁盘已满"},
        {5, "Insufficient memory"},
        {6, "Access denied"},
        {8, "Too many sessions"},
        {9, "Too many files open"},
        {10, "Too many recipients"},
        {11, "Attachment not found"},
        {12, "Failed to open attachment"},
        {13, "Failed to write attachment"},
        {14, "Unknown recipient"},
        {15, "Invalid recipient type"},
        {16, "No messages"},
        {17, "Invalid message"},
        {18, "Text too large."},
        {19, "Invalid session"},
        {20, "Type not supported"},
        {21, "Ambiguous recipient"},
        {22, "Message in use"},
        {23, "Network failure"},
        {24, "Invalid edit fields"},
        {25, "Invalid recipients"},
        {26, "不支持"},
    }};
    for (const auto &[number, text] : texts) {
        if (number == code)
            return QString::fromUtf8(text);
    }
    return QStringLiteral("未知错误代码: ") + QString::number(code);
}

MailRecipient parseRecipient(const QString &line)
{
    if (line.startsWith(QLatin1String("CC:"), Qt::CaseInsensitive))
        return {MailRecipient::Kind::Cc, line.mid(3)};
    if (line.startsWith(QLatin1String("BCC:"), Qt::CaseInsensitive))
        return {MailRecipient::Kind::Bcc, line.mid(4)};
    return {MailRecipient::Kind::To, line};
}

int mapiResultForXdgEmail(std::optional<int> exitCode, bool started)
{
    if (!started)
        return MapiResult::NotSupported; // xdg-utils is not installed
    if (!exitCode)
        return MapiResult::Failure; // ended by a signal
    switch (*exitCode) {
    case 0:
        return MapiResult::Success;
    case 2: // an attachment does not exist
        return MapiResult::AttachmentNotFound;
    case 3: // no mailto handler, or a tool it needs is missing
        return MapiResult::NotSupported;
    case 5: // an attachment cannot be read
        return MapiResult::AttachmentOpenFailure;
    default: // 1: arguments it did not take; 4: the handler failed
        return MapiResult::Failure;
    }
}

TMAPIMail::Arguments TMAPIMail::xdgEmailArguments() const
{
    // Values longer than MAPI's buffers are refused rather than cut: a shortened path names
    // another file, a shortened address another person.
    const auto tooLong = [](const QString &value) { return value.size() > MapiValueLimit; };
    Arguments result;
    if (tooLong(SenderName) || tooLong(SenderAddress)) {
        result.refusal = MapiResult::InvalidEditFields;
        return result;
    }
    for (const QString &name : AttachmentNames) {
        if (tooLong(name)) {
            result.refusal = MapiResult::AttachmentOpenFailure;
            return result;
        }
    }
    // Unicode text as it is; without this xdg-email would pass everything through iconv from
    // the locale's charset, which garbles Chinese text under a C locale.
    result.list << QStringLiteral("--utf8");
    for (const QString &line : Recipients) {
        const MailRecipient recipient = parseRecipient(line);
        if (recipient.name.isEmpty())
            continue;
        if (tooLong(recipient.name)) {
            result.list.clear();
            result.refusal = MapiResult::InvalidRecips;
            return result;
        }
        // --to also takes a plain name, which the mail program resolves; a bare argument would
        // have to contain "@".
        static const QString options[] = {QStringLiteral("--to"), QStringLiteral("--cc"), QStringLiteral("--bcc")};
        result.list << options[int(recipient.kind)] << recipient.name;
    }
    // xdg-email refuses empty values.
    if (!Subject.isEmpty())
        result.list << QStringLiteral("--subject") << Subject;
    if (!Body.isEmpty())
        result.list << QStringLiteral("--body") << Body;
    for (const QString &path : Attachments) {
        if (tooLong(path)) {
            result.list.clear();
            result.refusal = MapiResult::AttachmentOpenFailure;
            return result;
        }
        result.list << QStringLiteral("--attach") << path;
    }
    return result;
}

bool TMAPIMail::Send()
{
    const Arguments arguments = xdgEmailArguments();
    if (arguments.refusal != MapiResult::Success) {
        LastResult = arguments.refusal;
        return false;
    }
    // Owned by the application, so a hand-off still running after the wait can end on its own.
    auto *process = new QProcess(QCoreApplication::instance());
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    process->start(program, arguments.list);
    if (!process->waitForStarted()) {
        delete process;
        LastResult = mapiResultForXdgEmail(std::nullopt, false);
        return false;
    }
    if (!process->waitForFinished(handOffWaitMs)) {
        QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
        LastResult = MapiResult::Success;
        return true;
    }
    const bool normalExit = process->exitStatus() == QProcess::NormalExit;
    LastResult = mapiResultForXdgEmail(normalExit ? std::optional<int>(process->exitCode()) : std::nullopt, true);
    delete process;
    return LastResult == MapiResult::Success;
}
