// The device API's mouse methods: the DPI stages and the polling rate
// through the performance tab's handler, as its controls notify it, and the
// recoil patterns through the recoil panel's own operations.

#include <array>
#include <charconv>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/api_arguments.h"
#include "app/device_api.h"
#include "app/main_wnd.h"
#include "models/mouse_device.h"
#include "models/mouse_dpi.h"
#include "panels/performance/mouse_performance_panel.h"
#include "panels/recoil/shoot_control_ui.h"
#include "panels/recoil/shoot_pattern.h"
#include "platform/ui/controls/option.h"

namespace halvorn {

using ipc::ApiReply;
using ipc::ApiValue;
namespace api_error = ipc::api_error;
using namespace api;

namespace {

// The number of DPI stages shown in StageDpi, StageOn and StageColours.
constexpr int kStageCount = static_cast<int>(mouse::kMaxDpiStages);
// The tab's polling options are named polling_rate_option_0 to polling_rate_option_4.
constexpr int kPollingOptions = 5;

// Numbered("DPI_edit_", 2) gives "DPI_edit_2", the naming scheme used for the tab's controls.
std::string Numbered(std::string_view prefix, int n) {
    return std::string(prefix) + std::to_string(n);
}

// Within(120, 0, 100) gives "120 is not within 0 to 100".
std::string Within(int value, int low, int high) {
    return std::to_string(value) + " is not within " + std::to_string(low) + " to " +
           std::to_string(high);
}

// The rate an option of the tab stands for: the number its label starts
// with ("1000 Hz"); 0 without one.
int OptionRate(COvantisMouseDevice& mouse, int option) {
    const ui::CControlUI* control = mouse.FindSubControl(Numbered("polling_rate_option_", option));
    if (control == nullptr) return 0;
    const std::string text = control->GetText();
    int hz = 0;
    // std::from_chars stops at the first non-digit, so "1000 Hz" gives 1000. A label without
    // leading digits fails and gives 0, and so does a non-positive number.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), hz);
    return error == std::errc() && end != text.data() && hz > 0 ? hz : 0;
}

// Options that are missing or unnumbered are skipped, so the list can hold fewer than five rates;
// the rest stay in option order.
std::vector<int32_t> OfferedRates(COvantisMouseDevice& mouse) {
    std::vector<int32_t> rates;
    for (int n = 0; n < kPollingOptions; ++n) {
        if (const int hz = OptionRate(mouse, n); hz > 0) rates.push_back(hz);
    }
    return rates;
}

struct DpiRange {
    int lowest = 0;
    int highest = 0;
    int step = 1;
};

// The range runs from stage value 0 up to the scale's highest stage; a step that is not positive
// becomes 1, so DpiStep is never 0.
DpiRange RangeOf(const mouse::DpiScale& scale) {
    return {mouse::StageToDpi(scale, 0), mouse::StageToDpi(scale, mouse::HighestStage(scale)),
            scale.step > 0 ? scale.step : 1};
}

// Sends the notification a control of the performance tab would send.
bool NotifyPerformance(COvantisMouseDevice& mouse, const std::string& control,
                       std::string_view type, const MousePerformanceContext& context) {
    // Builds the message a control of the tab would send. It answers false when no such control
    // exists, and otherwise whatever the tab's handler answers.
    ui::CControlUI* sender = mouse.FindSubControl(control);
    if (sender == nullptr) return false;
    ui::TNotifyUI msg;
    msg.type = std::string(type);
    msg.sender = sender;
    return HandleMousePerformanceNotify(msg, mouse, context);
}

std::optional<ApiReply> CheckStage(const std::vector<ApiValue>& arguments) {
    // Only called after Expect has confirmed an int first argument.
    const int32_t stage = *Argument<int32_t>(arguments, 0);
    if (stage < 0 || stage >= kStageCount)
        return Invalid("stage", Within(stage, 0, kStageCount - 1));
    return std::nullopt;
}

}  // namespace

void DeviceApi::DescribeMouse(COvantisMouseDevice& mouse, ipc::ApiProperties& p) {
    const mouse::DpiScale scale = mouse.Scale();
    std::vector<int32_t> dpi;
    std::vector<bool> on;
    std::vector<std::string> colours;
    for (int i = 0; i < kStageCount; ++i) {
        // Stage values are held in the mouse's own units and turned into DPI through the scale.
        dpi.push_back(mouse::StageToDpi(scale, mouse.GetStageValue(i)));
        on.push_back(mouse.GetStageEnabled(i));
        const uint32_t argb = mouse.GetStageColour(i);
        // Red is taken from bits 16 to 23, green from 8 to 15 and blue from 0 to 7, and alpha is
        // dropped: 0xFF336699 gives 0x33, 0x66, 0x99.
        colours.push_back(ColourText(static_cast<uint8_t>(argb >> 16),
                                     static_cast<uint8_t>(argb >> 8), static_cast<uint8_t>(argb)));
    }
    p["StageDpi"] = std::move(dpi);
    p["StageOn"] = std::move(on);
    p["StageColours"] = std::move(colours);
    p["CurrentStage"] = static_cast<int32_t>(mouse.CurrentDpiStage());
    const DpiRange range = RangeOf(scale);
    p["DpiMin"] = static_cast<int32_t>(range.lowest);
    p["DpiMax"] = static_cast<int32_t>(range.highest);
    p["DpiStep"] = static_cast<int32_t>(range.step);
    // An option outside the tab's shows as its first, as the tab does.
    int option = mouse.SystemSettings().pollingStage;
    if (option >= kPollingOptions) option = 0;
    p["PollingRate"] = static_cast<int32_t>(OptionRate(mouse, option));
    p["PollingRates"] = OfferedRates(mouse);
    p["RecoilGuns"] = static_cast<int32_t>(recoil::kGunCount);
    p["RecoilBullets"] = static_cast<int32_t>(recoil::kBulletCount);
}

ApiReply DeviceApi::CallMouse(COvantisUSBDevice& page, std::string_view method,
                              const std::vector<ApiValue>& arguments) {
    // A reference dynamic_cast throws std::bad_cast when the page is not a COvantisMouseDevice.
    auto& mouse = dynamic_cast<COvantisMouseDevice&>(page);
    // Every method ending in "Recoil", and SetBullet, goes to the recoil panel.
    if (method.ends_with("Recoil") || method == "SetBullet") {
        return CallRecoil(mouse, method, arguments);
    }
    // What the tab's colour window would pick, for SetStageColour.
    std::optional<uint32_t> picked;
    // The colour callback ignores its argument and returns `picked`, which is empty unless
    // SetStageColour has set it.
    const MousePerformanceContext context{&window_.Prompts(),
                                          [&picked](uint32_t) { return picked; }, nullptr};
    const auto sent = [](bool handled) {
        return handled ? ApiReply{}
                       : ApiReply::Fail(api_error::kRefused, "the performance tab took no change");
    };
    // Stages that are off are refused, before any control is touched.
    const auto stageOff = [&](int32_t stage) -> std::optional<ApiReply> {
        if (mouse.GetStageEnabled(stage)) return std::nullopt;
        return ApiReply::Fail(api_error::kRefused, "stage: stage " + std::to_string(stage) +
                                                       " is off: switch it on first");
    };

    if (method == "SetStageDpi") {
        if (auto bad = Expect(arguments, {{"stage", kInt}, {"dpi", kInt}})) return *bad;
        if (auto bad = CheckStage(arguments)) return *bad;
        const int32_t stage = *Argument<int32_t>(arguments, 0);
        const int32_t dpi = *Argument<int32_t>(arguments, 1);
        const mouse::DpiScale scale = mouse.Scale();
        const DpiRange range = RangeOf(scale);
        if (dpi < range.lowest || dpi > range.highest) {
            return Invalid("dpi", Within(dpi, range.lowest, range.highest));
        }
        // The box would round it down: a caller learns that instead.
        const int below = mouse::StageToDpi(scale, mouse::DpiToStage(scale, dpi));
        if (below != dpi) {
            return Invalid("dpi", std::to_string(dpi) +
                                      " is no step of this mouse: the nearest below is " +
                                      std::to_string(below));
        }
        if (auto off = stageOff(stage)) return *off;
        const std::string box = Numbered("DPI_edit_", stage);
        ui::CControlUI* edit = mouse.FindSubControl(box);
        if (edit == nullptr) return sent(false);
        // The box holds the new text before the kill-focus notification, since that notification
        // is what the tab acts on.
        edit->SetText(std::to_string(dpi));
        return sent(NotifyPerformance(mouse, box, ui::notify_type::kKillFocus, context));
    }
    if (method == "SetStageOn") {
        if (auto bad = Expect(arguments, {{"stage", kInt}, {"on", kBool}})) return *bad;
        if (auto bad = CheckStage(arguments)) return *bad;
        const int32_t stage = *Argument<int32_t>(arguments, 0);
        const bool on = *Argument<bool>(arguments, 1);
        // Already in the requested state: success, with no notification.
        if (mouse.GetStageEnabled(stage) == on) return {};
        if (!on) {
            int stagesOn = 0;
            for (int i = 0; i < kStageCount; ++i) stagesOn += mouse.GetStageEnabled(i) ? 1 : 0;
            // Checked before the count, so switching off the current stage always gets this
            // reason.
            if (stage == mouse.CurrentDpiStage()) {
                return ApiReply::Fail(api_error::kRefused,
                                      "stage: the current stage stays on (make another current)");
            }
            if (stagesOn <= 1) {
                return ApiReply::Fail(api_error::kRefused, "stage: the only stage on stays on");
            }
        }
        const std::string check = Numbered("DPI_enable_check_", stage);
        auto* option = dynamic_cast<ui::COptionUI*>(mouse.FindSubControl(check));
        if (option == nullptr) return sent(false);
        // The check is set first; the select-changed notification is then sent explicitly.
        option->Selected(on, false);
        return sent(NotifyPerformance(mouse, check, ui::notify_type::kSelectChanged, context));
    }
    if (method == "SetCurrentStage") {
        if (auto bad = Expect(arguments, {{"stage", kInt}})) return *bad;
        if (auto bad = CheckStage(arguments)) return *bad;
        const int32_t stage = *Argument<int32_t>(arguments, 0);
        if (auto off = stageOff(stage)) return *off;
        const std::string check = Numbered("DPI_select_check_", stage);
        auto* option = dynamic_cast<ui::COptionUI*>(mouse.FindSubControl(check));
        if (option == nullptr) return sent(false);
        option->Selected(true, false);
        return sent(NotifyPerformance(mouse, check, ui::notify_type::kSelectChanged, context));
    }
    if (method == "SetStageColour") {
        if (auto bad = Expect(arguments, {{"stage", kInt}, {"colour", kString}})) return *bad;
        if (auto bad = CheckStage(arguments)) return *bad;
        const int32_t stage = *Argument<int32_t>(arguments, 0);
        const std::string& text = *Argument<std::string>(arguments, 1);
        const std::optional<std::array<uint8_t, 3>> rgb = ParseColour(text);
        if (!rgb) return Invalid("colour", "'" + text + "' is not #rrggbb");
        if (auto off = stageOff(stage)) return *off;
        // Opaque alpha over the parsed colour: "#336699" becomes 0xFF336699, the value the colour
        // callback then returns.
        picked = 0xFF000000u | (uint32_t{(*rgb)[0]} << 16) | (uint32_t{(*rgb)[1]} << 8) |
                 uint32_t{(*rgb)[2]};
        // The click on the stage's colour option reaches the colour callback set up above, which
        // returns `picked`.
        return sent(NotifyPerformance(mouse, Numbered("DPI_color_option_", stage),
                                      ui::notify_type::kClick, context));
    }
    if (method == "SetPollingRate") {
        if (auto bad = Expect(arguments, {{"rate", kInt}})) return *bad;
        const int32_t rate = *Argument<int32_t>(arguments, 0);
        int chosen = -1;
        for (int n = 0; n < kPollingOptions; ++n) {
            // Every option is scanned, so if two labels carry the same rate the later option wins.
            if (OptionRate(mouse, n) == rate) chosen = n;
        }
        // The reply lists the rates on offer, joined with ", ".
        if (rate <= 0 || chosen < 0) {
            std::string offered;
            for (int32_t hz : OfferedRates(mouse)) {
                offered += (offered.empty() ? "" : ", ") + std::to_string(hz);
            }
            return Invalid("rate", std::to_string(rate) + " Hz is not offered (" + offered + ")");
        }
        const std::string name = Numbered("polling_rate_option_", chosen);
        auto* option = dynamic_cast<ui::COptionUI*>(mouse.FindSubControl(name));
        if (option == nullptr) return sent(false);
        option->Selected(true, false);
        return sent(NotifyPerformance(mouse, name, ui::notify_type::kSelectChanged, context));
    }
    return ApiReply::Fail(api_error::kUnknownMethod, "no method " + std::string(method));
}

ApiReply DeviceApi::CallRecoil(COvantisMouseDevice& mouse, std::string_view method,
                               const std::vector<ApiValue>& arguments) {
    // The recoil panel may be absent for this mouse, and then every recoil method is refused.
    CShootControlUI* panel = window_.PanelsOf(mouse).recoil;
    if (panel == nullptr) {
        return ApiReply::Fail(api_error::kRefused, "the mouse has no recoil patterns");
    }
    if (method == "SaveRecoil") {
        // An empty list passes only when no arguments are given.
        if (auto bad = Expect(arguments, {})) return *bad;
        // The tab's save keeps quiet about a mouse that is away; a caller is told.
        if (!mouse.CommandProtocol().IsOpen()) {
            return ApiReply::Fail(api_error::kDeviceFailed,
                                  "the mouse is not connected: the patterns stay in their files");
        }
        panel->SaveToMouse(mouse);
        return {};  // a failure was told: the prompts' error
    }
    // Every other method names the gun first (its type checked by Expect).
    const int32_t gun = arguments.empty() || Argument<int32_t>(arguments, 0) == nullptr
                            ? 0
                            : *Argument<int32_t>(arguments, 0);
    const auto badGun = [&]() -> std::optional<ApiReply> {
        if (gun >= 0 && gun < recoil::kGunCount) return std::nullopt;
        return Invalid("gun", Within(gun, 0, recoil::kGunCount - 1));
    };
    // As choosing the gun's option in the tab.
    const auto selectGun = [&] {
        panel->SelectGun(gun);
        // After the gun switch, the panel's current bullet is selected again, as the tab does.
        panel->SelectBullet(panel->SelectedBullet());
    };
    if (method == "GetRecoil") {
        if (auto bad = Expect(arguments, {{"gun", kInt}})) return *bad;
        if (auto bad = badGun()) return *bad;
        // Reads the gun's pattern from its file, not from the mouse.
        const Json::Value doc = panel->Files().Read(gun);
        std::vector<int32_t> x;
        std::vector<int32_t> y;
        std::vector<int32_t> delay;
        for (int b = 0; b < recoil::kBulletCount; ++b) {
            const recoil::Bullet bullet = recoil::ReadBullet(doc, b);
            // Bullets are stored as a size plus a direction flag; they are returned signed, so a
            // left move of 3 reads as -3.
            x.push_back(bullet.left ? -bullet.x : bullet.x);
            y.push_back(bullet.up ? -bullet.y : bullet.y);
            delay.push_back(bullet.delay);
        }
        // Three parallel lists, one entry per bullet: x, y and delay.
        return {std::nullopt,
                {ApiValue(std::move(x)), ApiValue(std::move(y)), ApiValue(std::move(delay))}};
    }
    if (method == "SetBullet") {
        if (auto bad = Expect(
                arguments,
                {{"gun", kInt}, {"bullet", kInt}, {"x", kInt}, {"y", kInt}, {"delay", kInt}})) {
            return *bad;
        }
        if (auto bad = badGun()) return *bad;
        const int32_t bullet = *Argument<int32_t>(arguments, 1);
        const int32_t x = *Argument<int32_t>(arguments, 2);
        const int32_t y = *Argument<int32_t>(arguments, 3);
        const int32_t delay = *Argument<int32_t>(arguments, 4);
        // Every value is range-checked before the panel is touched, so a bad one changes nothing.
        if (bullet < 0 || bullet >= recoil::kBulletCount) {
            return Invalid("bullet", Within(bullet, 0, recoil::kBulletCount - 1));
        }
        if (x < -recoil::kMaxMove || x > recoil::kMaxMove) {
            return Invalid("x", Within(x, -recoil::kMaxMove, recoil::kMaxMove));
        }
        if (y < -recoil::kMaxMove || y > recoil::kMaxMove) {
            return Invalid("y", Within(y, -recoil::kMaxMove, recoil::kMaxMove));
        }
        if (delay < 0 || delay > recoil::kMaxDelay) {
            return Invalid("delay", Within(delay, 0, recoil::kMaxDelay));
        }
        // Selects the gun and then the requested bullet directly, not through selectGun, so the
        // write goes to that bullet.
        panel->SelectGun(gun);
        panel->SelectBullet(bullet);
        // The sign is split back into a flag and a size: x = -3 gives left true and x 3.
        panel->WriteBullet(
            {.left = x < 0, .x = std::abs(x), .up = y < 0, .y = std::abs(y), .delay = delay});
        return {};
    }
    if (method == "ResetRecoil") {
        if (auto bad = Expect(arguments, {{"gun", kInt}})) return *bad;
        if (auto bad = badGun()) return *bad;
        selectGun();
        // The gun's option is selected first, so the reset applies to that gun.
        panel->ResetGun();
        return {};
    }
    if (method == "ImportRecoil") {
        if (auto bad = Expect(arguments, {{"gun", kInt}, {"path", kString}})) return *bad;
        if (auto bad = badGun()) return *bad;
        const std::string& path = *Argument<std::string>(arguments, 1);
        if (auto bad = CheckReadableFile("path", path)) return *bad;
        selectGun();
        // Import and export act on the gun selected just before, using the path already checked.
        panel->Import(path);
        return {};
    }
    if (method == "ExportRecoil") {
        if (auto bad = Expect(arguments, {{"gun", kInt}, {"path", kString}})) return *bad;
        if (auto bad = badGun()) return *bad;
        const std::string& path = *Argument<std::string>(arguments, 1);
        if (auto bad = CheckWritablePath("path", path)) return *bad;
        selectGun();
        panel->Export(path);
        return {};
    }
    return ApiReply::Fail(api_error::kUnknownMethod, "no method " + std::string(method));
}

}  // namespace halvorn
