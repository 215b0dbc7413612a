#pragma once
// Where a call in a test backend comes from: whether it runs on the application object's
// thread (the interface thread), and the functions that called it.
#include <string>
#include <vector>

namespace platform::testing {

// Whether the calling thread is the thread of the application object; false while there is
// no application object.
bool onApplicationThread();

// The calling thread's callers, innermost first, as demangled names: at most `depth` frames,
// after leaving out the innermost `skip` (this function's own frame is never listed). A frame
// whose function has no exported name (an executable linked without exported symbols) shows
// as its module and address.
std::vector<std::string> callerStack(int skip, int depth);

// The names of the given return addresses, as callerStack() gives them.
std::vector<std::string> frameNames(void* const* frames, int count);

} // namespace platform::testing
