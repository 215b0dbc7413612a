#pragma once
// The user's login items: programs the desktop starts when the user logs in.
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct LoginItem {
    std::string file;       // where the item is kept (an autostart entry's path)
    std::string executable; // the program it starts, resolved to an absolute path when it can be
    bool hidden = false;    // present but switched off by the user
    // What the item sets in the program's environment before it starts it ("NAME=value").
    std::vector<std::string> environment;
};

struct LoginItemResult {
    std::string error; // empty on success
    bool ok() const { return error.empty(); }
};

class LoginItems {
public:
    virtual ~LoginItems() = default;

    // Every item, in a stable order (by file name).
    virtual std::vector<LoginItem> items() const = 0;

    // Whether an item starts this executable. An item the user switched off counts: it must
    // not be added again behind the user's back.
    virtual bool contains(const std::string& executable) const = 0;

    // Adds an item named `name` that starts the executable (without arguments), with the
    // environment variables given ("NAME=value") set for it; an item of that name is
    // replaced. The name is a plain file name (letters, digits, '.', '-', '_').
    virtual LoginItemResult add(const std::string& name, const std::string& executable,
                                const std::vector<std::string>& environment = {}) = 0;

    // Removes every item that starts the executable. Removing nothing is not an error.
    virtual LoginItemResult remove(const std::string& executable) = 0;

    // XDG autostart entries in $XDG_CONFIG_HOME/autostart (default ~/.config/autostart).
    static std::unique_ptr<LoginItems> makeDefault();
};

} // namespace platform
