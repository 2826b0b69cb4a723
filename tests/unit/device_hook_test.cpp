/*
 * Tests CDeviceHook, which starts keyboard and mouse capture on a FakeCapture and sends each
 * captured record as a hook message to a window registered on a FakeLoop. The Window target copies
 * the record behind lParam into a Seen entry, choosing the record type by message id, and
 * RunUntilSeen pumps the loop until enough entries arrive. The cases cover the message names for
 * each kind, a failed install, reinstalling, and uninstalling from the loop thread, from inside a
 * handler and by destruction without deadlock or late delivery.
 */
#include "panels/capture/device_hook.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "app/message_ids.h"
#include "platform/loop/fake_loop.h"
#include "tests/support/fake_input_capture.h"

namespace halvorn {
namespace {

using namespace std::chrono_literals;
using input::KeyboardHookRecord;
using input::MouseHookRecord;
using testing::FakeCapture;

constexpr auto kBound = 5s;  // only reached when something is broken

// One delivered message; only the record matching its kind is filled, the other stays
// value-initialised.
struct Seen {
    uint32_t message;
    uintptr_t code;
    KeyboardHookRecord key;
    MouseHookRecord button;
};

// The main window: copies what the hook messages point at.
class Window : public loop::MessageTarget {
public:
    explicit Window(loop::FakeLoop& loop) : id(loop.AddTarget(this)) {}
    // onMessage runs before lParam is read, so a handler that uninstalls the hook shows whether
    // the record is still the captured key's afterwards.
    intptr_t HandleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override {
        if (onMessage) onMessage();
        Seen seen{message, wParam, {}, {}};
        if (IsMouse(message)) {
            seen.button = *reinterpret_cast<const MouseHookRecord*>(lParam);
        } else {
            seen.key = *reinterpret_cast<const KeyboardHookRecord*>(lParam);
        }
        this->seen.push_back(seen);
        return 0;
    }
    // Only the four mouse macro message ids carry a MouseHookRecord; every other id is read as a
    // keyboard record.
    static bool IsMouse(uint32_t message) {
        for (const char* name : {"WM_HOOK_KEY_MSMACRO_MSG", "WM_HOOK_KEY_MSMACROPREVIOUS_MSG",
                                 "WM_HOOK_KEY_MSMACROLATER_MSG", "WM_HOOK_KEY_MSMACROSINGLE_MSG"}) {
            if (message == HookMessageId(name)) return true;
        }
        return false;
    }

    const loop::TargetId id;
    std::vector<Seen> seen;
    std::function<void()> onMessage;
};

// The key-up record differs from the key-down only in its flag and a time ten later; the button
// record puts 1 in mouseData's high word, which the kind test reads back.
const KeyboardHookRecord kKeyA{0x41, 0x1E, 0, 1000, 0};
const KeyboardHookRecord kKeyAUp{0x41, 0x1E, input::kKeyUpFlag, 1010, 0};
const MouseHookRecord kBack{120, 340, 0, 0, 1020, 1u << 16};

class DeviceHookTest : public ::testing::Test {
protected:
    // Runs the loop until the window saw `count` messages or nothing more came.
    void RunUntilSeen(std::size_t count) {
        // A false from RunPendingWithin ends the wait, so a missing message fails the following
        // size check instead of hanging.
        while (window.seen.size() < count && loop.RunPendingWithin(kBound)) {
        }
    }

    loop::FakeLoop loop;
    Window window{loop};
    FakeCapture capture;
};

TEST_F(DeviceHookTest, UninstallWithoutInstallReturnsZeroAndReleasesTheMouse) {
    CDeviceHook hook(loop, capture);
    EXPECT_EQ(hook.Uninstall(), 0);
    EXPECT_EQ(capture.mouseStops, 1);
    EXPECT_EQ(capture.keyboardStops, 0);
}

TEST_F(DeviceHookTest, EachKindSendsItsMessagesWithTheRecords) {
    struct KindCase {
        int kind;
        const char* keyboardMessage;
        const char* mouseMessage;  // null: the buttons are not observed
    };
    const KindCase cases[] = {
        {1, "WM_HOOK_KEY_SINGLEKEY_MSG", nullptr},
        {2, "WM_HOOK_KEY_HITKEY_MSG", nullptr},
        {4, "WM_HOOK_KEY_KBMACRO_MSG", "WM_HOOK_KEY_MSMACRO_MSG"},
        {8, "WM_HOOK_KEY_KBMACROPREVIOUS_MSG", "WM_HOOK_KEY_MSMACROPREVIOUS_MSG"},
        {16, "WM_HOOK_KEY_KBMACROLATER_MSG", "WM_HOOK_KEY_MSMACROLATER_MSG"},
        {32, "WM_HOOK_KEY_KBMACROSINGLE_MSG", "WM_HOOK_KEY_MSMACROSINGLE_MSG"},
    };
    capture.keys = {{input::kKeyDown, kKeyA}, {input::kKeyUp, kKeyAUp}};
    capture.buttons = {{input::kXButtonDown, kBack}};
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.kind);
        window.seen.clear();
        CDeviceHook hook(loop, capture);
        // The second argument is the kind; kinds 1 and 2 report only the two keys, 4 and above
        // also the button, giving two or three expected messages.
        EXPECT_EQ(hook.Install(0, c.kind, window.id, 1, 1), 1);
        const std::size_t expected = c.mouseMessage != nullptr ? 3 : 2;
        RunUntilSeen(expected);
        ASSERT_EQ(window.seen.size(), expected);

        std::vector<Seen> keys;
        std::vector<Seen> buttons;
        // Split by kind because the order between the two captures is not fixed; only the keys'
        // own order is checked.
        for (const Seen& s : window.seen)
            (Window::IsMouse(s.message) ? buttons : keys).push_back(s);
        ASSERT_EQ(keys.size(), 2u);
        EXPECT_EQ(keys[0].message, HookMessageId(c.keyboardMessage));
        EXPECT_EQ(keys[0].code, input::kKeyDown);
        EXPECT_EQ(keys[0].key.scanCode, 0x1Eu);
        EXPECT_EQ(keys[0].key.time, 1000u);
        EXPECT_EQ(keys[1].code, input::kKeyUp) << "the keys come in their order";
        EXPECT_EQ(keys[1].key.flags, input::kKeyUpFlag);
        if (c.mouseMessage != nullptr) {
            ASSERT_EQ(buttons.size(), 1u);
            EXPECT_EQ(buttons[0].message, HookMessageId(c.mouseMessage));
            EXPECT_EQ(buttons[0].code, input::kXButtonDown);
            EXPECT_EQ(buttons[0].button.x, 120);
            EXPECT_EQ(buttons[0].button.y, 340);
            EXPECT_EQ(buttons[0].button.mouseData >> 16, 1u);
        } else {
            EXPECT_TRUE(buttons.empty());
        }
    }
}

TEST_F(DeviceHookTest, AKeyboardThatCannotBeCapturedChangesNothing) {
    CDeviceHook hook(loop, capture);
    ASSERT_EQ(hook.Install(0, 4, window.id, 1, 1), 1);
    const int mouseStarts = capture.mouseStarts;
    capture.keyboardWorks = false;

    // With the keyboard failing, Install returns 0 and kind and window keep their earlier values,
    // though the old keyboard capture is already off and the mouse was not restarted.
    EXPECT_EQ(hook.Install(0, 1, window.id + 1, 1, 1), 0);
    EXPECT_EQ(hook.Kind(), 4);
    EXPECT_EQ(hook.Window(), window.id);
    EXPECT_FALSE(hook.KeyboardInstalled()) << "the old capture was removed first";
    EXPECT_EQ(capture.mouseStarts, mouseStarts);
    EXPECT_EQ(hook.Uninstall(), 0);
}

TEST_F(DeviceHookTest, ASecondInstallReplacesTheKind) {
    CDeviceHook hook(loop, capture);
    ASSERT_EQ(hook.Install(0, 1, window.id, 1, 1), 1);
    capture.keys = {{input::kKeyDown, kKeyA}};
    // Reinstalling stops and restarts keyboard capture, so the key captured afterwards arrives
    // under the kind-4 message.
    ASSERT_EQ(hook.Install(0, 4, window.id, 1, 1), 1);
    EXPECT_EQ(capture.keyboardStarts, 2);
    EXPECT_GE(capture.keyboardStops, 1);

    RunUntilSeen(1);
    ASSERT_EQ(window.seen.size(), 1u);
    EXPECT_EQ(window.seen[0].message, HookMessageId("WM_HOOK_KEY_KBMACRO_MSG"));
    // Uninstall reports 1 while a hook is active and 0 once it is gone.
    EXPECT_EQ(hook.Uninstall(), 1);
    EXPECT_EQ(hook.Uninstall(), 0);
}

// The capture thread waits in its send while the loop thread uninstalls:
// the send is withdrawn, the thread ends, nothing reaches the window.
TEST_F(DeviceHookTest, UninstallWhileAnEventWaitsDoesNotDeadlock) {
    CDeviceHook hook(loop, capture);
    capture.keys = {{input::kKeyDown, kKeyA}};
    ASSERT_EQ(hook.Install(0, 1, window.id, 1, 1), 1);
    // Waits until the capture thread's send is queued but not yet run, so Uninstall meets it
    // mid-send.
    ASSERT_TRUE(loop.WaitPending(kBound));

    EXPECT_EQ(hook.Uninstall(), 1);
    EXPECT_FALSE(capture.KeyboardRunning());
    loop.RunPending();
    EXPECT_TRUE(window.seen.empty());
}

// The key assignment panel ends the capture from the handler of the key it
// captured: the record it reads afterwards is still the key's.
TEST_F(DeviceHookTest, TheWindowMayUninstallWhileHandlingAnEvent) {
    CDeviceHook hook(loop, capture);
    capture.keys = {{input::kKeyDown, kKeyA}, {input::kKeyUp, kKeyAUp}};
    int uninstalled = -1;
    window.onMessage = [&] {
        if (uninstalled < 0) uninstalled = hook.Uninstall();
    };
    ASSERT_EQ(hook.Install(0, 1, window.id, 1, 1), 1);
    RunUntilSeen(1);

    EXPECT_EQ(uninstalled, 1);
    EXPECT_FALSE(capture.KeyboardRunning());
    ASSERT_EQ(window.seen.size(), 1u);
    EXPECT_EQ(window.seen[0].key.virtualKey, 0x41u);
    EXPECT_EQ(window.seen[0].key.scanCode, 0x1Eu);
    EXPECT_EQ(window.seen[0].key.time, 1000u);
    loop.RunPending();
    EXPECT_EQ(window.seen.size(), 1u) << "the key release came after the capture ended";
}

TEST_F(DeviceHookTest, DestructionUninstalls) {
    {
        CDeviceHook hook(loop, capture);
        capture.keys = {{input::kKeyDown, kKeyA}};
        ASSERT_EQ(hook.Install(0, 4, window.id, 1, 1), 1);
        ASSERT_TRUE(loop.WaitPending(kBound));
    }
    EXPECT_FALSE(capture.KeyboardRunning());
    EXPECT_GE(capture.mouseStops, 1);
    loop.RunPending();
    EXPECT_TRUE(window.seen.empty());
}

}  // namespace
}  // namespace halvorn
