// The Linux USB backend against umockdev's fake sysfs, uevents and device nodes.
//
// glib's headers use "signals" as a name, which Qt defines as a keyword: umockdev comes first.
#include <umockdev.h>

#include "platform/usb/LinuxUsbRegistry.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/ioctl.h>
#include <linux/hidraw.h>
#include <unistd.h>

using namespace platform;
using namespace std::chrono_literals;

namespace {

constexpr std::uint16_t kVendor = 0x1c4d;
constexpr std::uint16_t kProduct = 0x0501;

// The tests need umockdev's library loaded ahead of libc's calls, or they would look at the
// machine's real devices.
bool underUmockdevPreload()
{
    // umockdev_in_mock_environment() does not notice the wrapper's preload: look at LD_PRELOAD.
    const char* preload = std::getenv("LD_PRELOAD");
    return preload && std::strstr(preload, "libumockdev-preload");
}

// Runs the Qt event loop between checks, so events pending for this thread can be handled while it
// waits. The condition is tested before the time, so one that has just come true still counts.
// With a condition that stays false it is a plain pause that keeps handling events, which the
// tests use to show that no further callback comes.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 2000ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeout.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Answers HIDIOCGRAWINFO with the ids it holds; every other request is left to umockdev.
struct RawInfoHandler {
    // The kernel's structure holds vendor and product as signed 16-bit values, hence the casts.
    hidraw_devinfo info{3, static_cast<__s16>(kVendor), static_cast<__s16>(kProduct)};

    // Signal handler for one ioctl request. FALSE passes the request on, TRUE says it was
    // answered. self is the pointer given to g_signal_connect, so the RawInfoHandler must live as
    // long as its node can be asked.
    static gboolean handle(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self)
    {
        if (umockdev_ioctl_client_get_request(client) != HIDIOCGRAWINFO)
            return FALSE;
        // The request's argument is a pointer in the client, so it has to be resolved before the
        // structure behind it can be filled here.
        UMockdevIoctlData* data =
            umockdev_ioctl_data_resolve(umockdev_ioctl_client_get_arg(client), 0, sizeof(hidraw_devinfo), nullptr);
        if (!data)
            return FALSE;
        std::memcpy(data->data, &static_cast<RawInfoHandler*>(self)->info, sizeof(hidraw_devinfo));
        // Ends the client's ioctl with result 0 and errno 0.
        umockdev_ioctl_client_complete(client, 0, 0);
        return TRUE;
    }
};

// Builds a separate fake device tree for each test. The helpers add a USB device, its interface,
// the hid device and the hidraw node, each below the one before, and return the path that the next
// step needs. Registries are locals of the test bodies, so they are gone before TearDown releases
// the testbed.
class LinuxUsbRegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!underUmockdevPreload())
            GTEST_SKIP() << "runs only under umockdev-wrapper (ctest does that)";
        testbed_ = umockdev_testbed_new();
    }
    void TearDown() override
    {
        // TearDown also runs after a skip in SetUp, when the list is empty and testbed_ is still
        // null.
        for (auto* h : handlers_)
            g_object_unref(h);
        if (testbed_)
            g_object_unref(testbed_);
    }

    // Attributes and properties are flat lists of name, value, name, value. They are taken by
    // value because the C call needs a closing null pointer, which is appended to the copies.
    // Returns the new sysfs path, or an empty string after recording a failure.
    std::string add(const char* subsystem, const std::string& name, const std::string& parent,
                    std::vector<const char*> attributes, std::vector<const char*> properties)
    {
        attributes.push_back(nullptr);
        properties.push_back(nullptr);
        gchar* path = umockdev_testbed_add_devicev(testbed_, subsystem, name.c_str(),
                                                   parent.empty() ? nullptr : parent.c_str(),
                                                   const_cast<gchar**>(attributes.data()),
                                                   const_cast<gchar**>(properties.data()));
        // The failure is recorded without leaving the function, so the null path has to be handled
        // below.
        EXPECT_NE(path, nullptr) << name;
        std::string result = path ? path : "";
        g_free(path);
        return result;
    }

    // A USB device "1-<port>" with the given product id.
    std::string addUsbDevice(int port, std::uint16_t product, const char* serial = "SN1")
    {
        char pid[8], productProperty[32];
        // The two places write the same id differently: for 0x0501 the sysfs attribute is "0501",
        // while PRODUCT has no leading zero and reads "1c4d/501/100".
        std::snprintf(pid, sizeof pid, "%04x", product);
        std::snprintf(productProperty, sizeof productProperty, "1c4d/%x/100", product);
        return add("usb", "1-" + std::to_string(port), "",
                   {"idVendor", "1c4d", "idProduct", pid, "bcdDevice", "0100", "manufacturer", "Maker",
                    "product", "Touch", "serial", serial},
                   {"DEVTYPE", "usb_device", "PRODUCT", productProperty});
    }

    // Interface n of a USB device with its hid device and hidraw node /dev/hidraw<minor>.
    // bInterfaceNumber is left out when withNumber is false (HID_PHYS then tells it).
    std::string addHidInterface(const std::string& device, int n, int minor, std::uint16_t product,
                                bool withNumber = true)
    {
        // The last part of the device's path starts the interface's name: a path ending in "/1-1"
        // with n = 0 gives "1-1:1.0".
        const std::string base = device.substr(device.rfind('/') + 1);
        char number[4], hidId[32], phys[64], hidName[40];
        std::snprintf(number, sizeof number, "%02x", n);
        // HID_ID pads the ids to eight digits, so product 0x0501 becomes "0003:00001C4D:00000501".
        std::snprintf(hidId, sizeof hidId, "0003:00001C4D:%08X", product);
        std::snprintf(phys, sizeof phys, "usb-0000:00:14.0-1/input%d", n);
        // The hid device's name ends in the minor number, which keeps the names of several
        // interfaces of one product apart.
        std::snprintf(hidName, sizeof hidName, "0003:1C4D:%04X.%04d", product, minor);
        std::vector<const char*> attrs;
        if (withNumber)
            attrs = {"bInterfaceNumber", number};
        const std::string interface = add("usb", base + ":1." + std::to_string(n), device, attrs,
                                          {"DEVTYPE", "usb_interface"});
        // HID_PHYS carries n as well, so the number can still be found when bInterfaceNumber is
        // missing.
        const std::string hid = add("hid", hidName, interface, {}, {"HID_ID", hidId, "HID_PHYS", phys});
        return addHidraw(hid, minor);
    }

    std::string addHidraw(const std::string& hid, int minor)
    {
        // A node without contents is a byte-stream PTY whose other side the test holds.
        const std::string name = "hidraw" + std::to_string(minor);
        // The record is in umockdev's text format, whose P line leaves out the leading "/sys";
        // substr(4) cuts it off. N names the node, the E lines are its properties, and A sets the
        // device number, 240:1 for minor 1.
        const std::string record = "P: " + hid.substr(4) + "/hidraw/" + name + "\nN: " + name
                                   + "\nE: SUBSYSTEM=hidraw\nE: DEVNAME=/dev/" + name + "\nA: dev=240:"
                                   + std::to_string(minor) + "\n";
        GError* error = nullptr;
        EXPECT_TRUE(umockdev_testbed_add_from_string(testbed_, record.c_str(), &error))
            << (error ? error->message : "");
        if (error)
            g_error_free(error);
        return "/dev/" + name;
    }

    // Ties the handler to one node. The emitter is kept in handlers_ until TearDown, while the
    // handler itself belongs to the caller and is only pointed to.
    void answerRawInfo(const std::string& node, RawInfoHandler& handler)
    {
        UMockdevIoctlBase* base = umockdev_ioctl_base_new();
        g_signal_connect(base, "handle-ioctl", G_CALLBACK(&RawInfoHandler::handle), &handler);
        ASSERT_TRUE(umockdev_testbed_attach_ioctl(testbed_, node.c_str(), base, nullptr));
        handlers_.push_back(base);
    }

    // The far end of the node's PTY: what the registry writes can be read here, and what is
    // written here arrives as input reports.
    int deviceSide(const std::string& node) { return umockdev_testbed_get_dev_fd(testbed_, node.c_str()); }

    // Collects bytes until want are there, since one write may arrive in pieces. It gives up after
    // two seconds without data, or on an error or end of file, and returns what it has, so callers
    // must check the size.
    static std::vector<std::uint8_t> readAvailable(int fd, std::size_t want)
    {
        std::vector<std::uint8_t> bytes;
        while (bytes.size() < want) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 2000) <= 0)
                break;
            std::uint8_t buffer[256];
            // The length is capped at what is still missing, so bytes beyond want stay in the PTY
            // for a later read.
            const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, want - bytes.size()));
            if (n <= 0)
                break;
            bytes.insert(bytes.end(), buffer, buffer + n);
        }
        return bytes;
    }

    UMockdevTestbed* testbed_ = nullptr;
    std::vector<UMockdevIoctlBase*> handlers_;
};

TEST_F(LinuxUsbRegistryTest, FindsDevicesByVendorAndProductWithTheirProperties)
{
    const std::string path = addUsbDevice(1, kProduct, "A17");
    addUsbDevice(2, 0x0502);
    // Same product number under another vendor, so a lookup that compared the product alone would
    // find two devices.
    add("usb", "1-3", "", {"idVendor", "0451", "idProduct", "0501"}, {"DEVTYPE", "usb_device"});

    // Created after the devices, so they have to be found by listing what exists and not through
    // arrival events.
    LinuxUsbRegistry usb;
    auto found = usb.devices({kVendor, kProduct});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].vendorId, kVendor);
    EXPECT_EQ(found[0].productId, kProduct);
    EXPECT_EQ(found[0].bcdDevice, 0x0100);
    EXPECT_EQ(found[0].manufacturer, "Maker");
    EXPECT_EQ(found[0].product, "Touch");
    EXPECT_EQ(found[0].serial, "A17");
    // The location is the bus and port name, while the identity is the whole sysfs path.
    EXPECT_EQ(found[0].location, "1-1");
    EXPECT_EQ(found[0].identity, path);

    EXPECT_TRUE(usb.isPresent({kVendor, 0x0502}));
    EXPECT_FALSE(usb.isPresent({kVendor, 0x0503}));
    EXPECT_FALSE(usb.isPresent({0x0451, 0x4421}));
}

TEST_F(LinuxUsbRegistryTest, WalksFromHidrawNodeToInterfaceNumber)
{
    const std::string device = addUsbDevice(1, kProduct);
    addHidInterface(device, 0, 0, kProduct);
    addHidInterface(device, 1, 1, kProduct);
    const std::string other = addUsbDevice(2, 0x0502);
    addHidInterface(other, 1, 2, 0x0502, /*withNumber=*/false);  // HID_PHYS tells the number

    LinuxUsbRegistry usb;
    auto all = usb.hidInterfaces(kVendor);
    // The vendor filter spans both devices: two nodes of the first and one of the second, listed
    // by node number.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].node, "/dev/hidraw0");
    EXPECT_EQ(all[0].interfaceNumber, 0);
    EXPECT_EQ(all[1].node, "/dev/hidraw1");
    EXPECT_EQ(all[1].interfaceNumber, 1);
    EXPECT_EQ(all[1].vendorId, kVendor);
    EXPECT_EQ(all[1].productId, kProduct);
    EXPECT_EQ(all[1].manufacturer, "Maker");
    EXPECT_EQ(all[1].deviceIdentity, device);
    EXPECT_EQ(all[2].productId, 0x0502);
    EXPECT_EQ(all[2].interfaceNumber, 1);
    EXPECT_TRUE(usb.hidInterfaces(0x0451).empty());

    auto one = usb.findHidInterface(kVendor, kProduct, 1);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->node, "/dev/hidraw1");
    // No arrival was seen, so a missing interface is answered at once.
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(usb.findHidInterface(kVendor, kProduct, 2));
    // Far below the settle time that applies after an arrival, with some slack for a slow machine.
    EXPECT_LT(timer.elapsed(), 500);
}

TEST_F(LinuxUsbRegistryTest, ArrivalAndRemovalReachEveryMatchingWatch)
{
    LinuxUsbRegistry usb;
    std::vector<UsbDeviceInfo> arrivals, removals, others;
    usb.addWatch({kVendor, kProduct}, UsbEvent::Arrival, [&](const UsbDeviceInfo& d) { arrivals.push_back(d); });
    // A second watch with the same match: a single arrival must call both, which makes the
    // expected count 2.
    usb.addWatch({kVendor, kProduct}, UsbEvent::Arrival, [&](const UsbDeviceInfo& d) { arrivals.push_back(d); });
    usb.addWatch({kVendor, kProduct}, UsbEvent::Removal, [&](const UsbDeviceInfo& d) { removals.push_back(d); });
    usb.addWatch({kVendor, 0x0502}, UsbEvent::Arrival, [&](const UsbDeviceInfo& d) { others.push_back(d); });

    const std::string path = addUsbDevice(1, kProduct, "B2");  // umockdev sends its "add"
    ASSERT_TRUE(waitUntil([&] { return arrivals.size() == 2; }));
    EXPECT_EQ(arrivals[0].serial, "B2");
    EXPECT_EQ(arrivals[0].identity, path);
    EXPECT_TRUE(removals.empty());

    // "remove" goes out while the sysfs attributes still exist, as the kernel's does.
    umockdev_testbed_uevent(testbed_, path.c_str(), "remove");
    umockdev_testbed_remove_device(testbed_, path.c_str());
    ASSERT_TRUE(waitUntil([&] { return removals.size() == 1; }));
    // The removal still describes the device in full, with its serial.
    EXPECT_EQ(removals[0].productId, kProduct);
    EXPECT_EQ(removals[0].serial, "B2");
    // Gives a repeated or stray event 100 ms to show up before the counts are checked again.
    waitUntil([] { return false; }, 100ms);
    EXPECT_EQ(arrivals.size(), 2u);
    EXPECT_EQ(removals.size(), 1u);
    EXPECT_TRUE(others.empty());
}

TEST_F(LinuxUsbRegistryTest, RemovedWatchAndWatchRemovedByAnEarlierCallbackAreNotCalled)
{
    LinuxUsbRegistry usb;
    int first = 0, second = 0, third = 0;
    UsbRegistry::WatchId secondId = 0;
    usb.addWatch({kVendor, kProduct}, UsbEvent::Arrival, [&](const UsbDeviceInfo&) {
        ++first;
        // secondId is read when the callback runs, by which time the second watch has been
        // registered.
        usb.removeWatch(secondId);
    });
    secondId = usb.addWatch({kVendor, kProduct}, UsbEvent::Arrival, [&](const UsbDeviceInfo&) { ++second; });
    const auto thirdId = usb.addWatch({kVendor, kProduct}, UsbEvent::Arrival, [&](const UsbDeviceInfo&) { ++third; });
    usb.removeWatch(thirdId);

    addUsbDevice(1, kProduct);
    ASSERT_TRUE(waitUntil([&] { return first == 1; }));
    // The second watch would be called right after the first, so the wait leaves time for a wrong
    // call to be counted.
    waitUntil([] { return false; }, 100ms);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(third, 0);
}

TEST_F(LinuxUsbRegistryTest, RemovalOfAnUnknownDeviceIsMatchedByItsProductProperty)
{
    // A device the registry never saw, whose event carries the ids only in PRODUCT.
    const std::string path = add("usb", "1-7", "", {}, {"DEVTYPE", "usb_device", "PRODUCT", "1c4d/501/100"});
    LinuxUsbRegistry usb;
    std::vector<UsbDeviceInfo> removals;
    usb.addWatch({kVendor, kProduct}, UsbEvent::Removal, [&](const UsbDeviceInfo& d) { removals.push_back(d); });
    umockdev_testbed_uevent(testbed_, path.c_str(), "remove");
    ASSERT_TRUE(waitUntil([&] { return removals.size() == 1; }));
    // The parts of "1c4d/501/100" are hexadecimal without leading zeros: vendor 0x1c4d, product
    // 0x0501, release 0x0100.
    EXPECT_EQ(removals[0].vendorId, kVendor);
    EXPECT_EQ(removals[0].productId, kProduct);
    EXPECT_EQ(removals[0].bcdDevice, 0x0100);
}

TEST_F(LinuxUsbRegistryTest, OpenedInterfaceWritesReportIdZeroAndReadsWholeReports)
{
    const std::string device = addUsbDevice(1, kProduct);
    const std::string node = addHidInterface(device, 1, 1, kProduct);
    // Opening asks the node for its ids, so without this answer openHid would fail. It is declared
    // before the registry and so outlives it.
    RawInfoHandler rawInfo;
    answerRawInfo(node, rawInfo);
    const int side = deviceSide(node);
    ASSERT_GE(side, 0);

    LinuxUsbRegistry usb;
    auto interface = usb.findHidInterface(kVendor, kProduct, 1);
    ASSERT_TRUE(interface);
    auto opened = usb.openHid(*interface);
    ASSERT_EQ(opened.result, IoReturn::Success);
    ASSERT_TRUE(opened.device);
    auto& hid = *opened.device;
    // Queues are fed in the order they were made: points has its copy before replies does.
    auto points = hid.createQueue(1);
    auto replies = hid.createQueue(100);

    // Marks at the start and at the very end of the 64 bytes show that the report arrives whole
    // and in place.
    std::uint8_t command[64] = {0xFE, 0x00, 0x20, 0x09};
    command[63] = 0x5A;
    ASSERT_EQ(hid.write(command), IoReturn::Success);
    auto written = readAvailable(side, 65);
    // The report id goes in front, so 64 bytes become 65 and each byte moves up by one: command[3]
    // is written[4] and command[63] is written[64].
    ASSERT_EQ(written.size(), 65u);
    EXPECT_EQ(written[0], 0);  // report id
    EXPECT_EQ(written[1], 0xFE);
    EXPECT_EQ(written[4], 0x09);
    EXPECT_EQ(written[64], 0x5A);

    // Two reports in one burst, then one split in two pieces: three whole reports.
    std::uint8_t burst[192] = {};
    // Three reports of 64 bytes start at offsets 0, 64 and 128. Offset 127 is the last byte of the
    // second one, read back below as report[63].
    burst[0] = 0x32;
    burst[64] = 0xFE;
    burst[127] = 0x77;
    burst[128] = 0x01;
    ASSERT_EQ(::write(side, burst, 128), 128);
    ASSERT_EQ(::write(side, burst + 128, 30), 30);
    // The pause lets the first 30 bytes be read on their own, so the reader has to keep them until
    // the other 34 complete the 64.
    std::this_thread::sleep_for(20ms);
    ASSERT_EQ(::write(side, burst + 158, 34), 34);

    HidReport report;
    ASSERT_TRUE(replies->waitNext(report, 2s));
    EXPECT_EQ(report[0], 0x32);
    ASSERT_TRUE(replies->waitNext(report, 2s));
    EXPECT_EQ(report[0], 0xFE);
    EXPECT_EQ(report[63], 0x77);
    ASSERT_TRUE(replies->waitNext(report, 2s));
    EXPECT_EQ(report[0], 0x01);
    // The split report counted once: neither of its pieces was passed on as a report of its own.
    EXPECT_FALSE(replies->tryNext(report));

    // The depth-1 queue kept the first report and refused the two after it.
    EXPECT_EQ(points->size(), 1u);
    EXPECT_EQ(points->droppedCount(), 2u);
    ASSERT_TRUE(points->tryNext(report));
    EXPECT_EQ(report[0], 0x32);

    hid.close();
    EXPECT_FALSE(hid.isOpen());
    EXPECT_TRUE(replies->isClosed());
    EXPECT_EQ(hid.write(command), IoReturn::NotOpen);
    // After close a queue is still returned, already closed, so the caller needs no null check and
    // its read loop ends at once.
    EXPECT_TRUE(hid.createQueue(5)->isClosed());
    hid.close();  // twice is harmless
}

TEST_F(LinuxUsbRegistryTest, OpenChecksThatTheNodeStillBelongsToTheInterface)
{
    const std::string device = addUsbDevice(1, kProduct);
    const std::string answered = addHidInterface(device, 1, 1, kProduct);
    const std::string silent = addHidInterface(device, 2, 2, kProduct);
    RawInfoHandler otherDevice;
    // The node now answers with 0x0777 while sysfs still says 0x0501, as when the node's number
    // has passed to another device.
    otherDevice.info.product = 0x0777;
    answerRawInfo(answered, otherDevice);

    LinuxUsbRegistry usb;
    auto renumbered = usb.findHidInterface(kVendor, kProduct, 1);
    // The lookup goes by sysfs alone, so it still finds the interface; the mismatch shows only
    // when the node is opened and asked.
    ASSERT_TRUE(renumbered);
    EXPECT_EQ(usb.openHid(*renumbered).result, IoReturn::NoDevice);

    // A node that does not answer HIDIOCGRAWINFO is no hidraw node.
    auto notHidraw = usb.findHidInterface(kVendor, kProduct, 2);
    ASSERT_TRUE(notHidraw);
    EXPECT_EQ(usb.openHid(*notHidraw).result, IoReturn::Unsupported);

    // A copy of a valid description whose node does not exist, as if the device had gone between
    // lookup and open.
    HidInterfaceInfo gone = *notHidraw;
    gone.node = "/dev/hidraw9";
    auto result = usb.openHid(gone);
    EXPECT_EQ(result.result, IoReturn::NoDevice);
    EXPECT_FALSE(result.device);
}

TEST_F(LinuxUsbRegistryTest, AfterAnArrivalTheLookupWaitsForALateHidrawNode)
{
    LinuxUsbRegistry usb;
    int arrivals = 0;
    usb.addWatch({kVendor, kProduct}, UsbEvent::Arrival, [&](const UsbDeviceInfo&) { ++arrivals; });
    const std::string device = addUsbDevice(1, kProduct);
    // The registry must have handled the arrival before the lookup starts, because the arrival is
    // what makes it wait for a missing node.
    ASSERT_TRUE(waitUntil([&] { return arrivals == 1; }));

    // The lookup blocks while it waits, so it runs on another thread and this one is free to add
    // the node.
    auto lookup = std::async(std::launch::async, [&] { return usb.findHidInterface(kVendor, kProduct, 1); });
    // Leaves the lookup without a node for 300 ms; one that answered at once would return empty
    // here.
    std::this_thread::sleep_for(300ms);
    addHidInterface(device, 1, 1, kProduct);
    auto found = lookup.get();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->node, "/dev/hidraw1");

    // An interface that never comes is given up once the settle time after the arrival ends.
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(usb.findHidInterface(kVendor, kProduct, 3));
    // The settle time runs from the arrival, part of which has already passed, so this wait stays
    // below the full time; the 500 ms are slack.
    EXPECT_LT(timer.elapsed(), UsbRegistry::settleTime.count() + 500);
}

} // namespace
