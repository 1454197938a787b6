#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// MAPI result codes the hand-off gives (0 = success).
namespace MapiResult {
inline constexpr int Success = 0;
inline constexpr int UserAbort = 1;
inline constexpr int Failure = 2;
inline constexpr int AttachmentNotFound = 11;
inline constexpr int AttachmentOpenFailure = 12;
inline constexpr int InvalidEditFields = 24;
inline constexpr int InvalidRecips = 25;
inline constexpr int NotSupported = 26;
} // namespace MapiResult

// The text for a MAPI result code.
QString MapiErrorText(int code);

// One recipient line: "CC:" and "BCC:" (any case) make copy and blind copy recipients and are
// removed; whatever follows the prefix, blanks included, is the name.
struct MailRecipient {
    enum class Kind { To, Cc, Bcc };
    Kind kind = Kind::To;
    QString name;

    bool operator==(const MailRecipient &) const = default;
};
MailRecipient parseRecipient(const QString &line);

// A new message in the user's mail program, with files attached, opened for editing. The
// desktop's mailto handler is reached through the freedesktop tool xdg-email.
class TMAPIMail {
public:
    QString Subject;
    QString Body;
    // One recipient per line (see parseRecipient).
    QStringList Recipients;
    // Full paths of the files to attach.
    QStringList Attachments;
    // xdg-email has no way to name an attachment: the mail program shows the file's own name.
    QStringList AttachmentNames;
    // The mail program always opens its message window: a mailto hand-off cannot send unseen.
    bool EditDialog = true;
    // Names are looked up by the mail program itself, in its message window.
    bool ResolveNames = false;
    // Neither a receipt request nor an originator can travel through a mailto hand-off; the mail
    // program uses its own account.
    bool RequestReceipt = false;
    QString SenderName;
    QString SenderAddress;

    // The result of the last Send.
    int LastResult = MapiResult::Success;

    // The program started, "xdg-email" unless told otherwise (tests point it elsewhere).
    QString program = QStringLiteral("xdg-email");
    // How long Send waits for the hand-off to return, with the hourglass up. xdg-email answers
    // its own failures (no handler, no file) at once, but without a desktop launcher it runs the
    // mail program in the foreground: Thunderbird started that way returns only when it quits.
    // A hand-off still running after the wait has started the mail program; it is left running
    // and counts as done.
    int handOffWaitMs = 8000;

    // Opens the new message. True when the hand-off succeeded; the code stays in LastResult.
    bool Send();

    // The arguments for xdg-email, or the MAPI result that refuses the message (a value that does
    // not fit MAPI's 256-character buffers).
    struct Arguments {
        QStringList list;
        int refusal = MapiResult::Success;
    };
    Arguments xdgEmailArguments() const;
};

// Values are handed over in buffers of 256 characters and a terminator.
inline constexpr int MapiValueLimit = 256;

// The MAPI result for how xdg-email ended: its exit code, or no exit code when it could not be
// started at all (not installed) or ended by a signal (`started` tells which).
int mapiResultForXdgEmail(std::optional<int> exitCode, bool started);
