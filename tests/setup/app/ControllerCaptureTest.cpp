// The controller's camera capture: the edition's camera values, the link's picture operation
// answered through the controller, and the camera closed by a device removal.
#include "tests/setup/app/ControllerTestSupport.h"

#include "setup/device/EventGeneratorVQ3.h"

#include "platform/testing/SimulatedCaptureDevices.h"

namespace tessivane::testing {
namespace {

using platform::testing::SimulatedCaptureDevices;

// Camera state is global and outlives a test, so it is reset on both sides. start() sets up the
// edition's camera list and a small sensor; the tests then plug simulated cameras in and read from
// them what the controller opened, took and closed.
class ControllerCaptureTest : public ControllerEnvironment {
protected:
    ControllerCaptureTest() { camera::resetCameraState(); }
    ~ControllerCaptureTest() override { camera::resetCameraState(); }

    // The lists name the kit camera (and an empty entry, which is skipped); a 16 x 8 sensor.
    void start()
    {
        vq.set("CameraName", platform::PropertyList::Array{platform::PropertyList(std::string()),
                                                           platform::PropertyList(std::string("Tessivane Camera"))});
        writeLists();
        controller();
        ui::editionIndex = 1;
        ui::sensorWidth = 16;
        ui::sensorHeight = 8;
        ui::hardwareVariant = 1;
    }

    // Members are destroyed in reverse order, so the override ends before the simulated cameras it
    // was given.
    SimulatedCaptureDevices cameras;
    platform::Services::Override<platform::CaptureDevices> useCameras{cameras};
};

TEST_F(ControllerCaptureTest, TheLinksPictureOperationIsAnsweredByTheControllersCapture)
{
    start();
    // The webcam comes first, so taking simply the first camera would fail the id check below. The
    // kit camera's name is longer than the listed "Tessivane Camera", so an exact comparison would
    // miss it.
    cameras.add({.name = "Integrated Webcam", .source = {}, .sizes = {}});
    const auto kit = cameras.add({.name = "Tessivane Camera HD",
                                  .source = [](int w, int h) { return platform::testing::solidFrame(w, h, 5, 6, 7); },
                                  .sizes = {}});
    const CameraSettings s = controller().cameraSettings();
    EXPECT_EQ(s.cameraNames, (std::vector<std::string>{"", "Tessivane Camera"}));
    EXPECT_EQ(s.sensorWidth, 16);
    ASSERT_TRUE(controller().ZANCameraName());
    EXPECT_EQ(controller().ZANCameraName()->id, kit);

    EventGeneratorVQ3 linkObject;
    linkObject.setInfoMessage(controllerPointer());
    link::device.autoFormMode = 100;
    // 16 x 8 pixels times 6 gives 768.
    EXPECT_EQ(linkObject.TostarttakePicture(1), 16u * 8u * 6u);
    linkObject.setInfoMessage(nullptr);
    EXPECT_EQ(cameras.stillRequests(kit), 1);
    EXPECT_FALSE(cameras.isOpen(kit));
    EXPECT_EQ(ui::cameraOpen.load(), 0);
    const auto frame = controller().GetimageBuffer();
    // Column 15, row 7 is the last pixel of the 16 x 8 frame; 6 is the middle one of the source's
    // values 5, 6, 7.
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->at(15, 7), 6);
}

TEST_F(ControllerCaptureTest, ADeviceRemovalClosesAnOpenCamera)
{
    start();
    auto device = std::make_unique<SimulatedVQ3Device>(usb, 1280);
    auto& l = link();
    l.setDeviceDelegate(controllerPointer());
    const auto kit = cameras.add({.name = "Tessivane Camera", .source = {}, .sizes = {}});
    ASSERT_TRUE(controller().applicationDidFinishLaunching(0));
    // Without an open camera the checks after the removal would prove nothing.
    ASSERT_TRUE(cameras.isOpen(kit));
    device->unplug();
    mainThread.runPending();
    EXPECT_FALSE(cameras.isOpen(kit));
    EXPECT_EQ(ui::cameraOpen.load(), 0);
    // Exactly one close: the removal must not close the camera a second time.
    EXPECT_EQ(cameras.closes(kit), 1);
}

} // namespace
} // namespace tessivane::testing
