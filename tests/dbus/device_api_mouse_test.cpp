// The mouse's part of the device API over a private bus: DPI stages, polling
// rate and recoil patterns set by a client land in the mouse as the same
// changes made in the performance tab and the recoil panel; bad arguments
// are answered with an error naming them while the mouse and the files stay
// as they were.

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusVariant>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "device_api_fixture.h"
#include "models/mouse_device.h"
#include "panels/performance/mouse_performance_panel.h"
#include "panels/recoil/shoot_control_ui.h"
#include "platform/ui/controls/option.h"
#include "tools/vdev/receiver_firmware.h"
#include "tools/vdev/vdev_identifiers.h"

namespace halvorn::ipc::dbus_test {
namespace {

// The object path and interface that every mouse call and property read goes through;
// LastMouseChange also keeps only signals sent from this path.
const QString kMousePath = "/org/halvorn/Device/devices/mouse";
const QString kMouseIface = "org.halvorn.Device.Mouse1";
// Block copies this many leading bytes of the settings memory, so the memory must hold at least
// 128 bytes; tab-made and API-made changes are compared only within this span.
constexpr std::size_t kBlockBytes = 128;

// Reads the whole file in binary mode so pattern files compare byte for byte; a file that cannot
// be opened yields an empty string.
std::string TextOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// D-Bus integer arrays may arrive as a QDBusArgument rather than a plain list, so qdbus_cast
// demarshals them into QList<int> either way.
QList<int> Ints(const QVariant& value) { return qdbus_cast<QList<int>>(value); }

class DeviceApiMouseTest : public DeviceApiTest {
protected:
    // The order matters: plug the mouse, wait for its page, then take the recoil panel from that
    // page; an early return keeps a skipped or failed base setup from plugging anything.
    void SetUp() override {
        DeviceApiTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        mouse = PlugMouse();
        mousePage = WaitForMouse();
        ASSERT_NE(mousePage, nullptr) << "the mouse did not connect";
        recoilPanel = window->PanelsOf(*mousePage).recoil;
        ASSERT_NE(recoilPanel, nullptr);
    }

    // Virtual so the receiver fixture can plug the same mouse firmware behind a receiver; SetUp
    // reaches the override because it runs after construction.
    virtual std::shared_ptr<vdev::VirtualDevice> PlugMouse() {
        return bus.Plug("mouse", vdev::MakeMouse());
    }

    // The mouse's page once it has read the mouse and is served.
    COvantisMouseDevice* WaitForMouse() {
        // Polls until two things hold at once: the API exports an object named "mouse", and some
        // page is a mouse page with an open protocol, a nonzero top scale and at least one DPI
        // stage. If several pages qualify, the last one scanned wins; if RunUntil gives up,
        // nullptr comes back and SetUp fails.
        COvantisMouseDevice* found = nullptr;
        recorder->RunUntil([&] {
            bool served = false;
            for (const ApiObject& object : api->Objects()) served |= object.name == "mouse";
            for (COvantisUSBDevice* each : window->Devices()->Pages()) {
                auto* m = dynamic_cast<COvantisMouseDevice*>(each);
                if (served && m != nullptr && m->CommandProtocol().IsOpen() &&
                    m->Scale().highest > 0 && !m->DpiStages().empty()) {
                    found = m;
                }
            }
            return found != nullptr;
        });
        return found;
    }

    template <typename F>
    auto WithMouse(F&& fn) const {
        // Behind a receiver the firmware is a ReceiverFirmware wrapping the mouse, so it is
        // unwrapped first; Block and ShootMemory then read the same memory in both fixtures, and
        // either way the firmware is assumed to be a MouseFirmware.
        return mouse->WithFirmware([&](vdev::Firmware& fw) {
            if (auto* rx = dynamic_cast<vdev::ReceiverFirmware*>(&fw)) {
                return fn(static_cast<vdev::MouseFirmware&>(rx->Device()));
            }
            return fn(static_cast<vdev::MouseFirmware&>(fw));
        });
    }
    // The first profile's settings block, which the pages write.
    std::vector<uint8_t> Block() const {
        return WithMouse([](vdev::MouseFirmware& fw) {
            const std::vector<uint8_t>& memory = fw.SettingsMemory();
            return std::vector<uint8_t>(memory.begin(), memory.begin() + kBlockBytes);
        });
    }
    // The recoil pattern memory, compared whole before and after changes.
    std::vector<uint8_t> ShootMemory() const {
        return WithMouse([](vdev::MouseFirmware& fw) { return fw.Shoot().Memory(); });
    }

    QDBusMessage CallMouse(const QString& method, const QVariantList& arguments = {}) {
        return Call(kMousePath, kMouseIface, method, arguments);
    }
    // Asserts a normal reply and reports the method and error text on failure; the assertion only
    // leaves this helper, so the test itself goes on.
    void Done(const QString& method, const QVariantList& arguments) {
        const QDBusMessage reply = CallMouse(method, arguments);
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage)
            << method.toStdString() << ": " << reply.errorMessage().toStdString();
    }
    // Reads through org.freedesktop.DBus.Properties.Get; the single reply argument is a variant
    // wrapping the value. An error reply has no arguments, so the result is an invalid QVariant
    // and later comparisons simply fail.
    QVariant MouseProperty(const QString& name) {
        const QDBusMessage reply =
            Call(kMousePath, "org.freedesktop.DBus.Properties", "Get", {kMouseIface, name});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        if (reply.arguments().isEmpty()) return {};
        return reply.arguments().front().value<QDBusVariant>().variant();
    }
    // Walks every caught signal in arrival order and keeps the latest value of the property, taken
    // from the second argument, the map of changed values. With no match the result is an invalid
    // QVariant, so a comparison such as == 125 stays false until the change arrives.
    QVariant LastMouseChange(const QString& property) {
        QVariant last;
        for (const QDBusMessage& signal : changes.caught) {
            if (signal.path() != kMousePath || signal.arguments().size() < 2) continue;
            const QVariantMap map = qdbus_cast<QVariantMap>(signal.arguments()[1]);
            if (map.contains(property)) last = map.value(property);
        }
        return last;
    }

    // What the window does with a notification of a performance tab control.
    void TabNotify(const std::string& control, std::string_view type,
                   std::optional<uint32_t> picked = std::nullopt) {
        ui::TNotifyUI msg;
        msg.type = std::string(type);
        msg.sender = mousePage->FindSubControl(control);
        ASSERT_NE(msg.sender, nullptr) << control;
        // The context's callback answers with picked whatever it is asked, nullopt by default; a
        // colour click therefore takes the given colour.
        const MousePerformanceContext context{nullptr, [picked](uint32_t) { return picked; },
                                              nullptr};
        // The handler must report the notification as handled, or the control did nothing.
        ASSERT_TRUE(HandleMousePerformanceNotify(msg, *mousePage, context)) << control;
    }
    void TabSelect(const std::string& option, bool on = true) {
        auto* control = dynamic_cast<ui::COptionUI*>(mousePage->FindSubControl(option));
        ASSERT_NE(control, nullptr) << option;
        // The option's state is set first, and TabNotify then delivers the select-changed
        // notification the way the window would.
        control->Selected(on, false);
        TabNotify(option, ui::notify_type::kSelectChanged);
    }
    // What the window does with a notification of a recoil panel control.
    void RecoilNotify(const std::string& control, std::string_view type) {
        ui::TNotifyUI msg;
        msg.type = std::string(type);
        msg.sender = recoilPanel->FindSubControl(control);
        ASSERT_NE(msg.sender, nullptr) << control;
        // As with the tab, the panel must claim the notification.
        ASSERT_TRUE(recoilPanel->HandleNotify(msg, *mousePage)) << control;
    }

    // mouse comes from PlugMouse; mousePage and recoilPanel are looked up from the window in SetUp
    // and are used only while that window lives.
    std::shared_ptr<vdev::VirtualDevice> mouse;
    COvantisMouseDevice* mousePage = nullptr;
    CShootControlUI* recoilPanel = nullptr;
};

TEST_F(DeviceApiMouseTest, TheMouseShowsItsStagesRateAndRange) {
    EXPECT_EQ(Ints(MouseProperty("StageDpi")).size(), 5);
    EXPECT_EQ(qdbus_cast<QList<bool>>(MouseProperty("StageOn")).size(), 5);
    EXPECT_EQ(MouseProperty("StageColours").toStringList().size(), 5);
    // The emulated sensor: 50 DPI a step from 50 up to stage value 520.
    EXPECT_EQ(MouseProperty("DpiMin").toInt(), 50);
    // The top stage value 520 maps to 50 + 520 * 50 = 26050 DPI.
    EXPECT_EQ(MouseProperty("DpiMax").toInt(), 520 * 50 + 50);
    EXPECT_EQ(MouseProperty("DpiStep").toInt(), 50);
    EXPECT_EQ(Ints(MouseProperty("PollingRates")), (QList<int>{125, 250, 500, 1000, 2000}));
    EXPECT_EQ(MouseProperty("RecoilGuns").toInt(), 4);
    EXPECT_EQ(MouseProperty("RecoilBullets").toInt(), 30);
    // A keyboard has none of it.
    const QDBusMessage reply = Call(kKeyboardPath, kMouseIface, "SetPollingRate", {1000});
    EXPECT_EQ(reply.errorName().toStdString(), api_error::kUnknownMethod);
}

TEST_F(DeviceApiMouseTest, StagesAndPollingLandAsThePerformanceTabSendsThem) {
    // The user: stage 2 at 3200 DPI, stage 4 off, stage 2 current with a
    // colour of its own, 1000 Hz.
    auto* box = mousePage->FindSubControl("DPI_edit_2");
    ASSERT_NE(box, nullptr);
    box->SetText("3200");
    // The edit's text is only taken when focus leaves it.
    TabNotify("DPI_edit_2", ui::notify_type::kKillFocus);
    TabSelect("DPI_enable_check_4", false);
    TabSelect("DPI_select_check_2");
    // Of the picked colour 0xFF10C0F0, only the low 24 bits show in the property, as "#10c0f0".
    TabNotify("DPI_color_option_2", ui::notify_type::kClick, 0xFF10C0F0u);
    TabSelect("polling_rate_option_3");
    const std::vector<uint8_t> byTab = Block();
    // Byte 11 holds the rate's index in PollingRates: option 3 is 1000 Hz, index 3. Byte 12 holds
    // the current stage, 2.
    ASSERT_EQ(byTab[11], 3);
    ASSERT_EQ(byTab[12], 2);

    // Elsewhere, then the same through the API.
    Done("SetCurrentStage", {0});
    Done("SetStageOn", {4, true});
    Done("SetStageDpi", {2, 800});
    Done("SetStageColour", {2, "#000000"});
    Done("SetPollingRate", {125});
    ASSERT_NE(Block(), byTab);
    // Waiting for the 125 Hz change here makes the 1000 Hz value seen later a change that came
    // after it.
    EXPECT_TRUE(recorder->RunUntil([&] { return LastMouseChange("PollingRate") == 125; }));
    Done("SetStageDpi", {2, 3200});
    // Stage 4 can be turned off because the current stage is 0 at this point; only the current
    // stage is refused.
    Done("SetStageOn", {4, false});
    Done("SetCurrentStage", {2});
    Done("SetStageColour", {2, "#10c0f0"});
    Done("SetPollingRate", {1000});
    EXPECT_EQ(Block(), byTab);
    EXPECT_TRUE(recorder->RunUntil([&] {
        return LastMouseChange("PollingRate") == 1000 && LastMouseChange("CurrentStage") == 2;
    })) << "no PropertiesChanged for the rate and the stage";
    EXPECT_EQ(Ints(MouseProperty("StageDpi"))[2], 3200);
    EXPECT_FALSE(qdbus_cast<QList<bool>>(MouseProperty("StageOn"))[4]);
    EXPECT_EQ(MouseProperty("StageColours").toStringList()[2], "#10c0f0");
    EXPECT_EQ(MouseProperty("PollingRate").toInt(), 1000);
    // The tab shows it as the user left it.
    EXPECT_EQ(mousePage->FindSubControl("DPI_edit_2")->GetText(), "3200");
    EXPECT_EQ(mousePage->CurrentDpiStage(), 2);
}

TEST_F(DeviceApiMouseTest, RecoilPatternsLandAsTheRecoilPanelSavesThem) {
    // The user: gun 1, bullet 4, 3 to the left, 7 down, 90 ms; then save.
    recoilPanel->SelectGun(1);
    recoilPanel->SelectBullet(4);
    auto* left = dynamic_cast<ui::COptionUI*>(recoilPanel->FindSubControl("bullet_x_check"));
    auto* up = dynamic_cast<ui::COptionUI*>(recoilPanel->FindSubControl("bullet_y_check"));
    ASSERT_TRUE(left != nullptr && up != nullptr);
    // Left checked with up unchecked makes x negative and y positive, which is why the API sets
    // bullet 4 of gun 1 to x -3, y 7, delay 90 below.
    left->Selected(true, false);
    up->Selected(false, false);
    recoilPanel->FindSubControl("bullet_x_eidt")->SetText("3");
    recoilPanel->FindSubControl("bullet_y_eidt")->SetText("7");
    recoilPanel->FindSubControl("bullet_delay_eidt")->SetText("90");
    // Focus leaving the delay edit commits the bullet, and save then writes both the mouse memory
    // and the gun's file.
    RecoilNotify("bullet_delay_eidt", ui::notify_type::kKillFocus);
    RecoilNotify("shootdate_save_btn", ui::notify_type::kClick);
    const std::vector<uint8_t> byPanel = ShootMemory();
    const std::string fileByPanel = TextOf(recoilPanel->Files().GunPath(1));

    // A zeroed bullet first, so the later match with the panel's memory is a real change.
    Done("SetBullet", {1, 4, 0, 0, 0});
    Done("SaveRecoil", {});
    ASSERT_NE(ShootMemory(), byPanel);
    Done("SetBullet", {1, 4, -3, 7, 90});
    Done("SaveRecoil", {});
    EXPECT_EQ(ShootMemory(), byPanel);
    EXPECT_EQ(TextOf(recoilPanel->Files().GunPath(1)), fileByPanel);
    const QDBusMessage pattern = CallMouse("GetRecoil", {1});
    // GetRecoil returns three arrays, x, y and delay, each with one entry per bullet, 30 in all.
    ASSERT_EQ(pattern.arguments().size(), 3) << pattern.errorMessage().toStdString();
    EXPECT_EQ(Ints(pattern.arguments()[0])[4], -3);
    EXPECT_EQ(Ints(pattern.arguments()[1])[4], 7);
    EXPECT_EQ(Ints(pattern.arguments()[2])[4], 90);
    EXPECT_EQ(Ints(pattern.arguments()[0]).size(), 30);

    // Out to a file, back to the default, in from the file.
    const fs::path exported = data.Path() / "gun1.shoot";
    Done("ExportRecoil", {1, QString::fromStdString(exported.string())});
    EXPECT_EQ(TextOf(exported), fileByPanel);
    Done("ResetRecoil", {1});
    EXPECT_EQ(TextOf(recoilPanel->Files().GunPath(1)), TextOf(recoilPanel->Files().DefaultPath(1)));
    Done("ImportRecoil", {1, QString::fromStdString(exported.string())});
    EXPECT_EQ(Ints(CallMouse("GetRecoil", {1}).arguments()[0])[4], -3);
    // The panel shows the gun and bullet the API worked on.
    EXPECT_EQ(recoilPanel->SelectedGun(), 1);
}

TEST_F(DeviceApiMouseTest, BadArgumentsAreRefusedAndChangeNothing) {
    const fs::path folder = data.Path() / "folder";
    fs::create_directories(folder);
    const QString missing = QString::fromStdString((data.Path() / "none" / "x.shoot").string());
    const QString folderPath = QString::fromStdString(folder.string());
    const std::string invalid(api_error::kInvalidArgs);
    const std::string refused(api_error::kRefused);
    struct Case {
        QString method;
        QVariantList arguments;
        std::string error;
        std::string names;  // the text names the argument
    };
    // Read before the cases are built, so the refused case turns off exactly the stage that is
    // current.
    const int current = mousePage->CurrentDpiStage();
    // Stages run 0 to 4, so 5 and -1 fail, and "0" fails for its type. A DPI of 825 is off the
    // 50-step grid: (825 - 50) / 50 = 15.5, so the text names 800 as the nearest below. Bullets
    // run 0 to 29, x and y must fit within ±255, and a delay must fit within 0 to 65535.
    const std::vector<Case> cases = {
        {"SetStageDpi", {5, 800}, invalid, "stage"},
        {"SetStageDpi", {-1, 800}, invalid, "stage"},
        {"SetStageDpi", {"0", 800}, invalid, "stage"},
        {"SetStageDpi", {0}, invalid, "dpi"},
        {"SetStageDpi", {0, 10}, invalid, "dpi"},
        {"SetStageDpi", {0, 99999}, invalid, "dpi"},
        {"SetStageDpi", {0, 825}, invalid, "nearest below is 800"},
        {"SetStageOn", {7, true}, invalid, "stage"},
        {"SetStageOn", {1, 1}, invalid, "on"},
        {"SetStageOn", {current, false}, refused, "current stage"},
        {"SetCurrentStage", {5}, invalid, "stage"},
        {"SetStageColour", {0, "red"}, invalid, "colour"},
        {"SetStageColour", {0, "#12345g"}, invalid, "colour"},
        {"SetStageColour", {9, "#123456"}, invalid, "stage"},
        {"SetPollingRate", {300}, invalid, "rate"},
        {"SetPollingRate", {0}, invalid, "rate"},
        {"SetPollingRate", {-1000}, invalid, "rate"},
        {"GetRecoil", {4}, invalid, "gun"},
        {"SetBullet", {-1, 0, 0, 0, 0}, invalid, "gun"},
        {"SetBullet", {0, 30, 0, 0, 0}, invalid, "bullet"},
        {"SetBullet", {0, -1, 0, 0, 0}, invalid, "bullet"},
        {"SetBullet", {0, 0, 256, 0, 0}, invalid, "x"},
        {"SetBullet", {0, 0, 0, -256, 0}, invalid, "y"},
        {"SetBullet", {0, 0, 0, 0, 65536}, invalid, "delay"},
        {"SetBullet", {0, 0, 0, 0, -1}, invalid, "delay"},
        {"SetBullet", {0, 0, 0, 0}, invalid, "delay"},
        {"ResetRecoil", {9}, invalid, "gun"},
        {"ImportRecoil", {0, "relative.shoot"}, invalid, "path"},
        {"ImportRecoil", {0, missing}, invalid, "path"},
        {"ImportRecoil", {0, folderPath}, invalid, "path"},
        {"ImportRecoil", {4, missing}, invalid, "gun"},
        {"ExportRecoil", {0, missing}, invalid, "path"},
        {"ExportRecoil", {0, folderPath}, invalid, "path"},
        {"ExportRecoil", {0, "x.shoot"}, invalid, "path"},
        {"ExportRecoil", {-1, folderPath + "/x.shoot"}, invalid, "gun"},
        {"SaveRecoil", {1}, invalid, "SaveRecoil"},
    };
    // A file that is no pattern.
    const fs::path notPattern = data.Path() / "not-a-pattern.shoot";
    // Valid JSON but not a pattern; it fails as a file error rather than bad arguments, so it is
    // checked apart from the cases.
    std::ofstream(notPattern) << "{\"Events\": [{\"Action\": \"jump\"}]}";
    // Snapshots taken before any bad call and compared once all have run, including the broken
    // import.
    const std::vector<uint8_t> block = Block();
    const std::vector<uint8_t> shoot = ShootMemory();
    const auto files = Files(data.Path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method.toStdString() + " case " + c.names);
        const QDBusMessage reply = CallMouse(c.method, c.arguments);
        ASSERT_EQ(reply.type(), QDBusMessage::ErrorMessage);
        EXPECT_EQ(reply.errorName().toStdString(), c.error);
        // The error text must name the offending argument, not just carry the error name.
        EXPECT_NE(reply.errorMessage().toStdString().find(c.names), std::string::npos)
            << reply.errorMessage().toStdString();
    }
    const QDBusMessage broken =
        CallMouse("ImportRecoil", {0, QString::fromStdString(notPattern.string())});
    EXPECT_EQ(broken.errorName().toStdString(), api_error::kFileFailed);
    EXPECT_NE(broken.errorMessage().toStdString().find("path"), std::string::npos);
    EXPECT_EQ(Block(), block);
    EXPECT_EQ(ShootMemory(), shoot);
    EXPECT_EQ(Files(data.Path()), files);
}

// The same mouse behind its receiver.
class DeviceApiReceiverMouseTest : public DeviceApiMouseTest {
protected:
    // The same emulated mouse behind a receiver with the emulator vendor and the receiver product
    // id; WithMouse unwraps it when reading memory.
    std::shared_ptr<vdev::VirtualDevice> PlugMouse() override {
        return bus.Plug(
            "mouse-receiver",
            std::make_unique<vdev::ReceiverFirmware>(
                "mouse-receiver",
                hid::Attributes{vdev::kEmulatorVendorId, vdev::kMouseReceiverProductId, 0x0100},
                vdev::MakeMouse()));
    }
};

// Behind its receiver the mouse takes the same bytes; out of the
// receiver's reach the caller is told that nothing reached it.
TEST_F(DeviceApiReceiverMouseTest, TakesTheSameAndSaysWhenOutOfReach) {
    for (const ApiObject& object : api->Objects()) {
        if (object.name == "mouse") {
            // Through the receiver, the exported mouse reports its connection as "receiver".
            EXPECT_EQ(object.interfaces.at(std::string(kDeviceInterface)).at("Connection"),
                      ApiValue(std::string("receiver")));
        }
    }
    Done("SetPollingRate", {500});
    Done("SetStageDpi", {1, 1600});
    const std::vector<uint8_t> block = Block();
    // 500 Hz is index 2 in PollingRates.
    EXPECT_EQ(block[11], 2);
    // Stage 1's value sits at 14 + 9 + 2, low byte first; 1600 DPI is stored as (1600 - 50) / 50 =
    // 31.
    EXPECT_EQ(block[14 + 9 + 2] | block[14 + 9 + 3] << 8, (1600 - 50) / 50);

    std::string error;
    Json::Value away(Json::objectValue);
    // Takes the mouse out of the receiver's reach, so the next write cannot arrive.
    away["action"] = "reach";
    away["in"] = false;
    ASSERT_TRUE(mouse->Act(away, error)) << error;
    const QDBusMessage reply = CallMouse("SetPollingRate", {250});
    EXPECT_EQ(reply.errorName().toStdString(), api_error::kDeviceFailed);
    EXPECT_NE(reply.errorMessage().toStdString().find("reach"), std::string::npos);
    // The failed write left the block with the earlier 500 Hz and 1600 DPI settings.
    EXPECT_EQ(Block(), block);
}

}  // namespace
}  // namespace halvorn::ipc::dbus_test
