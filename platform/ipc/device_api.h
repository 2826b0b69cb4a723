#pragma once

// The device API on the session bus: one object per connected device under
//
//   path       /org/halvorn/Device/devices/<name>      (keyboard, mouse, ...)
//   interfaces org.halvorn.Device.Device1              every device
//              org.halvorn.Device.<Kind>1              what a kind adds
//
// described by the introspection files in platform/ipc/dbus/. The parent
// path answers org.freedesktop.DBus.ObjectManager, so that a client sees
// devices come and go (InterfacesAdded, InterfacesRemoved); each object
// answers org.freedesktop.DBus.Properties (read-only properties, with
// PropertiesChanged whoever made the change) and its interfaces' methods.
//
// The program answers through DeviceRequests, on its loop thread; the bus
// side only converts values and names errors. Nothing here needs Qt, so that
// the program's side is tested without a bus.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace halvorn::ipc {

inline constexpr std::string_view kDevicesPath = "/org/halvorn/Device/devices";
inline constexpr std::string_view kDeviceInterface = "org.halvorn.Device.Device1";
inline constexpr std::string_view kKeyboardInterface = "org.halvorn.Device.Keyboard1";
inline constexpr std::string_view kMousePadInterface = "org.halvorn.Device.MousePad1";
inline constexpr std::string_view kMouseInterface = "org.halvorn.Device.Mouse1";
inline constexpr std::string_view kKeysInterface = "org.halvorn.Device.Keys1";
inline constexpr std::string_view kMacrosInterface = "org.halvorn.Device.Macros1";
inline constexpr std::string_view kHeadsetInterface = "org.halvorn.Device.Headset1";

// Errors a call is answered with; the text says which argument and why.
namespace api_error {
inline constexpr std::string_view kInvalidArgs = "org.freedesktop.DBus.Error.InvalidArgs";
inline constexpr std::string_view kUnknownMethod = "org.freedesktop.DBus.Error.UnknownMethod";
inline constexpr std::string_view kUnknownObject = "org.freedesktop.DBus.Error.UnknownObject";
inline constexpr std::string_view kUnknownProperty = "org.freedesktop.DBus.Error.UnknownProperty";
inline constexpr std::string_view kReadOnly = "org.freedesktop.DBus.Error.PropertyReadOnly";
// The device refused the change or could not be written.
inline constexpr std::string_view kDeviceFailed = "org.halvorn.Device.Error.DeviceFailed";
// A file could not be read, written or understood.
inline constexpr std::string_view kFileFailed = "org.halvorn.Device.Error.FileFailed";
// The operation cannot be done now (the last profile, a name taken, ...).
inline constexpr std::string_view kRefused = "org.halvorn.Device.Error.Refused";
}  // namespace api_error

// The values that cross the bus: b, i, u, s, as, ai and ab.
using ApiValue = std::variant<bool, int32_t, uint32_t, std::string, std::vector<std::string>,
                              std::vector<int32_t>, std::vector<bool>>;
// Property name to value, for one interface.
using ApiProperties = std::map<std::string, ApiValue, std::less<>>;

struct ApiObject {
    std::string name;  // the last element of the object's path
    std::map<std::string, ApiProperties, std::less<>> interfaces;
};

struct ApiError {
    std::string name;
    std::string text;
};

struct ApiReply {
    std::optional<ApiError> error;
    std::vector<ApiValue> values;  // the method's out arguments

    static ApiReply Fail(std::string_view name, std::string text) {
        return {ApiError{std::string(name), std::move(text)}, {}};
    }
};

class DeviceRequests {
public:
    virtual ~DeviceRequests() = default;
    // The devices as they are now, in a stable order.
    virtual std::vector<ApiObject> Objects() = 0;
    // Runs `method` of `interface` on the device `object` with arguments
    // whose types the bus side has already checked against the interface.
    virtual ApiReply Call(std::string_view object, std::string_view interface,
                          std::string_view method, const std::vector<ApiValue>& arguments) = 0;
    // Called (on the loop thread) whenever anything may have changed: the
    // bus side compares Objects() with what it last sent and tells clients.
    virtual void SetChangeListener(std::function<void()> listener) = 0;
};

// What changed between two lists of objects, as the bus side tells it.
struct ApiChanges {
    std::vector<ApiObject> added;
    std::vector<ApiObject> removed;  // as they were last
    // object name, interface, the properties whose values changed
    struct Changed {
        std::string object;
        std::string interface;
        ApiProperties properties;
    };
    std::vector<Changed> changed;
    bool Empty() const { return added.empty() && removed.empty() && changed.empty(); }
};
ApiChanges CompareObjects(const std::vector<ApiObject>& before,
                          const std::vector<ApiObject>& after);

}  // namespace halvorn::ipc
