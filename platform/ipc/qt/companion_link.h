#pragma once

// The audio companion's receiver of the program's signals (companion_link.h):
// Qt slots that hand each signal to the companion's handlers.

#include <QByteArray>
#include <QObject>

#include "platform/ipc/companion_link.h"

namespace halvorn::ipc {

class SignalReceiver : public QObject {
    Q_OBJECT

public:
    explicit SignalReceiver(CompanionHandlers handlers) : handlers_(std::move(handlers)) {}

public Q_SLOTS:
    void OnAudioWindow(int item, int value) {
        if (handlers_.audioWindow) handlers_.audioWindow(item, value);
    }
    void OnCopyDataSent(uint kind, const QByteArray& data) {
        if (!handlers_.copy) return;
        handlers_.copy(kind,
                       std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(data.constData()),
                                                static_cast<std::size_t>(data.size())));
    }
    void OnDisconnected();

private:
    CompanionHandlers handlers_;
};

}  // namespace halvorn::ipc
