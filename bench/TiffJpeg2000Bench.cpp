// TIFF and JPEG 2000: our writers and readers beside libtiff and OpenJPEG used directly in the
// same run. TIFF: Deflate at level 1 with the horizontal predictor in strips of about 256 KB, as
// we write it (and level 6 and LZW, to show why not those); JPEG 2000: the 9/7 wavelet at a compression ratio of 10
// (our default rate of 0.1), one quality layer, six resolution levels.
#include "CodecBenchSupport.h"
#include "platform/codecs/Codecs.h"
#include "platform/codecs/OpenJpegIo.h"
#include "platform/codecs/TiffIo.h"

#include <cstring>

namespace {

// FormatParams with only the file type set, so our codecs run with every other parameter at its
// default; each of our encode and decode benchmarks builds its parameters this way.
FormatParams params(FileType type)
{
    FormatParams p;
    p.fileType = type;
    return p;
}

// libtiff writing packed RGB from the picture, as a program using it directly would.
QByteArray libtiffEncode(const Picture &picture, std::uint16_t compression, int level = 1)
{
    QByteArray out;
    TiffIo::MemoryFile file(&out);
    TiffIo::Handle tiff = TiffIo::open(file, "w");
    TIFF *t = tiff.get();
    // Three bytes per pixel for packed 8-bit RGB; a 1920-wide picture gives 5760 bytes per row.
    const std::uint32_t rowBytes = std::uint32_t(picture.width()) * 3;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, std::uint32_t(picture.width()));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, std::uint32_t(picture.height()));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, std::uint16_t(3));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, std::uint16_t(8));
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
    // The Deflate level is set only for Deflate, so with LZW the level argument has no effect.
    if (compression == COMPRESSION_ADOBE_DEFLATE)
        TIFFSetField(t, TIFFTAG_ZIPQUALITY, level);
    TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    // Keeps each strip near 256 KB: 262144 / 5760 gives 45 rows for a 1920-wide picture. The max
    // with 1 gives at least one row per strip when a single row is over 256 KB, i.e. wider than
    // 87381 pixels.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, std::max<std::uint32_t>(1, (256 << 10) / rowBytes));
    // The packing happens inside the timed call, so its cost is measured along with libtiff's own
    // work.
    const std::vector<std::uint8_t> rgb = CodecBench::packed(picture, 3);
    for (int y = 0; y < picture.height(); ++y)
        TIFFWriteScanline(t, const_cast<std::uint8_t *>(rgb.data()) + std::size_t(y) * rowBytes, std::uint32_t(y), 0);
    TIFFWriteDirectory(t);
    // The handle is released before `out` is returned, so whatever its release still writes ends
    // up in the returned bytes.
    tiff.reset();
    return out;
}

// libtiff reading every strip of a file into packed samples.
void libtiffDecode(const QByteArray &bytes, std::vector<std::uint8_t> &pixels)
{
    TiffIo::MemoryFile file(bytes);
    TiffIo::Handle tiff = TiffIo::open(file, "r");
    TIFF *t = tiff.get();
    // The size of a full strip. The last strip may hold fewer rows, so the buffer can be larger
    // than the picture itself.
    const tmsize_t stripSize = TIFFStripSize(t);
    const std::uint32_t strips = TIFFNumberOfStrips(t);
    // After the first call the size is already the same, so later benchmark iterations do not
    // allocate again.
    pixels.resize(std::size_t(stripSize) * strips);
    for (std::uint32_t s = 0; s < strips; ++s)
        TIFFReadEncodedStrip(t, s, pixels.data() + std::size_t(s) * std::size_t(stripSize), stripSize);
}

// OpenJPEG compressing the whole picture as one tile, components filled from the picture.
QByteArray openJpegEncode(const Picture &picture)
{
    opj_cparameters_t p;
    opj_set_default_encoder_parameters(&p);
    // One quality layer allocated by rate. A rate of 10 is a 10:1 ratio: a 1920 × 1080 RGB picture
    // of 6,220,800 bytes aims at about 622 KB. The irreversible flag selects the 9/7 wavelet, and
    // tcp_mct the colour transform across the three components.
    p.tcp_numlayers = 1;
    p.cp_disto_alloc = 1;
    p.tcp_rates[0] = 10;
    p.irreversible = 1;
    p.tcp_mct = 1;
    // Zero-initialised, so the components are unsigned and start at the origin, with no offset.
    opj_image_cmptparm_t cp[3] = {};
    for (auto &c : cp) {
        c.dx = c.dy = 1;
        c.w = std::uint32_t(picture.width());
        c.h = std::uint32_t(picture.height());
        c.prec = 8;
    }
    OpenJpegIo::Image image(opj_image_create(3, cp, OPJ_CLRSPC_SRGB));
    // The image extent is left to the caller. With x0 and y0 at zero, x1 and y1 are simply the
    // width and height.
    image->x1 = std::uint32_t(picture.width());
    image->y1 = std::uint32_t(picture.height());
    // Runs row by row, so index i equals y * width + x, the layout of each component's data.
    std::size_t i = 0;
    for (int y = 0; y < picture.height(); ++y) {
        const QRgb *line = picture.constRow(y);
        for (int x = 0; x < picture.width(); ++x, ++i) {
            image->comps[0].data[i] = qRed(line[x]);
            image->comps[1].data[i] = qGreen(line[x]);
            image->comps[2].data[i] = qBlue(line[x]);
        }
    }
    QByteArray out;
    OpenJpegIo::Codec codec(opj_create_compress(OPJ_CODEC_JP2));
    OpenJpegIo::Stream stream = OpenJpegIo::writeStream(out);
    // Setup, start, encode and end run in this order. The stream appends the code stream to `out`
    // as the codec produces it.
    opj_setup_encoder(codec.get(), &p, image.get());
    opj_start_compress(codec.get(), image.get(), stream.get());
    opj_encode(codec.get(), stream.get());
    opj_end_compress(codec.get(), stream.get());
    return out;
}

// Decodes every component at full resolution with default parameters.
void openJpegDecode(const QByteArray &bytes)
{
    OpenJpegIo::Codec codec(opj_create_decompress(OPJ_CODEC_JP2));
    opj_dparameters_t p;
    opj_set_default_decoder_parameters(&p);
    opj_setup_decoder(codec.get(), &p);
    OpenJpegIo::Stream stream = OpenJpegIo::readStream(bytes);
    opj_image_t *raw = nullptr;
    // The header read creates the image, which is wrapped at once so the wrapper owns it.
    opj_read_header(stream.get(), codec.get(), &raw);
    OpenJpegIo::Image image(raw);
    opj_decode(codec.get(), stream.get(), image.get());
    opj_end_decompress(codec.get(), stream.get());
    // Reading the first sample keeps the decode from being optimised away.
    benchmark::DoNotOptimize(image->comps[0].data[0]);
}

void BM_TiffEncode_Ours(benchmark::State &state)
{
    if (!CodecBench::havePicture(state))
        return;
    const Picture &picture = CodecBench::picture(state);
    std::size_t bytes = 0;
    for (auto _ : state)
        bytes = std::size_t(Codecs::encode(picture, params(FileType::Tiff))->size());
    CodecBench::report(state, bytes);
}
CODEC_BENCHMARK(BM_TiffEncode_Ours);

void BM_TiffEncode_LibtiffDeflate(benchmark::State &state)
{
    if (!CodecBench::havePicture(state))
        return;
    const Picture &picture = CodecBench::picture(state);
    std::size_t bytes = 0;
    for (auto _ : state)
        bytes = std::size_t(libtiffEncode(picture, COMPRESSION_ADOBE_DEFLATE).size());
    CodecBench::report(state, bytes);
}
CODEC_BENCHMARK(BM_TiffEncode_LibtiffDeflate);

void BM_TiffEncode_LibtiffDeflate6(benchmark::State &state)
{
    if (!CodecBench::havePicture(state))
        return;
    const Picture &picture = CodecBench::picture(state);
    std::size_t bytes = 0;
    for (auto _ : state)
        bytes = std::size_t(libtiffEncode(picture, COMPRESSION_ADOBE_DEFLATE, 6).size());
    CodecBench::report(state, bytes);
}
CODEC_BENCHMARK(BM_TiffEncode_LibtiffDeflate6);

void BM_TiffEncode_LibtiffLzw(benchmark::State &state)
{
    if (!CodecBench::havePicture(state))
        return;
    const Picture &picture = CodecBench::picture(state);
    std::size_t bytes = 0;
    for (auto _ : state)
        bytes = std::size_t(libtiffEncode(picture, COMPRESSION_LZW).size());
    CodecBench::report(state, bytes);
}
CODEC_BENCHMARK(BM_TiffEncode_LibtiffLzw);

void BM_TiffDecode_Ours(benchmark::State &state)
{
    if (!CodecBench::havePicture(state))
        return;
    // Encoded once before timing with our writer, so this benchmark and BM_TiffDecode_Libtiff read
    // the same bytes.
    const QByteArray file = *Codecs::encode(CodecBench::picture(state), params(FileType::Tiff));
    for (auto _ : state)
        benchmark::DoNotOptimize(Codecs::read(file).ok());
    CodecBench::report(state, std::size_t(file.size()));
}
CODEC_BENCHMARK(BM_TiffDecode_Ours);

void BM_TiffDecode_Libtiff(benchmark::State &state)
{
    if (!CodecBench::havePicture(state))
        return;
    // The file comes from our writer, so libtiff decodes exactly what BM_TiffDecode_Ours reads.
    const QByteArray file = *Codecs::encode(CodecBench::picture(state), params(FileType::Tiff));
    std::vector<std::uint8_t> pixels;
    for (auto _ : state)
        libtiffDecode(file, pixels);
    CodecBench::report(state, std::size_t(file.size()));
}
CODEC_BENCHMARK(BM_TiffDecode_Libtiff);

void BM_Jpeg2000Encode_Ours(benchmark::State &state)
{
    if (!CodecBench::havePicture(state))
        return;
    const Picture &picture = CodecBench::picture(state);
    QByteArray file;
    for (auto _ : state)
        file = *Codecs::encode(picture, params(FileType::Jpeg2000));
    CodecBench::report(state, std::size_t(file.size()));
    // PSNR is computed after timing, reading the file back with our reader. Both JPEG 2000
    // encoders are scored by the same decoder against the original picture.
    state.counters["psnr"] = CodecBench::psnr(picture, Codecs::read(file)->picture);
}
// A single timed iteration.
CODEC_BENCHMARK(BM_Jpeg2000Encode_Ours)->Iterations(1);

void BM_Jpeg2000Encode_OpenJpeg(benchmark::State &state)
{
    if (!CodecBench::havePicture(state))
        return;
    const Picture &picture = CodecBench::picture(state);
    QByteArray file;
    for (auto _ : state)
        file = openJpegEncode(picture);
    CodecBench::report(state, std::size_t(file.size()));
    // OpenJPEG's file is read back by our reader as well, so its PSNR compares with ours.
    state.counters["psnr"] = CodecBench::psnr(picture, Codecs::read(file)->picture);
}
CODEC_BENCHMARK(BM_Jpeg2000Encode_OpenJpeg)->Iterations(1);

void BM_Jpeg2000Decode_Ours(benchmark::State &state)
{
    if (!CodecBench::havePicture(state))
        return;
    const QByteArray file = *Codecs::encode(CodecBench::picture(state), params(FileType::Jpeg2000));
    for (auto _ : state)
        benchmark::DoNotOptimize(Codecs::read(file).ok());
    CodecBench::report(state, std::size_t(file.size()));
}
CODEC_BENCHMARK(BM_Jpeg2000Decode_Ours)->Iterations(1);

void BM_Jpeg2000Decode_OpenJpeg(benchmark::State &state)
{
    if (!CodecBench::havePicture(state))
        return;
    // Our own encoder produces the input, so both JPEG 2000 decoders read identical bytes.
    const QByteArray file = *Codecs::encode(CodecBench::picture(state), params(FileType::Jpeg2000));
    for (auto _ : state)
        openJpegDecode(file);
    CodecBench::report(state, std::size_t(file.size()));
}
CODEC_BENCHMARK(BM_Jpeg2000Decode_OpenJpeg)->Iterations(1);

} // namespace
