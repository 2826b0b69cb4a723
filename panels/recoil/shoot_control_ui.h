#pragma once

// The recoil panel of a mouse page: four guns ("shoot_gun_op_0" .. "_3"),
// each a pattern of 30 bullets ("bullet_op_0" .. "_29"); the selected
// bullet's x and y moves with their directions and its delay are edited in
// "bullet_x_eidt", "bullet_y_eidt" and "bullet_delay_eidt" and written to
// the gun's file when an edit loses the focus or a direction changes. A gun is restored from the
// defaults, imported and exported as "Shoot Files(*.shoot)", and the four
// patterns are downloaded to the mouse by "shootdate_save_btn".
//
// Set-up, by the main window when it builds a mouse page: SetFolders, the
// prompts and dialogs, then InitPanel (gun 0, bullet 0 shown).

#include <filesystem>
#include <string_view>

#include "panels/prompts.h"
#include "panels/recoil/shoot_files.h"
#include "panels/recoil/shoot_pattern.h"
#include "platform/ui/controls/layouts.h"
#include "platform/ui/file_dialogs.h"
#include "platform/ui/notify.h"

namespace halvorn::ui {
class CEditUI;
class CLabelUI;
class COptionUI;
class CTabLayoutUI;
}  // namespace halvorn::ui

namespace halvorn {

class COvantisUSBDevice;

namespace recoil::text {
inline constexpr std::string_view kImportFailed = "recoil_import_failed_text";
inline constexpr std::string_view kStoreFailed = "recoil_store_failed_text";
inline constexpr std::string_view kExportFailed = "recoil_export_failed_text";
inline constexpr std::string_view kResetFailed = "recoil_reset_failed_text";
}  // namespace recoil::text

class CShootControlUI : public ui::CHorizontalLayoutUI {
public:
    static constexpr const char* kFilterDescription = "Shoot Files(*.shoot)";
    static constexpr const char* kFilterPattern = "*.shoot;";

    std::string_view GetClass() const override { return "ShootControl"; }

    // --- Set-up ---------------------------------------------------------------

    // The mouse's data folder and the program's default data.
    void SetFolders(std::filesystem::path dataFolder, std::filesystem::path defaultFolder);
    void SetPrompts(IPrompts* prompts) { prompts_ = prompts; }
    void SetFileDialogs(ui::IFileDialogs* dialogs, ui::IWindowFrame* owner = nullptr) {
        dialogs_ = dialogs;
        owner_ = owner;
    }
    // Looks the controls up, gives the guns without a readable file their
    // defaults, shows the bounds and selects gun 0 and bullet 0.
    void InitPanel();
    // True when the layout has every control of the panel.
    bool IsComplete() const { return complete_; }

    // --- Notifications ---------------------------------------------------------

    // Acts on the panel's own controls when `device` is a mouse; true when it
    // acted.
    bool HandleNotify(const ui::TNotifyUI& msg, COvantisUSBDevice& device);

    // --- Operations --------------------------------------------------------------

    void SelectGun(int gun);        // limited to 0 .. 3
    void SelectBullet(int bullet);  // limited to 0 .. 29, then shown
    int SelectedGun() const { return gun_; }
    int SelectedBullet() const { return bullet_; }
    // The selected bullet of the selected gun, from its file, in the edits.
    void ShowBullet();
    // The edits into the selected bullet's events (bounded, non-numbers as
    // 0); false when the file could not be written (told).
    bool WriteBullet();
    // `value` into the selected bullet's events, as the edits would be, and
    // shown in them.
    bool WriteBullet(const recoil::Bullet& value);
    bool ResetGun();
    // The file at `from` becomes the selected gun's pattern; failures told.
    recoil::ShootPatternFiles::ImportResult Import(const std::filesystem::path& from);
    recoil::ShootPatternFiles::ImportResult ImportFromDialog();
    // The selected gun's pattern copied to `to`; a failure told.
    bool Export(const std::filesystem::path& to);
    bool ExportToDialog();
    // Downloads the four patterns; a failure of a connected mouse is told.
    int SaveToMouse(COvantisUSBDevice& device);

    const recoil::ShootPatternFiles& Files() const { return files_; }

private:
    bool Owns(const ui::CControlUI* control) const;
    ui::COptionUI* Option(std::string_view prefix, int index);
    void ShowDirection(ui::COptionUI* check, bool down, std::string_view downText,
                       std::string_view upText);
    void Inform(std::string_view textId);
    ui::FileDialogOptions DialogOptions() const;

    recoil::ShootPatternFiles files_;
    IPrompts* prompts_ = nullptr;
    ui::IFileDialogs* dialogs_ = nullptr;
    ui::IWindowFrame* owner_ = nullptr;

    int gun_ = 0;
    int bullet_ = -1;
    bool complete_ = false;

    ui::CTabLayoutUI* gunPictures_ = nullptr;
    ui::CLabelUI* bulletIndex_ = nullptr;
    ui::COptionUI* xCheck_ = nullptr;
    ui::COptionUI* yCheck_ = nullptr;
    ui::CEditUI* xEdit_ = nullptr;
    ui::CEditUI* yEdit_ = nullptr;
    ui::CEditUI* delayEdit_ = nullptr;
};

}  // namespace halvorn
