/*
 * Writes pictures to PDF through Codecs and checks the files with poppler's command-line tools,
 * run through ReferenceTools. pdfinfo gives the page size, pdftoppm or pdftocairo render the page,
 * and pdfimages lists or saves the embedded image streams. The PdfTools fixture gives each test
 * its own temporary directory: write() saves the PDF there, and the helpers read their results
 * back from the same directory. The last test works in memory: the encoded bytes must be detected
 * as PDF while no reader accepts them.
 */
#include "ReferenceTools.h"
#include "platform/codecs/Codecs.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Lets GoogleTest print QString values as quoted text, so a failed EXPECT_EQ on a page size shows
// the strings themselves.
static void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// Defaults to JPEG at quality 90; tests that need Flate or another quality pass them in.
FormatParams pdfParams(PdfCompression compression = PdfCompression::Jpeg, int quality = 90)
{
    FormatParams params;
    params.fileType = FileType::Pdf;
    params.pdfCompression = compression;
    params.jpegQuality = quality;
    return params;
}

// A smooth picture with some detail: JPEG keeps it well, so rendered pages compare closely.
Picture smoothPicture(int width, int height)
{
    Picture picture(width, height);
    for (int y = 0; y < height; ++y) {
        // Red rises left to right and green top to bottom, while blue alternates between 200 and
        // 60 over 20-pixel squares; pixel (25, 5) gives (25/20 + 5/20) % 2 = 1, so blue 200.
        for (int x = 0; x < width; ++x)
            picture.row(y)[x] = qRgb(x * 255 / width, y * 255 / height, ((x / 20 + y / 20) % 2) ? 200 : 60);
    }
    return picture;
}

class PdfTools : public ::testing::Test {
protected:
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Returns the path even when writing failed, so the caller's next check runs on a missing file
    // and fails with its own message.
    QString write(const Picture &picture, const FormatParams &params, const QString &name = "page.pdf")
    {
        const Status written = Codecs::writeFile(path(name), picture, params);
        EXPECT_TRUE(written.ok()) << qPrintable(written.error().message);
        return path(name);
    }

    // "Page size: 150 x 75 pts" from pdfinfo.
    QString pageSize(const QString &file)
    {
        Result<QByteArray> info = ReferenceTools::run("pdfinfo", {file});
        // On a tool failure, or output without the expected line, the whole text is returned, so
        // it shows up in the failing EXPECT_EQ message.
        if (!info.ok())
            return info.error().message;
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("Page size:\\s+(.*) pts")).match(QString::fromUtf8(*info));
        return match.hasMatch() ? match.captured(1) : QString::fromUtf8(*info);
    }

    // The page rendered at `dpi` by poppler's pdftoppm, or by pdftocairo, which draws images at
    // their own size pixel for pixel where pdftoppm shifts them by half a pixel.
    Picture render(const QString &file, int dpi, const QString &program = "pdftoppm")
    {
        // With -singlefile the tool writes prefix.png with no page number, the name read back
        // below; each call overwrites the previous render.
        const QString prefix = path("render");
        const Result<QByteArray> made = ReferenceTools::run(
            program, {"-r", QString::number(dpi), "-singlefile", "-png", file, prefix});
        EXPECT_TRUE(made.ok()) << qPrintable(made.error().message);
        return Picture(QImage(prefix + ".png"));
    }

    // Removed with the fixture, so each test starts with an empty directory.
    QTemporaryDir m_dir;
};

TEST_F(PdfTools, PageMeasuresThePictureAtItsResolution)
{
    struct Case {
        int width;
        int height;
        int dpiX;
        int dpiY;
        const char *size;
    };
    // Points are pixels × 72 / dpi on each axis: 200 px at 96 dpi gives 150, and 300 px at 150 dpi
    // gives 144.
    const Case cases[] = {
        {200, 100, 96, 96, "150 x 75"},
        {300, 300, 300, 150, "72 x 144"},
        {100, 30, 144, 144, "50 x 15"},
        // 4.5 and 2.5 points: halves round to the even neighbour.
        {9, 5, 144, 144, "4 x 2"},
    };
    for (const Case &c : cases) {
        Picture picture = smoothPicture(c.width, c.height);
        picture.setDpi(c.dpiX, c.dpiY);
        EXPECT_EQ(pageSize(write(picture, pdfParams())), c.size) << c.width << "x" << c.height;
    }
    // With a paper size set, the page takes that size whatever the picture's pixels and
    // resolution.
    FormatParams paper = pdfParams();
    paper.pdfPaperWidth = 595;
    paper.pdfPaperHeight = 842;
    EXPECT_EQ(pageSize(write(smoothPicture(200, 100), paper)), "595 x 842");
}

TEST_F(PdfTools, PageShowsThePicture)
{
    Picture picture = smoothPicture(240, 160);
    picture.setDpi(72, 72); // one point per pixel: rendering at 72 dpi gives the pixels back
    // What the page should show: the picture as JPEG at the quality asked, or the picture itself.
    FormatParams jpegParams;
    jpegParams.fileType = FileType::Jpeg;
    jpegParams.jpegQuality = 90;
    // For the JPEG case the expected page is the picture passed through the JPEG codec at the same
    // quality, since the page shows a decoded JPEG rather than the original pixels.
    const Picture decoded = Codecs::read(*Codecs::encode(picture, jpegParams))->picture;
    for (const PdfCompression compression : {PdfCompression::Jpeg, PdfCompression::Flate}) {
        // The size check before the comparison catches a page drawn at another scale.
        const Picture page = render(write(picture, pdfParams(compression)), 72, "pdftocairo");
        ASSERT_EQ(page.size(), picture.size());
        const Picture &expected = compression == PdfCompression::Jpeg ? decoded : picture;
        EXPECT_TRUE(TestSupport::picturesMatch(expected, page, 2));
    }
}

TEST_F(PdfTools, PictureIsEmbeddedAsJpegAtTheQualityAsked)
{
    const QString file = write(smoothPicture(64, 64), pdfParams(PdfCompression::Jpeg, 55));
    // pdfimages -j saves JPEG streams as .jpg files named from the prefix plus a three-digit
    // index, so image-000.jpg is the first image.
    ASSERT_TRUE(ReferenceTools::run("pdfimages", {"-j", file, path("image")}).ok());
    QFile jpeg(path("image-000.jpg"));
    ASSERT_TRUE(jpeg.open(QIODevice::ReadOnly)) << "no JPEG stream in the PDF";
    EXPECT_EQ(Codecs::estimateJpegQuality(jpeg.readAll()), 55);
}

TEST_F(PdfTools, TallPictureIsSplitIntoImagesJpegCanHold)
{
    // 1920 × 65535 pixels; the page size expected below matches 96 dpi: 1920 × 0.75 = 1440 and
    // 65535 × 0.75 = 49151.25.
    Picture tall(1920, 65535);
    for (int y = 0; y < tall.height(); ++y) {
        QRgb *line = tall.row(y);
        const QRgb colour = y < 65535 / 2 ? qRgb(250, 20, 20) : qRgb(20, 20, 250);
        for (int x = 0; x < 1920; ++x)
            line[x] = colour;
    }
    const QString file = write(tall, pdfParams());
    EXPECT_EQ(pageSize(file), "1440 x 49151");
    Result<QByteArray> list = ReferenceTools::run("pdfimages", {"-list", file});
    ASSERT_TRUE(list.ok()) << qPrintable(list.error().message);
    const QStringList lines = QString::fromUtf8(*list).split('\n', Qt::SkipEmptyParts);
    // Four lines after the two header lines means the picture went in as exactly two images.
    ASSERT_EQ(lines.size(), 2 + 2) << qPrintable(QString::fromUtf8(*list)); // two header lines
    // Rendered small, the top half is red and the bottom half blue, with no gap between.
    const Picture page = render(file, 2);
    ASSERT_FALSE(page.isEmpty());
    const QRgb top = page.constRow(page.height() / 4)[page.width() / 2];
    const QRgb bottom = page.constRow(page.height() * 3 / 4)[page.width() / 2];
    EXPECT_GT(qRed(top), 200);
    EXPECT_GT(qBlue(bottom), 200);
    // Both colours have green 20, while a gap between the images would show the white page and
    // push green to 255 in that row.
    for (int y = 0; y < page.height(); ++y)
        EXPECT_LT(qGreen(page.constRow(y)[page.width() / 2]), 60) << "row " << y;
}

TEST(PdfWriter, IsRecognisedButNotRead)
{
    const QByteArray pdf = *Codecs::encode(TestSupport::patternPicture(8, 8), pdfParams());
    EXPECT_TRUE(pdf.startsWith("%PDF-1.4"));
    EXPECT_EQ(Codecs::detectFormat(pdf), FileType::Pdf);
    EXPECT_FALSE(Codecs::canRead(FileType::Pdf));
    EXPECT_FALSE(Codecs::read(pdf).ok());
    // An empty Picture must be refused by the PDF encoder.
    EXPECT_FALSE(Codecs::encode(Picture(), pdfParams()).ok());
}

} // namespace
