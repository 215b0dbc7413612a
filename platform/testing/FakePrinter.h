#pragma once
// Test backend of Printer: records every request (paper size in points, orientation, the
// picture) and answers printed, cancelled (the user closed the panel) or a failure.
#include "platform/desktop/Printer.h"

#include <vector>

namespace platform::testing {

class FakePrinter final : public Printer {
public:
    PrintResult print(const PrintRequest& request) override
    {
        requests_.push_back(request);
        return answer_;
    }

    // The answer of the next print calls (printed by default).
    void setAnswer(PrintResult answer) { answer_ = std::move(answer); }
    const std::vector<PrintRequest>& requests() const { return requests_; }

private:
    PrintResult answer_{PrintResult::Status::Printed, {}};
    std::vector<PrintRequest> requests_;
};

} // namespace platform::testing
