// The main window's lighting synchronisation thread over bare device pages:
// a mouse page that shares its effect drives the others' lights.

#include "app/lighting_sync.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "device/supported_interfaces.h"
#include "models/usb_device.h"
#include "platform/hid/virtual_backend.h"
#include "tests/support/source_tree.h"

namespace halvorn {
namespace {

using namespace std::chrono_literals;

constexpr auto kBound = 5s;  // only reached when something is broken

template <typename Predicate>
bool Eventually(Predicate predicate) {
    const auto deadline = std::chrono::steady_clock::now() + kBound;
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

class LightingSyncTest : public ::testing::Test {
protected:
    LightingSyncTest() {
        for (COvantisUSBDevice* page : {&mouse, &keyboard, &other}) page->SetLightCount(4);
        mouse.CommandProtocol().SetOpen(true);
        sync.SetPages({{&mouse, device_kind::kMouse},
                       {&keyboard, device_kind::kKeyboard},
                       {&other, device_kind::kKeyboard}});
        sync.SetEffect({.style = 1, .light = 4, .red = 1, .green = 2, .blue = 3});
    }
    ~LightingSyncTest() override { sync.Stop(); }

    static bool Shows(const COvantisUSBDevice& page, lighting::LedEntry want) {
        for (const lighting::LedEntry& led : page.LedSnapshot()) {
            if (led != want) return false;
        }
        return true;
    }

    testing::NoDevices hub;
    hid::VirtualBackend backend{hub};
    COvantisUSBDevice mouse{backend};
    COvantisUSBDevice keyboard{backend};
    COvantisUSBDevice other{backend};
    LightingSync sync;
};

TEST_F(LightingSyncTest, ASharingMouseLightsThePagesThatTakePart) {
    mouse.SetSyncLighting(true);
    keyboard.SetSyncLighting(true);
    sync.Start();
    const lighting::LedEntry red{.red = 1, .green = 2, .blue = 3, .brightness = 255};
    ASSERT_TRUE(Eventually([&] { return Shows(keyboard, red) && Shows(mouse, red); }));
    EXPECT_TRUE(keyboard.FollowsSyncEffect());
    EXPECT_TRUE(other.SyncSourceActive());
    EXPECT_FALSE(other.FollowsSyncEffect());
    EXPECT_TRUE(Shows(other, {}));  // it did not take part

    // The mouse leaves the shared effect: the keyboard goes back to its own.
    mouse.SetSyncLighting(false);
    EXPECT_TRUE(Eventually([&] { return !keyboard.FollowsSyncEffect(); }));
}

TEST_F(LightingSyncTest, NothingRunsWithoutAConnectedSharingMouse) {
    keyboard.SetSyncLighting(true);
    mouse.SetSyncLighting(true);
    mouse.CommandProtocol().SetOpen(false);
    sync.Start();
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(keyboard.FollowsSyncEffect());
    EXPECT_TRUE(Shows(keyboard, {}));
    // Stopping does not wait for the one-second idle pause.
    const auto before = std::chrono::steady_clock::now();
    sync.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 500ms);
}

// Without a sharing mouse a headset is the source; every kind that takes
// part follows it, and takes its own effect back once the source is gone.
TEST_F(LightingSyncTest, AHeadsetSharesWithoutAMouseAndItsLeavingEndsTheEffect) {
    COvantisUSBDevice headset{backend};
    COvantisUSBDevice pad{backend};
    for (COvantisUSBDevice* page : {&headset, &pad}) page->SetLightCount(4);
    sync.SetPages({{&mouse, device_kind::kMouse},
                   {&headset, device_kind::kHeadset},
                   {&keyboard, device_kind::kKeyboard},
                   {&pad, device_kind::kMousePad}});
    mouse.CommandProtocol().SetOpen(false);
    headset.CommandProtocol().SetOpen(true);
    for (COvantisUSBDevice* page : {&mouse, &headset, &keyboard, &pad}) page->SetSyncLighting(true);
    sync.Start();
    const lighting::LedEntry red{.red = 1, .green = 2, .blue = 3, .brightness = 255};
    ASSERT_TRUE(Eventually([&] { return Shows(keyboard, red) && Shows(pad, red); }));
    EXPECT_TRUE(Shows(headset, red));
    EXPECT_TRUE(headset.FollowsSyncEffect());

    headset.CommandProtocol().SetOpen(false);
    EXPECT_TRUE(Eventually([&] {
        return !keyboard.FollowsSyncEffect() && !pad.FollowsSyncEffect() &&
               !headset.FollowsSyncEffect();
    }));
}

// A headset that follows a mouse is no source of its own kind's choosing:
// the mouse's colours reach it.
TEST_F(LightingSyncTest, AHeadsetFollowsASharingMouse) {
    COvantisUSBDevice headset{backend};
    headset.SetLightCount(4);
    sync.SetPages({{&mouse, device_kind::kMouse}, {&headset, device_kind::kHeadset}});
    mouse.SetSyncLighting(true);
    headset.SetSyncLighting(true);
    sync.Start();
    const lighting::LedEntry red{.red = 1, .green = 2, .blue = 3, .brightness = 255};
    EXPECT_TRUE(Eventually([&] { return Shows(headset, red); }));
}

// Every kind takes its part: a mouse (on either connection) or a headset
// shares, the keyboards and the mouse pad follow; when the source leaves,
// each follower has its own effect back.
TEST(LightingSyncKinds, EachFollowerFollowsEachSourceAndGetsItsEffectBackWhenItLeaves) {
    testing::NoDevices hub;
    hid::VirtualBackend backend{hub};
    const uint16_t sources[] = {device_kind::kMouse, device_kind::kMouseReceiver,
                                device_kind::kHeadset};
    const uint16_t followers[] = {device_kind::kKeyboard, device_kind::kKeyboardReceiver,
                                  device_kind::kMousePad};
    for (uint16_t sourceKind : sources) {
        for (uint16_t followerKind : followers) {
            COvantisUSBDevice source{backend};
            COvantisUSBDevice follower{backend};
            follower.SetLightCount(15);
            source.CommandProtocol().SetOpen(true);
            source.SetSyncLighting(true);
            follower.SetSyncLighting(true);
            LightingSync sync;
            sync.SetPages({{&source, sourceKind}, {&follower, followerKind}});
            sync.SetEffect({.style = 1, .light = 4, .red = 9, .green = 8, .blue = 7});
            sync.Start();
            EXPECT_TRUE(Eventually([&] { return follower.FollowsSyncEffect(); }))
                << sourceKind << " " << followerKind;
            EXPECT_TRUE(Eventually([&] { return follower.GetLedEntry(14).red == 9; }));
            source.CommandProtocol().SetOpen(false);  // unplugged
            EXPECT_TRUE(Eventually([&] { return !follower.FollowsSyncEffect(); }))
                << sourceKind << " " << followerKind;
            sync.Stop();
        }
    }
}

}  // namespace
}  // namespace halvorn
