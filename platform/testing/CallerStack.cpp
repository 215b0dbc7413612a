/*
 * Turns return addresses into readable function names. callerStack() collects the addresses of its
 * own thread and passes the wanted part to frameNames(), which names them one by one, so stored
 * addresses can also be named later.
 */
#include "platform/testing/CallerStack.h"

#include <QCoreApplication>
#include <QThread>

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace platform::testing {

bool onApplicationThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

namespace {

std::string frameName(void* address)
{
    Dl_info info{};
    if (dladdr(address, &info) && info.dli_sname) {
        int status = 0;
        // The demangler allocates its result with malloc, hence std::free. A plain C name does not
        // demangle and is returned as it stands.
        std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status),
                                                         std::free);
        return status == 0 && demangled ? std::string(demangled.get()) : std::string(info.dli_sname);
    }
    char text[64];
    const auto base = reinterpret_cast<std::uintptr_t>(info.dli_fbase);
    // An address 0x1a2b into /usr/lib/libfoo.so reads "libfoo.so+0x1a2b". A module name without a
    // slash is kept whole, since npos + 1 is 0.
    std::snprintf(text, sizeof text, "+0x%zx", static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(address) - base));
    const std::string module = info.dli_fname ? info.dli_fname : "?";
    return module.substr(module.find_last_of('/') + 1) + text;
}

} // namespace

std::vector<std::string> callerStack(int skip, int depth)
{
    constexpr int kMaxFrames = 128;
    void* frames[kMaxFrames];
    // Frame 0 is this function. With skip 2 and depth 3, first is 3 and wanted is 6, so frames 3
    // to 5 are named; negative arguments count as 0, and skipped frames use up part of the 128.
    const int first = 1 + (skip > 0 ? skip : 0);
    const int wanted = first + (depth > 0 ? depth : 0);
    const int count = backtrace(frames, wanted < kMaxFrames ? wanted : kMaxFrames);
    return count > first ? frameNames(frames + first, count - first) : std::vector<std::string>{};
}

std::vector<std::string> frameNames(void* const* frames, int count)
{
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.push_back(frameName(frames[i]));
    return names;
}

} // namespace platform::testing
