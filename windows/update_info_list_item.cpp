/*
 * Provides a list row for one update item: Build creates its controls from the skin layout, and
 * its parts are then found by name on each call. SetStatus takes a table entry for the status that
 * sets the status text and whether the tick box, progress box and done mark show. ShowTick hides
 * the tick box by blanking its images and restores them from a copy taken on its first call, so
 * that first call must see the skin's images. The row also turns a context menu event into a menu
 * notification and draws a hover frame.
 */
#include "windows/update_info_list_item.h"

#include <array>

#include "platform/ui/builder.h"
#include "platform/ui/canvas.h"
#include "platform/ui/controls/option.h"
#include "platform/ui/event.h"
#include "platform/ui/paint_manager.h"

namespace halvorn {

namespace {

constexpr std::string_view kTick = "check_name_select";
constexpr std::string_view kCurrent = "OldRev";
constexpr std::string_view kOffered = "updateRev";
constexpr std::string_view kStatusText = "update_status_text";
constexpr std::string_view kProgressBox = "update_status_ing";
constexpr std::string_view kProgressValue = "update_progress_value";
constexpr std::string_view kDoneMark = "update_status_ok";

constexpr std::array<std::string_view, 4> kBoxImages{"normalimage", "hotimage", "selectedimage",
                                                     "selectedhotimage"};

// Per-status look, indexed by status 0 to 8 in the order of the header's constants.
struct StatusLook {
    std::string_view text;
    bool tick;
    bool progress;
    bool done;
};

constexpr std::array<StatusLook, 9> kLooks{{
    {"LessUpdateText", false, false, false},
    {"NeedUpdateText", true, false, false},
    {"NeedUpdateText", true, false, false},
    {"DownloadWaitText", false, false, false},
    {"DownloadIngText", false, true, false},
    {"DownloadOkText", false, false, true},
    {"UpdateIngText", false, true, false},
    {"UpdateOkText", false, false, false},
    {"UpdateFailText", true, false, false},
}};

}  // namespace

CUpdateInfoListItemUI::CUpdateInfoListItemUI() { SetFixedHeight(kHeight); }

bool CUpdateInfoListItemUI::Build(ui::CPaintManagerUI& manager,
                                  ui::IDialogBuilderCallback* callback) {
    ui::CDialogBuilder builder;
    // Builds into this row; a null result means the layout is missing.
    return builder.CreateInto(kLayout, callback, manager, *this) != nullptr;
}

ui::CControlUI* CUpdateInfoListItemUI::Part(std::string_view name) const {
    // const_cast lets the const getters search sub controls through the non-const FindSubControl.
    return const_cast<CUpdateInfoListItemUI*>(this)->FindSubControl(name);
}

void CUpdateInfoListItemUI::SetStatus(int status) {
    // status_ starts at -1, so the first valid status always applies. Example: status 4 hides the
    // text and tick box and shows the progress box; status 8 shows the fail text with the tick
    // box.
    if (status == status_ || status < 0 || status >= static_cast<int>(kLooks.size())) return;
    status_ = status;
    const StatusLook& look = kLooks[static_cast<size_t>(status)];
    if (ui::CControlUI* text = Part(kStatusText)) {
        text->SetResourceText(true);
        text->SetText(look.text);
        // The text hides whenever the progress box or done mark takes its place.
        text->SetVisible(!look.progress && !look.done);
    }
    ShowTick(look.tick);
    if (ui::CControlUI* progress = Part(kProgressBox)) progress->SetVisible(look.progress);
    if (ui::CControlUI* done = Part(kDoneMark)) done->SetVisible(look.done);
    Invalidate();
}

void CUpdateInfoListItemUI::SetStatusText(std::string_view key) {
    if (ui::CControlUI* text = Part(kStatusText)) {
        text->SetResourceText(true);
        text->SetText(key);
    }
}

void CUpdateInfoListItemUI::SetItemName(std::string_view name) {
    // The name is the tick box's own text, which is why hiding only the box keeps the name
    // readable.
    if (ui::CControlUI* tick = Part(kTick)) tick->SetText(name);
}

std::string CUpdateInfoListItemUI::ItemName() const {
    const ui::CControlUI* tick = Part(kTick);
    return tick != nullptr ? tick->GetText() : std::string();
}

void CUpdateInfoListItemUI::SetVersions(std::string_view current, std::string_view offered) {
    if (ui::CControlUI* label = Part(kCurrent)) label->SetText(current);
    if (ui::CControlUI* label = Part(kOffered)) label->SetText(offered);
}

std::string CUpdateInfoListItemUI::CurrentVersion() const {
    const ui::CControlUI* label = Part(kCurrent);
    return label != nullptr ? label->GetText() : std::string();
}

std::string CUpdateInfoListItemUI::OfferedVersion() const {
    const ui::CControlUI* label = Part(kOffered);
    return label != nullptr ? label->GetText() : std::string();
}

bool CUpdateInfoListItemUI::IsTicked() const {
    const auto* tick = dynamic_cast<const ui::COptionUI*>(Part(kTick));
    return tick != nullptr && tick->IsSelected();
}

void CUpdateInfoListItemUI::SetTicked(bool ticked) {
    if (auto* tick = dynamic_cast<ui::COptionUI*>(Part(kTick))) tick->Selected(ticked, false);
}

// The name stays readable with the box hidden: only the box goes, and a
// row without a box cannot be chosen.
void CUpdateInfoListItemUI::ShowTick(bool shown) {
    auto* tick = dynamic_cast<ui::COptionUI*>(Part(kTick));
    if (tick == nullptr) return;
    // The skin's four box images are copied once; later calls restore from that copy.
    if (boxImages_.empty()) {
        for (std::string_view name : kBoxImages) boxImages_.push_back(tick->GetAttribute(name));
    }
    for (size_t i = 0; i < kBoxImages.size(); ++i) {
        tick->SetAttribute(kBoxImages[i], shown ? boxImages_[i] : std::string());
    }
    // A hidden box is also unselected and disabled, so IsTicked is false and IsTickShown reads the
    // enabled state.
    if (!shown) tick->Selected(false, false);
    tick->SetEnabled(shown);
}

bool CUpdateInfoListItemUI::IsTickShown() const {
    const ui::CControlUI* tick = Part(kTick);
    return tick != nullptr && tick->IsEnabled();
}

void CUpdateInfoListItemUI::SetProgress(int percent) {
    if (ui::CControlUI* value = Part(kProgressValue)) {
        // 37 becomes "37%".
        value->SetText(std::to_string(percent) + "%");
    }
}

void CUpdateInfoListItemUI::DoEvent(ui::UIEvent& event) {
    if (event.type == ui::UIEventType::ContextMenu) {
        // The context menu becomes a menu notification and is not passed on to the base class.
        Notify(ui::notify_type::kMenu);
        return;
    }
    CListContainerElementUI::DoEvent(event);
}

// An unticked row under the pointer is framed in the list's hot colour.
void CUpdateInfoListItemUI::DoPaint(ui::Canvas& canvas, const ui::Rect& dirty) {
    CListContainerElementUI::DoPaint(canvas, dirty);
    if (!IsHot() || IsTicked()) return;
    const ui::IListOwnerUI* owner = GetOwner();
    // The frame is drawn only when the owning list has a hot image, one pixel wide in its hot text
    // colour.
    if (owner == nullptr || owner->GetListInfo().hotImage.empty()) return;
    canvas.DrawBorder(GetPos(), 1, owner->GetListInfo().hotTextColor, {});
}

}  // namespace halvorn
