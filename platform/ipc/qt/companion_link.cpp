/*
 * Connects the audio companion process to the running program over D-Bus. ConnectCompanion creates
 * the application object, opens a named bus connection and goes no further unless the program's
 * name is owned. QtCompanionLink then routes the program's AudioWindow and CopyDataSent signals to
 * the handlers through SignalReceiver, and sends frames back as CopyData calls. The companion's
 * loop ends with code 0 when the bus drops, when the program's name is released, or when the
 * periodic check finds the connection gone. Run blocks in that loop until then.
 */
#include "platform/ipc/companion_link.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QTimer>

#include "platform/ipc/qt/companion_link.h"
#include "platform/trace/trace.h"

namespace halvorn::ipc {
namespace {

QString ToQ(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

const QString kConnectionName = QStringLiteral("halvorn-audio-companion");
// How often the link looks whether its bus is still there, as a backstop
// for a bus that vanished without a word.
constexpr int kBusCheckMs = 2000;

}  // namespace

void SignalReceiver::OnDisconnected() {
    Trace("audio companion: the session bus went away");
    QCoreApplication::exit(0);
}

namespace {

class QtCompanionLink : public CompanionLink {
public:
    QtCompanionLink(std::unique_ptr<QCoreApplication> app, QDBusConnection connection,
                    QString busName, CompanionHandlers handlers)
        : app_(std::move(app)),
          connection_(std::move(connection)),
          busName_(std::move(busName)),
          receiver_(std::move(handlers)),
          watcher_(busName_, connection_, QDBusServiceWatcher::WatchForUnregistration) {
        const QString path = ToQ(kObjectPath);
        const QString interface = ToQ(kInterface);
        // Matching on busName_ limits these subscriptions to signals from the holder of the
        // program's name.
        connection_.connect(busName_, path, interface, "AudioWindow", &receiver_,
                            SLOT(OnAudioWindow(int, int)));
        connection_.connect(busName_, path, interface, "CopyDataSent", &receiver_,
                            SLOT(OnCopyDataSent(uint, QByteArray)));
        // An empty service matches any sender, so Qt's local Disconnected signal for this
        // connection reaches OnDisconnected.
        connection_.connect(QString(), QStringLiteral("/org/freedesktop/DBus/Local"),
                            QStringLiteral("org.freedesktop.DBus.Local"),
                            QStringLiteral("Disconnected"), &receiver_, SLOT(OnDisconnected()));
        QObject::connect(&watcher_, &QDBusServiceWatcher::serviceUnregistered, [] {
            Trace("audio companion: the program went away");
            QCoreApplication::exit(0);
        });
        QObject::connect(&busCheck_, &QTimer::timeout, [this] {
            if (!connection_.isConnected()) receiver_.OnDisconnected();
        });
        busCheck_.start(kBusCheckMs);
    }

    // Closes the connection that ConnectCompanion opened under the fixed name.
    ~QtCompanionLink() override { QDBusConnection::disconnectFromBus(kConnectionName); }

    bool SendCopyData(uint32_t kind, std::span<const uint8_t> data) override {
        QDBusMessage call =
            QDBusMessage::createMethodCall(busName_, ToQ(kObjectPath), ToQ(kInterface), "CopyData");
        call.setArguments(
            {QVariant::fromValue(static_cast<uint>(kind)),
             QVariant::fromValue(QByteArray(reinterpret_cast<const char*>(data.data()),
                                            static_cast<qsizetype>(data.size())))});
        // Not waited for: a frame late is a frame lost, not a reason to stall.
        return connection_.send(call);
    }

    // Queued so that the exit happens inside the running event loop; an exit requested before Run
    // still ends exec once exec starts processing events.
    void Quit(int code) override {
        QMetaObject::invokeMethod(
            app_.get(), [code] { QCoreApplication::exit(code); }, Qt::QueuedConnection);
    }

    int Run() override { return QCoreApplication::exec(); }

private:
    std::unique_ptr<QCoreApplication> app_;
    QDBusConnection connection_;
    QString busName_;
    SignalReceiver receiver_;
    // Declared after connection_ and busName_ because its constructor reads both, and members are
    // initialized in declaration order.
    QDBusServiceWatcher watcher_;
    QTimer busCheck_;
};

}  // namespace

std::unique_ptr<CompanionLink> ConnectCompanion(int& argc, char** argv, CompanionHandlers handlers,
                                                std::string& error, const std::string& busAddress,
                                                const std::string& busName) {
    // The application must exist before the bus connection is made; argc is passed by reference
    // because QCoreApplication requires it.
    auto app = std::make_unique<QCoreApplication>(argc, argv);
    QDBusConnection connection =
        busAddress.empty()
            ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, kConnectionName)
            : QDBusConnection::connectToBus(QString::fromStdString(busAddress), kConnectionName);
    if (!connection.isConnected()) {
        error = "no session bus: " + connection.lastError().message().toStdString();
        QDBusConnection::disconnectFromBus(kConnectionName);
        return nullptr;
    }
    const QString name = QString::fromStdString(busName);
    // A companion without a running program has nothing to listen to, so it fails here rather than
    // waiting.
    if (!connection.interface()->isServiceRegistered(name).value()) {
        error = "the program is not running (nobody owns " + busName + ")";
        QDBusConnection::disconnectFromBus(kConnectionName);
        return nullptr;
    }
    return std::make_unique<QtCompanionLink>(std::move(app), std::move(connection), name,
                                             std::move(handlers));
}

}  // namespace halvorn::ipc
