/*
 * Prints each line with its level to standard output and copies errors to syslog; log::write()
 * passes lines to whichever LogSink Services hands out.
 */
#include "platform/foundation/Log.h"

#include "platform/foundation/Services.h"

#include <syslog.h>

#include <cstdio>
#include <mutex>

namespace platform {

namespace {

class StandardLogSink final : public LogSink {
public:
    void write(LogLevel level, std::string_view line) override
    {
        // Held over both outputs, so lines from several threads stay whole and errors keep the
        // same order in each.
        std::lock_guard lock(mutex_);
        // A string_view need not end in a null character, so its length goes along as the
        // precision.
        std::fprintf(stdout, "[%s] %.*s\n", logLevelName(level), static_cast<int>(line.size()), line.data());
        std::fflush(stdout);
        if (level == LogLevel::Error)
            syslog(LOG_ERR, "%.*s", static_cast<int>(line.size()), line.data());
    }

private:
    std::mutex mutex_;
};

} // namespace

std::unique_ptr<LogSink> LogSink::makeDefault()
{
    return std::make_unique<StandardLogSink>();
}

const char* logLevelName(LogLevel level)
{
    switch (level) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
    }
    // Reached only by a value outside the enumeration.
    return "?";
}

void log::write(LogLevel level, std::string_view line)
{
    Services::get<LogSink>().write(level, line);
}

} // namespace platform
