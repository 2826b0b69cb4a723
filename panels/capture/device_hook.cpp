#include "panels/capture/device_hook.h"

#include <mutex>
#include <optional>
#include <utility>

#include "platform/loop/registered_messages.h"

namespace halvorn {
namespace {

namespace kind = input::capture_kind;

// The relay's own messages: which side's slot holds the event.
constexpr uint32_t kKeyboardEvent = 1;
constexpr uint32_t kMouseEvent = 2;

}  // namespace

// The event a capture thread hands over, one per side: the thread puts it
// in and sends; the relay takes it out on the loop thread. A capture thread
// waits for its send, so a side never holds more than one event.
struct CDeviceHook::Slots {
    struct Key {
        uint32_t code;
        input::KeyboardHookRecord record;
    };
    struct Button {
        uint32_t code;
        input::MouseHookRecord record;
    };
    std::mutex mutex;
    std::optional<Key> key;
    std::optional<Button> button;
};

// Receives the capture threads' sends on the loop thread.
class CDeviceHook::Relay : public loop::MessageTarget {
public:
    explicit Relay(CDeviceHook& owner) : owner_(owner) {}
    intptr_t HandleMessage(uint32_t message, uintptr_t, intptr_t) override {
        owner_.Deliver(message == kKeyboardEvent);
        return 0;
    }

private:
    CDeviceHook& owner_;
};

CDeviceHook::CDeviceHook(loop::MessageLoop& loop, input::InputCapture& capture)
    : loop_(loop),
      capture_(capture),
      slots_(std::make_shared<Slots>()),
      relay_(std::make_unique<Relay>(*this)),
      relayId_(loop.AddTarget(relay_.get())) {}

CDeviceHook::~CDeviceHook() {
    Uninstall();
    loop_.RemoveTarget(relayId_);
}

uint32_t CDeviceHook::KeyboardMessageFor(int captureKind) {
    switch (captureKind) {
        case kind::kSingleKey:
            return RegisterMessage("WM_HOOK_KEY_SINGLEKEY_MSG");
        case kind::kHitKey:
            return RegisterMessage("WM_HOOK_KEY_HITKEY_MSG");
        case kind::kMacroEnd:
            return RegisterMessage("WM_HOOK_KEY_KBMACRO_MSG");
        case kind::kMacroBefore:
            return RegisterMessage("WM_HOOK_KEY_KBMACROPREVIOUS_MSG");
        case kind::kMacroAfter:
            return RegisterMessage("WM_HOOK_KEY_KBMACROLATER_MSG");
        case kind::kMacroReplace:
            return RegisterMessage("WM_HOOK_KEY_KBMACROSINGLE_MSG");
        case kind::kMouseSingleKey:
            return RegisterMessage("WM_HOOK_MOU_SINGLEKEY_MSG");
        case kind::kMouseHitKey:
            return RegisterMessage("WM_HOOK_MOU_HITKEY_MSG");
        case kind::kMouseMacro:
            return RegisterMessage("WM_HOOK_MOU_KBMACRO_MSG");
        default:
            return 0;
    }
}

uint32_t CDeviceHook::MouseMessageFor(int captureKind) {
    switch (captureKind) {
        case kind::kMacroEnd:
            return RegisterMessage("WM_HOOK_KEY_MSMACRO_MSG");
        case kind::kMacroBefore:
            return RegisterMessage("WM_HOOK_KEY_MSMACROPREVIOUS_MSG");
        case kind::kMacroAfter:
            return RegisterMessage("WM_HOOK_KEY_MSMACROLATER_MSG");
        case kind::kMacroReplace:
            return RegisterMessage("WM_HOOK_KEY_MSMACROSINGLE_MSG");
        default:
            return 0;
    }
}

int CDeviceHook::Install(int spare, int captureKind, loop::TargetId window, int keyboard,
                         int mouse) {
    if (keyboardInstalled_) {
        capture_.StopKeyboard();
        keyboardInstalled_ = false;
        std::lock_guard lock(slots_->mutex);
        slots_->key.reset();  // a send the stop withdrew
    }
    // The sinks run on the capture threads: they touch only the slots and
    // the loop, never this object.
    auto relay = [&loop = loop_, relayId = relayId_](uint32_t side, std::stop_token stop) {
        loop.Send(relayId, side, 0, 0, std::move(stop));
    };
    if (keyboard != 0) {
        const bool started = capture_.StartKeyboard(
            [slots = slots_, relay](uint32_t code, const input::KeyboardHookRecord& record,
                                    std::stop_token stop) {
                {
                    std::lock_guard lock(slots->mutex);
                    slots->key = Slots::Key{code, record};
                }
                relay(kKeyboardEvent, std::move(stop));
            });
        if (!started) return 0;
        keyboardInstalled_ = true;
    }
    if (mouse != 0) {
        capture_.StopMouse();
        {
            std::lock_guard lock(slots_->mutex);
            slots_->button.reset();
        }
        // Kinds without mouse messages observe nothing.
        if (MouseMessageFor(captureKind) != 0) {
            capture_.StartMouse([slots = slots_, relay](uint32_t code,
                                                        const input::MouseHookRecord& record,
                                                        std::stop_token stop) {
                {
                    std::lock_guard lock(slots->mutex);
                    slots->button = Slots::Button{code, record};
                }
                relay(kMouseEvent, std::move(stop));
            });
        }
    }
    window_ = window;
    kind_ = captureKind;
    spare_ = spare;
    return 1;
}

int CDeviceHook::Uninstall() {
    int result = 0;
    if (keyboardInstalled_) {
        capture_.StopKeyboard();
        keyboardInstalled_ = false;
        result = 1;
    }
    capture_.StopMouse();
    // Both threads are gone: what is left in the slots was withdrawn.
    std::lock_guard lock(slots_->mutex);
    slots_->key.reset();
    slots_->button.reset();
    return result;
}

void CDeviceHook::Deliver(bool keyboard) {
    // The record is copied here, on the loop thread, while its capture thread
    // still waits: the window reads this copy, which stays valid even when
    // its handler uninstalls (and so releases that thread) halfway.
    if (keyboard) {
        std::optional<Slots::Key> key;
        {
            std::lock_guard lock(slots_->mutex);
            key = std::exchange(slots_->key, std::nullopt);
        }
        const uint32_t message = KeyboardMessageFor(kind_);
        if (!key || message == 0) return;
        loop_.Send(window_, message, key->code, reinterpret_cast<intptr_t>(&key->record));
    } else {
        std::optional<Slots::Button> button;
        {
            std::lock_guard lock(slots_->mutex);
            button = std::exchange(slots_->button, std::nullopt);
        }
        const uint32_t message = MouseMessageFor(kind_);
        if (!button || message == 0) return;
        loop_.Send(window_, message, button->code, reinterpret_cast<intptr_t>(&button->record));
    }
}

}  // namespace halvorn
