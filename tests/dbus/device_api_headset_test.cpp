// The headset's sound settings over the device API: the window with a
// virtual headset whose audio library is a double. Each change made through
// org.halvorn.Device.Headset1 is compared with the same change made on the
// page's voice and voice effect panels; bad arguments, a headset that
// refuses and a missing library are answered with errors while the library
// and the files stay as they were.

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <chrono>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "models/headset_device.h"
#include "panels/audio/audio_values.h"
#include "panels/audio/headset_audio.h"
#include "panels/audio/voice6533_control_ui.h"
#include "platform/ui/controls/option.h"
#include "platform/ui/controls/slider.h"
#include "tests/support/fake_audio_conf.h"
#include "tools/vdev/headset_firmware.h"

#include "device_api_fixture.h"

namespace halvorn::ipc::dbus_test {
namespace {

// Both the headset object's path and the interface that every headset method and property below is
// called on.
const QString kHeadsetPath = "/org/halvorn/Device/devices/headset";
const QString kHeadsetIface = "org.halvorn.Device.Headset1";

// A write as the headset sees it (the value's bits, whatever their type).
using Seen = std::tuple<int32_t, std::wstring, int32_t>;
// Keeps the order of the writes, so two sequences compare equal only when the same settings were
// written in the same order.
std::vector<Seen> SeenBy(const std::vector<testing::FakeAudioConf::Write>& writes) {
    std::vector<Seen> seen;
    for (const auto& w : writes) seen.emplace_back(w.type, w.name, w.integer);
    return seen;
}

class HeadsetApiTest : public DeviceApiTest {
protected:
    // audioConf is read when the base SetUp builds the window, so the choice between the double
    // and no library must be made here. With these values the headset reports a microphone level
    // of 50 (from 0.5) and a monitoring level of 20 (from 0.2).
    explicit HeadsetApiTest(bool withLibrary = true) {
        audioConf = [this, withLibrary] { return withLibrary ? &library : nullptr; };
        // The headset as it starts: microphone and monitoring on, voice effect off.
        library.Set(2, L"MuteControl", L"0");
        library.Set(2, L"VolumeScalarControl", L"0.5");
        library.Set(2, L"GetAAMaxVol", L"100");
        library.Set(2, L"AAMuteControl", L"0");
        library.Set(2, L"AAVolumeScalarControl", L"0.2");
        library.Set(2, L"Enable_MAGICVOICE", L"0");
    }

    void SetUp() override {
        DeviceApiTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The headset is plugged only after the keyboard is connected, on the same virtual bus.
        headset = bus.Plug("headset", vdev::MakeHeadset());
        ASSERT_TRUE(recorder->RunUntil([&] {
            // A headset page counts only when its command protocol is open and its light thread is
            // running, which ends its connect step.
            for (COvantisUSBDevice* p : window->Devices()->PagesOfKind(device_kind::kHeadset)) {
                // Its connect step ends with the light thread's start.
                auto* connected = dynamic_cast<COvantisZO6533Device*>(p);
                if (connected != nullptr && connected->CommandProtocol().IsOpen() &&
                    connected->LightThreadRunning()) {
                    served = p;
                }
            }
            // The wait also requires the page's audio panel and a "headset" object among the API's
            // objects, so calls can reach it.
            if (served == nullptr || window->PanelsOf(*served).audio == nullptr) return false;
            for (const ApiObject& object : api->Objects()) {
                if (object.name == "headset") return true;
            }
            return false;
        })) << "the headset did not come";
        audio = window->PanelsOf(*served).audio;
        // The user's changes are made on the headset's page, shown.
        CDeviceOptionUI* entry = window->Devices()->EntryOf(served);
        ASSERT_NE(entry, nullptr);
        // The headset's entry is selected and laid out, so its controls behave as they do on
        // screen.
        window->Devices()->SelectOption(entry->OptionIndex(), true, true);
        window->PaintManager().Layout();
        // Writes made while the headset connected are dropped, so each test sees only its own.
        library.writes.clear();
    }

    void TearDown() override {
        DeviceApiTest::TearDown();
        // library belongs to this class and is destroyed before the base's window, so the window,
        // whose headset page uses it, is reset here first.
        window.reset();  // its headset page uses the library
    }

    QDBusMessage CallHeadset(const QString& method, const QVariantList& arguments) {
        return Call(kHeadsetPath, kHeadsetIface, method, arguments);
    }
    QVariant HeadsetProperty(const QString& name) {
        const QDBusMessage reply =
            Call(kHeadsetPath, "org.freedesktop.DBus.Properties", "Get", {kHeadsetIface, name});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        if (reply.arguments().isEmpty()) return {};
        return reply.arguments().front().value<QDBusVariant>().variant();
    }
    // The last PropertiesChanged value of `property` at the headset.
    QVariant LastHeadsetChange(const QString& property) {
        QVariant last;
        for (const QDBusMessage& signal : changes.caught) {
            if (signal.path() != kHeadsetPath || signal.arguments().size() < 2) continue;
            const QVariantMap map = qdbus_cast<QVariantMap>(signal.arguments()[1]);
            if (map.contains(property)) last = map.value(property);
        }
        return last;
    }

    // The user's changes on the page's panels, as their controls report them.
    template <typename T>
    T& PageControl(std::string_view name) {
        auto* found = dynamic_cast<T*>(served->FindSubControl(name));
        if (found == nullptr) ADD_FAILURE() << "no " << name << " on the headset page";
        return *found;
    }
    // Each helper returns the action instead of doing it, so a case can hold both the change and
    // its undo.
    std::function<void()> Choose(std::string name) {
        return [this, name] { PageControl<ui::COptionUI>(name).Selected(true); };
    }
    std::function<void()> Toggle(std::string name) {
        return [this, name] {
            auto& option = PageControl<ui::COptionUI>(name);
            option.Selected(!option.IsSelected());
        };
    }
    std::function<void()> Slide(std::string name, int value) {
        return [this, name, value] {
            auto& slider = PageControl<ui::CSliderUI>(name);
            const int old = slider.GetValue();
            slider.SetValue(value);
            // The value-changed notice is sent by hand with the new and old values, as a user's
            // drag would deliver them to the panel.
            window->PaintManager().SendNotify(&slider, ui::notify_type::kValueChanged, value, old);
        };
    }

    testing::FakeAudioConf library;
    std::shared_ptr<vdev::VirtualDevice> headset;
    COvantisUSBDevice* served = nullptr;
    CHeadsetAudio* audio = nullptr;
};

class HeadsetWithoutLibraryTest : public HeadsetApiTest {
protected:
    HeadsetWithoutLibraryTest() : HeadsetApiTest(false) {}
};

TEST_F(HeadsetApiTest, TheHeadsetShowsItsSoundSettings) {
    EXPECT_TRUE(HeadsetProperty("SoundAvailable").toBool());
    const QStringList equalisers = HeadsetProperty("Equalisers").toStringList();
    // Every preset plus one entry for the custom equaliser.
    EXPECT_EQ(equalisers.size(), headset_audio::kPresetCount + 1);
    EXPECT_EQ(equalisers.front(), "music");
    EXPECT_EQ(equalisers.back(), "custom");
    EXPECT_FALSE(HeadsetProperty("MicrophoneMuted").toBool());
    EXPECT_EQ(HeadsetProperty("MicrophoneLevel").toInt(), 50);
    EXPECT_EQ(HeadsetProperty("MonitoringLevel").toInt(), 20);
    EXPECT_FALSE(HeadsetProperty("VoiceEffect").toBool());
    EXPECT_EQ(HeadsetProperty("VoiceEffects").toStringList(),
              (QStringList{"higher", "lower", "robot", "echo"}));
    // The bands are a list of integers, the chosen equaliser's.
    const QVariant bands = HeadsetProperty("Bands");
    ASSERT_EQ(bands.userType(), qMetaTypeId<QDBusArgument>());
    const auto values = qdbus_cast<QList<int>>(bands.value<QDBusArgument>());
    const headset_audio::Bands& held = audio->EqBands();
    EXPECT_EQ(std::vector<int>(values.begin(), values.end()),
              std::vector<int>(held.begin(), held.end()));
    // Other devices have no sound settings.
    EXPECT_EQ(Call(kKeyboardPath, kHeadsetIface, "SetMicrophoneLevel", {50}).errorName(),
              QString::fromUtf8(api_error::kUnknownMethod.data()));
}

// Each change goes first through the panel, is taken back there, then made
// through the API: the library sees the same writes, and the profile and
// the held settings end the same.
TEST_F(HeadsetApiTest, EachMethodWritesAndStoresAsThePanelDoes) {
    // The starting levels are kept so the sliders can be put back after their cases.
    const HeadsetSystemRecord start = audio->Held();
    struct Case {
        std::string name;
        std::function<void()> byPanel;
        std::function<void()> undo;
        QString method;
        QVariant argument;
        std::function<void()> setup = {};
    };
    // Each case pairs a panel action, its undo and the API call that should match it; setup runs
    // first where the change needs an earlier state.
    const std::vector<Case> cases = {
        {"preset", Choose("6533_eq_option_2"), Choose("6533_eq_option_1"), "SetEqualiser", "movie"},
        {"another preset", Choose("6533_eq_option_11"), Choose("6533_eq_option_2"), "SetEqualiser",
         "club"},
        {"microphone level", Slide("6533_MicIn_slider", 57),
         Slide("6533_MicIn_slider", start.micInValue), "SetMicrophoneLevel", 57},
        {"microphone muted", Toggle("6533_MicIn_option"), Toggle("6533_MicIn_option"),
         "SetMicrophoneMuted", true},
        {"monitoring level", Slide("6533_MicMoniter_slider", 0),
         Slide("6533_MicMoniter_slider", start.micMonitorValue), "SetMonitoringLevel", 0},
        {"monitoring muted", Toggle("6533_MicMoniter_option"), Toggle("6533_MicMoniter_option"),
         "SetMonitoringMuted", true},
        {"voice effect on", Toggle("magic_enable_option"), Toggle("magic_enable_option"),
         "SetVoiceEffect", true},
        {"voice effect type", Choose("magic_option_3"), Choose("magic_option_1"),
         "SetVoiceEffectType", "robot",
         [this] { ASSERT_EQ(CallHeadset("SetVoiceEffect", {true}).errorMessage(), ""); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.setup) c.setup();
        library.writes.clear();
        // The panel's writes, the files and the held settings are recorded as the reference for
        // the API call.
        c.byPanel();
        const std::vector<Seen> panelWrites = SeenBy(library.writes);
        const auto panelFiles = Files(data.Path());
        const HeadsetSystemRecord panelHeld = audio->Held();
        ASSERT_FALSE(panelWrites.empty());
        c.undo();
        // The undo must change the held settings, otherwise the API call would have nothing to
        // change and could match by doing nothing.
        ASSERT_NE(audio->Held(), panelHeld) << "the panel did not take the change back";

        library.writes.clear();
        const QDBusMessage reply = CallHeadset(c.method, {c.argument});
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        // The API must write the same settings, in the same order, as the panel.
        EXPECT_EQ(SeenBy(library.writes), panelWrites);
        EXPECT_EQ(Files(data.Path()), panelFiles);
        EXPECT_EQ(audio->Held(), panelHeld);
    }
    // Asking for what is already set changes nothing.
    library.writes.clear();
    const auto files = Files(data.Path());
    EXPECT_EQ(CallHeadset("SetMicrophoneMuted", {true}).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(CallHeadset("SetVoiceEffect", {true}).type(), QDBusMessage::ReplyMessage);
    // Microphone mute and voice effect were left on by the cases, so these calls ask for the
    // current state and must write nothing.
    EXPECT_TRUE(library.writes.empty());
    EXPECT_EQ(Files(data.Path()), files);
}

TEST_F(HeadsetApiTest, ACustomEqualiserIsChosenByName) {
    // A band moved in the window leaves no custom equaliser chosen: custom
    // has nothing to play.
    Slide("6533_eq_hz_slider_2", 9)();
    EXPECT_EQ(CallHeadset("SetEqualiser", {"custom"}).errorName(),
              QString::fromUtf8(api_error::kRefused.data()));
    // The user saves the curve under a name of their own.
    auto* voice = audio->VoicePanel();
    ASSERT_NE(voice, nullptr);
    voice->SetNameEdit("Mine");
    // Clicking the save button stores the current bands under the name typed in the edit.
    window->PaintManager().SendNotify(&PageControl<ui::CControlUI>("hs_EQ_btn_save"),
                                      ui::notify_type::kClick);
    ASSERT_EQ(audio->CustomEqNames().back(), "Mine");
    const headset_audio::Bands saved = audio->EqBands();
    // Slider 2 is the third band, index 2; the same band is written to the library as EQ_Slider3
    // below.
    ASSERT_EQ(saved[2], 9);

    // A preset is chosen first, so choosing the custom curve is a real change.
    ASSERT_EQ(CallHeadset("SetEqualiser", {"bass"}).errorMessage(), "");
    EXPECT_EQ(HeadsetProperty("Equaliser").toString(), "bass");
    library.writes.clear();
    const QDBusMessage reply = CallHeadset("SetCustomEqualiser", {"Mine"});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    EXPECT_EQ(HeadsetProperty("Equaliser").toString(), "custom");
    EXPECT_EQ(HeadsetProperty("CustomEqualiser").toString(), "Mine");
    EXPECT_EQ(audio->EqBands(), saved);
    const auto band = library.WritesOf(L"EQ_Slider3");
    ASSERT_FALSE(band.empty());
    EXPECT_EQ(band.back().integer, 9);
    EXPECT_TRUE(PageControl<ui::COptionUI>("6533_eq_option_13").IsSelected());
}

TEST_F(HeadsetApiTest, BadArgumentsAreNamedAndChangeNothing) {
    struct Case {
        QString method;
        QVariantList arguments;
        std::string named;
    };
    // Wrong types (5, "50", 1, 0, 3), values out of range (101, -1, 1000), a missing argument, an
    // unknown name and "Flat" in place of a lower-case name are all rejected; each error message
    // starts with the argument's name and a colon.
    const std::vector<Case> cases = {
        {"SetEqualiser", {"loud"}, "equaliser"},
        {"SetEqualiser", {""}, "equaliser"},
        {"SetEqualiser", {"Flat"}, "equaliser"},
        {"SetEqualiser", {5}, "equaliser"},
        {"SetCustomEqualiser", {"nobody's"}, "name"},
        {"SetMicrophoneLevel", {101}, "level"},
        {"SetMicrophoneLevel", {-1}, "level"},
        {"SetMicrophoneLevel", {"50"}, "level"},
        {"SetMicrophoneMuted", {1}, "muted"},
        {"SetMicrophoneMuted", {"on"}, "muted"},
        {"SetMonitoringLevel", {1000}, "level"},
        {"SetMonitoringMuted", {}, "muted"},
        {"SetVoiceEffect", {0}, "on"},
        {"SetVoiceEffectType", {"whisper"}, "type"},
        {"SetVoiceEffectType", {3}, "type"},
    };
    const auto files = Files(data.Path());
    const HeadsetSystemRecord held = audio->Held();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method.toStdString() + " " + c.named);
        const QDBusMessage reply = CallHeadset(c.method, c.arguments);
        EXPECT_EQ(reply.errorName(), QString::fromUtf8(api_error::kInvalidArgs.data()));
        EXPECT_TRUE(reply.errorMessage().startsWith(QString::fromStdString(c.named + ":")))
            << reply.errorMessage().toStdString();
    }
    // None of the rejected calls may reach the library, the files or the held settings.
    EXPECT_TRUE(library.writes.empty());
    EXPECT_EQ(Files(data.Path()), files);
    EXPECT_EQ(audio->Held(), held);
}

// A level or switch the headset refuses is an error, and nothing is kept.
TEST_F(HeadsetApiTest, AChangeTheHeadsetRefusesFailsAndIsNotKept) {
    const auto files = Files(data.Path());
    const HeadsetSystemRecord held = audio->Held();
    // These names fail in the double, matching the three calls below: microphone level, monitoring
    // mute and voice effect.
    library.failWrites = {L"VolumeScalarControl", L"AAMuteControl", L"Enable_MAGICVOICE"};
    for (const auto& [method, argument] : std::vector<std::pair<QString, QVariant>>{
             {"SetMicrophoneLevel", 80}, {"SetMonitoringMuted", true}, {"SetVoiceEffect", true}}) {
        SCOPED_TRACE(method.toStdString());
        EXPECT_EQ(CallHeadset(method, {argument}).errorName(),
                  QString::fromUtf8(api_error::kDeviceFailed.data()));
    }
    // The voice effect's type is offered only while the effect is on.
    EXPECT_EQ(CallHeadset("SetVoiceEffectType", {"echo"}).errorName(),
              QString::fromUtf8(api_error::kRefused.data()));
    EXPECT_EQ(audio->Held(), held);
    EXPECT_EQ(Files(data.Path()), files);
    // The property still reports the held level, not the refused 80.
    EXPECT_EQ(HeadsetProperty("MicrophoneLevel").toInt(), held.micInValue);
}

TEST_F(HeadsetApiTest, ClientsAreToldOfEveryChange) {
    ASSERT_EQ(CallHeadset("SetMicrophoneLevel", {42}).errorMessage(), "");
    // The signal may come after the reply, so the loop turns until it is caught.
    EXPECT_TRUE(recorder->RunUntil([&] { return LastHeadsetChange("MicrophoneLevel") == 42; }));
    ASSERT_EQ(CallHeadset("SetEqualiser", {"bass"}).errorMessage(), "");
    EXPECT_TRUE(recorder->RunUntil([&] { return LastHeadsetChange("Equaliser") == "bass"; }));
    const QVariant bands = LastHeadsetChange("Bands");
    ASSERT_TRUE(bands.canConvert<QDBusArgument>());
    const auto values = qdbus_cast<QList<int>>(bands.value<QDBusArgument>());
    // Choosing "bass" is expected to report preset 7's bands.
    const headset_audio::Bands expected = *headset_audio::PresetBands(7);
    EXPECT_EQ(std::vector<int>(values.begin(), values.end()),
              std::vector<int>(expected.begin(), expected.end()));
    // A change the user makes in the window is told too, at once.
    Toggle("6533_MicMoniter_option")();
    // A change made in the window must be signalled within a second, not just within the general
    // bound.
    EXPECT_TRUE(recorder->RunUntil([&] { return LastHeadsetChange("MonitoringMuted").toBool(); },
                                   std::chrono::milliseconds(1000)));
}

// With no library, SoundAvailable is false and every setter tried here is refused, leaving the
// held settings and the files untouched.
TEST_F(HeadsetWithoutLibraryTest, EveryChangeIsNotPossibleNow) {
    EXPECT_FALSE(HeadsetProperty("SoundAvailable").toBool());
    const auto files = Files(data.Path());
    const HeadsetSystemRecord held = audio->Held();
    for (const auto& [method, argument] :
         std::vector<std::pair<QString, QVariant>>{{"SetEqualiser", "flat"},
                                                   {"SetMicrophoneMuted", true},
                                                   {"SetMicrophoneLevel", 10},
                                                   {"SetMonitoringMuted", true},
                                                   {"SetMonitoringLevel", 10},
                                                   {"SetVoiceEffect", true}}) {
        SCOPED_TRACE(method.toStdString());
        EXPECT_EQ(CallHeadset(method, {argument}).errorName(),
                  QString::fromUtf8(api_error::kRefused.data()));
    }
    EXPECT_EQ(audio->Held(), held);
    EXPECT_EQ(Files(data.Path()), files);
}

}  // namespace
}  // namespace halvorn::ipc::dbus_test
