/*
 * Converts between QImage and JPEG 2000 bytes held in memory, with OpenJPEG doing the compression.
 * Each direction sets up an OpenJPEG image, a codec and a stream, and the stream reaches a byte
 * buffer through the read, write, skip and seek callbacks defined here. Encoding splits packed
 * pixels into one plane per component. Decoding checks the signature, the declared tile count and
 * the pixel count before it decompresses, then merges the planes back into packed pixels. A
 * failing step returns early with an error text, and the unique_ptr wrappers release whatever was
 * created by then.
 */
#include "platform/desktop/Jpeg2000Codec.h"

#include <openjpeg.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace platform::jpeg2000 {

namespace {

constexpr unsigned char jp2Signature[12] = {0x00, 0x00, 0x00, 0x0c, 0x6a, 0x50, 0x20, 0x20, 0x0d, 0x0a, 0x87, 0x0a};
constexpr unsigned char codestreamSignature[4] = {0xff, 0x4f, 0xff, 0x51};

// These deleters let every early return in encode and decode release the library objects.
// unique_ptr skips the deleter for null, so a failed create call needs no special handling.
struct CodecDeleter {
    void operator()(opj_codec_t* codec) const { opj_destroy_codec(codec); }
};
struct StreamDeleter {
    void operator()(opj_stream_t* stream) const { opj_stream_destroy(stream); }
};
struct ImageDeleter {
    void operator()(opj_image_t* image) const { opj_image_destroy(image); }
};
using Codec = std::unique_ptr<opj_codec_t, CodecDeleter>;
using Stream = std::unique_ptr<opj_stream_t, StreamDeleter>;
using Image = std::unique_ptr<opj_image_t, ImageDeleter>;

// The library's first error message, for the caller's error text.
struct Messages {
    std::string firstError;
};

void onError(const char* message, void* data)
{
    auto* messages = static_cast<Messages*>(data);
    // Later messages are dropped, so the text keeps the first thing that went wrong rather than
    // what followed from it.
    if (messages->firstError.empty() && message) {
        messages->firstError = message;
        // Trailing newlines and spaces go because failure() puts the message inside parentheses.
        while (!messages->firstError.empty() &&
               (messages->firstError.back() == '\n' || messages->firstError.back() == ' '))
            messages->firstError.pop_back();
    }
}

void ignoreMessage(const char*, void*) {}

// The codec keeps the raw address of messages, so that object must outlive it. Both callers
// declare messages before the codec, which makes the codec die first.
void installHandlers(opj_codec_t* codec, Messages& messages)
{
    opj_set_error_handler(codec, &onError, &messages);
    opj_set_warning_handler(codec, &ignoreMessage, nullptr);
    opj_set_info_handler(codec, &ignoreMessage, nullptr);
}

// The step reads as the subject of the sentence: "decoding" gives "JPEG 2000: decoding failed",
// followed by the library's message in parentheses if one was recorded.
std::string failure(const char* step, const Messages& messages)
{
    std::string text = std::string("JPEG 2000: ") + step + " failed";
    if (!messages.firstError.empty())
        text += " (" + messages.firstError + ")";
    return text;
}

// A growable output buffer the encoder may seek in (the JP2 writer goes back to fill in box
// lengths).
struct OutputBuffer {
    QByteArray bytes;
    // May lie past the end of bytes after a skip or seek; the buffer grows only at the next write.
    qint64 position = 0;
};

// Overwrites in place when the range already exists, and grows the buffer otherwise. With 100
// bytes held, writing 4 at position 10 leaves the size at 100, while writing 4 at position 110
// makes it 114 and fills bytes 100 to 109 with zeros.
OPJ_SIZE_T writeOut(void* data, OPJ_SIZE_T count, void* user)
{
    auto* out = static_cast<OutputBuffer*>(user);
    const qint64 end = out->position + static_cast<qint64>(count);
    if (end > out->bytes.size())
        out->bytes.resize(end, '\0');
    std::memcpy(out->bytes.data() + out->position, data, count);
    out->position = end;
    return count;
}

// A negative count moves backwards; a move to before the start is refused and leaves the position
// unchanged.
OPJ_OFF_T skipOut(OPJ_OFF_T count, void* user)
{
    auto* out = static_cast<OutputBuffer*>(user);
    if (out->position + count < 0)
        return -1;
    out->position += count;
    return count;
}

OPJ_BOOL seekOut(OPJ_OFF_T position, void* user)
{
    auto* out = static_cast<OutputBuffer*>(user);
    if (position < 0)
        return OPJ_FALSE;
    out->position = position;
    return OPJ_TRUE;
}

// Borrows the caller's bytes, which must outlive the stream. The callbacks below keep position
// between 0 and the size, inclusive.
struct InputBuffer {
    const QByteArray* bytes = nullptr;
    qint64 position = 0;
};

OPJ_SIZE_T readIn(void* data, OPJ_SIZE_T count, void* user)
{
    auto* in = static_cast<InputBuffer*>(user);
    const qint64 left = in->bytes->size() - in->position;
    // OpenJPEG takes this value, not 0, as the end of the stream.
    if (left <= 0)
        return static_cast<OPJ_SIZE_T>(-1);
    const qint64 n = std::min<qint64>(left, static_cast<qint64>(count));
    std::memcpy(data, in->bytes->constData() + in->position, static_cast<std::size_t>(n));
    in->position += n;
    return static_cast<OPJ_SIZE_T>(n);
}

// Clips the move to the buffer and reports the distance really covered: a skip of 100 with 30
// bytes left moves 30 and returns 30.
OPJ_OFF_T skipIn(OPJ_OFF_T count, void* user)
{
    auto* in = static_cast<InputBuffer*>(user);
    const qint64 target = std::clamp<qint64>(in->position + count, 0, in->bytes->size());
    const qint64 skipped = target - in->position;
    in->position = target;
    return skipped;
}

OPJ_BOOL seekIn(OPJ_OFF_T position, void* user)
{
    auto* in = static_cast<InputBuffer*>(user);
    // Seeking exactly to the end is allowed; the next read then reports the end of the stream.
    if (position < 0 || position > in->bytes->size())
        return OPJ_FALSE;
    in->position = position;
    return OPJ_TRUE;
}

// Number of resolution levels the picture's smaller side allows (the coarsest level keeps
// at least one pixel), at most OpenJPEG's default of 6.
OPJ_UINT32 resolutionsFor(int width, int height)
{
    int side = std::min(width, height);
    OPJ_UINT32 levels = 1;
    // A side of 5 halves to 2 and then 1, giving 3 levels; a side of 1 gives 1, and from 32
    // upwards the cap of 6 is reached.
    while (levels < 6 && side >= 2) {
        side /= 2;
        ++levels;
    }
    return levels;
}

// A component's sample as 8 bits.
int eightBit(OPJ_INT32 value, const opj_image_comp_t& comp)
{
    long long v = value;
    // Signed samples are centred on zero, so half the range is added: at 8 bits, -128 becomes 0
    // and 127 becomes 255.
    if (comp.sgnd)
        v += 1LL << (comp.prec - 1);
    const long long top = (1LL << comp.prec) - 1;
    v = std::clamp<long long>(v, 0, top);
    if (comp.prec == 8)
        return static_cast<int>(v);
    // Deeper samples drop their low bits, so a 12-bit 4095 becomes 255. Shallower ones are
    // stretched to the full range below: a 4-bit 9 becomes 9 * 255 / 15 = 153, where a plain shift
    // would never reach 255.
    if (comp.prec > 8)
        return static_cast<int>(v >> (comp.prec - 8));
    return static_cast<int>(v * 255 / top);
}

} // namespace

bool looksLikeJpeg2000(const QByteArray& bytes)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto size = static_cast<std::size_t>(bytes.size());
    // Each size test comes before its memcmp, so short or empty input is simply false and nothing
    // is read past its end.
    return (size >= sizeof jp2Signature && std::memcmp(data, jp2Signature, sizeof jp2Signature) == 0) ||
           (size >= sizeof codestreamSignature &&
            std::memcmp(data, codestreamSignature, sizeof codestreamSignature) == 0);
}

EncodedImage encode(const QImage& picture)
{
    if (picture.isNull())
        return {{}, "JPEG 2000: the picture is empty"};
    const bool alpha = picture.hasAlphaChannel();
    // These two formats store each pixel as a QRgb with alpha not premultiplied, which the copy
    // loop below relies on.
    const QImage image = picture.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    const int width = image.width();
    const int height = image.height();
    const OPJ_UINT32 componentCount = alpha ? 4 : 3;

    opj_image_cmptparm_t parameters[4];
    // Zeroing also sets the fields that the loop leaves alone, such as each component's origin.
    std::memset(parameters, 0, sizeof parameters);
    for (OPJ_UINT32 c = 0; c < componentCount; ++c) {
        parameters[c].dx = 1;
        parameters[c].dy = 1;
        parameters[c].w = static_cast<OPJ_UINT32>(width);
        parameters[c].h = static_cast<OPJ_UINT32>(height);
        parameters[c].prec = 8;
        parameters[c].sgnd = 0;
    }
    Image target(opj_image_create(componentCount, parameters, OPJ_CLRSPC_SRGB));
    if (!target)
        return {{}, "JPEG 2000: out of memory for the picture"};
    // The picture's extent on the reference grid; with dx and dy of 1 it equals the size in
    // pixels.
    target->x0 = 0;
    target->y0 = 0;
    target->x1 = static_cast<OPJ_UINT32>(width);
    target->y1 = static_cast<OPJ_UINT32>(height);
    // Marks the fourth component as opacity, so that the file can say it is not another colour.
    if (alpha)
        target->comps[3].alpha = 1;
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        // Component planes have no padding between rows, unlike QImage scan lines, so the two are
        // indexed separately. At width 100, pixel (5, 2) is sample 205 of each plane.
        const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (int x = 0; x < width; ++x) {
            const QRgb c = line[x];
            target->comps[0].data[row + static_cast<std::size_t>(x)] = qRed(c);
            target->comps[1].data[row + static_cast<std::size_t>(x)] = qGreen(c);
            target->comps[2].data[row + static_cast<std::size_t>(x)] = qBlue(c);
            if (alpha)
                target->comps[3].data[row + static_cast<std::size_t>(x)] = qAlpha(c);
        }
    }

    opj_cparameters_t settings;
    // Must come first, as it overwrites the whole structure. A single layer with rate 0 discards
    // nothing, and irreversible 0 selects the integer wavelet, which can be undone exactly.
    opj_set_default_encoder_parameters(&settings);
    settings.tcp_numlayers = 1;
    settings.tcp_rates[0] = 0; // lossless
    settings.cp_disto_alloc = 1;
    settings.irreversible = 0;
    settings.tcp_mct = 1; // reversible colour transform of the first three components
    settings.numresolution = static_cast<int>(resolutionsFor(width, height));

    Messages messages;
    Codec codec(opj_create_compress(OPJ_CODEC_JP2));
    if (!codec)
        return {{}, "JPEG 2000: no encoder"};
    installHandlers(codec.get(), messages);
    if (!opj_setup_encoder(codec.get(), &settings, target.get()))
        return {{}, failure("setting up the encoder", messages)};
    // Threads are set between setting up the codec and starting the compression, as OpenJPEG
    // requires. The count is held between 1 and 8.
    if (opj_has_thread_support())
        opj_codec_set_threads(codec.get(), std::max(1, std::min(opj_get_num_cpus(), 8)));

    // Declared before the stream that points to it, so the stream is destroyed first on every
    // early return.
    OutputBuffer out;
    Stream stream(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE));
    if (!stream)
        return {{}, "JPEG 2000: out of memory for the output"};
    // The null is the function that would free the user data; the buffer is a local here, so the
    // stream must not free it.
    opj_stream_set_user_data(stream.get(), &out, nullptr);
    opj_stream_set_write_function(stream.get(), &writeOut);
    opj_stream_set_skip_function(stream.get(), &skipOut);
    opj_stream_set_seek_function(stream.get(), &seekOut);
    if (!opj_start_compress(codec.get(), target.get(), stream.get()))
        return {{}, failure("starting", messages)};
    if (!opj_encode(codec.get(), stream.get()))
        return {{}, failure("encoding", messages)};
    if (!opj_end_compress(codec.get(), stream.get()))
        return {{}, failure("finishing", messages)};
    stream.reset(); // flushes what the stream still buffers
    return {std::move(out.bytes), {}};
}

namespace {

// The tiles times components the codestream's size marker (SIZ, right after its start, in a
// JP2 file inside its codestream box) declares; 0 when it does not tell.
long long declaredTileComponents(const QByteArray& bytes)
{
    const qsizetype at = bytes.indexOf(QByteArray("\xff\x4f\xff\x51", 4));
    // Requires 40 bytes after the four matched ones; the fields read below end within the first
    // 38.
    if (at < 0 || at + 4 + 40 > bytes.size())
        return 0;
    // Reads a big-endian number at an offset counted from just after the four matched bytes. The
    // bytes 00 00 01 00 give 256.
    const auto number = [&](qsizetype offset, int size) {
        unsigned long long v = 0;
        for (int i = 0; i < size; ++i)
            v = (v << 8) | static_cast<std::uint8_t>(bytes[at + 4 + offset + i]);
        return v;
    };
    // Lsiz Rsiz Xsiz Ysiz XOsiz YOsiz XTsiz YTsiz XTOsiz YTOsiz Csiz
    const unsigned long long width = number(4, 4), height = number(8, 4), tileWidth = number(20, 4),
                             tileHeight = number(24, 4), tileX = number(28, 4), tileY = number(32, 4),
                             components = number(36, 2);
    // Excludes division by zero and unsigned subtractions that would wrap. The 0 passes decode's
    // tile limit, which leaves judging such a header to the library.
    if (tileWidth == 0 || tileHeight == 0 || width <= tileX || height <= tileY)
        return 0;
    // Rounds up, since a partly covered tile counts whole: 1000 pixels in tiles of 256 make 4
    // across, and a square picture of that size with 3 components gives 4 * 4 * 3 = 48.
    const unsigned long long across = (width - tileX + tileWidth - 1) / tileWidth;
    const unsigned long long down = (height - tileY + tileHeight - 1) / tileHeight;
    // Each factor is below 2^32 and the components below 2^16: past the bound, say so at once.
    if (across > 0xFFFFFFull / (down ? down : 1))
        return maxDecodedTileComponents + 1;
    // across * down is below 2^24 by now, so multiplying by a 16-bit component count cannot
    // overflow 64 bits.
    return static_cast<long long>(std::min(across * down * components, 0x7FFFFFFFull));
}

} // namespace

DecodedImage decode(const QByteArray& bytes)
{
    if (!looksLikeJpeg2000(bytes))
        return {{}, "JPEG 2000: not a JP2 file or codestream"};
    if (const long long tiles = declaredTileComponents(bytes); tiles > maxDecodedTileComponents)
        return {{}, "JPEG 2000: the picture declares too many tiles (" + std::to_string(tiles)
                        + " tiles times components, more than " + std::to_string(maxDecodedTileComponents) + ")"};
    // The signature check above has passed, so anything that is not a JP2 file begins as a bare
    // codestream and needs the other decoder.
    const bool jp2 = bytes.size() >= static_cast<qsizetype>(sizeof jp2Signature) &&
                     std::memcmp(bytes.constData(), jp2Signature, sizeof jp2Signature) == 0;

    Messages messages;
    Codec codec(opj_create_decompress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
    if (!codec)
        return {{}, "JPEG 2000: no decoder"};
    installHandlers(codec.get(), messages);
    opj_dparameters_t settings;
    opj_set_default_decoder_parameters(&settings);
    if (!opj_setup_decoder(codec.get(), &settings))
        return {{}, failure("setting up the decoder", messages)};
    if (opj_has_thread_support())
        opj_codec_set_threads(codec.get(), std::max(1, std::min(opj_get_num_cpus(), 8)));

    InputBuffer in{&bytes, 0};
    Stream stream(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE));
    if (!stream)
        return {{}, "JPEG 2000: out of memory for the input"};
    opj_stream_set_user_data(stream.get(), &in, nullptr);
    // A stream over memory has no size of its own, so OpenJPEG has to be told how much input there
    // is.
    opj_stream_set_user_data_length(stream.get(), static_cast<OPJ_UINT64>(bytes.size()));
    opj_stream_set_read_function(stream.get(), &readIn);
    opj_stream_set_skip_function(stream.get(), &skipIn);
    opj_stream_set_seek_function(stream.get(), &seekIn);

    // Image takes ownership only once the header has been read; on failure the raw pointer is
    // destroyed by hand.
    opj_image_t* header = nullptr;
    if (!opj_read_header(stream.get(), codec.get(), &header)) {
        opj_image_destroy(header);
        return {{}, failure("reading the header", messages)};
    }
    Image image(header);
    // The coordinates are unsigned, so this order check also keeps the subtractions for the area
    // from wrapping.
    if (!image || image->numcomps == 0 || image->x1 <= image->x0 || image->y1 <= image->y0)
        return {{}, "JPEG 2000: the picture has no pixels"};
    const long long area =
        static_cast<long long>(image->x1 - image->x0) * static_cast<long long>(image->y1 - image->y0);
    if (area > maxDecodedPixels)
        return {{}, "JPEG 2000: the picture is too large (" + std::to_string(area) + " pixels)"};
    if (!opj_decode(codec.get(), stream.get(), image.get()) || !opj_end_decompress(codec.get(), stream.get()))
        return {{}, failure("decoding", messages)};

    // The first component sets the grid; the others (which may be subsampled) are sampled
    // at the matching place.
    const OPJ_UINT32 used = std::min<OPJ_UINT32>(image->numcomps, 4);
    // Rules out what sample and eightBit cannot handle: missing data, empty planes, a zero step to
    // divide by, or a precision outside 1 to 31.
    for (OPJ_UINT32 c = 0; c < used; ++c) {
        const opj_image_comp_t& comp = image->comps[c];
        if (!comp.data || comp.w == 0 || comp.h == 0 || comp.dx == 0 || comp.dy == 0 || comp.prec < 1 ||
            comp.prec > 31)
            return {{}, "JPEG 2000: a component of the picture is unusable"};
    }
    // The output takes its size from component 0, which can differ from the area checked above
    // when that component is subsampled, so the limit is applied again.
    const opj_image_comp_t& base = image->comps[0];
    if (static_cast<long long>(base.w) * static_cast<long long>(base.h) > maxDecodedPixels)
        return {{}, "JPEG 2000: the picture is too large"};
    const int width = static_cast<int>(base.w);
    const int height = static_cast<int>(base.h);
    // One component is grey, two are grey with alpha, three are colour and four are colour with
    // alpha; further ones are ignored. The alpha plane is therefore always the last one used.
    const bool colour = used >= 3;
    const bool alpha = used == 2 || used == 4;
    const bool ycc = colour && image->color_space == OPJ_CLRSPC_SYCC;

    QImage out(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (out.isNull())
        return {{}, "JPEG 2000: out of memory for the picture"};
    // Maps an output pixel to the component's own grid. With a base step of 1 and a component step
    // of 2, x = 5 reads column 2. The minimum keeps the index inside a plane that is smaller than
    // expected, and 64-bit arithmetic keeps the products from overflowing.
    auto sample = [&](OPJ_UINT32 c, int x, int y) {
        const opj_image_comp_t& comp = image->comps[c];
        const auto cx = std::min<unsigned long long>(
            static_cast<unsigned long long>(x) * base.dx / comp.dx, comp.w - 1);
        const auto cy = std::min<unsigned long long>(
            static_cast<unsigned long long>(y) * base.dy / comp.dy, comp.h - 1);
        return eightBit(comp.data[cy * comp.w + cx], comp);
    };
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < width; ++x) {
            int r, g, b;
            if (colour) {
                r = sample(0, x, y);
                g = sample(1, x, y);
                b = sample(2, x, y);
                if (ycc) {
                    // Chroma is stored around 128, and adding 0.5 rounds positive results. Y = 100
                    // with chroma samples 128 and 228 gives red 240, green 29 and blue 100; the
                    // clamps catch sums outside 0 to 255.
                    const double Y = r, cb = g - 128.0, cr = b - 128.0;
                    r = std::clamp(static_cast<int>(Y + 1.402 * cr + 0.5), 0, 255);
                    g = std::clamp(static_cast<int>(Y - 0.344136 * cb - 0.714136 * cr + 0.5), 0, 255);
                    b = std::clamp(static_cast<int>(Y + 1.772 * cb + 0.5), 0, 255);
                }
            } else {
                r = g = b = sample(0, x, y);
            }
            const int a = alpha ? sample(used - 1, x, y) : 255;
            line[x] = qRgba(r, g, b, a);
        }
    }
    return {std::move(out), {}};
}

} // namespace platform::jpeg2000
