#pragma once
// Shared by the fuzz targets: the services a parser may reach are test backends, so that an
// input neither ends the fuzzer (a "program exit") nor floods its output with log lines.
#include "platform/foundation/Log.h"
#include "platform/foundation/ProgramExit.h"
#include "platform/foundation/Services.h"

#include <QGuiApplication>

#include <cstdlib>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace fuzzsupport {

class QuietLog final : public platform::LogSink {
public:
    void write(platform::LogLevel, std::string_view) override {}
};

class IgnoredExit final : public platform::ProgramExit {
public:
    void exit(int, std::string_view) override {}
};

// Installs the quiet services for the whole run.
inline void installQuietServices()
{
    static QuietLog log;
    static IgnoredExit exit;
    static platform::Services::Override<platform::LogSink> useLog{log};
    static platform::Services::Override<platform::ProgramExit> useExit{exit};
}

// For targets that read pictures or draw: a GUI application without a display, for the run.
inline void startOffscreenApplication(int* argc, char*** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QGuiApplication app(*argc, *argv);
}

// Reads the input front to back; past its end every read gives zeros.
class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::string_view rest()
    {
        const std::string_view r(reinterpret_cast<const char*>(data_) + at_, size_ - at_);
        at_ = size_;
        return r;
    }
    std::size_t left() const { return size_ - at_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

} // namespace fuzzsupport
