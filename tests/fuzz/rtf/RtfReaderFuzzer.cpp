// Feeds arbitrary bytes to the RTF reader. It must answer a document or an error, never both
// and never neither; a document it reads must write RTF that reads back and writes the same
// text again.
#include "platform/foundation/Log.h"
#include "platform/foundation/Rtf.h"
#include "platform/foundation/Services.h"

#include <QGuiApplication>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

// The reader's notes (an unknown code page) would flood the fuzzer's output.
class QuietLog final : public platform::LogSink {
public:
    void write(platform::LogLevel, std::string_view) override {}
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QuietLog quiet;
    static platform::Services::Override<platform::LogSink> useQuiet(quiet);
    // Text documents resolve fonts: a GUI application without a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const platform::rtf::ReadResult read = platform::rtf::read(text);
    if (read.ok() != read.error.empty())
        std::abort();
    if (!read.ok())
        return 0;
    const std::string written = platform::rtf::write(*read.document);
    for (const char c : written)
        if (static_cast<unsigned char>(c) > 126)
            std::abort();
    const platform::rtf::ReadResult again = platform::rtf::read(written);
    if (!again.ok()) {
        std::fprintf(stderr, "written RTF does not read: %s\n", again.error.c_str());
        std::abort();
    }
    if (platform::rtf::write(*again.document) != written) {
        std::fprintf(stderr, "RTF changes on the second trip:\n%s\n", written.c_str());
        std::abort();
    }
    return 0;
}
