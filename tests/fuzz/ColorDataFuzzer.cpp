// Feeds arbitrary bytes as a stored colour from the defaults. A colour that reads must have
// components in 0..1 and write data that reads back to the same colour.
#include "annotation/app/myColorSupport.h"

#include "tests/fuzz/FuzzSupport.h"

#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::installQuietServices();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const platform::PropertyList::Data bytes(data, data + size);
    const std::optional<platform::Color> color = quillray::colorFromData(bytes);
    if (!color)
        return 0;
    for (const float c : {color->r, color->g, color->b, color->a})
        if (!(c >= 0.0f && c <= 1.0f))
            std::abort();
    const std::optional<platform::Color> again = quillray::colorFromData(quillray::colorData(*color));
    if (!again || !(*again == *color))
        std::abort();
    return 0;
}
