/*
 * Builds the fixture the controller tests run in: property lists with known values, replaced
 * platform services, and one controller that is made on first use. A test edits the lists if it
 * needs to, gets the controller or the link, and lets work run on the device thread while its own
 * thread plays the main thread. The helpers that hand over work end in settle(), so their results
 * can be checked as soon as they return. Tear-down takes the link and the controller apart in a
 * fixed order, while the fixture still exists.
 */
#include "tests/setup/app/ControllerTestSupport.h"

#include "setup/device/EventGeneratorVQ3CommandSet.h"

#include "setup/device/EventGeneratorVQ3.h"

#include <algorithm>

namespace tessivane::testing {

using platform::PropertyList;

// Stores each unit as one byte, so a value above 255 would lose its high bits.
PropertyList textTable(std::initializer_list<int> units)
{
    PropertyList::Data bytes;
    for (int u : units)
        bytes.push_back(static_cast<std::uint8_t>(u));
    return PropertyList(bytes);
}

namespace {

// The lists hold one entry per edition. Product id 1280 is in the middle of pidTypesum, so tests
// with that device see index 1: "Test Board" from AppNameType, 1280 x 720 from ImageSize.
PropertyList three(PropertyList a, PropertyList b, PropertyList c) { return PropertyList::Array{a, b, c}; }
PropertyList same(PropertyList v) { return three(v, v, v); }

// A profile key: ["pen"][e] and ["touch"]["JX"|"ZAN"][e].
PropertyList profile(PropertyList pen, PropertyList jx, PropertyList zan)
{
    PropertyList touch;
    touch.set("JX", same(jx));
    touch.set("ZAN", same(zan));
    PropertyList key;
    key.set("pen", same(pen));
    key.set("touch", touch);
    return key;
}

// Ten sensitivity levels, two code units each: level L holds (first + L, second + L).
PropertyList thresholdTable(int first, int second)
{
    // The pairs are interleaved: with (40, 1), level 3 is bytes 6 and 7, holding 43 and 4.
    PropertyList::Data bytes;
    for (int level = 0; level < 10; ++level) {
        bytes.push_back(static_cast<std::uint8_t>(first + level));
        bytes.push_back(static_cast<std::uint8_t>(second + level));
    }
    return PropertyList(bytes);
}

} // namespace

PropertyList testVq()
{
    PropertyList vq;
    vq.set("ControlNumberType", 1);
    vq.set("pidTypesum", three(1290, 1280, 1300));
    vq.set("PIDrange", 1296);
    vq.set("LogMessage", 0);
    PropertyList size;
    size.set("IMAGE_WIDTH", three(640, 1280, 1280));
    size.set("IMAGE_HEIGHT", three(480, 720, 720));
    vq.set("ImageSize", size);
    vq.set("manuPatternXY", same(10));
    vq.set("autoPatternXY", same(10));
    vq.set("Calibration_Number", same(9));
    vq.set("fpgaVerMain", same(3));
    vq.set("TessivaneType", same(1));
    vq.set("AppNameType", three(std::string("A"), std::string("Test Board"), std::string("C")));
    vq.set("Projector_with_HDMI3", same(false));
    vq.set("AutoCalibrationNo", same(true));
    PropertyList offset;
    offset.set("x", 20.0);
    offset.set("y", 20.0);
    vq.set("MaskManucalOffset", same(offset));
    for (const char* flag : {"ThisCurtainForJX?", "ThisCurtainForZAN?", "ThisIsLcdProjector?", "HDMI2JXProjector",
                             "ThisIsMarrowfen?", "ThisIsShortFocalProject?"})
        vq.set(flag, same(false));

    // Pen, JX and ZAN get different numbers in these tables, so a value taken from the wrong
    // profile shows up in a test. The three editions share them, so a wrong edition index would
    // not.
    PropertyList quantizer;
    quantizer.set("FixedQuantizerEnable", profile(1, 1, 0));
    PropertyList fixedTouch;
    fixedTouch.set("JX", same(thresholdTable(40, 1)));
    fixedTouch.set("ZAN", same(thresholdTable(60, 2)));
    PropertyList fixed;
    fixed.set("pen", same(thresholdTable(10, 20)));
    fixed.set("touch", fixedTouch);
    quantizer.set("FixedThreshold", fixed);
    quantizer.set("DynamicQuantizerPercentage", profile(50, 60, 70));
    quantizer.set("DynamicMinimumAverage", profile(20, 21, 22));
    vq.set("QuantizerSetting", quantizer);
    vq.set("UpdateExposureTime", profile(300, 400, 500));
    vq.set("ADGADC", profile(8, 9, 10));
    vq.set("AWB", profile(11, 12, 13));
    vq.set("SNRgain", profile(14, 15, 16));
    vq.set("GainMain", profile(17, 18, 19));
    PropertyList background;
    background.set("pen", same(5));
    background.set("touch", same(6));
    vq.set("BackgroundRenoval", background);
    vq.set("Smooth", same(textTable({3, 4})));
    vq.set("AutoCalibrationData", same(textTable({64, 32, 16})));
    return vq;
}

PropertyList testSystemSetting()
{
    PropertyList s;
    s.set("LanguagePanelHight", same(300.0));
    s.set("Touch Sensitivity", 3);
    s.set("Operation Mode", 1);
    s.set("Extended", 0);
    s.set("Debug Window", false);
    s.set("CurtainType", 192);
    return s;
}

PropertyList testPanelLayout()
{
    PropertyList panelSize;
    panelSize.set("width", 600);
    panelSize.set("height", 400);
    PropertyList panel;
    panel.set("size", panelSize);
    PropertyList layout;
    layout.set("LightPanel", same(panel));
    return layout;
}

ControllerEnvironment::ControllerEnvironment()
    : useSleeper_(sleeper), useDesktop_(desktop), useStatusBar_(statusBar), useDesktopWindows_(desktopWindows),
      useMainThread_(mainThread)
{
    // The ui state is global and outlives a test, so it is reset here as well as in the
    // destructor. The controller does not exist yet; it first appears when a test asks for it.
    ui::resetControllerState();
    writeLists();
    // The device's settings count as reported, as after an answered read-out (tests of reads
    // that went unanswered forget them).
    commands::readBackValues().with([](commands::ReadBack& rb) { rb.registerKnown.fill(true); });
    // The controller runs with its application object: where the test mains make a command on
    // the interface thread fail, the controller's commands belong on the device worker, never
    // on the test's thread.
    if (platform::interfaceThreadWorkFails())
        checkTheInterfaceThread();
}

// Runs while the members of the derived test class, such as a simulated device, are still alive.
// By the time the base destructor runs they are gone.
void ControllerEnvironment::TearDown()
{
    shutDown();
    LinkEnvironment::TearDown();
}

// After a normal TearDown the controller is already gone and this shutDown() returns at once.
ControllerEnvironment::~ControllerEnvironment()
{
    shutDown();
    ui::resetControllerState();
}

// Called again by tests that change vq, before they start the controller.
void ControllerEnvironment::writeLists()
{
    bundle.addPropertyList("icon/Tessivane/VQ.plist", vq);
    bundle.addPropertyList("icon/Tessivane/System Setting.plist", systemSetting);
    bundle.addPropertyList("icon/Tessivane/PanelLayout.plist", panelLayout);
}

QuillrayVQ3Controller& ControllerEnvironment::controller() { return *controllerPointer(); }

std::shared_ptr<QuillrayVQ3Controller> ControllerEnvironment::controllerPointer()
{
    if (!controller_)
        controller_ = QuillrayVQ3Controller::make();
    return controller_;
}

int ControllerEnvironment::pendingCalls(const std::string& operation) const
{
    return loggedLines(operation + ": not built yet");
}

int ControllerEnvironment::loggedLines(const std::string& text) const
{
    // Counts lines whose whole text is equal; a line that merely contains the text does not count.
    int n = 0;
    for (const auto& line : log.lines())
        n += line.text == text;
    return n;
}

void ControllerEnvironment::clickAndSettle(QAbstractButton& control)
{
    control.click();
    settle();
}

void ControllerEnvironment::settle()
{
    // The device thread may wait for a call it posted to the main thread: run the main
    // thread's queue while it works, not only once it is idle.
    auto& c = controller();
    for (;;) {
        // A call that just ran may have given the device thread new work, so both sides are looked
        // at afresh.
        if (mainThread.runPending() > 0)
            continue;
        // Idleness is tested before the queue: a call posted by the last piece of device work is
        // then still seen. The other way round, it could arrive between the two tests and be left
        // behind.
        if (c.deviceWorkIdle() && mainThread.pending() == 0)
            return;
        // The wait is bounded because the device thread can become idle without posting anything
        // that would end it.
        mainThread.waitForPending(1, std::chrono::milliseconds(2));
    }
}

void ControllerEnvironment::onWorker(std::function<void()> work)
{
    auto& c = controller();
    // Captured by reference, as is whatever the work refers to; this holds because settle()
    // returns only once the device thread is idle.
    std::atomic<bool> ran{false};
    c.runDeviceWork([&ran, work = std::move(work)] {
        work();
        ran = true;
    });
    settle();
    ASSERT_TRUE(ran.load()) << "the device thread took no more work";
}

EventGeneratorVQ3& ControllerEnvironment::link()
{
    std::atomic<EventGeneratorVQ3*> made{nullptr};
    const auto make = [&made] { made = &EventGeneratorVQ3::sharedEventGeneratorVQ3(); };
    controller().runDeviceWork(make);
    settle();
    // Once the program's end stopped the device thread, a thread of its own makes it.
    if (!made.load())
        std::thread(make).join();
    return *made.load();
}

int ControllerEnvironment::waitsOfDeviceThread(std::chrono::microseconds d)
{
    const auto sleeps = clock.sleepsOf(controller().deviceThreadId());
    return static_cast<int>(std::count(sleeps.begin(), sleeps.end(), d));
}

void ControllerEnvironment::replug(SimulatedVQ3Device& device)
{
    onWorker([&device] { device.replug(); });
}

int ControllerEnvironment::readOut()
{
    // Stays -1 if the work never ran: the assertion in onWorker() leaves only that function, not
    // this one.
    int answer = -1;
    onWorker([&] { answer = controller().ReadDefValue(); });
    return answer;
}

void ControllerEnvironment::monitorPass(EventGeneratorVQ3& l)
{
    onWorker([&] { controller().followSilentKit(l); });
}

void ControllerEnvironment::shutDown()
{
    // Makes a second call harmless. Without it, link() below would make a new controller just to
    // shut it down.
    if (!controller_)
        return;
    // A test may end before anything made the link: it is made (and starts) off the
    // interface thread here too.
    auto& l = link();
    // The link had to be fetched first, since link() normally uses the device thread that stops
    // here.
    controller_->stopDeviceWork();
    controller_->stopMonitor();
    // The link is shared and outlasts this controller, so it must let go of it before the next
    // test.
    l.setDeviceDelegate(nullptr);
    l.setInfoMessage(nullptr);
    // Calls already posted may still use the controller, so they run before it is released.
    mainThread.runPending();
    controller_.reset();
}

} // namespace tessivane::testing
