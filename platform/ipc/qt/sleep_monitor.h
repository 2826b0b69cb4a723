#pragma once

// The Qt side of the sleep watcher (platform/ipc/sleep_monitor.h): a
// connection of its own to the chosen bus and a receiver for logind's
// PrepareForSleep.

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include "platform/ipc/sleep_monitor.h"

namespace halvorn::ipc {

class QtSleepMonitor final : public QObject, public SleepMonitor {
    Q_OBJECT

public:
    QtSleepMonitor(loop::MessageLoop& loop, loop::TargetId target, const SleepMessages& messages);
    ~QtSleepMonitor() override;

    QtSleepMonitor(const QtSleepMonitor&) = delete;
    QtSleepMonitor& operator=(const QtSleepMonitor&) = delete;

    bool Watching() const override { return watching_; }

public Q_SLOTS:
    void OnPrepareForSleep(bool start);

private:
    loop::MessageLoop& loop_;
    const loop::TargetId target_;
    const SleepMessages messages_;
    const QString connectionName_;
    QDBusConnection connection_;
    bool watching_ = false;
};

}  // namespace halvorn::ipc
