/*
 * Keeps the outcome of a write made of several device commands. The first command not taken, or
 * read not answered, is recorded in missed_, and from then on send() and read() pass nothing more
 * to the device. After each command check() asks the link about the last one, so a refusal is tied
 * to the command just sent. finish() belongs at the end: it reports success, logs a lost device,
 * or logs the reason and hands it to a callback.
 */
#include "setup/app/DeviceWrite.h"

#include "setup/device/EventGeneratorVQ3.h"

#include "platform/foundation/Log.h"

namespace tessivane {

DeviceWrite::DeviceWrite(EventGeneratorVQ3& link, std::string what) : link_(link), what_(std::move(what)) {}

bool DeviceWrite::check(const char* command)
{
    if (link_.lastCommandAccepted())
        return true;
    missed_ = command;
    // Without an open link (the device is gone or not up yet), or once the program ends, the
    // write was not the device's to take.
    gone_ = link_.linkEnding() || link_.HidStart() == 0;
    return false;
}

bool DeviceWrite::read(const char* what, bool answered)
{
    // The earlier failure stays the recorded one, even when this read was answered.
    if (!missed_.empty())
        return false;
    if (answered)
        return true;
    missed_ = what;
    readMissed_ = true;
    gone_ = link_.linkEnding() || link_.HidStart() == 0;
    return false;
}

std::string DeviceWrite::reason() const
{
    if (readMissed_)
        return what_ + " not written: the device did not answer the read of " + missed_ + "; nothing was sent on its strength.";
    return what_ + " not written whole: the device did not take " + missed_ + "; nothing after it was sent.";
}

bool DeviceWrite::finish(const std::function<void(const std::string& reason)>& failed) const
{
    return finish(failed, failed);
}

bool DeviceWrite::finish(const std::function<void(const std::string& reason)>& failed,
                         const std::function<void(const std::string& reason)>& readFailed) const
{
    if (whole())
        return true;
    if (gone_) {
        platform::log::info(what_ + " not written: the program ends or the device is gone.");
        return false;
    }
    const std::string why = reason();
    platform::log::error(why);
    // An empty callback is allowed: the reason is then only logged.
    if (const auto& tell = readMissed_ ? readFailed : failed)
        tell(why);
    return false;
}

} // namespace tessivane
