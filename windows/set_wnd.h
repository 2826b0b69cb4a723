#pragma once

// The settings window: the interface language and the update list. Opening
// it starts the update check on a worker thread, which asks the server row
// by row and posts each answer to the window; the window alone touches its
// controls. With no update server configured it says so and asks nothing.
//
// Closing: "closebtn", "laterbtn" and the desktop's close end only this
// window (the desktop's close waits while a row is being fetched or
// installed); CloseForExit ends it whatever its rows show. The worker is
// asked to stop and joined, never killed.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/loop/message_loop.h"
#include "platform/settings/start_at_login.h"
#include "platform/ui/ui_context.h"
#include "platform/ui/window.h"
#include "windows/update_source.h"

namespace halvorn {

class CUpdateInfoListItemUI;

struct SetWndEnv {
    ui::UiContext& context;
    loop::MessageLoop& loop;
    ui::IWindowSystem& system;
    loop::TargetId mainWindow = 0;         // language changes and the badge go here
    std::filesystem::path languageConfig;  // "Language.config"
    int languageIndex = 0;
    std::unique_ptr<IUpdateCheck> check;   // none: no update server configured
    StartAtLogin* startAtLogin = nullptr;  // none: no start-at-login switch
};

class CSetWnd : public ui::WindowImplBase {
public:
    static constexpr ui::Size kSize{630, 500};
    // Messages to the main window, numbered as it numbers them.
    static constexpr uint32_t kSetLanguageMessage = 3089;  // language index / 0
    static constexpr uint32_t kUpdateSeenMessage = 3094;
    // The worker's posts: a row's answer (wParam the row) and the end.
    static constexpr uint32_t kRowCheckedMessage = ui::window_message::kUser + 301;
    static constexpr uint32_t kCheckEndedMessage = ui::window_message::kUser + 302;
    static constexpr int kRingTimer = 1;
    static constexpr int kRingTimerMs = 40;

    // The whole check.
    enum class CheckStatus {
        kChecking = 0,
        kUpdatesAvailable = 1,
        kNoInformation = 2,
        kUpdating = 3,
        kUpToDate = 4,
        kNoServer = 5,  // no update server configured: nothing was asked
    };

    explicit CSetWnd(SetWndEnv env);
    ~CSetWnd() override;

    std::string GetWindowClassName() const override { return "SetWnd"; }
    std::string GetSkinFile() const override { return "setwnd.xml"; }
    void InitWindow() override;
    void Notify(ui::TNotifyUI& msg) override;
    intptr_t HandleCustomMessage(uint32_t message, uintptr_t wParam, intptr_t lParam,
                                 bool& handled) override;
    void OnTimer(int id) override;

    // An update report about the row being updated: 1 finished, 2 and 3
    // failed, 4 progress (`value` percent). Ignored while no row is.
    void OnUpdateReport(uintptr_t code, intptr_t value);
    // The row the reports are about (the one the downloader works on).
    void SetRowBeingUpdated(int row) { rowBeingUpdated_ = row; }
    // Ends the window even with a row in progress (the program is ending).
    void CloseForExit();

    CheckStatus Status() const { return status_; }
    int RowCount() const;
    CUpdateInfoListItemUI* Row(int index) const;
    // Stops the worker and waits for it; idempotent.
    void StopWorker();

private:
    void FillLanguages();
    void ShowStartAtLogin();
    void SetStartAtLogin(bool on);
    void StartCheck();
    void ShowRow(std::size_t index, const UpdateRowInfo& info);
    void OnRowChecked(std::size_t index);
    void OnCheckEnded();
    void SetCheckStatus(CheckStatus status);
    void OfferUpdate();
    void StartUpdates();
    bool AnyRowBusy() const;
    void Finish(int result);

    SetWndEnv env_;
    CheckStatus status_ = CheckStatus::kChecking;
    std::string lastCheckDate_;
    std::vector<UpdateRowInfo> rows_;
    std::vector<bool> reached_;
    int rowBeingUpdated_ = -1;
    int ringValue_ = 0;
    // Answers handed from the worker; guarded by answersLock_.
    std::mutex answersLock_;
    std::vector<std::pair<std::size_t, UpdateRowInfo>> answers_;
    std::jthread worker_;  // last: joined before the rest goes
};

}  // namespace halvorn
