/*
 * Carries notifications to observers over the D-Bus session bus, or inside the process when no bus
 * centre can be made. Both centres keep their callbacks in an ObserverList, which filters by name
 * and object; tokens, queued deliveries and the bus receiver hold it weakly, so none of them keeps
 * it alive. On the bus, post() just sends the signal: the sender's own observers hear it when it
 * comes back through the receiver, which parses it and delivers it. If sending fails, the
 * notification is queued for this program's observers instead.
 */
#include "platform/foundation/DistributedNotificationCenter.h"
#include "platform/foundation/DistributedNotificationDetail.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/Services.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QVariantMap>

#include <atomic>
#include <limits>
#include <mutex>
#include <vector>

namespace platform {

namespace {

// The observers of one centre; delivery always runs on the main thread.
class ObserverList {
public:
    // An empty callback is not stored and gives a default token. self must be the shared pointer
    // to this same list: the function handed to the token holds it weakly, so running it after the
    // centre is gone does nothing.
    ObserverToken add(const std::shared_ptr<ObserverList>& self, std::string name,
                      std::optional<std::string> object,
                      DistributedNotificationCenter::Callback callback)
    {
        if (!callback)
            return ObserverToken();
        auto o = std::make_shared<Observer>();
        o->name = std::move(name);
        o->object = std::move(object);
        o->callback = std::move(callback);
        {
            std::lock_guard lock(mutex_);
            // Numbered under the lock, so threads adding at the same time cannot get the same id.
            o->id = nextId_++;
            observers_.push_back(o);
        }
        std::weak_ptr<ObserverList> weak = self;
        const auto id = o->id;
        return ObserverToken([weak, id] {
            if (auto list = weak.lock())
                list->remove(id);
        });
    }

    void deliver(const DistributedNotification& n)
    {
        // Matches are copied out under the lock and called after it is released, so a callback may
        // add or remove observers without deadlocking on mutex_. An observer added by a callback
        // does not hear the current notification.
        std::vector<std::shared_ptr<Observer>> matching;
        {
            std::lock_guard lock(mutex_);
            for (const auto& o : observers_) {
                // An object that is set but empty differs from nullopt: an observer of ("", "x")
                // hears every name posted with object "x", one of ("a", "") hears "a" only when
                // posted without an object, and one of ("a", nullopt) hears each "a".
                if ((o->name.empty() || o->name == n.name) && (!o->object || *o->object == n.object))
                    matching.push_back(o);
            }
        }
        for (const auto& o : matching) {
            // Looked at right before the call, because an earlier callback of this round may have
            // removed an observer that is still in the copy.
            if (o->alive.load(std::memory_order_acquire))
                o->callback(n);
        }
    }

private:
    struct Observer {
        std::uint64_t id = 0;
        std::string name;
        std::optional<std::string> object;
        DistributedNotificationCenter::Callback callback;
        std::atomic<bool> alive{true};
    };

    // Clears alive besides erasing the entry, so that a deliver() round that has already copied
    // this observer skips it. An id that is no longer listed changes nothing.
    void remove(std::uint64_t id)
    {
        std::lock_guard lock(mutex_);
        for (auto it = observers_.begin(); it != observers_.end(); ++it) {
            if ((*it)->id == id) {
                (*it)->alive.store(false, std::memory_order_release);
                observers_.erase(it);
                return;
            }
        }
    }

    std::mutex mutex_;
    std::vector<std::shared_ptr<Observer>> observers_;
    std::uint64_t nextId_ = 1;
};

// Hands a delivery to the main thread; the observers may be gone by then.
void deliverLater(const std::shared_ptr<ObserverList>& list, DistributedNotification n)
{
    std::weak_ptr<ObserverList> weak = list;
    Services::get<MainThread>().post([weak, n = std::move(n)] {
        if (auto l = weak.lock())
            l->deliver(n);
    });
}

} // namespace

struct LocalDistributedNotificationCenter::State {
    std::shared_ptr<ObserverList> observers = std::make_shared<ObserverList>();
};

LocalDistributedNotificationCenter::LocalDistributedNotificationCenter()
    : state_(std::make_shared<State>())
{
}

LocalDistributedNotificationCenter::~LocalDistributedNotificationCenter() = default;

ObserverToken LocalDistributedNotificationCenter::addObserver(std::string name,
                                                              std::optional<std::string> object,
                                                              Callback callback)
{
    return state_->observers->add(state_->observers, std::move(name), std::move(object),
                                  std::move(callback));
}

// Observers are matched when the queued call runs, not here: one added in between still hears the
// notification, one removed in between does not.
void LocalDistributedNotificationCenter::post(std::string name, std::string object,
                                              DistributedUserInfo userInfo)
{
    deliverLater(state_->observers,
                 DistributedNotification{std::move(name), std::move(object), std::move(userInfo)});
}

namespace {

// Integers are turned into qlonglong explicitly, since that is the type Qt marshals as a 64-bit
// D-Bus integer, while std::int64_t may be plain long.
QVariantMap toVariantMap(const DistributedUserInfo& info)
{
    QVariantMap map;
    for (const auto& [key, value] : info) {
        QVariant v = std::visit(
            [](const auto& x) -> QVariant {
                using T = std::decay_t<decltype(x)>;
                if constexpr (std::is_same_v<T, bool>)
                    return QVariant(x);
                else if constexpr (std::is_same_v<T, std::int64_t>)
                    return QVariant::fromValue<qlonglong>(x);
                else if constexpr (std::is_same_v<T, double>)
                    return QVariant(x);
                else
                    return QVariant(QString::fromStdString(x));
            },
            value);
        map.insert(QString::fromStdString(key), v);
    }
    return map;
}

// Values of kinds the centre does not carry are left out.
std::optional<DistributedValue> fromVariant(const QVariant& v)
{
    // Integers of every listed width end up as one kind, so observers need not care which width
    // the sender chose: a 16-bit -5 arrives as Short and becomes the std::int64_t -5.
    switch (v.typeId()) {
    case QMetaType::Bool:
        return DistributedValue(v.toBool());
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return DistributedValue(static_cast<std::int64_t>(v.toLongLong()));
    case QMetaType::ULongLong: {
        const auto u = v.toULongLong();
        // 9223372036854775807 still fits; 9223372036854775808 would turn negative in the cast, so
        // it is left out.
        if (u > static_cast<qulonglong>(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return DistributedValue(static_cast<std::int64_t>(u));
    }
    case QMetaType::Double:
        return DistributedValue(v.toDouble());
    case QMetaType::QString:
        return DistributedValue(v.toString().toStdString());
    default:
        return std::nullopt;
    }
}

// Reads Notification(s, s, a{sv}); anything else is not ours and is ignored.
std::optional<DistributedNotification> parse(const QDBusMessage& m)
{
    const auto args = m.arguments();
    // With the signature checked as well as the count, the toString() calls below read real texts,
    // not numbers converted to text.
    if (args.size() != 3 || m.signature() != QLatin1String("ssa{sv}"))
        return std::nullopt;
    DistributedNotification n;
    n.name = args[0].toString().toStdString();
    n.object = args[1].toString().toStdString();
    const QVariant& third = args[2];
    QVariantMap map;
    // Qt hands over a received container as a QDBusArgument that still has to be streamed into a
    // map; an argument that is already a map is taken as it is.
    if (third.canConvert<QDBusArgument>()) {
        const auto arg = third.value<QDBusArgument>();
        arg >> map;
    } else {
        map = third.toMap();
    }
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        // Tests whether there is a value, not what it is: false and 0 are kept. An unsupported
        // value drops its own entry and the rest of the notification survives.
        if (auto value = fromVariant(it.value()))
            n.userInfo.emplace(it.key().toStdString(), std::move(*value));
    }
    return n;
}

} // namespace

std::optional<DistributedNotification> detail::parseDistributedNotification(const QDBusMessage& m)
{
    return parse(m);
}

namespace {

// Receives the bus signal on the main thread.
class DistributedNotificationReceiver : public QObject {
    Q_OBJECT
public:
    std::weak_ptr<ObserverList> observers;

public slots:
    void onSignal(const QDBusMessage& message)
    {
        // The strong pointer keeps the list alive through the delivery, even if a callback
        // destroys the centre.
        auto list = observers.lock();
        if (!list)
            return;
        // runPostedCall() catches and logs what an observer throws, as an exception must not pass
        // through Qt's event loop. It also ends the round, so observers after the throwing one
        // miss this notification.
        if (auto n = detail::parseDistributedNotification(message))
            detail::runPostedCall([&] { list->deliver(*n); });
    }
};

class DBusDistributedNotificationCenter final : public DistributedNotificationCenter {
public:
    DBusDistributedNotificationCenter(QDBusConnection bus,
                                      DistributedNotificationReceiver* receiver,
                                      std::shared_ptr<ObserverList> observers)
        : bus_(std::move(bus))
        , receiver_(receiver)
        , observers_(std::move(observers))
    {
    }

    // Disconnects before disposing of the receiver, so no new signal is routed to it. A QObject
    // should be destroyed on its own thread: directly when the centre dies there, otherwise
    // through that thread's event loop.
    ~DBusDistributedNotificationCenter() override
    {
        if (!receiver_)
            return;
        bus_.disconnect(QString(), QString::fromLatin1(distributedNotificationPath),
                        QString::fromLatin1(distributedNotificationInterface),
                        QString::fromLatin1(distributedNotificationSignal), receiver_.data(),
                        SLOT(onSignal(QDBusMessage)));
        if (receiver_->thread() == QThread::currentThread())
            delete receiver_.data();
        else
            receiver_->deleteLater();
    }

    Token addObserver(std::string name, std::optional<std::string> object,
                      Callback callback) override
    {
        return observers_->add(observers_, std::move(name), std::move(object),
                               std::move(callback));
    }

    void post(std::string name, std::string object, DistributedUserInfo userInfo) override
    {
        auto message = QDBusMessage::createSignal(
            QString::fromLatin1(distributedNotificationPath),
            QString::fromLatin1(distributedNotificationInterface),
            QString::fromLatin1(distributedNotificationSignal));
        message << QString::fromStdString(name) << QString::fromStdString(object)
                << toVariantMap(userInfo);
        // On success nothing is delivered here, because the bus brings the signal back to this
        // program too; a local delivery as well would reach the observers twice.
        if (!bus_.send(message)) {
            // This program still hears its own notification.
            log::warning("distributed notification " + name +
                         " could not be sent on the session bus; delivered locally");
            // The message and the log line took copies of the texts, so the originals can still be
            // moved from.
            deliverLater(observers_, DistributedNotification{std::move(name), std::move(object),
                                                             std::move(userInfo)});
        }
    }

    bool isDistributed() const override { return true; }

private:
    QDBusConnection bus_;
    QPointer<DistributedNotificationReceiver> receiver_;
    std::shared_ptr<ObserverList> observers_;
};

} // namespace

std::unique_ptr<DistributedNotificationCenter> makeDBusDistributedNotificationCenter()
{
    auto* app = QCoreApplication::instance();
    if (!app)
        return nullptr;
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return nullptr;
    auto observers = std::make_shared<ObserverList>();
    auto* receiver = new DistributedNotificationReceiver;
    // Set before the signal is connected, so no message can find the receiver without its list.
    receiver->observers = observers;
    // A slot runs on the thread its receiver lives in. Moving the receiver before connecting keeps
    // delivery on the application's thread, whichever thread makes the centre.
    if (receiver->thread() != app->thread())
        receiver->moveToThread(app->thread());
    // The empty service name accepts the signal from every sender on the bus, this program
    // included.
    const bool connected = bus.connect(
        QString(), QString::fromLatin1(distributedNotificationPath),
        QString::fromLatin1(distributedNotificationInterface),
        QString::fromLatin1(distributedNotificationSignal), receiver, SLOT(onSignal(QDBusMessage)));
    if (!connected) {
        // The receiver may already belong to the application's thread, so it is not deleted
        // directly from this one.
        receiver->deleteLater();
        return nullptr;
    }
    // The centre takes over the one lasting strong reference to the list and, through its
    // destructor, the disposal of the receiver.
    return std::make_unique<DBusDistributedNotificationCenter>(bus, receiver, std::move(observers));
}

std::unique_ptr<DistributedNotificationCenter> DistributedNotificationCenter::makeDefault()
{
    if (auto center = makeDBusDistributedNotificationCenter())
        return center;
    log::info("no D-Bus session bus: distributed notifications stay within this program");
    return std::make_unique<LocalDistributedNotificationCenter>();
}

} // namespace platform

#include "DistributedNotificationCenter.moc"
