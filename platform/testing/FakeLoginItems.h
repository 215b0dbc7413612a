#pragma once
// Test backend of LoginItems: items kept in memory.
#include "platform/desktop/LoginItems.h"

namespace platform::testing {

class FakeLoginItems final : public LoginItems {
public:
    std::vector<LoginItem> items() const override { return items_; }
    bool contains(const std::string& executable) const override;
    LoginItemResult add(const std::string& name, const std::string& executable,
                        const std::vector<std::string>& environment = {}) override;
    LoginItemResult remove(const std::string& executable) override;

    // The next add and remove calls fail with this message (empty: they succeed again).
    void setFailure(std::string error) { failure_ = std::move(error); }
    // An item as the user may have left it (for instance switched off).
    void insert(LoginItem item) { items_.push_back(std::move(item)); }
    int addCalls() const { return addCalls_; }

private:
    std::vector<LoginItem> items_;
    std::string failure_;
    int addCalls_ = 0;
};

} // namespace platform::testing
