#include "platform/foundation/ProgramExit.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/UserDefaults.h"

#include <cstdlib>
#include <string>

namespace platform {

namespace {

class StandardProgramExit final : public ProgramExit {
public:
    void exit(int status, std::string_view reason) override
    {
        log::info("program ends (status " + std::to_string(status) + "): " + std::string(reason));
        // While the log and the rest are still there for the settings' last write.
        UserDefaults::flushAll();
        std::exit(status);
    }
};

} // namespace

std::unique_ptr<ProgramExit> ProgramExit::makeDefault()
{
    return std::make_unique<StandardProgramExit>();
}

void exitProgram(int status, std::string_view reason)
{
    Services::get<ProgramExit>().exit(status, reason);
}

} // namespace platform
