/*
 * Talks to the running halvorn-device over the session bus with blocking QtDBus calls and turns
 * the replies into JSON. Devices reads all device objects in one GetManagedObjects call and
 * flattens each into a map from device name to properties. Call invokes one method on one device
 * object, converting JSON arguments to variants and the out arguments back into a JSON array. Both
 * sort D-Bus error names into Failure codes through FailureOf. Start launches the program when its
 * bus name is missing and polls until the name appears.
 */
#include "tools/ctl/api_client.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QThread>
#include <QVariant>
#include <chrono>

#include "platform/ipc/device_api.h"
#include "platform/ipc/ipc_bus.h"

namespace halvorn::ctl {

namespace {

using InterfaceMap = QMap<QString, QVariantMap>;
using ManagedObjects = QMap<QDBusObjectPath, InterfaceMap>;

// Every blocking call waits at most 15 s for a reply before the bus returns an error.
constexpr int kCallTimeoutMs = 15000;

QString ToQ(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Plain types map directly. A D-Bus variant is unwrapped and converted again, so nested variants
// resolve recursively.
Json::Value ToJson(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::Bool:
            return value.toBool();
        case QMetaType::Int:
            return value.toInt();
        case QMetaType::UInt:
            return value.toUInt();
        case QMetaType::QString:
            return value.toString().toStdString();
        case QMetaType::QStringList: {
            Json::Value list(Json::arrayValue);
            for (const QString& s : value.toStringList()) list.append(s.toStdString());
            return list;
        }
        default:
            break;
    }
    if (value.canConvert<QDBusVariant>()) return ToJson(value.value<QDBusVariant>().variant());
    // Arrays of numbers stay marshalled until asked for their type.
    if (value.userType() == qMetaTypeId<QDBusArgument>()) {
        const auto argument = value.value<QDBusArgument>();
        if (argument.currentSignature() == QStringLiteral("ai")) {
            Json::Value list(Json::arrayValue);
            for (const int number : qdbus_cast<QList<int>>(argument)) list.append(number);
            return list;
        }
    }
    // Any other type falls back to its string form, which is empty for types QVariant cannot turn
    // into text.
    return value.toString().toStdString();
}

// Booleans become D-Bus b and JSON integers that fit in int become i. Everything else goes through
// asString, so a number outside int range is sent as its text.
QVariant ToVariant(const Json::Value& value) {
    if (value.isBool()) return value.asBool();
    if (value.isInt()) return static_cast<int>(value.asInt());
    return QString::fromStdString(value.asString());
}

// The program's own error names map to their own codes. The bus's errors for a name nobody owns
// mean the program is not running. Anything else, timeouts included, is kFailed.
Failure FailureOf(const QString& errorName) {
    const std::string name = errorName.toStdString();
    namespace e = ipc::api_error;
    if (name == e::kInvalidArgs) return Failure::kInvalid;
    if (name == e::kFileFailed) return Failure::kFile;
    if (name == e::kRefused) return Failure::kRefused;
    if (name == e::kUnknownObject || name == e::kUnknownMethod || name == e::kUnknownProperty) {
        return Failure::kNotFound;
    }
    if (name == "org.freedesktop.DBus.Error.ServiceUnknown" ||
        name == "org.freedesktop.DBus.Error.NameHasNoOwner") {
        return Failure::kNotRunning;
    }
    return Failure::kFailed;
}

// For example, the name keyboard gives kDevicesPath followed by /keyboard.
QString ObjectPath(const std::string& name) {
    return ToQ(ipc::kDevicesPath) + "/" + QString::fromStdString(name);
}

}  // namespace

// Registering the map types lets qdbus_cast demarshal the a{oa{sa{sv}}} reply of
// GetManagedObjects.
ApiClient::ApiClient() {
    qDBusRegisterMetaType<InterfaceMap>();
    qDBusRegisterMetaType<ManagedObjects>();
}

bool ApiClient::Connected() const { return QDBusConnection::sessionBus().isConnected(); }

bool ApiClient::Running() const {
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    // A missing bus interface counts as not running; value() waits for the bus's answer.
    return bus != nullptr && bus->isServiceRegistered(ToQ(ipc::kBusName)).value();
}

bool ApiClient::Start(std::string& message) {
    if (!Connected()) {
        message = "no session bus: the program cannot be reached";
        return false;
    }
    // Already on the bus, so there is nothing to start, and message is left untouched.
    if (Running()) return true;
    // A program beside this executable wins over one on the PATH; findExecutable returns an empty
    // string when there is none.
    QString program = QCoreApplication::applicationDirPath() + "/halvorn-device";
    if (!QFileInfo(program).isExecutable()) {
        program = QStandardPaths::findExecutable("halvorn-device");
    }
    if (program.isEmpty()) {
        message = "halvorn-device was not found beside halvornctl or on the PATH";
        return false;
    }
    // Its own output goes nowhere: a caller reading ours would otherwise wait
    // for the program to end.
    QProcess process;
    process.setProgram(program);
    process.setArguments({"--tray"});
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // Started detached, so the program outlives this process and is not waited for here.
    if (!process.startDetached()) {
        message = "cannot start " + program.toStdString();
        return false;
    }
    // The name first, then the first scan's devices (a machine without any
    // shows none: the wait ends at its bound then).
    using Clock = std::chrono::steady_clock;
    const auto nameBound = Clock::now() + std::chrono::seconds(15);
    // Polls every 50 ms; after 15 s without the name, the start counts as failed.
    while (!Running()) {
        if (Clock::now() > nameBound) {
            message = program.toStdString() + " started but did not come onto the bus";
            return false;
        }
        QThread::msleep(50);
    }
    const auto devicesBound = Clock::now() + std::chrono::seconds(3);
    // Waits at most 3 s more for a successful, non-empty device list. Either way Start returns
    // true once the name is there.
    while (Clock::now() < devicesBound) {
        const Outcome devices = Devices();
        if (devices.failure == Failure::kNone && !devices.value.empty()) break;
        QThread::msleep(50);
    }
    return true;
}

Outcome ApiClient::Devices() const {
    QDBusMessage call =
        QDBusMessage::createMethodCall(ToQ(ipc::kBusName), ToQ(ipc::kDevicesPath),
                                       "org.freedesktop.DBus.ObjectManager", "GetManagedObjects");
    const QDBusMessage reply =
        QDBusConnection::sessionBus().call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        return {FailureOf(reply.errorName()), reply.errorMessage().toStdString(), {}};
    }
    Outcome outcome;
    outcome.value = Json::Value(Json::objectValue);
    if (reply.arguments().isEmpty()) return outcome;
    // Only the first reply argument carries the object map.
    const auto managed = qdbus_cast<ManagedObjects>(reply.arguments().front());
    for (auto object = managed.begin(); object != managed.end(); ++object) {
        const QString path = object.key().path();
        // The device's name is the last path segment: a path ending in /keyboard gives keyboard.
        const std::string name = path.mid(path.lastIndexOf('/') + 1).toStdString();
        Json::Value& device = outcome.value[name];
        device = Json::Value(Json::objectValue);
        for (auto interface = object->begin(); interface != object->end(); ++interface) {
            // Properties of all interfaces land in one object. A name present on two interfaces
            // keeps the value from the interface that sorts later in QMap's key order.
            for (auto property = interface->begin(); property != interface->end(); ++property) {
                device[property.key().toStdString()] = ToJson(property.value());
            }
        }
    }
    return outcome;
}

Outcome ApiClient::Call(const std::string& name, const std::string& interface,
                        const std::string& method,
                        const std::vector<Json::Value>& arguments) const {
    QDBusMessage call = QDBusMessage::createMethodCall(ToQ(ipc::kBusName), ObjectPath(name),
                                                       QString::fromStdString(interface),
                                                       QString::fromStdString(method));
    QVariantList args;
    // Argument order is kept, and each JSON value becomes one D-Bus argument.
    for (const Json::Value& argument : arguments) args << ToVariant(argument);
    call.setArguments(args);
    const QDBusMessage reply =
        QDBusConnection::sessionBus().call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        return {FailureOf(reply.errorName()), reply.errorMessage().toStdString(), {}};
    }
    Outcome outcome;
    outcome.value = Json::Value(Json::arrayValue);
    // The out arguments form a JSON array in order; a method with none yields an empty array.
    for (const QVariant& value : reply.arguments()) outcome.value.append(ToJson(value));
    return outcome;
}

}  // namespace halvorn::ctl
