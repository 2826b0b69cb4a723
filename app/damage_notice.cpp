// The main window's notices of damaged files (profile/file_damage.h): shown
// through the message window once the window is on the screen, one notice a
// damaged file, each once.

#include "app/damage_notice.h"

#include "app/main_wnd.h"
#include "app/message_ids.h"
#include "platform/trace/trace.h"
#include "windows/msg_wnd.h"

namespace halvorn {

std::string_view DamageNoticeKey(DamagedFile kind) {
    switch (kind) {
        case DamagedFile::kProfileList:
            return "msg_profile_list_damaged_text";
        case DamagedFile::kMacroIndex:
            return "msg_macro_list_damaged_text";
        case DamagedFile::kProfile:
            break;
    }
    return "msg_profile_damaged_text";
}

std::string DamageNoticeText(const ui::LanguageTable& language, const FileDamage& damage) {
    const std::string_view key = DamageNoticeKey(damage.kind);
    if (!language.Has(key)) Trace("msgwnd: no text for " + std::string(key));
    return FillMessageText(language.Text(key), damage.copy.string());
}

// Any thread: the posted message brings the notice to the loop thread.
void CMainWnd::QueueDamageNotice() { PostMessage(message::kFileDamage); }

void CMainWnd::ShowDamageNotices() {
    // Kept until the window is on the screen; one notice at a time.
    if (showingDamage_ || IsDestroyed() || !IsVisible()) return;
    if (Frame() != nullptr && Frame()->IsMinimized()) return;
    showingDamage_ = true;
    for (auto damage = TakeFileDamage(); !damage.empty(); damage = TakeFileDamage()) {
        for (const FileDamage& each : damage) {
            const std::string text = DamageNoticeText(Context().Language(), each);
            Trace("damaged file notice: " + text);
            ShowMessage(*this, "", text, Context().Dpi(), MessageText::kPlain,
                        MessageButtons::kConfirm);
        }
    }
    showingDamage_ = false;
}

}  // namespace halvorn
