#pragma once
// A programming error ("assert failed. tool id error", "Subclass should implement this
// method"): thrown as an exception that carries the message and the base name of the source
// file, caught at the boundary of the user's operation and logged there.
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

class ProgrammingError : public std::logic_error {
public:
    ProgrammingError(std::string message, std::string_view sourceFile, int line = 0);

    const std::string& message() const { return message_; }
    // Base name of the source file, e.g. "ZQGraphic.cpp".
    const std::string& sourceFile() const { return sourceFile_; }
    int line() const { return line_; }

private:
    std::string message_;
    std::string sourceFile_;
    int line_;
};

// Base name of a path ("a/b/ZQGraphic.cpp" -> "ZQGraphic.cpp").
std::string_view sourceBaseName(std::string_view path);

// Runs one user operation; a ProgrammingError it throws is logged with the operation's name
// and swallowed, and so is a memory allocation that failed (outside content that asked for
// more than there is ends that operation, not the program). Answers false when the operation
// was ended by an error.
bool runGuarded(std::string_view operation, const std::function<void()>& body);

[[noreturn]] void throwProgrammingError(std::string message, const char* file, int line);

} // namespace platform

// Throws a ProgrammingError carrying this file's name when the condition fails.
#define PLATFORM_ASSERT(condition, message)                                              \
    do {                                                                                 \
        if (!(condition))                                                                \
            ::platform::throwProgrammingError((message), __FILE__, __LINE__);            \
    } while (false)

#define PLATFORM_FAIL(message) ::platform::throwProgrammingError((message), __FILE__, __LINE__)

// Throws a ProgrammingError naming `file` (a class's own source file name) where the check
// stands in another file of the same class.
#define PLATFORM_FAIL_AS(file, message) ::platform::throwProgrammingError((message), (file), __LINE__)
