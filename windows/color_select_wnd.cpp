/*
 * Runs the modal colour picker: a palette, three channel edits, preset swatches, a row of
 * collected swatches the user fills, and a seven-colour option shown on the preview as an image.
 * The palette, the edits and a preset all route a new colour through OnColourChanged.
 * OnColourChanged writes the colour into the selected collected slot if that slot is still
 * selected, clears the seven-colour choice and displays the colour through SetColour and
 * ShowColour. Preset and collected selections live in the colour options JSON that InitWindow
 * loads; SavePresets and SaveCollected write them back through Save, which only writes when the
 * loader reported the file writable. PickColour creates, scales and runs the window, then returns
 * its result code and last colour.
 */
#include "windows/color_select_wnd.h"

#include <array>
#include <utility>

#include "platform/fs/json_file.h"
#include "platform/trace/trace.h"
#include "platform/ui/control.h"
#include "platform/ui/controls/color_palette.h"
#include "platform/ui/controls/option.h"
#include "platform/ui/event.h"
#include "platform/ui/notify.h"
#include "windows/colour_options.h"
#include "windows/window_dpi.h"

namespace halvorn {

namespace {

constexpr std::string_view kPalette = "Pallet";
constexpr std::string_view kPresetPrefix = "color_option_";
constexpr std::string_view kCollectedPrefix = "collect_color_option_";
constexpr std::string_view kPreview = "color_show_btn";
constexpr std::string_view kSevenColour = "7color";
constexpr std::string_view kSevenColourLayout = "7color_layout";
constexpr std::array<std::string_view, 3> kEdits = {"color_edit_r", "color_edit_g", "color_edit_b"};
constexpr std::string_view kSevenColourImage = "common/base1.png";
constexpr std::string_view kUserColour = "1";

constexpr std::string_view kPresets = "palletDialogcoloroption";
constexpr std::string_view kPresetSelection = "palletDialogcoloroption_selectitem";
constexpr std::string_view kCollected = "palletDialogcollectcoloroption";
constexpr std::string_view kCollectedSelection = "palletDialogcollectcoloroption_selectitem";

// Parses the swatch number after the prefix: "color_option_3" gives 3. A bare prefix, a non-digit,
// or a number not below kColourSwatchCount gives -1. The check on value before each step keeps
// long digit strings from overflowing.
int IndexOf(std::string_view name, std::string_view prefix) {
    if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) return -1;
    int value = 0;
    for (const char c : name.substr(prefix.size())) {
        if (c < '0' || c > '9' || value > kColourSwatchCount) return -1;
        value = value * 10 + (c - '0');
    }
    return value < kColourSwatchCount ? value : -1;
}

std::string Name(std::string_view prefix, int index) {
    return std::string(prefix) + std::to_string(index);
}

constexpr uint32_t Compose(uint8_t red, uint8_t green, uint8_t blue) {
    // Opaque ARGB: Compose(0x12, 0x34, 0x56) gives 0xFF123456.
    return 0xFF000000u | static_cast<uint32_t>(red) << 16 | static_cast<uint32_t>(green) << 8 |
           blue;
}

}  // namespace

CColorSelectWnd::CColorSelectWnd(ColourWndEnv env)
    : WindowImplBase(env.context, env.loop, env.system), env_(std::move(env)) {
    using ui::TNotifyUI;
    namespace type = ui::notify_type;
    Pump().On(type::kClick, "okbtn", [this](TNotifyUI&) {
        // Without a palette control, the caller is told so through kNoPalette.
        Close(PaintManager().FindControl(kPalette) == nullptr ? kNoPalette : kPicked);
    });
    Pump().On(type::kClick, "closebtn", [this](TNotifyUI&) { Close(kCancelled); });
    Pump().On(type::kClick, "laterbtn", [this](TNotifyUI&) { Close(kCancelled); });
    Pump().On(type::kClick, "minbtn", [this](TNotifyUI&) {
        if (Frame() != nullptr) Frame()->Minimize();
    });
    Pump().On(type::kClick, "maxbtn", [this](TNotifyUI&) {
        if (Frame() != nullptr) Frame()->Maximize();
    });
    Pump().On(type::kClick, "restorebtn", [this](TNotifyUI&) {
        if (Frame() != nullptr) Frame()->Restore();
    });
    Pump().On(type::kColorChanged, kPalette, [this](TNotifyUI& msg) {
        // Senders that are not palettes are ignored.
        if (auto* palette = dynamic_cast<ui::CColorPaletteUI*>(msg.sender)) {
            OnColourChanged(palette->GetSelectColor());
        }
    });
    for (const std::string_view edit : kEdits) {
        Pump().On(type::kKillFocus, edit, [this](TNotifyUI&) { OnEditLeft(); });
        Pump().On(type::kReturn, edit, [this](TNotifyUI&) { OnEditLeft(); });
    }
    Pump().On(type::kSelectChanged, kSevenColour, [this](TNotifyUI&) { OnSevenColour(); });
    // Catches every selection change, but only an option that becomes selected and whose name
    // carries a swatch prefix acts, so deselection notices are dropped.
    Pump().On(type::kSelectChanged, [this](TNotifyUI& msg) {
        if (msg.sender == nullptr) return;
        auto* option = dynamic_cast<ui::COptionUI*>(msg.sender);
        if (option == nullptr || !option->IsSelected()) return;
        const std::string& name = msg.sender->GetName();
        // The collected prefix is tried first.
        if (const int n = IndexOf(name, kCollectedPrefix); n >= 0) {
            OnCollectedChosen(n);
        } else if (const int p = IndexOf(name, kPresetPrefix); p >= 0) {
            OnPresetChosen(p);
        }
    });
}

void CColorSelectWnd::InitWindow() {
    PaintManager().SetKeyFilter([this](uint32_t key, uint32_t) {
        if (key != ui::key::kEscape) return false;
        Close(kCancelled);
        return true;
    });
    // The loader sets writable_, which gates every later Save.
    options_ = LoadColourOptions(env_.dataRoot, env_.defaultData, writable_);
    ShowSevenColour(false);
    ShowColour(colour_);
    RestoreSwatches();
}

void CColorSelectWnd::RestoreSwatches() {
    // With nothing loaded, the skin's swatches stay as they are.
    if (options_.isNull()) return;
    const Json::Value& info = ColourOptionInfo(options_);
    ui::CPaintManagerUI& manager = PaintManager();

    const Json::Value& preset = info[std::string(kPresetSelection)];
    // A stored selection that is not an integer, or is out of range, keeps the current preset.
    if (preset.isInt() && preset.asInt() >= 0 && preset.asInt() < kColourSwatchCount) {
        selectedPreset_ = preset.asInt();
    }
    // Collected colours first: selecting a preset must not reach a slot yet.
    const Json::Value& collected = info[std::string(kCollected)];
    for (int i = 0; i < kColourSwatchCount && collected.isArray(); ++i) {
        const Json::Value& slot = collected[static_cast<Json::ArrayIndex>(i)];
        if (!slot.isObject() || !slot["color"].isString()) continue;
        auto* option = dynamic_cast<ui::COptionUI*>(manager.FindControl(Name(kCollectedPrefix, i)));
        const std::optional<uint32_t> colour = ParseColourHex(slot["color"].asString());
        if (option == nullptr || !colour) continue;
        // UserData "1" marks a slot holding a user colour; only such slots take the stored colour
        // and lose their border.
        const std::string userData = slot["UserData"].isString() ? slot["UserData"].asString() : "";
        option->SetUserData(userData);
        if (userData != kUserColour) continue;  // an empty slot keeps the skin's look
        option->SetBkColor(*colour);
        option->SetSelectedBkColor(*colour);
        option->SetBorderSize(0);
    }
    const Json::Value& selection = info[std::string(kCollectedSelection)];
    // Reset so a stored selection that is missing or out of range leaves no collected slot
    // selected.
    selectedCollected_ = -1;
    if (selection.isInt() && selection.asInt() >= 0 && selection.asInt() < kColourSwatchCount) {
        selectedCollected_ = selection.asInt();
    }
    if (selectedCollected_ >= 0) {
        if (auto* option = dynamic_cast<ui::COptionUI*>(
                manager.FindControl(Name(kCollectedPrefix, selectedCollected_)))) {
            option->Selected(true, false);
        }
    }
    if (auto* option = dynamic_cast<ui::COptionUI*>(
            manager.FindControl(Name(kPresetPrefix, selectedPreset_)))) {
        option->Selected(true, false);
    }
}

void CColorSelectWnd::SetColour(uint32_t argb) {
    colour_ = argb;
    // Clears any seven-colour image so the plain colour shows.
    if (ui::CControlUI* preview = PaintManager().FindControl(kPreview)) preview->SetBkImage("");
    ShowColour(argb);
}

void CColorSelectWnd::ShowSevenColour(bool show) {
    for (const std::string_view name : {kSevenColour, kSevenColourLayout}) {
        if (ui::CControlUI* control = PaintManager().FindControl(name)) control->SetVisible(show);
    }
}

void CColorSelectWnd::ShowColour(uint32_t argb) {
    ui::CPaintManagerUI& manager = PaintManager();
    if (ui::CControlUI* preview = manager.FindControl(kPreview)) preview->SetBkColor(argb);
    if (auto* palette = dynamic_cast<ui::CColorPaletteUI*>(manager.FindControl(kPalette))) {
        palette->SetSelectColor(argb);
    }
    // Red, green and blue come from bits 16, 8 and 0; alpha is not shown in the edits.
    const std::array<uint8_t, 3> channels = {static_cast<uint8_t>(argb >> 16),
                                             static_cast<uint8_t>(argb >> 8),
                                             static_cast<uint8_t>(argb)};
    for (size_t i = 0; i < kEdits.size(); ++i) {
        if (ui::CControlUI* edit = manager.FindControl(kEdits[i])) {
            edit->SetText(std::to_string(channels[i]));
        }
    }
}

void CColorSelectWnd::OnPresetChosen(int index) {
    // Stored before saving so the file records the new preset index.
    selectedPreset_ = index;
    SavePresets();
    ui::CControlUI* swatch = PaintManager().FindControl(Name(kPresetPrefix, index));
    if (swatch == nullptr) return;
    // The swatch's own background is the chosen colour.
    OnColourChanged(swatch->GetBkColor());
}

void CColorSelectWnd::OnCollectedChosen(int index) {
    selectedCollected_ = index;
    auto* option =
        dynamic_cast<ui::COptionUI*>(PaintManager().FindControl(Name(kCollectedPrefix, index)));
    if (option == nullptr) return;
    // A slot not marked as a user colour keeps its placeholder look. Saving records it as the
    // selected slot, so the next OnColourChanged fills it.
    if (option->GetUserData() != kUserColour) {
        // An empty slot only remembers that it is the one to fill.
        SaveCollected();
        return;
    }
    SaveCollected();
    // A filled slot's colour replaces the seven-colour choice. It goes to SetColour rather than
    // OnColourChanged, so it is not written back into the slot.
    sevenColour_ = false;
    if (auto* seven = dynamic_cast<ui::COptionUI*>(PaintManager().FindControl(kSevenColour))) {
        seven->Selected(false, false);
    }
    SetColour(option->GetBkColor());
}

void CColorSelectWnd::OnEditLeft() {
    std::array<uint8_t, 3> channels{};
    for (size_t i = 0; i < kEdits.size(); ++i) {
        ui::CControlUI* edit = PaintManager().FindControl(kEdits[i]);
        if (edit == nullptr) continue;
        // A missing edit counts as 0 for its channel.
        channels[i] = ChannelOfText(edit->GetText());
    }
    OnColourChanged(Compose(channels[0], channels[1], channels[2]));
}

void CColorSelectWnd::OnColourChanged(uint32_t argb) {
    colour_ = argb;
    if (selectedCollected_ >= 0) {
        auto* slot = dynamic_cast<ui::COptionUI*>(
            PaintManager().FindControl(Name(kCollectedPrefix, selectedCollected_)));
        // Only a slot still shown as selected takes the colour; otherwise the collected slots are
        // left alone.
        if (slot != nullptr && slot->IsSelected()) {
            slot->SetBkColor(argb);
            slot->SetSelectedBkColor(argb);
            slot->SetUserData(kUserColour);
            slot->SetBorderSize(0);
            slot->Invalidate();
            SaveCollected();
        }
    }
    sevenColour_ = false;
    if (auto* seven = dynamic_cast<ui::COptionUI*>(PaintManager().FindControl(kSevenColour))) {
        seven->Selected(false, false);
    }
    SetColour(argb);
}

void CColorSelectWnd::OnSevenColour() {
    auto* seven = dynamic_cast<ui::COptionUI*>(PaintManager().FindControl(kSevenColour));
    // A missing seven-colour option counts as not chosen.
    sevenColour_ = seven != nullptr && seven->IsSelected();
    if (ui::CControlUI* preview = PaintManager().FindControl(kPreview)) {
        preview->SetBkImage(sevenColour_ ? kSevenColourImage : "");
    }
}

void CColorSelectWnd::SavePresets() {
    if (options_.isNull()) return;
    Json::Value& info = ColourOptionInfo(options_);
    Json::Value& presets = info[std::string(kPresets)];
    // A non-array value is replaced so the index writes below can build the array.
    if (!presets.isArray()) presets = Json::Value(Json::arrayValue);
    for (int i = 0; i < kColourSwatchCount; ++i) {
        ui::CControlUI* swatch = PaintManager().FindControl(Name(kPresetPrefix, i));
        if (swatch == nullptr) continue;
        // Indexing past the end of a non-const JSON array grows it with nulls, which the isObject
        // check then replaces.
        Json::Value& slot = presets[static_cast<Json::ArrayIndex>(i)];
        if (!slot.isObject()) slot = Json::Value(Json::objectValue);
        slot["color"] = ColourHex(swatch->GetBkColor());
    }
    info[std::string(kPresetSelection)] = selectedPreset_;
    Save();
}

void CColorSelectWnd::SaveCollected() {
    if (options_.isNull()) return;
    Json::Value& info = ColourOptionInfo(options_);
    Json::Value& collected = info[std::string(kCollected)];
    if (!collected.isArray()) collected = Json::Value(Json::arrayValue);
    for (int i = 0; i < kColourSwatchCount; ++i) {
        auto* swatch =
            dynamic_cast<ui::COptionUI*>(PaintManager().FindControl(Name(kCollectedPrefix, i)));
        if (swatch == nullptr) continue;
        Json::Value& slot = collected[static_cast<Json::ArrayIndex>(i)];
        if (!slot.isObject()) slot = Json::Value(Json::objectValue);
        const bool user = swatch->GetUserData() == kUserColour;
        // An empty slot keeps what the file says, not the skin's placeholder look.
        if (user || !slot["color"].isString()) slot["color"] = ColourHex(swatch->GetBkColor());
        slot["UserData"] = swatch->GetUserData();
    }
    info[std::string(kCollectedSelection)] = selectedCollected_;
    Save();
}

void CColorSelectWnd::Save() {
    // Nothing is written when the file was not loaded writable, though the in-memory JSON still
    // changes.
    if (!writable_) return;
    if (!WriteJsonFile(env_.dataRoot / kColourOptionsFile, options_)) {
        Trace("colour options: cannot write " + (env_.dataRoot / kColourOptionsFile).string());
    }
}

// Skips leading blanks and tabs, stops at the first non-digit and caps the result: "12abc" gives
// 12, "300" gives 255, and "" or "x" give 0. Capping at 1000 inside the loop keeps long digit
// strings from overflowing int.
uint8_t CColorSelectWnd::ChannelOfText(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    int value = 0;
    bool digits = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        digits = true;
        value = std::min(value * 10 + (text[i] - '0'), 1000);
    }
    if (!digits) return 0;
    return static_cast<uint8_t>(std::min(value, 255));
}

intptr_t CColorSelectWnd::HandleCustomMessage(uint32_t message, uintptr_t wParam, intptr_t lParam,
                                              bool& handled) {
    (void)lParam;
    handled = false;
    if (message == kDpiChangedMessage) {
        // The new DPI comes from wParam's low 16 bits, and the window is re-centred at its new
        // size.
        Rescale(static_cast<int>(wParam & 0xFFFF));
        CenterWindow();
        handled = true;
    }
    // The desktop's close (the title bar's button) falls to the base: it ends
    // this window's modal run with 0 and nothing else.
    return 0;
}

void CColorSelectWnd::ApplyDpi(int dpi) { Rescale(dpi); }

void CColorSelectWnd::Rescale(int dpi) {
    // dpi_ keeps whatever RescaleWindow returns.
    dpi_ = RescaleWindow(*this, dpi, "COLOR_WND DPI SET ERROR");
}

ColourPick PickColour(const ColourWndEnv& env, ui::WindowImplBase* parent, uint32_t initial,
                      int dpi, CColorSelectWnd** shown) {
    // The window lives on this stack frame, so *shown must not be used after the call; it is
    // cleared as soon as ShowModal returns.
    CColorSelectWnd window(env);
    if (!window.Create(parent, "PalletDialog")) {
        Trace("colour window: " + window.CreateError());
        return {};
    }
    // Scaled, given its starting colour and centred before the modal run, with the seven-colour
    // controls hidden.
    window.ApplyDpi(dpi);
    window.SetColour(initial);
    window.ShowSevenColour(false);
    window.CenterWindow();
    ColourPick pick;
    if (shown != nullptr) *shown = &window;
    pick.result = window.ShowModal();
    if (shown != nullptr) *shown = nullptr;
    // Any other result, such as 0 from the desktop's close, becomes kCancelled.
    if (pick.result != CColorSelectWnd::kPicked && pick.result != CColorSelectWnd::kNoPalette) {
        pick.result = CColorSelectWnd::kCancelled;
    }
    // The window's last colour is returned even on cancel; callers decide by the result code.
    pick.colour = window.GetColour();
    return pick;
}

}  // namespace halvorn
