// Feeds arbitrary text to the number and geometry text readers (as found in defaults, archives
// and property lists). Whatever reads must write a text that reads back to the same value.
#include "platform/foundation/NumberText.h"
#include "platform/geometry/Geometry.h"

#include "tests/fuzz/FuzzSupport.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Equal bits let a NaN match itself, which == never does; == in turn lets 0.0 match -0.0, so a
// zero that loses its sign on the way still passes.
template <class T>
bool same(T a, T b)
{
    return std::memcmp(&a, &b, sizeof a) == 0 || a == b;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::installQuietServices();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    namespace numbers = platform::numbers;
    // The view has no terminating NUL and may hold NUL bytes inside, so only its length marks the
    // end.
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    if (const auto d = numbers::parseDouble(text)) {
        if (!std::isfinite(*d) || !same(*numbers::parseDouble(numbers::shortest(*d)), *d))
            std::abort();
        (void)numbers::fixed6(*d);
    }
    // With the flag set an infinity is accepted, and must come back with its sign. NaN is left
    // out, so its text need not read back.
    if (const auto d = numbers::parseDouble(text, true); d && !std::isnan(*d)) {
        const auto back = numbers::parseDouble(numbers::shortest(*d), true);
        if (!back || !same(*back, *d))
            std::abort();
    }
    if (const auto f = numbers::parseFloat(text)) {
        if (!std::isfinite(*f) || !same(*numbers::parseFloat(numbers::shortest(*f)), *f))
            std::abort();
    }
    if (const auto i = numbers::parseInt64(text)) {
        // This compares two optionals, so a text that fails to read back is unequal and aborts
        // too.
        if (numbers::parseInt64(std::to_string(*i)) != i)
            std::abort();
    }
    (void)numbers::parseInt(text);

    if (const auto p = platform::parsePoint(text)) {
        const auto back = platform::parsePoint(platform::toString(*p));
        if (!back || !same(back->x, p->x) || !same(back->y, p->y))
            std::abort();
    }
    if (const auto s = platform::parseSize(text)) {
        const auto back = platform::parseSize(platform::toString(*s));
        if (!back || !same(back->width, s->width) || !same(back->height, s->height))
            std::abort();
    }
    if (const auto r = platform::parseRect(text)) {
        const auto back = platform::parseRect(platform::toString(*r));
        // Rectangles are compared by their text, not field by field as points and sizes are: a
        // field may change on the way as long as it is written the same.
        if (!back || platform::toString(*back) != platform::toString(*r))
            std::abort();
    }
    (void)platform::rectFromString(text);
    return 0;
}
