/*
 * Builds the exception for programming errors and the guard that ends one operation on it.
 * runGuarded logs a ProgrammingError or a failed allocation and answers false; other exceptions
 * pass through to its caller.
 */
#include "platform/foundation/ProgrammingError.h"

#include "platform/foundation/Log.h"

#include <new>

namespace platform {

std::string_view sourceBaseName(std::string_view path)
{
    const auto slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The base class is initialised first and copies the message into its what() text, so the message
// can be moved into the member only afterwards.
ProgrammingError::ProgrammingError(std::string message, std::string_view sourceFile, int line)
    : std::logic_error(message + " (" + std::string(sourceBaseName(sourceFile)) + ")")
    , message_(std::move(message))
    , sourceFile_(sourceBaseName(sourceFile))
    , line_(line)
{
}

void throwProgrammingError(std::string message, const char* file, int line)
{
    // A null file name becomes an empty one, because a string_view cannot be built from a null
    // pointer.
    throw ProgrammingError(std::move(message), file ? file : "", line);
}

bool runGuarded(std::string_view operation, const std::function<void()>& body)
{
    try {
        body();
        return true;
    } catch (const ProgrammingError& e) {
        log::error(std::string(operation) + ": " + e.message() + " in " + e.sourceFile() + ":" +
                   std::to_string(e.line()));
        return false;
    } catch (const std::bad_alloc&) {
        log::error(std::string(operation) + ": ended, out of memory");
        return false;
    }
}

} // namespace platform
