// Feeds arbitrary bytes to the picture reader the programs use for files they read back
// (Qt's readers for PNG, JPEG, BMP, GIF, TIFF, ...; our JPEG 2000 reader for its signatures).
// It must answer a picture or an error, never both and never neither.
#include "platform/desktop/ImageFileWriter.h"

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
    const platform::DecodedImage decoded = platform::decodeImage(bytes);
    if (decoded.error.empty() == decoded.image.isNull())
        std::abort();
    return 0;
}
