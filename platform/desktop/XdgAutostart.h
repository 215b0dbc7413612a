#pragma once
// LoginItems as XDG autostart entries: one "<name>.desktop" file per item in the user's
// autostart folder. The Exec line quotes the executable by the Desktop Entry rules, so any
// path (spaces, quotes, '%', '$', backslashes, newlines) starts exactly that program; an item
// with an environment starts it through env: Exec=env NAME=value "/path/to/program", or, for a
// path holding '=' (which env would take for another assignment), through a shell that starts
// its $0: Exec=env NAME=value /bin/sh -c "exec \"\$0\"" "/path/with=sign/program".
#include "platform/desktop/LoginItems.h"

#include <optional>
#include <string>
#include <vector>

namespace platform {

class XdgAutostart final : public LoginItems {
public:
    // The folder to keep the entries in; empty: $XDG_CONFIG_HOME/autostart, or
    // $HOME/.config/autostart when XDG_CONFIG_HOME is unset or not absolute.
    explicit XdgAutostart(std::string folder = {});

    const std::string& folder() const { return folder_; }

    std::vector<LoginItem> items() const override;
    bool contains(const std::string& executable) const override;
    LoginItemResult add(const std::string& name, const std::string& executable,
                        const std::vector<std::string>& environment = {}) override;
    LoginItemResult remove(const std::string& executable) override;

    // The Exec value (before the key file's own escaping) that starts `program` with no
    // arguments: the path in double quotes, with '"', '`', '$' and '\' escaped by a
    // backslash and '%' doubled.
    static std::string execValue(const std::string& program);
    // The Exec value that starts `program` with no arguments and the environment variables
    // given ("NAME=value") set: env, each assignment (quoted as above when it holds a
    // character the rules reserve), the quoted program, given to /bin/sh as its $0 when the
    // path holds '='. nullopt for an assignment whose name is not a variable name (letters,
    // digits and '_', not starting with a digit).
    static std::optional<std::string> execValue(const std::string& program,
                                                const std::vector<std::string>& environment);
    // The arguments of an Exec value, unquoted; nullopt when the quoting is broken.
    static std::optional<std::vector<std::string>> splitExec(const std::string& exec);

    // The key file's string escaping (\s \n \t \r \\) and its reverse.
    static std::string escapeString(const std::string& value);
    static std::string unescapeString(const std::string& value);

private:
    std::string folder_;
};

} // namespace platform
