// Feeds arbitrary pairs of a sent command and the device's reply (64 bytes each) to the reply
// parser that fills the read-back values (registers, firmware record, projector features,
// gain-table chunk, mask read-back), and reads the firmware record back. A firmware that does
// not fit would end the program: here that call is ignored.
#include "setup/device/EventGeneratorVQ3CommandSet.h"
#include "setup/device/LinkState.h"

#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::installQuietServices();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzsupport::Bytes in(data, size);
    tessivane::commands::resetReadBack();
    tessivane::link::transport.maskValid = in.byte() & 1;
    do {
        platform::HidReport command{};
        platform::HidReport reply{};
        for (auto& b : command)
            b = in.byte();
        for (auto& b : reply)
            b = in.byte();
        tessivane::commands::parseCommandReply(command, reply);
    } while (in.left() > 0);
    const tessivane::commands::ReadBack values = tessivane::commands::readBack();
    (void)tessivane::commands::firmwareVersion(values.firmwareArea);
    return 0;
}
