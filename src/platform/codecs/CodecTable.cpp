/*
 * Lists each image format the program handles, with its file type, name, extensions and the
 * functions that detect, read, write and describe it. codecTable hands out the entries in the
 * order their sniffers are tried, and codecFor finds the entry for one file type. A null function
 * pointer means the format lacks that operation: PDF can only be written, and WMF, ICO and CUR can
 * only be read.
 */
#include "platform/codecs/CodecTable.h"

#include "platform/codecs/BmpCodec.h"
#include "platform/codecs/GifCodec.h"
#include "platform/codecs/IcoCodec.h"
#include "platform/codecs/Jpeg2000Codec.h"
#include "platform/codecs/JpegCodec.h"
#include "platform/codecs/PcxCodec.h"
#include "platform/codecs/PdfWriter.h"
#include "platform/codecs/PngCodec.h"
#include "platform/codecs/PpmCodec.h"
#include "platform/codecs/TgaCodec.h"
#include "platform/codecs/TiffCodec.h"
#include "platform/codecs/WmfReader.h"

#include <array>

namespace {

// Each extension list ends with a null pointer, which marks its end.
constexpr const char *bmpExt[] = {"bmp", "dib", nullptr};
constexpr const char *gifExt[] = {"gif", nullptr};
constexpr const char *jpegExt[] = {"jpg", "jpeg", "jpe", "jfif", nullptr};
constexpr const char *jp2Ext[] = {"jp2", nullptr};
// The two JPEG 2000 entries differ in name, extensions, sniffer and encoder but share one decoder
// and one describer.
constexpr const char *j2kExt[] = {"j2k", "j2c", nullptr};
constexpr const char *pcxExt[] = {"pcx", nullptr};
constexpr const char *pngExt[] = {"png", nullptr};
constexpr const char *ppmExt[] = {"ppm", "pgm", "pbm", "pnm", nullptr};
constexpr const char *tgaExt[] = {"tga", "targa", nullptr};
constexpr const char *tiffExt[] = {"tif", "tiff", nullptr};
constexpr const char *pdfExt[] = {"pdf", nullptr};
constexpr const char *icoExt[] = {"ico", nullptr};
constexpr const char *curExt[] = {"cur", nullptr};
constexpr const char *wmfExt[] = {"wmf", nullptr};

// Sniffers are tried in this order; those with long, exact signatures come before the weak ones
// (TGA has no signature at all and comes last).
const std::array<CodecEntry, 14> table{{
    {FileType::Png, "PNG", pngExt, PngCodec::sniff, PngCodec::decode, PngCodec::encode, PngCodec::describe},
    {FileType::Jpeg, "JPEG", jpegExt, JpegCodec::sniff, JpegCodec::decode, JpegCodec::encode, JpegCodec::describe},
    {FileType::Gif, "GIF", gifExt, GifCodec::sniff, GifCodec::decode, GifCodec::encode, GifCodec::describe},
    {FileType::Tiff, "TIFF", tiffExt, TiffCodec::sniff, TiffCodec::decode, TiffCodec::encode, TiffCodec::describe},
    {FileType::Jpeg2000, "JPEG2000", jp2Ext, Jpeg2000Codec::sniffJp2, Jpeg2000Codec::decode,
     Jpeg2000Codec::encodeJp2, Jpeg2000Codec::describe},
    {FileType::J2k, "JPEG2000 code stream", j2kExt, Jpeg2000Codec::sniffJ2k, Jpeg2000Codec::decode,
     Jpeg2000Codec::encodeJ2k, Jpeg2000Codec::describe},
    {FileType::Pdf, "PDF", pdfExt, PdfWriter::sniff, nullptr, PdfWriter::encode, nullptr},
    {FileType::Bmp, "BMP", bmpExt, BmpCodec::sniff, BmpCodec::decode, BmpCodec::encode, BmpCodec::describe},
    {FileType::Wmf, "WMF", wmfExt, WmfReader::sniff, WmfReader::decode, nullptr, WmfReader::describe},
    {FileType::Ico, "ICO", icoExt, IcoCodec::sniffIco, IcoCodec::decode, nullptr, IcoCodec::describe},
    {FileType::Cur, "CUR", curExt, IcoCodec::sniffCur, IcoCodec::decode, nullptr, IcoCodec::describe},
    {FileType::Ppm, "PPM", ppmExt, PpmCodec::sniff, PpmCodec::decode, PpmCodec::encode, PpmCodec::describe},
    {FileType::Pcx, "PCX", pcxExt, PcxCodec::sniff, PcxCodec::decode, PcxCodec::encode, PcxCodec::describe},
    {FileType::Tga, "TGA", tgaExt, TgaCodec::sniff, TgaCodec::decode, TgaCodec::encode, TgaCodec::describe},
}};

} // namespace

// Entries come in sniffing order; the span refers to the static table, so it stays valid for the
// whole run.
std::span<const CodecEntry> codecTable()
{
    return table;
}

// A linear search over the table; it returns the first entry for the type, or null for a type with
// no entry.
const CodecEntry *codecFor(FileType type)
{
    for (const CodecEntry &entry : table) {
        if (entry.type == type)
            return &entry;
    }
    return nullptr;
}
