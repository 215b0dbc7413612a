// Feeds arbitrary bytes to the picture readers the picture helper runs for outside pictures
// (Qt's readers for PNG, JPEG, BMP, GIF, MNG, TIFF, ...; our JPEG 2000 reader for its
// signatures), here in the fuzzer's own process, so that its memory limit reports an input
// whose decoding costs more than a piece of outside content may. It must answer a picture or
// an error, never both and never neither.
#include "platform/desktop/Jpeg2000Codec.h"
#include "platform/desktop/PictureDecoder.h"

#include "tests/fuzz/FuzzSupport.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzsupport::startOffscreenApplication(argc, argv);
    fuzzsupport::installQuietServices();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (platform::jpeg2000::looksLikeJpeg2000(bytes)) {
        const platform::DecodedImage decoded = platform::jpeg2000::decode(bytes);
        if (decoded.error.empty() == decoded.image.isNull())
            std::abort();
        return 0;
    }
    platform::PictureRequest request;
    request.autoTransform = false;
    request.ownResource = true; // the helper's readers, in this process
    const platform::DecodedPicture decoded = platform::decodePictureData(bytes, request);
    if (decoded.error.empty() == decoded.image.isNull())
        std::abort();
    return 0;
}
