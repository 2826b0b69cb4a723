/*
 * Opens a private bus connection under a name of its own, subscribes to logind's PrepareForSleep
 * on it, and turns each signal into a message posted to the program's loop with the suspend or
 * resume wParam. The constructor decides whether watching works, and Watching() reports that. The
 * destructor unsubscribes only when watching started, and drops the named connection in every
 * case.
 */
#include "platform/ipc/qt/sleep_monitor.h"

#include <QDBusError>

#include <atomic>
#include <cstdlib>
#include <string>

#include "platform/trace/trace.h"

namespace halvorn::ipc {

namespace {

QString ToQ(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Qt keeps connections by name for the whole process, so each monitor needs a name of its own. The
// atomic counter gives names ending in 1, 2 and so on, even when monitors are made on different
// threads.
QString NewConnectionName() {
    static std::atomic<int> next{0};
    return QStringLiteral("halvorn-sleep-%1").arg(++next);
}

// An unset, empty or "system" value chooses the system bus, "session" chooses the session bus, and
// any other value is taken as a bus address.
QDBusConnection Connect(const QString& name) {
    const char* value = std::getenv(kLogindBusVariable);
    const std::string bus = value != nullptr ? value : "";
    if (bus.empty() || bus == "system") {
        return QDBusConnection::connectToBus(QDBusConnection::SystemBus, name);
    }
    if (bus == "session") return QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
    return QDBusConnection::connectToBus(QString::fromStdString(bus), name);
}

}  // namespace

QtSleepMonitor::QtSleepMonitor(loop::MessageLoop& loop, loop::TargetId target,
                               const SleepMessages& messages)
    : loop_(loop),
      target_(target),
      messages_(messages),
      connectionName_(NewConnectionName()),
      connection_(Connect(connectionName_)) {
    // A failed connection leaves watching_ false, so no signal ever reaches OnPrepareForSleep.
    if (!connection_.isConnected()) {
        Trace("sleep and resume not watched: " + connection_.lastError().message().toStdString());
        return;
    }
    // Naming the service makes the bus deliver only its owner's signals: on
    // the system bus nobody but logind can own it.
    watching_ = connection_.connect(ToQ(kLogindService), ToQ(kLogindPath), ToQ(kLogindManager),
                                    ToQ(kPrepareForSleep), this, SLOT(OnPrepareForSleep(bool)));
    if (!watching_) {
        Trace("sleep and resume not watched: " + connection_.lastError().message().toStdString());
    }
}

QtSleepMonitor::~QtSleepMonitor() {
    if (watching_) {
        connection_.disconnect(ToQ(kLogindService), ToQ(kLogindPath), ToQ(kLogindManager),
                               ToQ(kPrepareForSleep), this, SLOT(OnPrepareForSleep(bool)));
    }
    // The counter only grows, so this name is never handed to a later monitor.
    QDBusConnection::disconnectFromBus(connectionName_);
}

void QtSleepMonitor::OnPrepareForSleep(bool start) {
    Trace(start ? "system going to sleep" : "system resumed");
    // Only wParam tells suspend from resume; the message and lParam are the same for both.
    const uintptr_t wParam = start ? messages_.suspendWParam : messages_.resumeWParam;
    // A refused post is only traced: that notice is lost and is not sent again.
    if (!loop_.Post(target_, messages_.message, wParam, messages_.lParam)) {
        Trace("sleep notice not posted: the loop takes no messages");
    }
}

std::unique_ptr<SleepMonitor> WatchSleep(loop::MessageLoop& loop, loop::TargetId target,
                                         const SleepMessages& messages) {
    return std::make_unique<QtSleepMonitor>(loop, target, messages);
}

}  // namespace halvorn::ipc
