#pragma once
// The end of a worker thread that a stop or a close waits for.
#include <thread>

namespace tessivane {

// Joins `thread`; when the calling thread is that thread itself (a worker whose own run ends
// it), lets it go instead.
inline void joinUnlessCurrent(std::thread& thread)
{
    if (!thread.joinable())
        return;
    if (thread.get_id() != std::this_thread::get_id())
        thread.join();
    else
        thread.detach();
}

} // namespace tessivane
