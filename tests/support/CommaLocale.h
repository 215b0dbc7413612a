#pragma once
// Switches the C locale to one whose decimal separator is a comma for the scope, so tests can
// prove that number text does not follow the C locale. Answers active() == false when the
// machine has no such locale (the test then skips).
#include <clocale>
#include <string>

namespace testsupport {

class CommaLocale {
public:
    CommaLocale()
    {
        const char* current = std::setlocale(LC_ALL, nullptr);
        saved_ = current ? current : "C";
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8", "ru_RU.UTF-8"}) {
            if (std::setlocale(LC_ALL, name)) {
                const std::lconv* conv = std::localeconv();
                if (conv && conv->decimal_point && std::string(conv->decimal_point) == ",") {
                    active_ = true;
                    return;
                }
            }
        }
        std::setlocale(LC_ALL, saved_.c_str());
    }
    ~CommaLocale() { std::setlocale(LC_ALL, saved_.c_str()); }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    bool active() const { return active_; }

private:
    std::string saved_;
    bool active_ = false;
};

} // namespace testsupport
