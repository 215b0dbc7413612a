#include "platform/foundation/ProgramExit.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/Services.h"

#include <cstdlib>
#include <string>

namespace platform {

namespace {

class StandardProgramExit final : public ProgramExit {
public:
    void exit(int status, std::string_view reason) override
    {
        log::info("program ends (status " + std::to_string(status) + "): " + std::string(reason));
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
