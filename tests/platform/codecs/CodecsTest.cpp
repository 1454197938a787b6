/*
 * Exercises the Codecs front end: format detection from content, refusal of unknown data, the
 * extension and capability tables, and what writeFile guarantees. A file must appear only on
 * success; on every failure shown, whether no writer, an unknown extension, a file size limit hit
 * half-way or a read-only folder, the old file keeps its bytes and the folder gains no leftover
 * file. The helpers read, write and list files directly, so these checks do not rely on Codecs
 * itself.
 */
#include "platform/codecs/Codecs.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace {

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, so a missing file and an empty one compare the
    // same.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // True only when the open succeeds and every byte is written.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QStringList folderEntries(const QString &path)
{
    // Hidden and system entries are listed too, so a leftover file of any kind shows up.
    return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// The formats we can both write and read back.
const FileType writableTypes[] = {FileType::Bmp, FileType::Png, FileType::Jpeg, FileType::Gif,
                                  FileType::Pcx, FileType::Ppm, FileType::Tga, FileType::Tiff,
                                  FileType::Jpeg2000, FileType::J2k};

} // namespace

TEST(Codecs, FormatIsDetectedByContentNotByName)
{
    QTemporaryDir dir;
    const Picture picture = TestSupport::patternPicture(12, 7);
    for (const FileType type : writableTypes) {
        SCOPED_TRACE(qPrintable(Codecs::formatName(type)));
        Result<QByteArray> bytes = Codecs::encode(picture, FormatParams{type});
        ASSERT_TRUE(bytes.ok()) << qPrintable(bytes.error().message);
        // Detection works on the bytes alone, and each type is then written under the same .gif
        // name, which readFile must ignore.
        EXPECT_EQ(Codecs::detectFormat(*bytes), type);
        // A misleading name must not matter.
        const QString path = dir.filePath(QStringLiteral("misnamed.gif"));
        ASSERT_TRUE(writeBytes(path, *bytes));
        Result<LoadedPicture> loaded = Codecs::readFile(path);
        ASSERT_TRUE(loaded.ok()) << qPrintable(loaded.error().message);
        EXPECT_EQ(loaded->params.fileType, type);
        EXPECT_EQ(loaded->picture.size(), picture.size());
    }
}

TEST(Codecs, UnknownContentIsRefused)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("notes.bmp"));
    ASSERT_TRUE(writeBytes(path, "These are notes, not a picture.\n"));
    // Empty data, the single byte "B" that starts a BMP's "BM" magic, and plain text must all be
    // refused with the same message.
    for (const QByteArray &bytes : {QByteArray(), QByteArray("B"), fileBytes(path)}) {
        EXPECT_EQ(Codecs::detectFormat(bytes), FileType::Unknown);
        Result<LoadedPicture> loaded = Codecs::read(bytes);
        ASSERT_FALSE(loaded.ok());
        EXPECT_EQ(loaded.error().message, QStringLiteral("unknown picture format"));
    }
    // The text file fails despite its .bmp name, and a missing file fails too.
    EXPECT_FALSE(Codecs::readFile(path).ok());
    EXPECT_FALSE(Codecs::readFile(dir.filePath(QStringLiteral("missing.bmp"))).ok());
    EXPECT_TRUE(Codecs::describeFormat("plain text").isEmpty());
}

TEST(Codecs, EmptyPictureIsNeitherEncodedNorWritten)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("empty.bmp"));
    EXPECT_FALSE(Codecs::encode(Picture(), FormatParams{FileType::Bmp}).ok());
    EXPECT_FALSE(Codecs::writeFile(path, Picture(), FormatParams{}).ok());
    // An empty folder afterwards shows writeFile left not even a temporary file.
    EXPECT_TRUE(folderEntries(dir.path()).isEmpty());
}

TEST(Codecs, ExtensionsMapToFormats)
{
    struct Case {
        const char *extension;
        FileType type;
    };
    // Matching ignores case and an optional leading dot; dib, jpe, j2c, pgm and pbm are aliases,
    // and an empty extension or a bare dot maps to Unknown.
    const Case cases[] = {
        {"bmp", FileType::Bmp},       {".BMP", FileType::Bmp},      {"dib", FileType::Bmp},
        {"jpg", FileType::Jpeg},      {".JPEG", FileType::Jpeg},    {"jpe", FileType::Jpeg},
        {"gif", FileType::Gif},       {"png", FileType::Png},       {"tif", FileType::Tiff},
        {"TIFF", FileType::Tiff},     {"jp2", FileType::Jpeg2000},  {"j2k", FileType::J2k},
        {"j2c", FileType::J2k},       {"pcx", FileType::Pcx},       {"ppm", FileType::Ppm},
        {"pgm", FileType::Ppm},       {"pbm", FileType::Ppm},       {"tga", FileType::Tga},
        {"pdf", FileType::Pdf},       {"ico", FileType::Ico},       {"cur", FileType::Cur},
        {"wmf", FileType::Wmf},       {"xyz", FileType::Unknown},   {"", FileType::Unknown},
        {".", FileType::Unknown},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Codecs::fileTypeForExtension(QString::fromLatin1(c.extension)), c.type) << c.extension;

    EXPECT_EQ(Codecs::defaultExtension(FileType::Jpeg), QStringLiteral(".jpg"));
    EXPECT_EQ(Codecs::defaultExtension(FileType::Tiff), QStringLiteral(".tif"));
    EXPECT_EQ(Codecs::defaultExtension(FileType::J2k), QStringLiteral(".j2k"));
    EXPECT_EQ(Codecs::defaultExtension(FileType::Unknown), QString());
    // Ico and Wmf can only be read and Pdf only written, so canRead and canWrite must be checked
    // separately.
    EXPECT_TRUE(Codecs::canRead(FileType::Ico));
    EXPECT_FALSE(Codecs::canWrite(FileType::Ico));
    EXPECT_TRUE(Codecs::canRead(FileType::Wmf));
    EXPECT_FALSE(Codecs::canWrite(FileType::Wmf));
    EXPECT_FALSE(Codecs::canRead(FileType::Pdf));
    EXPECT_TRUE(Codecs::canWrite(FileType::Pdf));
}

TEST(Codecs, WriteFileTakesTheFormatFromTheExtensionWhenNotGiven)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("picture.BMP"));
    // FormatParams{} names no type, so the format is taken from the extension, upper case here.
    ASSERT_TRUE(Codecs::writeFile(path, TestSupport::patternPicture(5, 5), FormatParams{}).ok());
    EXPECT_EQ(Codecs::detectFormat(fileBytes(path)), FileType::Bmp);

    Status unknown = Codecs::writeFile(dir.filePath(QStringLiteral("picture.xyz")),
                                       TestSupport::patternPicture(5, 5), FormatParams{});
    EXPECT_FALSE(unknown.ok());
    // The refused .xyz write creates nothing, leaving only the BMP in the folder.
    EXPECT_EQ(folderEntries(dir.path()), QStringList{QStringLiteral("picture.BMP")});
}

TEST(Codecs, FailedWriteLeavesExistingFileAndNoTemporaryFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("keep.ico"));
    const QByteArray original("the bytes that were there before");
    ASSERT_TRUE(writeBytes(path, original));

    // A format without a writer fails before anything is written.
    Status noWriter = Codecs::writeFile(path, TestSupport::patternPicture(8, 8), FormatParams{});
    EXPECT_FALSE(noWriter.ok());
    EXPECT_EQ(fileBytes(path), original);
    EXPECT_EQ(folderEntries(dir.path()), QStringList{QStringLiteral("keep.ico")});

    // A write that fails half-way: the file size limit stops it after a few bytes. This works even
    // for root, whom folder permissions do not stop.
    struct rlimit saved {};
    // The old limit is saved for restoring; SIGXFSZ is ignored because going past the limit would
    // otherwise end the process, whereas ignored, the write just fails.
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // 4096 bytes is far below the 200 × 200 BMP: rows of 200 × 3 = 600 bytes, already a multiple
    // of four, make 120000 bytes of pixels.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    Status cutShort = Codecs::writeFile(path, TestSupport::patternPicture(200, 200), FormatParams{FileType::Bmp});
    // The limit and handler are put back before any assertion, so a failure cannot leave them in
    // force for later tests.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(cutShort.ok());
    // The original bytes surviving with no temporary file left shows the half-written data never
    // replaced the file.
    EXPECT_EQ(fileBytes(path), original);
    EXPECT_EQ(folderEntries(dir.path()), QStringList{QStringLiteral("keep.ico")});
}

TEST(Codecs, WriteIntoReadOnlyFolderFailsAndKeepsTheFile)
{
    // Root ignores folder permissions, so for root this write would not fail.
    if (geteuid() == 0)
        GTEST_SKIP() << "folder permissions do not bind root; the file size limit case covers failed writes";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("keep.bmp"));
    const QByteArray original("old content");
    ASSERT_TRUE(writeBytes(path, original));
    // Without write permission on the folder nothing new can be created there.
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    Status status = Codecs::writeFile(path, TestSupport::patternPicture(8, 8), FormatParams{});
    // Write permission is restored before checking, so the checks can list the folder and
    // QTemporaryDir can remove it.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_FALSE(status.ok());
    EXPECT_EQ(fileBytes(path), original);
    EXPECT_EQ(folderEntries(dir.path()), QStringList{QStringLiteral("keep.bmp")});
}

TEST(Codecs, SuccessfulWriteReplacesTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("replace.bmp"));
    ASSERT_TRUE(writeBytes(path, "old"));
    const Picture picture = TestSupport::patternPicture(9, 4);
    // Writing over an existing file replaces it, and the read-back must be exactly equal to what
    // was written.
    ASSERT_TRUE(Codecs::writeFile(path, picture, FormatParams{FileType::Bmp}).ok());
    Result<LoadedPicture> loaded = Codecs::readFile(path);
    ASSERT_TRUE(loaded.ok());
    EXPECT_TRUE(loaded->picture == picture);
    // Only the target remains, so a successful write leaves no temporary file behind.
    EXPECT_EQ(folderEntries(dir.path()), QStringList{QStringLiteral("replace.bmp")});
}
