#pragma once
// Test backends of the foundation services that need no folder of their own.
#include "platform/foundation/Log.h"
#include "platform/foundation/ProgramExit.h"

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform::testing {

// Records the exit the program asked for instead of ending the process.
class RecordingProgramExit final : public ProgramExit {
public:
    void exit(int status, std::string_view reason) override;
    std::optional<int> status() const;
    std::string reason() const;
    int calls() const;

private:
    mutable std::mutex mutex_;
    std::optional<int> status_;
    std::string reason_;
    int calls_ = 0;
};

// Keeps every log line for inspection.
class CapturingLogSink final : public LogSink {
public:
    struct Line {
        LogLevel level;
        std::string text;
    };
    void write(LogLevel level, std::string_view line) override;
    std::vector<Line> lines() const;
    bool contains(std::string_view fragment) const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<Line> lines_;
};

} // namespace platform::testing
