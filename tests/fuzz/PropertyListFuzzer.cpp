// Feeds arbitrary bytes to the property-list reader. Whatever it accepts must write, and the
// written text must read back to a tree that writes the same text again.
#include "platform/foundation/PropertyList.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const platform::PropertyListReadResult read = platform::parsePropertyList(bytes);
    if (!read.ok()) {
        if (read.error.empty() || !read.value.isNull())
            std::abort();
        return 0;
    }
    const platform::PropertyListWriteResult written = platform::serializePropertyList(read.value);
    if (!written.ok)
        std::abort(); // the reader accepted something the writer cannot carry
    const platform::PropertyListReadResult again = platform::parsePropertyList(written.text);
    if (!again.ok())
        std::abort();
    if (platform::serializePropertyList(again.value).text != written.text)
        std::abort();
    return 0;
}
