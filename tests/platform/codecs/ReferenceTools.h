#pragma once

#include "platform/codecs/Codecs.h"
#include "platform/picture/Picture.h"
#include "platform/picture/Result.h"

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

// Independent decoders and encoders that our codecs are checked against: ImageMagick, libtiff's
// tools and OpenJPEG's tools, always started with argument lists.
namespace ReferenceTools {

// Runs a program and returns what it wrote to standard output, or an error with its messages.
Result<QByteArray> run(const QString &program, const QStringList &arguments);

// ImageMagick's convert with the given arguments.
Status convert(const QStringList &arguments);

// One frame of a file as ImageMagick decodes it, 8 bits per channel; the picture has an alpha
// plane when ImageMagick reports one. Pixels are put in the orientation the file declares:
// ImageMagick 6 keeps TGA rows in stored order and only records the origin, so bottom-up files
// would otherwise come out upside down. CMYK and grey pictures are converted to RGB.
Result<Picture> magickDecode(const QString &path, int frame = 0);

// Pixels of a PAM (P7) or binary PPM/PGM stream with 8-bit samples.
Result<Picture> parseNetpbm(const QByteArray &bytes);

// Writes a picture as PNG with Qt's own writer (alpha kept), as a source for the tools.
bool savePng(const Picture &picture, const QString &path);

// Reads a file with our readers and with ImageMagick (the given frame) and compares the pixels;
// our result is left in `ours` for further checks.
::testing::AssertionResult decodesLikeMagick(const QString &path, LoadedPicture &ours, int frame = 0,
                                             int tolerance = 0);

// Creates `output` from `source` with ImageMagick: convert <source> <options...> <output>.
::testing::AssertionResult magickWrite(const QString &source, const QStringList &options, const QString &output);

// One way ImageMagick writes a format, and the layout our reader must report for the file.
struct MagickVariant {
    const char *name;
    bool alpha; // written from a translucent picture, so read with an alpha plane
    QStringList options;
    int samples;
    int bits = 0; // bits per sample; 0 leaves them unchecked
};

// Writes the test pattern of `size` through ImageMagick as each variant, into a file ending in
// `extension`, and checks that our reader decodes it as ImageMagick does.
void expectVariantsDecodeLikeMagick(
    QSize size, const QString &extension, const std::vector<MagickVariant> &variants);

} // namespace ReferenceTools
