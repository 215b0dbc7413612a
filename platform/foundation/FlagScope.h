#pragma once
// Sets a flag for a scope and puts its previous value back when the scope ends (also by an
// exception): re-entrancy guards of the main thread.
namespace platform {

class FlagScope {
public:
    explicit FlagScope(bool& flag) : flag_(flag), previous_(flag) { flag_ = true; }
    ~FlagScope() { flag_ = previous_; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& flag_;
    bool previous_;
};

} // namespace platform
