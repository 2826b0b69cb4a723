/*
 * Publishes the served devices on the bus as a tree of virtual objects under kDevicesPath and
 * answers calls to them. The constructor reads the embedded interface XML into per-interface
 * tables of input names and types. handleMessage then routes each call: GetManagedObjects at the
 * root, Properties Get, GetAll and Set on a device, and any other member to DeviceRequests::Call
 * once its argument types match the tables. Refresh compares the current object list with the list
 * last told to the bus and emits ObjectManager and PropertiesChanged signals for the difference.
 * Refresh runs on Serve, from the change listener, on each timer tick and after each method call.
 */
#include "platform/ipc/qt/device_objects.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QMap>
#include <QStringList>
#include <QThread>
#include <QVariant>
#include <QXmlStreamReader>
#include <string_view>
#include <utility>

#include "platform/ipc/api_xml.h"
#include "platform/trace/trace.h"

namespace halvorn::ipc {

namespace {

using InterfaceMap = QMap<QString, QVariantMap>;
using ManagedObjects = QMap<QDBusObjectPath, InterfaceMap>;

constexpr std::string_view kPropertiesInterface = "org.freedesktop.DBus.Properties";
constexpr std::string_view kObjectManagerInterface = "org.freedesktop.DBus.ObjectManager";

QString ToQ(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The end of the complete type that starts at `i`.
std::size_t EndOfType(std::string_view signature, std::size_t i) {
    // For a{sv}i starting at 0, the a recurses to the {, which consumes s and v up to the },
    // giving 5; from 5 the i gives 6. An index at or past the end comes back unchanged.
    if (i >= signature.size()) return i;
    const char c = signature[i];
    if (c == 'a') return EndOfType(signature, i + 1);
    if (c == '(' || c == '{') {
        const char close = c == '(' ? ')' : '}';
        ++i;
        while (i < signature.size() && signature[i] != close) i = EndOfType(signature, i);
        return i + 1;
    }
    return i + 1;
}

// An empty signature yields no types; a{sv}i yields a{sv} and i.
std::vector<std::string> SplitSignature(std::string_view signature) {
    std::vector<std::string> types;
    for (std::size_t i = 0; i < signature.size();) {
        const std::size_t end = EndOfType(signature, i);
        types.emplace_back(signature.substr(i, end - i));
        i = end;
    }
    return types;
}

// Only the listed simple types get a readable name; any other is shown raw, so a{sv} reads as
// "type a{sv}".
std::string TypeText(const std::string& type) {
    if (type == "b") return "a boolean (b)";
    if (type == "i") return "a 32-bit integer (i)";
    if (type == "u") return "an unsigned 32-bit integer (u)";
    if (type == "s") return "a string (s)";
    if (type == "as") return "an array of strings (as)";
    if (type == "ai") return "an array of 32-bit integers (ai)";
    if (type == "ab") return "an array of booleans (ab)";
    return "type " + type;
}

QVariant ToVariant(const ApiValue& value) {
    return std::visit(
        [](const auto& v) -> QVariant {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::string>) {
                return QString::fromStdString(v);
            } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
                QStringList list;
                for (const std::string& s : v) list << QString::fromStdString(s);
                return list;
            } else if constexpr (std::is_same_v<T, std::vector<int32_t>>) {
                // Arrays of numbers and booleans go out as typed Qt lists so that they marshal as
                // ai and ab; the last branch wraps the remaining alternatives unchanged.
                return QVariant::fromValue(QList<int>(v.begin(), v.end()));
            } else if constexpr (std::is_same_v<T, std::vector<bool>>) {
                return QVariant::fromValue(QList<bool>(v.begin(), v.end()));
            } else {
                return QVariant::fromValue(v);
            }
        },
        value);
}

// The expected type comes from the method table, not from the message. An ai argument arrives as a
// QDBusArgument, so it needs qdbus_cast, and any type not listed is read as text.
ApiValue FromVariant(const QVariant& value, const std::string& type) {
    if (type == "b") return value.toBool();
    if (type == "i") return static_cast<int32_t>(value.toInt());
    if (type == "u") return static_cast<uint32_t>(value.toUInt());
    if (type == "as") {
        std::vector<std::string> list;
        for (const QString& s : value.toStringList()) list.push_back(s.toStdString());
        return list;
    }
    if (type == "ai") {
        const auto list = qdbus_cast<QList<int>>(value);
        return std::vector<int32_t>(list.begin(), list.end());
    }
    return value.toString().toStdString();
}

QVariantMap ToMap(const ApiProperties& properties) {
    QVariantMap map;
    for (const auto& [name, value] : properties)
        map.insert(QString::fromStdString(name), ToVariant(value));
    return map;
}

InterfaceMap ToInterfaceMap(const ApiObject& object) {
    InterfaceMap map;
    for (const auto& [interface, properties] : object.interfaces) {
        map.insert(QString::fromStdString(interface), ToMap(properties));
    }
    return map;
}

// A device named N lives at kDevicesPath/N; the name is inserted as it is.
QString PathOf(const std::string& name) {
    return ToQ(kDevicesPath) + "/" + QString::fromStdString(name);
}

// An interface without an entry yields an empty view, which adds nothing to introspection.
std::string_view XmlOf(std::string_view interface) {
    for (const api_xml::Entry& entry : api_xml::kInterfaces) {
        if (entry.name == interface) return entry.xml;
    }
    return {};
}

}  // namespace

DeviceObjects::DeviceObjects(QDBusConnection connection) : connection_(std::move(connection)) {
    look_.setInterval(kLookMs);
    connect(&look_, &QTimer::timeout, this, [this] { Refresh(); });
    // Registering these types lets a{oa{sa{sv}}} and a{sa{sv}} be marshalled in replies and
    // signals.
    qDBusRegisterMetaType<InterfaceMap>();
    qDBusRegisterMetaType<ManagedObjects>();
    for (const api_xml::Entry& entry : api_xml::kInterfaces) {
        QXmlStreamReader xml(ToQ(entry.xml));
        std::string interface;
        std::string method;
        // A small state machine over the XML: interface and method remember the enclosing
        // elements. An arg counts as input only inside a method and when its direction is not out,
        // so the args of signals and properties are skipped.
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement) continue;
            const auto attributes = xml.attributes();
            const std::string name = attributes.value("name").toString().toStdString();
            if (xml.name() == QStringLiteral("interface")) {
                interface = name;
                method.clear();
            } else if (xml.name() == QStringLiteral("method")) {
                method = name;
                // Touching the entry records a method even when it takes no input arguments.
                methods_[interface][method];
            } else if (xml.name() == QStringLiteral("signal") ||
                       xml.name() == QStringLiteral("property")) {
                method.clear();
            } else if (xml.name() == QStringLiteral("arg") && !method.empty() &&
                       attributes.value("direction") != QStringLiteral("out")) {
                Method& m = methods_[interface][method];
                m.inNames.push_back(name);
                m.inTypes.push_back(attributes.value("type").toString().toStdString());
            }
        }
        // A parse error is traced, and whatever was read before it stays in the tables.
        if (xml.hasError())
            Trace("ipc: " + std::string(entry.name) + ".xml: " + xml.errorString().toStdString());
    }
}

// Serving nothing on the way out detaches the listener, stops the timer, unexports the tree and
// tells the bus that every device is gone.
DeviceObjects::~DeviceObjects() { Serve(nullptr); }

void DeviceObjects::Serve(DeviceRequests* requests) {
    // The previous requests lose their listener first, so once replaced they can no longer call
    // Refresh on this object.
    if (requests_ != nullptr) requests_->SetChangeListener({});
    requests_ = requests;
    if (requests_ != nullptr) {
        // The subtree is exported only when requests arrive while it is not exported yet, and it
        // is unexported again on null.
        if (!registered_) {
            registered_ = connection_.registerVirtualObject(ToQ(kDevicesPath), this,
                                                            QDBusConnection::SubPath);
            if (!registered_) Trace("ipc: cannot export " + std::string(kDevicesPath));
        }
        requests_->SetChangeListener([this] { Refresh(); });
        look_.start();
    } else {
        look_.stop();
        if (registered_)
            connection_.unregisterObject(ToQ(kDevicesPath), QDBusConnection::UnregisterTree);
        registered_ = false;
    }
    // Refresh here announces the change at once: serving two devices after nothing sends two
    // InterfacesAdded, and serving null removes every device told before.
    Refresh();
}

void DeviceObjects::Refresh() {
    std::vector<ApiObject> now =
        requests_ != nullptr ? requests_->Objects() : std::vector<ApiObject>{};
    // told_ is the list last reported on the bus, so only differences are signalled and an
    // unchanged tick emits nothing.
    const ApiChanges changes = CompareObjects(told_, now);
    told_ = std::move(now);
    if (!changes.Empty()) Emit(changes);
}

void DeviceObjects::Emit(const ApiChanges& changes) {
    // Removals go out before additions, so a path that appears in both within one round ends up
    // present for listeners.
    for (const ApiObject& object : changes.removed) {
        QDBusMessage signal = QDBusMessage::createSignal(
            ToQ(kDevicesPath), ToQ(kObjectManagerInterface), "InterfacesRemoved");
        QStringList interfaces;
        for (const auto& [interface, properties] : object.interfaces) {
            interfaces << QString::fromStdString(interface);
        }
        signal << QVariant::fromValue(QDBusObjectPath(PathOf(object.name))) << interfaces;
        connection_.send(signal);
    }
    for (const ApiObject& object : changes.added) {
        QDBusMessage signal = QDBusMessage::createSignal(
            ToQ(kDevicesPath), ToQ(kObjectManagerInterface), "InterfacesAdded");
        signal << QVariant::fromValue(QDBusObjectPath(PathOf(object.name)))
               << QVariant::fromValue(ToInterfaceMap(object));
        connection_.send(signal);
    }
    for (const ApiChanges::Changed& changed : changes.changed) {
        QDBusMessage signal = QDBusMessage::createSignal(
            PathOf(changed.object), ToQ(kPropertiesInterface), "PropertiesChanged");
        // All new values travel in the map, so the invalidated list stays empty.
        signal << QString::fromStdString(changed.interface) << ToMap(changed.properties)
               << QStringList();
        connection_.send(signal);
    }
}

QString DeviceObjects::introspect(const QString& path) const {
    // With nothing served, no device is described.
    if (requests_ == nullptr) return {};
    QString xml;
    // The root describes the ObjectManager interface and lists each device as a child node
    // relative to it. A device path concatenates the XML of each interface the device has, and an
    // unknown path gives empty text.
    if (path == ToQ(kDevicesPath)) {
        xml += ToQ(XmlOf(kObjectManagerInterface));
        for (const ApiObject& object : requests_->Objects()) {
            xml += "<node name=\"" + QString::fromStdString(object.name) + "\"/>\n";
        }
        return xml;
    }
    for (const ApiObject& object : requests_->Objects()) {
        if (PathOf(object.name) != path) continue;
        for (const auto& [interface, properties] : object.interfaces) xml += ToQ(XmlOf(interface));
    }
    return xml;
}

bool DeviceObjects::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    (void)connection;
    // Anything but a method call is left to Qt.
    if (message.type() != QDBusMessage::MethodCallMessage) return false;
    const QString interface = message.interface();
    if (interface == QStringLiteral("org.freedesktop.DBus.Introspectable") ||
        interface == QStringLiteral("org.freedesktop.DBus.Peer")) {
        return false;  // Qt answers these, with introspect()
    }
    // Every failure is answered with an error reply and reported as handled, so Qt does not add a
    // reply of its own.
    const auto fail = [&](std::string_view name, const std::string& text) {
        connection_.send(message.createErrorReply(ToQ(name), QString::fromStdString(text)));
    };
    // The program's pages live on its loop thread; Qt delivers calls there.
    if (QThread::currentThread() != thread()) {
        fail(api_error::kDeviceFailed, "the call reached the wrong thread");
        return true;
    }
    if (requests_ == nullptr) {
        fail(api_error::kUnknownObject, "no device is served");
        return true;
    }
    // One snapshot of the list is taken per call and used for everything below.
    const std::vector<ApiObject> objects = requests_->Objects();
    if (message.path() == ToQ(kDevicesPath)) {
        // D-Bus lets a caller omit the interface, so an empty one is accepted for
        // GetManagedObjects too.
        if (interface == ToQ(kObjectManagerInterface) || interface.isEmpty()) {
            if (message.member() == QStringLiteral("GetManagedObjects") &&
                message.signature().isEmpty()) {
                ManagedObjects managed;
                for (const ApiObject& object : objects) {
                    managed.insert(QDBusObjectPath(PathOf(object.name)), ToInterfaceMap(object));
                }
                connection_.send(message.createReply(QVariant::fromValue(managed)));
                return true;
            }
        }
        fail(api_error::kUnknownMethod,
             "no method " + message.member().toStdString() + " at " + std::string(kDevicesPath));
        return true;
    }
    const ApiObject* object = nullptr;
    for (const ApiObject& each : objects) {
        // There is no break: if two devices map to the same path, the later one in the list wins.
        if (PathOf(each.name) == message.path()) object = &each;
    }
    if (object == nullptr) {
        fail(api_error::kUnknownObject,
             "no device at " + message.path().toStdString() + " (it may have gone)");
        return true;
    }
    // Properties are read-only here, so reading them triggers no Refresh. A method may change
    // state, and the Refresh after it signals the change right away rather than at the next tick.
    if (interface == ToQ(kPropertiesInterface)) {
        HandleProperties(message, *object);
    } else {
        HandleMethod(message, *object);
        Refresh();
    }
    return true;
}

void DeviceObjects::HandleProperties(const QDBusMessage& message, const ApiObject& object) {
    const auto fail = [&](std::string_view name, const std::string& text) {
        connection_.send(message.createErrorReply(ToQ(name), QString::fromStdString(text)));
    };
    const QString member = message.member();
    const QString signature = message.signature();
    const QVariantList args = message.arguments();
    const auto interfaceOf = [&](const QString& name) -> const ApiProperties* {
        const auto it = object.interfaces.find(name.toStdString());
        return it == object.interfaces.end() ? nullptr : &it->second;
    };
    // Matching the signature exactly also guarantees that args holds the strings indexed below.
    if (member == QStringLiteral("GetAll") && signature == QStringLiteral("s")) {
        const ApiProperties* properties = interfaceOf(args[0].toString());
        if (properties == nullptr) {
            fail(api_error::kInvalidArgs,
                 "interface: the device has no interface " + args[0].toString().toStdString());
            return;
        }
        connection_.send(message.createReply(ToMap(*properties)));
        return;
    }
    if ((member == QStringLiteral("Get") && signature == QStringLiteral("ss")) ||
        (member == QStringLiteral("Set") && signature == QStringLiteral("ssv"))) {
        const ApiProperties* properties = interfaceOf(args[0].toString());
        if (properties == nullptr) {
            fail(api_error::kInvalidArgs,
                 "interface: the device has no interface " + args[0].toString().toStdString());
            return;
        }
        const std::string name = args[1].toString().toStdString();
        const auto it = properties->find(name);
        if (it == properties->end()) {
            fail(api_error::kUnknownProperty, "property: no property " + name);
        } else if (member == QStringLiteral("Set")) {
            // An existing property is never written through Set; an unknown one is reported as
            // unknown before this point.
            fail(api_error::kReadOnly,
                 "property: " + name + " is read-only; its Set method changes it");
        } else {
            connection_.send(
                message.createReply(QVariant::fromValue(QDBusVariant(ToVariant(it->second)))));
        }
        return;
    }
    // Any other member or signature of the Properties interface is refused as invalid arguments.
    fail(api_error::kInvalidArgs, "no method " + member.toStdString() + "(" +
                                      signature.toStdString() + ") in " +
                                      std::string(kPropertiesInterface));
}

void DeviceObjects::HandleMethod(const QDBusMessage& message, const ApiObject& object) {
    const auto fail = [&](std::string_view name, const std::string& text) {
        connection_.send(message.createErrorReply(ToQ(name), QString::fromStdString(text)));
    };
    const std::string member = message.member().toStdString();
    std::string interface = message.interface().toStdString();
    // Without an interface, the member is looked up in each interface the device has. When several
    // define it, the last one the loop visits wins; when none does, interface stays empty and the
    // check below fails.
    if (interface.empty()) {
        for (const auto& [name, properties] : object.interfaces) {
            const auto it = methods_.find(name);
            if (it != methods_.end() && it->second.contains(member)) interface = name;
        }
    }
    const auto methods = methods_.find(interface);
    if (!object.interfaces.contains(interface) || methods == methods_.end() ||
        !methods->second.contains(member)) {
        fail(api_error::kUnknownMethod,
             "the device has no method " + member + (interface.empty() ? "" : " in " + interface));
        return;
    }
    const Method& method = methods->second.find(member)->second;
    const std::vector<std::string> types = SplitSignature(message.signature().toStdString());
    const std::size_t expected = method.inTypes.size();
    // Types are compared position by position. For inputs (s, i) and signature ss, the second
    // check fails with "<its name>: must be a 32-bit integer (i), not a string (s)"; for signature
    // s, it reports the second as missing.
    for (std::size_t i = 0; i < expected; ++i) {
        if (i < types.size() && types[i] == method.inTypes[i]) continue;
        fail(api_error::kInvalidArgs,
             method.inNames[i] + ": must be " + TypeText(method.inTypes[i]) +
                 (i < types.size() ? ", not " + TypeText(types[i]) : ", and is missing"));
        return;
    }
    // Extra arguments are refused only after all expected ones have matched: one expected input
    // and signature si gives "takes 1 argument(s), not 2".
    if (types.size() > expected) {
        fail(api_error::kInvalidArgs, member + " takes " + std::to_string(expected) +
                                          " argument(s), not " + std::to_string(types.size()));
        return;
    }
    std::vector<ApiValue> arguments;
    const QVariantList args = message.arguments();
    // The checks above ensure that args has at least expected entries, so indexing stays in range.
    for (std::size_t i = 0; i < expected; ++i) {
        arguments.push_back(FromVariant(args[static_cast<qsizetype>(i)], method.inTypes[i]));
    }
    const ApiReply reply = requests_->Call(object.name, interface, member, arguments);
    // The error name and text from the requests go back to the caller unchanged.
    if (reply.error) {
        fail(reply.error->name, reply.error->text);
        return;
    }
    QVariantList out;
    for (const ApiValue& value : reply.values) out << ToVariant(value);
    QDBusMessage answer = message.createReply(out);
    connection_.send(answer);
}

}  // namespace halvorn::ipc
