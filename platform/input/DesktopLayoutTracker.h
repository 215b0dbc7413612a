#pragma once
// Keeps a copy of the desktop's screen layout that any thread may read. The copy is refreshed
// on the GUI thread whenever Qt reports a screen added, removed or changed, so posting threads
// never touch a QScreen.
#include "platform/input/DesktopLayout.h"

#include <functional>
#include <memory>
#include <mutex>

class QObject;

namespace platform {

class DesktopLayoutTracker {
public:
    // May be made on any thread: the first copy is then taken as soon as the GUI thread runs
    // its event loop (until then the layout is empty). Without a QGuiApplication the layout
    // stays empty.
    DesktopLayoutTracker();
    ~DesktopLayoutTracker();
    DesktopLayoutTracker(const DesktopLayoutTracker&) = delete;
    DesktopLayoutTracker& operator=(const DesktopLayoutTracker&) = delete;

    DesktopLayout snapshot() const;

    // A layout source for the posters that keeps the tracker alive.
    static std::function<DesktopLayout()> source(std::shared_ptr<DesktopLayoutTracker> tracker);

private:
    struct Shared {
        std::mutex mutex;
        DesktopLayout layout;
    };
    // The GUI thread's handlers hold the shared copy, never the tracker, so a tracker that
    // goes away on another thread leaves nothing dangling.
    static void watchScreens(QObject* context, const std::shared_ptr<Shared>& shared);
    static void refresh(Shared& shared);

    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
    QObject* context_ = nullptr; // lives on the GUI thread; deleted there
};

} // namespace platform
