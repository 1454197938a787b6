/*
 * Tests the logic behind the email output without mailing anything: how recipient prefixes are
 * parsed, the MAPI error texts, how xdg-email endings map onto MAPI results, the xdg-email
 * argument list and its length refusals, the dialog's stored choices and labels, attachment
 * encoding for each format, and the attachment folder and its cleanup. Most tests are
 * table-driven: a local array of cases is looped over, and each failure prints the case that
 * caused it. Send() is called only where the program path cannot exist, so no mail tool is ever
 * started.
 */
#include "output/EmailAttachment.h"
#include "output/TMAPIMail.h"
#include "platform/codecs/Codecs.h"
#include "settings/TProgramSettings.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace EmailAttachment;

namespace {

using Kind = MailRecipient::Kind;

// A prefix counts only at the very start of the line, in any case, and must end in a colon. "C:x",
// "BCCx" and " CC:x" therefore stay To and keep the whole line as the name. Text after the colon
// is not trimmed, so "CC: Ann" keeps its space as " Ann".
TEST(MailRecipients, PrefixSetsTheKindInAnyCaseAndKeepsWhatFollows)
{
    const struct {
        const char *line;
        Kind kind;
        const char *name;
    } cases[] = {
        {"bcc:Bob", Kind::Bcc, "Bob"},
        {"BCC:bob@example.org", Kind::Bcc, "bob@example.org"},
        {"CC: Ann", Kind::Cc, " Ann"},
        {"cC:ann@example.org", Kind::Cc, "ann@example.org"},
        {"joe@example.org", Kind::To, "joe@example.org"},
        {"C:x", Kind::To, "C:x"},
        {"BCCx", Kind::To, "BCCx"},
        {" CC:x", Kind::To, " CC:x"},
        {"张三", Kind::To, "张三"},
    };
    for (const auto &c : cases) {
        const MailRecipient recipient = parseRecipient(QString::fromUtf8(c.line));
        EXPECT_EQ(recipient.kind, c.kind) << c.line;
        EXPECT_EQ(recipient.name, QString::fromUtf8(c.name)) << c.line;
    }
}

// Codes missing from the table all fall back to "未知错误代码: " followed by the number: 0, the gap at
// 7, 27 just past the end, and negative codes.
TEST(MailErrorTexts, EveryCodeOfTheTableAndTheUnknownOnes)
{
    const std::pair<int, const char *> cases[] = {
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
        {0, "未知错误代码: 0"},
        {7, "未知错误代码: 7"},
        {27, "未知错误代码: 27"},
        {-3, "未知错误代码: -3"},
    };
    for (const auto &[code, text] : cases)
        EXPECT_EQ(MapiErrorText(code), QString::fromUtf8(text)) << code;
}

// Exit codes 1 and 4 both map to Failure. With no exit code, the started flag decides: a run that
// started counts as Failure, while one that never started means there is no tool, so NotSupported.
TEST(MailHandOff, XdgEmailEndingsMapOntoMapiResults)
{
    const struct {
        std::optional<int> exitCode;
        bool started;
        int result;
    } cases[] = {
        {0, true, MapiResult::Success},
        {1, true, MapiResult::Failure},
        {2, true, MapiResult::AttachmentNotFound},
        {3, true, MapiResult::NotSupported},
        {4, true, MapiResult::Failure},
        {5, true, MapiResult::AttachmentOpenFailure},
        {std::nullopt, true, MapiResult::Failure},
        {std::nullopt, false, MapiResult::NotSupported},
    };
    for (const auto &c : cases)
        EXPECT_EQ(mapiResultForXdgEmail(c.exitCode, c.started), c.result) << c.exitCode.value_or(-1) << c.started;
}

// The bare "BCC:" has an empty name and does not appear in the expected list. Subject and body are
// left out while empty, and recipients keep their order, each preceded by its kind's flag.
TEST(MailHandOff, ArgumentsCarryRecipientsByKindAndLeaveOutEmptyTexts)
{
    TMAPIMail mail;
    mail.Recipients = {QStringLiteral("joe@example.org"), QStringLiteral("bcc:Bob"), QStringLiteral("CC: Ann"),
                       QStringLiteral("BCC:")};
    mail.Attachments = {QStringLiteral("/tmp/a b/图.png")};
    const TMAPIMail::Arguments arguments = mail.xdgEmailArguments();
    EXPECT_EQ(arguments.refusal, MapiResult::Success);
    EXPECT_EQ(arguments.list,
              QStringList({"--utf8", "--to", "joe@example.org", "--bcc", "Bob", "--cc", " Ann", "--attach",
                           QStringLiteral("/tmp/a b/图.png")}));

    mail.Subject = QStringLiteral("主题");
    mail.Body = QStringLiteral("-x");
    const QStringList withTexts = mail.xdgEmailArguments().list;
    // Joining with newlines lets a single contains() check that the flags and values are adjacent
    // and in order. The body "-x" passes as the value after --body, not as an option.
    EXPECT_TRUE(withTexts.join('\n').contains(QStringLiteral("--subject\n主题\n--body\n-x\n--attach")));
}

// The limit is checked on the value after any prefix. "cc:" plus 256 characters (259 in all) is
// accepted, so only the part after the prefix counts. The attachment value "/" + v.mid(1) keeps
// v's length. One character over the limit refuses the mail with a code specific to that field,
// rather than cutting the value.
TEST(MailHandOff, ValuesLongerThan256CharactersAreRefusedNotCut)
{
    const QString fits(MapiValueLimit, QLatin1Char('a'));
    const QString tooLong(MapiValueLimit + 1, QLatin1Char('a'));
    const struct {
        const char *what;
        void (*set)(TMAPIMail &, const QString &);
        int refusal;
    } cases[] = {
        {"recipient", [](TMAPIMail &m, const QString &v) { m.Recipients = {"cc:" + v}; }, MapiResult::InvalidRecips},
        {"attachment", [](TMAPIMail &m, const QString &v) { m.Attachments = {"/" + v.mid(1)}; },
         MapiResult::AttachmentOpenFailure},
        {"attachment name", [](TMAPIMail &m, const QString &v) { m.AttachmentNames = {v}; },
         MapiResult::AttachmentOpenFailure},
        {"sender", [](TMAPIMail &m, const QString &v) { m.SenderAddress = v; }, MapiResult::InvalidEditFields},
    };
    for (const auto &c : cases) {
        TMAPIMail accepted;
        c.set(accepted, fits);
        EXPECT_EQ(accepted.xdgEmailArguments().refusal, MapiResult::Success) << c.what;

        TMAPIMail refused;
        c.set(refused, tooLong);
        // If a refusal were missed, this unstartable program would show up as NotSupported instead
        // of the expected code, and nothing would be launched.
        refused.program = QStringLiteral("/nonexistent/never-started");
        EXPECT_FALSE(refused.Send()) << c.what;
        EXPECT_EQ(refused.LastResult, c.refusal) << c.what;
    }
}

// This matches the mapping above for a run that never started.
TEST(MailHandOff, MissingToolIsNotSupported)
{
    TMAPIMail mail;
    mail.program = QStringLiteral("/nonexistent/xdg-email");
    EXPECT_FALSE(mail.Send());
    EXPECT_EQ(mail.LastResult, MapiResult::NotSupported);
}

// The defaults are 3, 6, 6. The row {5, 7, 6} shows the highest indices kept: format 0 to 5, JPEG
// 0 to 7, GIF 0 to 6. One past each bound, or -1, gives the defaults in all three fields.
TEST(EmailChoices, StoredIndicesOutsideTheirListsFallBackToTheDefaults)
{
    const struct {
        int format, jpeg, gif;
        Choice expected;
    } cases[] = {
        {3, 6, 6, {3, 6, 6, true}},
        {0, 0, 0, {0, 0, 0, true}},
        {5, 7, 6, {5, 7, 6, true}},
        {6, 8, 7, {3, 6, 6, true}},
        {-1, -1, -1, {3, 6, 6, true}},
    };
    for (const auto &c : cases) {
        TProgramSettings settings;
        settings.EmailFormat = c.format;
        settings.JPEGEmailQuality = c.jpeg;
        settings.GIFEmailQuality = c.gif;
        EXPECT_EQ(loadChoice(settings), c.expected) << c.format << ' ' << c.jpeg << ' ' << c.gif;
    }
}

// Format indices run from Bmp to Pdf, and the loop uses them to index the expected array. GIF and
// PNG (1 and 3) get the colour caption, JPEG (2) gets the quality caption, and the rest get none.
TEST(EmailChoices, QualityCaptionPerFormat)
{
    const char *expected[] = {"", "颜色 :", "品质 :", "颜色 :", "", ""};
    for (int format = Bmp; format <= Pdf; ++format)
        EXPECT_EQ(qualityCaption(format), QString::fromUtf8(expected[format])) << format;
}

// Sizes round up to whole kilobytes, so 1025 bytes shows as 2KB and 0 stays 0KB. Groups of three
// digits are separated by commas.
TEST(EmailChoices, SizeLabelRoundsUpToKilobytesWithThousandsSeparators)
{
    const std::pair<qint64, const char *> cases[] = {
        {0, "0KB"},           {1, "1KB"},           {1024, "1KB"},
        {1025, "2KB"},        {999 * 1024, "999KB"}, {1000 * 1024, "1,000KB"},
        {1000 * 1024 + 1, "1,001KB"}, {qint64(1234567) * 1024, "1,234,567KB"},
    };
    for (const auto &[bytes, text] : cases)
        EXPECT_EQ(sizeLabel(bytes), QString::fromUtf8(text)) << bytes;
}

// Surrounding spaces are trimmed. Any slash, or a name of just "." or "..", turns the result
// empty, so a typed name can never leave the attachment folder.
TEST(EmailChoices, TypedNameMustBeABareFileName)
{
    const std::pair<const char *, const char *> cases[] = {
        {"  shot.png  ", "shot.png"},
        {"a b.jpg", "a b.jpg"},
        {"图片.gif", "图片.gif"},
        {"", ""},
        {"    ", ""},
        {"sub/shot.png", ""},
        {"/tmp/shot.png", ""},
        {"../shot.png", ""},
        {"..", ""},
        {".", ""},
    };
    for (const auto &[typed, bare] : cases)
        EXPECT_EQ(bareFileName(QString::fromUtf8(typed)), QString::fromUtf8(bare)) << typed;
}

// On the same settings, each call takes the next serial, starting at AutoSerial 7. The "###" in
// the template becomes that serial padded to three digits, and the extension follows the format.
TEST(EmailChoices, SuggestedNameFollowsTheTemplateWithTheFormatsExtension)
{
    TProgramSettings settings;
    settings.FilenameTemplate = QStringLiteral("shot_###");
    settings.AutoSerial = 7;
    const QDateTime now(QDate(2024, 2, 3), QTime(4, 5, 6));
    const char *expected[] = {"shot_007.bmp", "shot_008.gif", "shot_009.jpg",
                              "shot_010.png", "shot_011.tif", "shot_012.pdf"};
    for (int format = Bmp; format <= Pdf; ++format)
        EXPECT_EQ(suggestedFileName(settings, format, now), QString::fromUtf8(expected[format]));
}

// Reading the file back confirms the four-colour choice is stored at 2 bits per sample, one sample
// per pixel. It also confirms the preview equals what the file decodes to.
TEST(EmailEncoding, GifFourColoursIsWrittenWithTwoBitsPerPixel)
{
    Choice choice;
    choice.format = Gif;
    choice.gifColours = 0;
    Result<Encoded> encoded = encode(TestSupport::patternPicture(64, 48), choice);
    ASSERT_TRUE(encoded.ok()) << encoded.error().message.toStdString();
    Result<LoadedPicture> read = Codecs::read(encoded->bytes);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read->params.fileType, FileType::Gif);
    EXPECT_EQ(read->params.bitsPerSample, 2);
    EXPECT_EQ(read->params.samplesPerPixel, 1);
    EXPECT_EQ(encoded->preview, read->picture);
}

// The types array is indexed by format number, in the same order as the loop.
TEST(EmailEncoding, EveryFormatEncodesAndPreviewsTheCompressedResult)
{
    const Picture picture = TestSupport::patternPicture(120, 80);
    const FileType types[] = {FileType::Bmp, FileType::Gif, FileType::Jpeg, FileType::Png, FileType::Tiff,
                              FileType::Pdf};
    for (int format = Bmp; format <= Pdf; ++format) {
        Choice choice;
        choice.format = format;
        Result<Encoded> encoded = encode(picture, choice);
        ASSERT_TRUE(encoded.ok()) << format;
        EXPECT_EQ(Codecs::detectFormat(encoded->bytes), types[format]) << format;
        EXPECT_EQ(encoded->preview.size(), picture.size()) << format;
    }
}

// The PDF embeds a DCT (JPEG) stream, and its preview matches that of JPEG choice index 6.
TEST(EmailEncoding, PdfPreviewIsTheJpegAtQuality90)
{
    const Picture picture = TestSupport::patternPicture(90, 60);
    Choice pdf;
    pdf.format = Pdf;
    Choice jpeg;
    jpeg.format = Jpg;
    jpeg.jpegQuality = 6;
    Result<Encoded> fromPdf = encode(picture, pdf);
    Result<Encoded> fromJpeg = encode(picture, jpeg);
    ASSERT_TRUE(fromPdf.ok() && fromJpeg.ok());
    EXPECT_TRUE(fromPdf->bytes.startsWith("%PDF-"));
    EXPECT_TRUE(fromPdf->bytes.contains("/DCTDecode"));
    EXPECT_TRUE(TestSupport::picturesMatch(fromJpeg->preview, fromPdf->preview));
}

// A screenshot-like picture: flat areas, thin dark lines and a smooth gradient, where JPEG's
// ringing and blocking show. Grey, so that the loss measured is the quality's, not that of the
// colour subsampling every quality shares.
Picture screenLikePicture()
{
    QImage image(200, 150, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 200, 0);
    gradient.setColorAt(0, QColor(250, 250, 250));
    gradient.setColorAt(1, QColor(120, 120, 120));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::black);
    // Thin black lines every 12 rows, each dropping 3 pixels across, give edges where JPEG
    // artefacts show up.
    for (int y = 10; y < 150; y += 12)
        painter.drawLine(10, y, 190, y + 3);
    painter.fillRect(QRect(40, 40, 60, 30), QColor(60, 60, 60));
    painter.end();
    return Picture(image);
}

// JPEG choice index 0 is quality 30, as the estimate on the last line confirms, and index 7 is the
// high end. The PSNR bounds require a gap of at least 6 dB between them, besides the smaller file.
TEST(EmailEncoding, JpegThirtyIsSmallerAndVisiblyWorseThanHundred)
{
    const Picture picture = screenLikePicture();
    Choice low;
    low.format = Jpg;
    low.jpegQuality = 0;
    Choice high = low;
    high.jpegQuality = 7;
    Result<Encoded> lowResult = encode(picture, low);
    Result<Encoded> highResult = encode(picture, high);
    ASSERT_TRUE(lowResult.ok() && highResult.ok());
    EXPECT_LT(lowResult->bytes.size(), highResult->bytes.size());
    const double lowQuality = TestSupport::psnr(picture, lowResult->preview);
    const double highQuality = TestSupport::psnr(picture, highResult->preview);
    EXPECT_LT(lowQuality, 36.0);
    EXPECT_GT(highQuality, lowQuality + 6.0);
    EXPECT_EQ(Codecs::estimateJpegQuality(lowResult->bytes), 30);
}

// A slash is added between the settings folder and "Email/" only when the folder lacks one.
TEST(EmailFolder, LivesInTheSettingsFolder)
{
    EXPECT_EQ(emailFolder(QStringLiteral("/home/u/.config/Quorbel/QBC/")), "/home/u/.config/Quorbel/QBC/Email/");
    EXPECT_EQ(emailFolder(QStringLiteral("/portable")), "/portable/Email/");
}

TEST(EmailFolder, AttachmentsOlderThanADayAreRemoved)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A single "now" both sets the file ages and is handed to removeOldAttachments, so ages near
    // the limit are measured against the same instant.
    const QDateTime now = QDateTime::currentDateTime();
    const struct {
        const char *name;
        qint64 ageSeconds;
        bool kept;
    } cases[] = {
        {"fresh.png", 60, true},
        {"almost.jpg", KeepAttachmentsSeconds - 60, true},
        {"old.png", KeepAttachmentsSeconds + 60, false},
        {".hidden-old.gif", 3 * KeepAttachmentsSeconds, false},
    };
    for (const auto &c : cases) {
        QFile file(dir.filePath(QString::fromUtf8(c.name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        // Flushing writes the byte before the time is set. A write left for close() would
        // otherwise update the modification time again.
        file.flush();
        ASSERT_TRUE(file.setFileTime(now.addSecs(-c.ageSeconds), QFileDevice::FileModificationTime));
    }
    // Only files are removed: this folder stays. The count of 2 is old.png plus the hidden file,
    // so names starting with a dot are included.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("old-folder")));

    EXPECT_EQ(removeOldAttachments(dir.path(), now), 2);
    for (const auto &c : cases)
        EXPECT_EQ(QFile::exists(dir.filePath(QString::fromUtf8(c.name))), c.kept) << c.name;
    EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("old-folder"))).exists());
}

} // namespace
