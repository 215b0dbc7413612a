// The device link's mouse-event operations, over its MouseEventInjector.
#include "setup/device/EventGeneratorVQ3.h"

#include "platform/foundation/MainThread.h"
#include "platform/foundation/Services.h"
#include "platform/input/EventPoster.h"

namespace tessivane {

void EventGeneratorVQ3::prepareEventPoster()
{
    // The real poster follows Qt's screens and its uinput device needs a moment before the
    // first event: it is made here, on the main thread, long before the first touch.
    if (platform::isMainThread())
        platform::Services::get<platform::EventPoster>();
}

void EventGeneratorVQ3::postLMouseDown(double x, double y) { mouse_.postLMouseDown(x, y); }
void EventGeneratorVQ3::postLMouseDrag(double x, double y) { mouse_.postLMouseDrag(x, y); }
void EventGeneratorVQ3::postLMouseUp(double x, double y) { mouse_.postLMouseUp(x, y); }
void EventGeneratorVQ3::postRMouseDown(double x, double y) { mouse_.postRMouseDown(x, y); }
void EventGeneratorVQ3::postRMouseUp(double x, double y) { mouse_.postRMouseUp(x, y); }
void EventGeneratorVQ3::postRMouseClick(double x, double y) { mouse_.postRMouseClick(x, y); }
void EventGeneratorVQ3::postMousetest(double x, double y) { mouse_.postMousetest(x, y); }

void EventGeneratorVQ3::mulitiMouseType(double x, double y, int identifier, int type, int count)
{
    mouse_.mulitiMouseType(x, y, identifier, type, count);
}

void EventGeneratorVQ3::SetmouseTest(int value) { mouse_.SetmouseTest(value); }
int EventGeneratorVQ3::postLMouseClick() const { return mouse_.postLMouseClick(); }

// What the release's main-thread call did: the long-press count starts over. Done at once,
// since nothing else of it touches the interface.
void EventGeneratorVQ3::wrapper2() { mouse_.clearHoldCount(); }

} // namespace tessivane
