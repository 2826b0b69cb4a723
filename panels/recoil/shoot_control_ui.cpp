/*
 * Connects the recoil panel's controls to the gun files and the mouse. InitPanel caches the
 * controls, gives the guns their default files and shows gun 0, bullet 0. HandleNotify then routes
 * selections, focus losses and clicks to the operations. Nothing the user types is kept in
 * members: each write re-reads the gun's file, rewrites the selected bullet with
 * recoil::WriteBullet, saves the file and shows the file back in the edits, so the screen shows
 * what was stored. gun_ and bullet_ choose the bullet every read and write acts on; bullet_ stays
 * -1 until the first SelectBullet, which keeps ShowBullet and WriteBullet idle until then.
 */
#include "panels/recoil/shoot_control_ui.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <optional>
#include <string>

#include "models/mouse_device.h"
#include "panels/settings_write.h"
#include "platform/trace/trace.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/controls/option.h"
#include "profile/text_utils.h"

namespace halvorn {

namespace {

namespace name {
constexpr std::string_view kGunPrefix = "shoot_gun_op_";
constexpr std::string_view kBulletPrefix = "bullet_op_";
constexpr std::string_view kImport = "shootdate_import_btn";
constexpr std::string_view kExport = "shootdate_export_btn";
constexpr std::string_view kSave = "shootdate_save_btn";
constexpr std::string_view kReset = "shootdate_reset_btn";
constexpr std::string_view kGunPictures = "shoot_image_display_switch";
constexpr std::string_view kEditLayout = "bullet_edit_layout";
constexpr std::string_view kBulletIndex = "bullet_select_index";
constexpr std::string_view kPrev = "bullet_selected_prev";
constexpr std::string_view kNext = "bullet_selected_next";
constexpr std::string_view kXCheck = "bullet_x_check";
constexpr std::string_view kYCheck = "bullet_y_check";
constexpr std::string_view kXEdit = "bullet_x_eidt";
constexpr std::string_view kYEdit = "bullet_y_eidt";
constexpr std::string_view kDelayEdit = "bullet_delay_eidt";
// Labels beside the edits that show what they take.
constexpr std::string_view kMoveBound = "bullet_move_bound";
constexpr std::string_view kYMoveBound = "bullet_y_move_bound";
constexpr std::string_view kDelayBound = "bullet_delay_bound";
}  // namespace name

constexpr std::string_view kLeftText = "mouse_move_to_left_text";
constexpr std::string_view kRightText = "mouse_move_to_right_text";
constexpr std::string_view kUpText = "mouse_move_to_up_text";
constexpr std::string_view kDownText = "mouse_move_to_down_text";

// A decimal edit text; a text that is no number is 0, one past the range
// takes the nearest end (the bounds follow when the bullet is written).
int EditNumber(const ui::CEditUI* edit) {
    if (edit == nullptr) return 0;
    const std::string text = edit->GetText();
    long long value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // from_chars takes no leading '+' or whitespace, so "+5" or " 5" read as 0, while "12px" reads
    // as 12 because only a leading number must parse. A value past long long, such as twenty
    // nines, lands here and becomes INT_MAX (INT_MIN with a leading minus). The write then bounds
    // it to kMaxMove or kMaxDelay.
    if (ec == std::errc::result_out_of_range) return text.starts_with('-') ? INT_MIN : INT_MAX;
    if (ec != std::errc() || ptr == text.data()) return 0;
    // A value inside long long but beyond int, such as 5000000000, is clamped here rather than
    // wrapped by the cast.
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

std::string BoundText(int high) { return "0 - " + std::to_string(high); }

}  // namespace

void CShootControlUI::SetFolders(std::filesystem::path dataFolder,
                                 std::filesystem::path defaultFolder) {
    // Call before InitPanel, whose EnsureFiles and first ShowBullet read through these folders.
    files_ = recoil::ShootPatternFiles(std::move(dataFolder), std::move(defaultFolder));
}

void CShootControlUI::InitPanel() {
    auto find = [this](std::string_view control) { return FindSubControl(control); };
    gunPictures_ = dynamic_cast<ui::CTabLayoutUI*>(find(name::kGunPictures));
    bulletIndex_ = dynamic_cast<ui::CLabelUI*>(find(name::kBulletIndex));
    xCheck_ = dynamic_cast<ui::COptionUI*>(find(name::kXCheck));
    yCheck_ = dynamic_cast<ui::COptionUI*>(find(name::kYCheck));
    xEdit_ = dynamic_cast<ui::CEditUI*>(find(name::kXEdit));
    yEdit_ = dynamic_cast<ui::CEditUI*>(find(name::kYEdit));
    delayEdit_ = dynamic_cast<ui::CEditUI*>(find(name::kDelayEdit));
    // Only option 0 of the guns and of the bullets is looked for here; SelectGun and SelectBullet
    // skip any later option that Option cannot find.
    complete_ = gunPictures_ != nullptr && bulletIndex_ != nullptr && xCheck_ != nullptr &&
                yCheck_ != nullptr && xEdit_ != nullptr && yEdit_ != nullptr &&
                delayEdit_ != nullptr && Option(name::kGunPrefix, 0) != nullptr &&
                Option(name::kBulletPrefix, 0) != nullptr;
    for (std::string_view control : {name::kImport, name::kExport, name::kSave, name::kReset,
                                     name::kEditLayout, name::kPrev, name::kNext}) {
        complete_ = complete_ && find(control) != nullptr;
    }
    // An incomplete layout is only traced: set-up goes on, and every use below checks its control
    // for null.
    if (!complete_) Trace("recoil panel: the layout lacks some of its controls");
    // The edits take what the mouse can hold, and say so.
    for (ui::CEditUI* edit : {xEdit_, yEdit_}) {
        if (edit != nullptr) edit->SetNumberRange(0, recoil::kMaxMove);
    }
    if (delayEdit_ != nullptr) delayEdit_->SetNumberRange(0, recoil::kMaxDelay);
    for (std::string_view bound : {name::kMoveBound, name::kYMoveBound}) {
        if (ui::CControlUI* label = find(bound)) label->SetText(BoundText(recoil::kMaxMove));
    }
    if (ui::CControlUI* label = find(name::kDelayBound)) {
        label->SetText(BoundText(recoil::kMaxDelay));
    }
    // This must come before the first SelectBullet, because ShowBullet reads gun 0's file; a
    // missing or broken file gets its default copy first where one exists.
    files_.EnsureFiles();
    SelectGun(0);
    // This moves bullet_ off -1, which lets ShowBullet and WriteBullet act.
    SelectBullet(0);
}

bool CShootControlUI::Owns(const ui::CControlUI* control) const {
    // Walks up from the sender through its parents. The panel counts as its own, so any control
    // nested in it is taken and one elsewhere on the page is not. A null sender is never owned, so
    // the GetName in HandleNotify always has a sender.
    for (; control != nullptr; control = control->GetParent()) {
        if (control == this) return true;
    }
    return false;
}

ui::COptionUI* CShootControlUI::Option(std::string_view prefix, int index) {
    return dynamic_cast<ui::COptionUI*>(
        FindSubControl(std::string(prefix) + std::to_string(index)));
}

bool CShootControlUI::HandleNotify(const ui::TNotifyUI& msg, COvantisUSBDevice& device) {
    // Anything that is not a mouse is left to other handlers by returning false.
    if (!Owns(msg.sender) || dynamic_cast<COvantisMouseDevice*>(&device) == nullptr) return false;
    const std::string& sender = msg.sender->GetName();
    if (msg.type == ui::notify_type::kSelectChanged) {
        std::string prefix;
        int number = 0;
        // The direction checks are matched by their full names before SplitNameIndex, because they
        // are not indexed options.
        if (sender == name::kXCheck || sender == name::kYCheck) {
            const bool x = sender == name::kXCheck;
            auto* check = x ? xCheck_ : yCheck_;
            if (check != nullptr) {
                // This only relabels: the check already holds its new state. A selected x check
                // shows the left text and an unselected one the right text.
                ShowDirection(check, check->IsSelected(), x ? kLeftText : kUpText,
                              x ? kRightText : kDownText);
            }
            // Stored at once: a direction changed just before a save or
            // another bullet must not be lost.
            WriteBullet();
            return true;
        }
        // Option names are a prefix plus an index, as Option builds them. A name SplitNameIndex
        // rejects, or whose prefix matches neither list, is not handled.
        if (!SplitNameIndex(sender, prefix, number)) return false;
        if (prefix == name::kGunPrefix) {
            SelectGun(number);
            // The bullet number is kept across guns: with bullet 5 selected on gun 0, choosing gun
            // 2 shows bullet 5 read from gun 2's own file.
            SelectBullet(bullet_);
            return true;
        }
        if (prefix == name::kBulletPrefix) {
            // Choosing another bullet writes nothing itself; the edits are stored only through
            // their killfocus below.
            SelectBullet(number);
            return true;
        }
        return false;
    }
    if (msg.type == ui::notify_type::kKillFocus) {
        if (sender != name::kXEdit && sender != name::kYEdit && sender != name::kDelayEdit) {
            return false;
        }
        // Every focus loss writes, changed or not. Because the write shows the stored values
        // again, leaving an edit holding "abc" turns its text into 0.
        WriteBullet();
        return true;
    }
    if (msg.type != ui::notify_type::kClick) return false;
    if (sender == name::kPrev || sender == name::kNext) {
        // SelectBullet clamps, so prev on the first bullet and next on the last leave the
        // selection where it is.
        SelectBullet(bullet_ + (sender == name::kNext ? 1 : -1));
    } else if (sender == name::kSave) {
        SaveToMouse(device);
    } else if (sender == name::kReset) {
        ResetGun();
    } else if (sender == name::kImport) {
        ImportFromDialog();
    } else if (sender == name::kExport) {
        ExportToDialog();
    } else {
        return false;
    }
    // True for every recognised button, whether or not its operation succeeded; each operation
    // tells its own failures.
    return true;
}

void CShootControlUI::SelectGun(int gun) {
    for (int i = 0; i < recoil::kGunCount; ++i) {
        // Every gun option is cleared, then only the clamped one is set.
        if (ui::COptionUI* option = Option(name::kGunPrefix, i)) option->Selected(false, false);
    }
    // Out-of-range numbers take the nearest end: -1 becomes gun 0, and a number past the last gun
    // becomes the last gun.
    gun_ = std::clamp(gun, 0, recoil::kGunCount - 1);
    if (ui::COptionUI* option = Option(name::kGunPrefix, gun_)) option->Selected(true, false);
    if (gunPictures_ != nullptr) gunPictures_->SelectItem(gun_, false);
}

void CShootControlUI::SelectBullet(int bullet) {
    for (int i = 0; i < recoil::kBulletCount; ++i) {
        if (ui::COptionUI* option = Option(name::kBulletPrefix, i)) option->Selected(false, false);
    }
    bullet_ = std::clamp(bullet, 0, recoil::kBulletCount - 1);
    if (ui::COptionUI* option = Option(name::kBulletPrefix, bullet_)) {
        option->Selected(true, false);
    }
    // The label counts from 1: bullet_ 0 shows "1" and bullet_ 29 shows "30".
    if (bulletIndex_ != nullptr) bulletIndex_->SetText(std::to_string(bullet_ + 1));
    ShowBullet();
}

void CShootControlUI::ShowDirection(ui::COptionUI* check, bool down, std::string_view downText,
                                    std::string_view upText) {
    // `down` is the selected state, not a direction: the x check passes left and right as its
    // selected and unselected texts, and the y check passes up and down.
    check->Selected(down, false);
    check->SetText(down ? downText : upText);
}

void CShootControlUI::ShowBullet() {
    // There is nothing to show before the first SelectBullet sets bullet_.
    if (bullet_ < 0) return;
    // The file is read on every show, so a reset, an import or a failed write is reflected at
    // once.
    const recoil::Bullet bullet = recoil::ReadBullet(files_.Read(gun_), bullet_);
    if (xCheck_ != nullptr) ShowDirection(xCheck_, bullet.left, kLeftText, kRightText);
    if (yCheck_ != nullptr) ShowDirection(yCheck_, bullet.up, kUpText, kDownText);
    if (xEdit_ != nullptr) xEdit_->SetText(std::to_string(bullet.x));
    if (yEdit_ != nullptr) yEdit_->SetText(std::to_string(bullet.y));
    if (delayEdit_ != nullptr) delayEdit_->SetText(std::to_string(bullet.delay));
}

bool CShootControlUI::WriteBullet() {
    recoil::Bullet bullet;
    // A missing check reads as unselected and a missing edit as 0, so an incomplete layout still
    // writes a whole bullet.
    bullet.left = xCheck_ != nullptr && xCheck_->IsSelected();
    bullet.up = yCheck_ != nullptr && yCheck_->IsSelected();
    bullet.x = EditNumber(xEdit_);
    bullet.y = EditNumber(yEdit_);
    bullet.delay = EditNumber(delayEdit_);
    return WriteBullet(bullet);
}

bool CShootControlUI::WriteBullet(const recoil::Bullet& value) {
    if (bullet_ < 0) return false;
    // Re-read, so that what the file holds besides this bullet is kept.
    Json::Value doc = files_.Read(gun_);
    // recoil::WriteBullet bounds the numbers: an x of INT_MAX from EditNumber is stored as
    // kMaxMove, and a negative delay as 0. A file too short for this bullet is first padded with
    // default events.
    recoil::WriteBullet(doc, bullet_, value);
    const bool written = files_.Write(gun_, doc);
    // After a failed write, the ShowBullet below shows what the file still holds, so the typed
    // values leave the edits.
    if (!written) Inform(recoil::text::kStoreFailed);
    ShowBullet();  // the edits show what was stored
    return written;
}

bool CShootControlUI::ResetGun() {
    // Reset copies the default file's text; without a default nothing changes and the user is
    // told.
    const bool reset = files_.Reset(gun_);
    if (!reset) Inform(recoil::text::kResetFailed);
    ShowBullet();
    return reset;
}

ui::FileDialogOptions CShootControlUI::DialogOptions() const {
    ui::FileDialogOptions options;
    options.owner = owner_;
    options.filters = {{kFilterDescription, kFilterPattern}};
    options.filterIndex = 1;
    options.defaultSuffix = "shoot";
    return options;
}

recoil::ShootPatternFiles::ImportResult CShootControlUI::ImportFromDialog() {
    using Result = recoil::ShootPatternFiles::ImportResult;
    // With no dialogs, or a cancelled dialog, the result is kRefused and no message is shown,
    // unlike a file that Import rejects.
    if (dialogs_ == nullptr) return Result::kRefused;
    const std::optional<std::filesystem::path> path = dialogs_->OpenFile(DialogOptions());
    if (!path) return Result::kRefused;
    return Import(*path);
}

recoil::ShootPatternFiles::ImportResult CShootControlUI::Import(const std::filesystem::path& from) {
    using Result = recoil::ShootPatternFiles::ImportResult;
    const Result result = files_.Import(gun_, from);
    // kDone shows no message; a refused file and a failed write each have their own text.
    if (result == Result::kRefused) Inform(recoil::text::kImportFailed);
    if (result == Result::kWriteFailed) Inform(recoil::text::kStoreFailed);
    // Shown in every case; after kDone the edits show the imported pattern's bullet at the same
    // index.
    ShowBullet();
    return result;
}

bool CShootControlUI::ExportToDialog() {
    if (dialogs_ == nullptr) return false;
    ui::FileDialogOptions options = DialogOptions();
    // The name uses the gun number counted from 1: gun_ 0 suggests "gun1.shoot".
    options.initialName = "gun" + std::to_string(gun_ + 1) + ".shoot";
    const std::optional<std::filesystem::path> path = dialogs_->SaveFile(options);
    // A cancelled dialog returns false and shows no message.
    if (!path) return false;
    return Export(*path);
}

bool CShootControlUI::Export(const std::filesystem::path& to) {
    const bool exported = files_.Export(gun_, to);
    if (!exported) Inform(recoil::text::kExportFailed);
    return exported;
}

int CShootControlUI::SaveToMouse(COvantisUSBDevice& device) {
    auto* mouse = dynamic_cast<COvantisMouseDevice*>(&device);
    // This is the same cast HandleNotify makes; a direct caller passing another device gets
    // kResultBadArgument.
    if (mouse == nullptr) return kResultBadArgument;
    // A mouse that is not connected gets the patterns the next time they are saved.
    if (!mouse->CommandProtocol().IsOpen()) return kResultNoReply;
    const int result = mouse->WriteShootPatterns();
    // Only a failure with the device open reaches the user; the closed case above returns
    // silently.
    if (result != kResultOk) TellWriteFailure(prompts_, result);
    return result;
}

void CShootControlUI::Inform(std::string_view textId) {
    // Without prompts the text id goes to the trace, so a panel set up with no prompts still
    // records its failures.
    if (prompts_ != nullptr) {
        prompts_->Inform(textId, std::nullopt);
    } else {
        Trace("recoil panel: " + std::string(textId));
    }
}

}  // namespace halvorn
