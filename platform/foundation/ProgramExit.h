#pragma once
// Ending the program. The real backend logs the reason and calls std::exit; the test backend
// only records the call, so callers must return after asking for the exit.
#include <memory>
#include <string_view>

namespace platform {

class ProgramExit {
public:
    virtual ~ProgramExit() = default;
    virtual void exit(int status, std::string_view reason) = 0;

    static std::unique_ptr<ProgramExit> makeDefault();
};

// Shorthand for Services::get<ProgramExit>().exit(...).
void exitProgram(int status, std::string_view reason);

} // namespace platform
