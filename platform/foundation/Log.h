#pragma once
// Program log: diagnostic lines to standard output, failures also to the system log.
#include <memory>
#include <string>
#include <string_view>

namespace platform {

enum class LogLevel { Debug, Info, Warning, Error };

// Where log lines go. The default writes to stdout and, for errors, to syslog(3).
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void write(LogLevel level, std::string_view line) = 0;

    static std::unique_ptr<LogSink> makeDefault();
};

namespace log {
void write(LogLevel level, std::string_view line);
inline void debug(std::string_view line) { write(LogLevel::Debug, line); }
inline void info(std::string_view line) { write(LogLevel::Info, line); }
inline void warning(std::string_view line) { write(LogLevel::Warning, line); }
inline void error(std::string_view line) { write(LogLevel::Error, line); }
} // namespace log

const char* logLevelName(LogLevel level);

} // namespace platform
