/*
 * Tries to make this process the single instance on the D-Bus. AcquireOnBus opens a private named
 * connection, exports the device adaptor at the object path, then asks the bus daemon for the
 * well-known name. Winning yields a BusEndpoint that keeps the connection, the adaptor and the
 * optional device objects alive and emits the outgoing signals. Losing calls Activate on the
 * current owner instead. Without an application object or a connectable bus, the attempt returns
 * early with an explanation in detail.
 */
#include "platform/ipc/qt/bus_instance.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusReply>
#include <QList>
#include <QVariant>

#include <atomic>
#include <utility>

#include "platform/ipc/qt/device_adaptor.h"
#include "platform/ipc/qt/device_objects.h"

namespace halvorn::ipc {

namespace {

QString ToQ(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ToStd(const QString& text) { return text.toStdString(); }

// One connection of its own per endpoint, so that two endpoints in one
// process are two peers on the bus, as two processes would be.
QString NewConnectionName() {
    // Atomic so that endpoints made on different threads still get distinct names; the
    // pre-increment makes the first name halvorn-ipc-1.
    static std::atomic<int> next{0};
    return QStringLiteral("halvorn-ipc-%1").arg(++next);
}

class BusEndpoint final : public IpcEndpoint {
public:
    BusEndpoint(QDBusConnection connection, QString connectionName, QString busName)
        : connection_(std::move(connection)),
          connectionName_(std::move(connectionName)),
          busName_(std::move(busName)) {}

    ~BusEndpoint() override {
        // Teardown runs in reverse of construction. The device objects leave first because they
        // still use the connection. The name is given up only if it was won, and the object is
        // unregistered only if it was exported. The adaptor is freed once the bus no longer refers
        // to it, and the named connection is closed last.
        devices_.reset();
        if (owner_) connection_.interface()->unregisterService(busName_);
        if (registered_) connection_.unregisterObject(ToQ(kObjectPath));
        adaptor_.reset();
        QDBusConnection::disconnectFromBus(connectionName_);
    }

    BusEndpoint(const BusEndpoint&) = delete;
    BusEndpoint& operator=(const BusEndpoint&) = delete;

    // The object goes up before the name, so that a second start that
    // finds the name always finds the object too.
    bool RegisterObject() {
        registered_ = connection_.registerObject(
            ToQ(kObjectPath), adaptor_.get(),
            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals);
        return registered_;
    }

    QDBusConnection& Connection() { return connection_; }
    void SetOwner() { owner_ = true; }

    bool OnBus() const override { return true; }

    void SetTarget(loop::MessageLoop* loop, loop::TargetId target) override {
        adaptor_->SetTarget(loop, target);
    }

    bool NotifyLightOwner(int32_t wParam, int32_t lParam) override {
        return Emit("LightOwnerNotice", {QVariant::fromValue(wParam), QVariant::fromValue(lParam)});
    }

    bool SendToAudioWindow(int32_t item, int32_t value) override {
        return Emit("AudioWindow", {QVariant::fromValue(item), QVariant::fromValue(value)});
    }

    bool SendCopyData(uint32_t kind, std::span<const uint8_t> data) override {
        QByteArray bytes(reinterpret_cast<const char*>(data.data()),
                         static_cast<qsizetype>(data.size()));
        return Emit("CopyDataSent", {QVariant::fromValue(kind), QVariant::fromValue(bytes)});
    }

    void ServeDevices(DeviceRequests* requests) override {
        if (!devices_) devices_ = std::make_unique<DeviceObjects>(connection_);
        devices_->Serve(requests);
    }

private:
    // QDBusConnection::send is safe from any thread.
    bool Emit(const char* member, QList<QVariant> arguments) {
        QDBusMessage signal = QDBusMessage::createSignal(ToQ(kObjectPath), ToQ(kInterface),
                                                         QString::fromUtf8(member));
        signal.setArguments(std::move(arguments));
        // True means the message was queued for sending, not that anyone received it.
        return connection_.send(signal);
    }

    QDBusConnection connection_;
    const QString connectionName_;
    const QString busName_;
    std::unique_ptr<DeviceAdaptor> adaptor_ = std::make_unique<DeviceAdaptor>();
    std::unique_ptr<DeviceObjects> devices_;
    bool registered_ = false;
    bool owner_ = false;
};

// The owner may end between our failed request and our call: then the name
// is free again and the caller tries once more.
enum class Activation { kAnswered, kRefused, kOwnerGone };

Activation ActivateOwner(QDBusConnection& connection, const QString& busName,
                         std::chrono::milliseconds timeout, std::string& detail) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(busName, ToQ(kObjectPath), ToQ(kInterface), "Activate");
    // BlockWithGui: the owner may be this very thread (two endpoints in one
    // process); the events it needs keep being handled while we wait.
    const QDBusMessage reply =
        connection.call(call, QDBus::BlockWithGui, static_cast<int>(timeout.count()));
    // Any reply that is not an error, including an empty one, counts as the owner having answered.
    if (reply.type() != QDBusMessage::ErrorMessage) return Activation::kAnswered;
    detail = ToStd(reply.errorName() + ": " + reply.errorMessage());
    const QString name = reply.errorName();
    // These two errors mean nobody holds the name at this moment. Any other error, such as a
    // timeout, is taken as a refusal by an owner that still exists.
    if (name == QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown") ||
        name == QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner")) {
        return Activation::kOwnerGone;
    }
    return Activation::kRefused;
}

}  // namespace

BusAttempt AcquireOnBus(const EndpointOptions& options) {
    BusAttempt attempt;
    // Qt's bus connection depends on the application's event machinery, so without a
    // QCoreApplication the bus is skipped and detail says why.
    if (QCoreApplication::instance() == nullptr) {
        attempt.detail = "no application: the bus is not used";
        return attempt;
    }
    const QString connectionName = NewConnectionName();
    QDBusConnection connection =
        options.busAddress.empty()
            ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName)
            : QDBusConnection::connectToBus(QString::fromStdString(options.busAddress),
                                            connectionName);
    if (!connection.isConnected()) {
        attempt.detail = ToStd(connection.lastError().message());
        // Dropping the failed connection from Qt's registry of named connections keeps it from
        // lingering under its name.
        QDBusConnection::disconnectFromBus(connectionName);
        return attempt;
    }
    auto endpoint = std::make_unique<BusEndpoint>(connection, connectionName,
                                                  QString::fromStdString(options.busName));
    // On failure the endpoint is destroyed on return; with registered_ and owner_ still false, its
    // destructor only closes the connection.
    if (!endpoint->RegisterObject()) {
        attempt.detail = "cannot export " + std::string(kObjectPath);
        return attempt;
    }
    const QString busName = QString::fromStdString(options.busName);
    constexpr int kAttempts = 3;
    for (int i = 0; i < kAttempts; ++i) {
        // DontQueueService makes the daemon answer at once instead of queuing this connection for
        // the name, and DontAllowReplacement keeps a later start from taking the name away.
        const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
            endpoint->Connection().interface()->registerService(
                busName, QDBusConnectionInterface::DontQueueService,
                QDBusConnectionInterface::DontAllowReplacement);
        // An invalid reply means the daemon itself failed; the attempt returns with that error and
        // without setting an outcome.
        if (!reply.isValid()) {
            attempt.detail = ToStd(reply.error().name() + ": " + reply.error().message());
            return attempt;
        }
        if (reply.value() == QDBusConnectionInterface::ServiceRegistered) {
            endpoint->SetOwner();
            attempt.outcome = BusAttempt::Outcome::kOwner;
            attempt.endpoint = std::move(endpoint);
            return attempt;
        }
        // detail is written only when the Activate call comes back as an error.
        const Activation activation =
            ActivateOwner(endpoint->Connection(), busName, options.activateTimeout, attempt.detail);
        // Answered and refused both mean another instance exists. Only a vanished owner sends the
        // loop round to request the name again, up to three times in all.
        if (activation != Activation::kOwnerGone) {
            attempt.outcome = BusAttempt::Outcome::kOtherOwner;
            attempt.activated = activation == Activation::kAnswered;
            return attempt;
        }
    }
    // The name keeps changing hands: somebody else is starting too.
    attempt.outcome = BusAttempt::Outcome::kOtherOwner;
    return attempt;
}

}  // namespace halvorn::ipc
