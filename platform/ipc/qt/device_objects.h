#pragma once

// The device objects on the bus (device_api.h): one virtual object at
// /org/halvorn/Device/devices that answers for every path below it, so that
// a device's object comes and goes with the device without registering
// anything. It checks each call's argument types against the interface's
// introspection data, converts values and hands the call to the program's
// DeviceRequests; it sends PropertiesChanged, InterfacesAdded and
// InterfacesRemoved from what changed since it last looked.
//
// Lives on the loop thread, where Qt delivers the calls to it.

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QString>
#include <QTimer>
#include <map>
#include <string>
#include <vector>

#include "platform/ipc/device_api.h"

namespace halvorn::ipc {

class DeviceObjects final : public QDBusVirtualObject {
    Q_OBJECT

public:
    explicit DeviceObjects(QDBusConnection connection);
    ~DeviceObjects() override;

    // Null stops answering (every device is gone for the clients).
    void Serve(DeviceRequests* requests);
    // Compares the devices with what clients were last told and tells them.
    void Refresh();

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    struct Method {
        std::vector<std::string> inNames;
        std::vector<std::string> inTypes;  // one complete type each
    };
    void HandleProperties(const QDBusMessage& message, const ApiObject& object);
    void HandleMethod(const QDBusMessage& message, const ApiObject& object);
    void Emit(const ApiChanges& changes);
    const ApiObject* Find(const QString& path) const;

    QDBusConnection connection_;
    // What no window message announces (a battery read by a page timer) is
    // looked for this often.
    static constexpr int kLookMs = 2000;
    QTimer look_;
    DeviceRequests* requests_ = nullptr;
    bool registered_ = false;
    std::vector<ApiObject> told_;  // what clients were last told
    // interface name -> method name -> arguments
    std::map<std::string, std::map<std::string, Method, std::less<>>, std::less<>> methods_;
};

}  // namespace halvorn::ipc
