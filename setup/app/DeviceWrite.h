#pragma once
// A write of several device commands that reaches the device whole or is said not to: each
// command is checked as it goes, and the first one the device did not take ends the write
// (nothing after it is sent, not even the settings save). On the thread that sends.
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

namespace tessivane {

class EventGeneratorVQ3;

class DeviceWrite {
public:
    // `what` names the write in the log line ("The touch profile").
    DeviceWrite(EventGeneratorVQ3& link, std::string what);

    // Sends one command through `call` unless an earlier one was not taken, and answers whether
    // every command so far was taken. A call may answer false when it had nothing to send (a
    // table without the entry); that is no failure.
    template <typename Call>
    bool send(const char* command, Call&& call)
    {
        if (!missed_.empty())
            return false;
        if constexpr (std::is_void_v<std::invoke_result_t<Call>>) {
            std::forward<Call>(call)();
        } else if (!std::forward<Call>(call)()) {
            return true;
        }
        return check(command);
    }

    // A read the write depends on: when it was not answered (`answered` false), nothing of the
    // write is sent from then on. Answers `answered` unless an earlier part failed.
    bool read(const char* what, bool answered);

    bool whole() const { return missed_.empty(); }
    // The part that failed was a read: nothing after it was sent.
    bool readMissed() const { return readMissed_; }
    // A part was lost to the device (not to the program's end or the device's removal).
    bool refused() const { return !missed_.empty() && !gone_; }
    // The first command the device did not take ("" while whole).
    const std::string& missed() const { return missed_; }
    std::string reason() const;
    // Ends the write: a write that lost a part is logged, and `failed` tells the user, unless
    // the part was not sent because the program ends or the device is gone (a removal says so
    // on its own). Answers whole().
    bool finish(const std::function<void(const std::string& reason)>& failed) const;
    // The same, with `readFailed` told in place of `failed` when the part lost was a read.
    bool finish(const std::function<void(const std::string& reason)>& failed,
                const std::function<void(const std::string& reason)>& readFailed) const;

private:
    bool check(const char* command);

    EventGeneratorVQ3& link_;
    std::string what_;
    std::string missed_;
    bool gone_ = false;
    bool readMissed_ = false;
};

} // namespace tessivane
