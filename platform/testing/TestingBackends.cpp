/*
 * Keeps exit requests and log lines in memory, each object under its own mutex, so that worker
 * threads can report while a test reads. Readers get copies, which later calls do not change.
 */
#include "platform/testing/TestingBackends.h"

namespace platform::testing {

// Returns to its caller, so code after the request still runs. A second call overwrites status and
// reason; the count alone tells of the first.
void RecordingProgramExit::exit(int status, std::string_view reason)
{
    std::lock_guard lock(mutex_);
    status_ = status;
    reason_ = std::string(reason);
    ++calls_;
}

std::optional<int> RecordingProgramExit::status() const
{
    std::lock_guard lock(mutex_);
    return status_;
}

std::string RecordingProgramExit::reason() const
{
    std::lock_guard lock(mutex_);
    return reason_;
}

int RecordingProgramExit::calls() const
{
    std::lock_guard lock(mutex_);
    return calls_;
}

void CapturingLogSink::write(LogLevel level, std::string_view line)
{
    std::lock_guard lock(mutex_);
    lines_.push_back({level, std::string(line)});
}

std::vector<CapturingLogSink::Line> CapturingLogSink::lines() const
{
    std::lock_guard lock(mutex_);
    return lines_;
}

bool CapturingLogSink::contains(std::string_view fragment) const
{
    std::lock_guard lock(mutex_);
    for (const auto& l : lines_)
        if (l.text.find(fragment) != std::string::npos)
            return true;
    return false;
}

void CapturingLogSink::clear()
{
    std::lock_guard lock(mutex_);
    lines_.clear();
}

} // namespace platform::testing
