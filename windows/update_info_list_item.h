#pragma once

// One row of the settings window's update list: the item's name as a tick
// box, its current and offered versions and its status (a text, a progress
// value or a done mark). Built from the skin's row layout; its user data is
// the package path.

#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/controls/list_item.h"

namespace halvorn::ui {
class IDialogBuilderCallback;
}

namespace halvorn {

class CUpdateInfoListItemUI : public ui::CListContainerElementUI {
public:
    static constexpr int kHeight = 40;
    static constexpr std::string_view kLayout =
        "XML\\CustomControlXML\\device_Update_list_item.xml";

    // Row statuses.
    static constexpr int kUpToDateUnknown = 0;
    static constexpr int kNewer = 1;
    static constexpr int kNewerAgain = 2;
    static constexpr int kWaitingForDownload = 3;
    static constexpr int kDownloading = 4;
    static constexpr int kDownloaded = 5;
    static constexpr int kUpdating = 6;
    static constexpr int kUpdated = 7;
    static constexpr int kFailed = 8;

    CUpdateInfoListItemUI();
    std::string_view GetClass() const override { return "UpdateInfoListItemUI"; }

    // Builds the row's controls from the skin; false when the layout is missing.
    bool Build(ui::CPaintManagerUI& manager, ui::IDialogBuilderCallback* callback);

    int Status() const { return status_; }
    // 0 to 8; the same status again or any other value changes nothing.
    void SetStatus(int status);
    // Shows the text of language key `key` in place of the status's own.
    void SetStatusText(std::string_view key);
    // A row being fetched or installed: the window may not go away under it.
    bool IsBusy() const { return status_ == kDownloading || status_ == kUpdating; }

    void SetItemName(std::string_view name);
    std::string ItemName() const;
    void SetVersions(std::string_view current, std::string_view offered);
    std::string CurrentVersion() const;
    std::string OfferedVersion() const;
    bool IsTicked() const;
    void SetTicked(bool ticked);
    void ShowTick(bool shown);
    bool IsTickShown() const;
    // "%d%" on the progress label.
    void SetProgress(int percent);

    void DoEvent(ui::UIEvent& event) override;
    void DoPaint(ui::Canvas& canvas, const ui::Rect& dirty) override;

private:
    ui::CControlUI* Part(std::string_view name) const;

    int status_ = -1;
    std::vector<std::string> boxImages_;  // the tick box's look, while hidden
};

}  // namespace halvorn
