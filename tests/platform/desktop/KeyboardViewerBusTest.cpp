// The on-screen keyboard driven over the session bus when it runs: a stand-in service with
// the keyboard's bus name, object and interface answers on a thread of its own.
#include "platform/desktop/OnboardKeyboardViewer.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

namespace {

// Answers the keyboard's two methods and its "Visible" property by hand.
class StandInKeyboard : public QDBusVirtualObject {
public:
    // Both atomics are held by reference, so whoever owns them must outlive this object. The
    // handler changes them on the service's thread while the test reads them from its own, hence
    // the atomic types.
    StandInKeyboard(std::atomic<bool>& shown, std::atomic<int>& calls) : shown_(shown), calls_(calls) {}

    QString introspect(const QString&) const override
    {
        return "<interface name=\"org.onboard.Onboard.Keyboard\">"
               "<method name=\"Show\"/><method name=\"Hide\"/>"
               "<property name=\"Visible\" type=\"b\" access=\"read\"/>"
               "</interface>";
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        const QString member = message.member();
        // A property read arrives as a Get call whose arguments are the interface name and then
        // the property name, so argument 1 is the one compared. A call with too few arguments
        // gives an invalid value there, which matches nothing.
        if (message.interface() == "org.freedesktop.DBus.Properties" && member == "Get" &&
            message.arguments().value(1).toString() == "Visible") {
            // Get returns a D-Bus variant, so the bool is wrapped once more; a bare bool would
            // have the wrong signature.
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(bool(shown_)))));
            return true;
        }
        if (member == "Show" || member == "Hide") {
            // The state and the count change before the reply goes out, so a caller that has
            // waited for its reply already sees both.
            shown_ = member == "Show";
            ++calls_;
            connection.send(message.createReply());
            return true;
        }
        // False leaves the message to Qt, which answers the caller with an error.
        return false;
    }

private:
    std::atomic<bool>& shown_;
    std::atomic<int>& calls_;
};

class StandInKeyboardService : public QThread {
public:
    std::atomic<bool> shown{false};
    std::atomic<int> calls{0};
    std::atomic<bool> ready{false};
    std::atomic<bool> failed{false};

protected:
    void run() override
    {
        {
            QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "stand-in-keyboard");
            StandInKeyboard keyboard(shown, calls);
            // The object is registered before the name, so a client that finds the name on the bus
            // also finds the object behind it.
            if (!bus.registerVirtualObject("/org/onboard/Onboard/Keyboard", &keyboard) ||
                !bus.registerService("org.onboard.Onboard")) {
                failed = true;
                return;
            }
            ready = true;
            exec();
            bus.unregisterService("org.onboard.Onboard");
            bus.unregisterObject("/org/onboard/Onboard/Keyboard");
        }
        // The inner block has ended by now, so the connection handle and the keyboard are gone
        // before the named connection is closed.
        QDBusConnection::disconnectFromBus("stand-in-keyboard");
    }
};

} // namespace

TEST(KeyboardViewerBus, RunningKeyboardIsShownAndHiddenOverTheBus)
{
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS"))
        GTEST_SKIP() << "DBUS_SESSION_BUS_ADDRESS is unset: run under dbus-run-session";
    StandInKeyboardService service;
    service.start();
    while (!service.ready && !service.failed)
        QThread::msleep(5);
    ASSERT_FALSE(service.failed);

    // No program to start: everything must go over the bus.
    platform::OnboardKeyboardViewer keyboard("no-such-onscreen-keyboard-program");
    EXPECT_TRUE(keyboard.isAvailable());
    EXPECT_FALSE(keyboard.isShown());
    ASSERT_TRUE(keyboard.show().ok());
    EXPECT_TRUE(service.shown);
    EXPECT_TRUE(keyboard.isShown());
    ASSERT_TRUE(keyboard.hide().ok());
    EXPECT_FALSE(service.shown);
    EXPECT_FALSE(keyboard.isShown());
    // One Show and one Hide; the reads of Visible go through the other branch and are not counted.
    EXPECT_EQ(service.calls, 2);

    // Leaving the event loop lets run() give the name back, and waiting for the thread ensures
    // that has happened before availability is asked again.
    service.quit();
    service.wait();
    // Gone from the bus and not installed: a clear error again.
    EXPECT_FALSE(keyboard.isAvailable());
    EXPECT_FALSE(keyboard.show().ok());
}
