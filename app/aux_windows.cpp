// The main window's secondary windows: the settings window (gear button,
// tray menu, the show-settings message), the about window (tray menu) and
// the skin frame (skin button), with the background it chooses.

#include <utility>

#include "app/main_wnd.h"
#include "app/message_ids.h"
#include "app/skin_frame.h"
#include "platform/trace/trace.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/image_size.h"
#include "windows/about_wnd.h"
#include "windows/app_version.h"
#include "windows/color_select_wnd.h"
#include "windows/msg_wnd.h"
#include "windows/set_wnd.h"

namespace halvorn {

static_assert(CSetWnd::kSetLanguageMessage == message::kSetLanguage);
static_assert(CSetWnd::kUpdateSeenMessage == message::kUpdateSeen);
static_assert(CAboutWnd::kSetLanguageMessage == message::kSetLanguage);

namespace {

constexpr std::string_view kSkinUnreadableText = "skin_image_unreadable_text";
// Where the settings window stands: right edge 30 and top 60 skin pixels in
// from the main window's right edge and top.
constexpr int kSettingsRightInset = 30;
constexpr int kSettingsTopInset = 60;

}  // namespace

std::vector<ConnectedFirmware> CMainWnd::ConnectedFirmwares() const {
    std::vector<ConnectedFirmware> found;
    if (!devices_) return found;
    for (COvantisUSBDevice* page : devices_->Pages()) {
        const uint16_t firmware = page->FirmwareVersion();
        if (firmware != 0) found.push_back({page->Kind(), firmware});
    }
    return found;
}

void CMainWnd::OpenSettings(bool centred) {
    if (setWnd_ != nullptr) {  // one at a time: the open one comes forward
        if (setWnd_->Frame() != nullptr) setWnd_->Frame()->Raise();
        return;
    }
    SetWndEnv env{
        .context = Context(),
        .loop = Loop(),
        .system = System(),
        .mainWindow = Id(),
        .languageConfig = env_.defaultData / "Language.config",
        .languageIndex = languageIndex_,
        .check = env_.updateCheck ? env_.updateCheck(ConnectedFirmwares()) : nullptr,
        .startAtLogin = env_.startAtLogin,
    };
    CSetWnd window(std::move(env));
    if (!window.Create(this, "setwnd")) {
        Trace("settings window: " + window.CreateError());
        return;
    }
    setWnd_ = &window;
    if (centred || Frame() == nullptr || window.Frame() == nullptr) {
        window.CenterWindow();
    } else {
        const ui::Rect main = Frame()->ScreenRect();
        const ui::Size size = window.Frame()->ClientSize();
        window.Frame()->MoveTo({main.right - Context().Scale(kSettingsRightInset) - size.cx,
                                main.top + Context().Scale(kSettingsTopInset)});
    }
    window.ShowModal();
    setWnd_ = nullptr;
}

void CMainWnd::OpenAbout() {
    if (aboutWnd_ != nullptr) {
        if (aboutWnd_->Frame() != nullptr) aboutWnd_->Frame()->Raise();
        return;
    }
    CAboutWnd window({Context(), Loop(), System()}, kAppVersionText);
    if (!window.Create(this, "about")) {
        Trace("about window: " + window.CreateError());
        return;
    }
    aboutWnd_ = &window;
    window.CenterWindow();
    window.ShowModal();
    aboutWnd_ = nullptr;
}

std::optional<uint32_t> CMainWnd::PickColour(uint32_t initial) {
    if (colourWnd_ != nullptr) {  // one at a time
        if (colourWnd_->Frame() != nullptr) colourWnd_->Frame()->Raise();
        return std::nullopt;
    }
    const ColourWndEnv env{Context(), Loop(), System(), env_.dataRoot, env_.defaultData};
    const ColourPick pick = halvorn::PickColour(env, this, initial, UiDpi(), &colourWnd_);
    if (pick.result != CColorSelectWnd::kPicked) return std::nullopt;
    return pick.colour;
}

void CMainWnd::OpenSkinFrame() {
    ui::CControlUI* anchor = PaintManager().FindControl("skinbtn");
    if (anchor == nullptr) return;
    // A frame still open from the last click goes first.
    if (skinFrame_ && !skinFrame_->IsDestroyed()) skinFrame_->Close(0);
    skinFrame_ = std::make_unique<CSkinFrame>(
        *this, env_.fileDialogs, [this](const SkinChoice& choice) { ApplySkin(choice); });
    if (!skinFrame_->Open(*anchor)) skinFrame_.reset();
}

bool CMainWnd::ShowSkin(const SkinChoice& choice) {
    ui::CControlUI* root = PaintManager().FindControl("root");
    if (root == nullptr) return false;
    switch (choice.kind) {
        case SkinChoice::Kind::kColour:
            root->SetBkColor(choice.colour);
            root->SetBkImage("");
            break;
        case SkinChoice::Kind::kImage:
            if (!ui::ReadImageSize(Context().SkinPath(choice.image))) return false;
            // The skin's colour stays under a picture that does not cover it all.
            root->SetBkColor(rootBkColor_);
            root->SetBkImage(choice.image);
            break;
        case SkinChoice::Kind::kDefault:
            root->SetBkColor(rootBkColor_);
            root->SetBkImage(rootBkImage_);
            break;
    }
    root->Invalidate();
    return true;
}

void CMainWnd::ApplySkin(const SkinChoice& choice) {
    SkinChoice shown = choice;
    const bool readable = ShowSkin(choice);
    if (!readable) {
        Trace("skin: cannot read " + choice.image);
        shown = {};
        ShowSkin(shown);
    }
    skin_ = shown;
    WriteSkinChoice(env_.dataRoot / kSkinChoiceFile, skin_);  // the run keeps it anyway
    if (!readable) Inform(kSkinUnreadableText, std::nullopt);
}

// The background of the last run. A picture that went missing meanwhile is
// told of once the window shows.
void CMainWnd::RestoreSkin() {
    if (ui::CControlUI* root = PaintManager().FindControl("root")) {
        rootBkColor_ = root->GetBkColor();
        rootBkImage_ = root->GetBkImage();
    }
    const SkinChoice stored = ReadSkinChoice(env_.dataRoot / kSkinChoiceFile);
    if (ShowSkin(stored)) {
        skin_ = stored;
        return;
    }
    Trace("skin: cannot read " + stored.image);
    ShowSkin({});
    WriteSkinChoice(env_.dataRoot / kSkinChoiceFile, skin_);
    skinFallbackPending_ = true;
}

void CMainWnd::TellSecondaryWindows(uint32_t message, uintptr_t wParam) {
    if (setWnd_ != nullptr) setWnd_->SendMessage(message, wParam, 0);
    if (aboutWnd_ != nullptr) aboutWnd_->SendMessage(message, wParam, 0);
    if (colourWnd_ != nullptr) colourWnd_->SendMessage(message, wParam, 0);
}

// The program is ending: every secondary window goes, whatever it shows.
void CMainWnd::CloseSecondaryWindows() {
    if (setWnd_ != nullptr) setWnd_->CloseForExit();
    if (aboutWnd_ != nullptr && !aboutWnd_->IsDestroyed()) aboutWnd_->Close(0);
    if (colourWnd_ != nullptr && !colourWnd_->IsDestroyed()) colourWnd_->Close(0);
    if (skinFrame_ && !skinFrame_->IsDestroyed()) skinFrame_->Close(0);
}

void CMainWnd::ClearUpdateBadge() {
    if (auto* button = dynamic_cast<ui::CButtonUI*>(PaintManager().FindControl("setbtn"))) {
        button->SetForeImage("");
    }
}

}  // namespace halvorn
