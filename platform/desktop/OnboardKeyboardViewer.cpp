/*
 * Shows and hides the on-screen keyboard by two routes: calls to a running instance over the
 * session bus, and a child process owned through process_. Each request tries the bus first and
 * falls back to the process when the service is absent or the call fails. The bus state is asked
 * afresh each time, so an instance started elsewhere is used as well, but only the child is ever
 * terminated from here. The calls block, with waits on the child bounded by the two timeouts.
 */
#include "platform/desktop/OnboardKeyboardViewer.h"

#include "platform/foundation/Log.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QFileInfo>
#include <QStandardPaths>

namespace platform {

namespace {
const char* const busService = "org.onboard.Onboard";
const char* const busPath = "/org/onboard/Onboard/Keyboard";
const char* const busInterface = "org.onboard.Onboard.Keyboard";
constexpr int startTimeoutMs = 3000;
constexpr int stopTimeoutMs = 2000;
} // namespace

OnboardKeyboardViewer::OnboardKeyboardViewer(std::string program) : program_(std::move(program)) {}

OnboardKeyboardViewer::~OnboardKeyboardViewer()
{
    // Asks politely first, then kills after 2 s and waits up to 2 s more so that the child is
    // reaped. If it already finished, the last wait returns at once.
    if (process_ && process_->state() != QProcess::NotRunning) {
        process_->terminate();
        if (!process_->waitForFinished(stopTimeoutMs))
            process_->kill();
        process_->waitForFinished(stopTimeoutMs);
    }
}

std::string OnboardKeyboardViewer::executable() const
{
    const QString program = QString::fromStdString(program_);
    // A name with a slash is checked as a path and bypasses PATH; a bare "onboard" is searched for
    // in PATH. Either way an empty string means nothing runnable was found.
    if (program.contains('/')) {
        const QFileInfo info(program);
        return info.isFile() && info.isExecutable() ? program_ : std::string();
    }
    return QStandardPaths::findExecutable(program).toStdString();
}

bool OnboardKeyboardViewer::isAvailable() const { return onBus() || !executable().empty(); }

bool OnboardKeyboardViewer::onBus() const
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    const QDBusReply<bool> registered = bus.interface()->isServiceRegistered(QString::fromLatin1(busService));
    // A failed query counts as not registered, which sends callers to the process route.
    return registered.isValid() && registered.value();
}

bool OnboardKeyboardViewer::callOnBus(const char* method) const
{
    QDBusInterface keyboard(busService, busPath, busInterface, QDBusConnection::sessionBus());
    if (!keyboard.isValid())
        return false;
    const QDBusMessage reply = keyboard.call(QString::fromLatin1(method));
    return reply.type() != QDBusMessage::ErrorMessage;
}

KeyboardViewerResult OnboardKeyboardViewer::show()
{
    if (onBus() && callOnBus("Show"))
        return {};
    if (process_ && process_->state() == QProcess::Running)
        return {}; // started by us and not yet on the bus: it shows itself when it is up
    const std::string path = executable();
    if (path.empty())
        return {"the on-screen keyboard \"" + program_ + "\" is not installed"};
    // Reached with no child or one that is no longer running; the assignment discards the old
    // object.
    process_ = std::make_unique<QProcess>();
    process_->setProgram(QString::fromStdString(path));
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Nothing here reads the child's output, which QProcess would otherwise buffer; its errors
    // still reach this program's error stream.
    process_->setStandardOutputFile(QProcess::nullDevice());
    process_->start();
    if (!process_->waitForStarted(startTimeoutMs)) {
        // Read before the reset, which destroys the object holding the message.
        const std::string why = process_->errorString().toStdString();
        process_.reset();
        return {"the on-screen keyboard \"" + program_ + "\" did not start: " + why};
    }
    log::info("On-screen keyboard started: " + path);
    return {};
}

KeyboardViewerResult OnboardKeyboardViewer::hide()
{
    // After a successful call the child, if any, keeps running hidden, so the next show() can go
    // over the bus.
    if (onBus() && callOnBus("Hide"))
        return {};
    if (process_ && process_->state() != QProcess::NotRunning) {
        process_->terminate();
        if (!process_->waitForFinished(stopTimeoutMs)) {
            process_->kill();
            process_->waitForFinished(stopTimeoutMs);
        }
    }
    process_.reset();
    return {};
}

bool OnboardKeyboardViewer::isShown() const
{
    if (onBus()) {
        QDBusInterface keyboard(busService, busPath, busInterface, QDBusConnection::sessionBus());
        // An invalid value means the bus gave no answer, and then a running child counts as shown.
        const QVariant visible = keyboard.isValid() ? keyboard.property("Visible") : QVariant();
        if (visible.isValid())
            return visible.toBool();
    }
    return process_ && process_->state() == QProcess::Running;
}

std::unique_ptr<KeyboardViewer> KeyboardViewer::makeDefault() { return std::make_unique<OnboardKeyboardViewer>(); }

} // namespace platform
