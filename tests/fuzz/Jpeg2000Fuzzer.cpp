// Feeds arbitrary bytes to our JPEG 2000 reader (JP2 box file or raw codestream). It must
// answer a picture or an error, never both and never neither.
#include "platform/desktop/Jpeg2000Codec.h"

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
    const platform::DecodedImage decoded = platform::jpeg2000::decode(bytes);
    if (decoded.error.empty() == decoded.image.isNull())
        std::abort();
    return 0;
}
