#include "app/server_update_check.h"

#include <chrono>
#include <utility>

#include "update/app_version.h"
#include "update/check_result.h"
#include "update/http_client.h"
#include "update/last_check_date.h"
#include "update/update_check.h"
#include "update/update_config.h"
#include "update/update_table.h"

namespace halvorn {

namespace {

UpdateRowInfo RowInfo(const update::CheckResult& result) {
    return {.name = result.displayName,
            .currentText = result.currentVersionText,
            .serverText = result.serverVersionText,
            .path = result.path,
            .status = result.status,
            .reached = update::Answered(result.outcome),
            .reasonKey = update::OutcomeTextKey(result.outcome)};
}

class ServerUpdateCheck : public IUpdateCheck {
public:
    ServerUpdateCheck(const ServerUpdateCheckSetup& setup,
                      const std::vector<ConnectedFirmware>& devices)
        : config_(update::ReadUpdateServerConfigFromProcess(setup.settingsFile)),
          dataRoot_(setup.dataRoot),
          updateFolder_(setup.tempRoot.empty() ? std::filesystem::path()
                                               : setup.tempRoot / "UpdateData") {
        update::UpdateTable table = update::MakeUpdateTable(config_);
        std::vector<update::ConnectedDevice> connected;
        for (const ConnectedFirmware& device : devices) {
            connected.push_back({device.kind, device.firmware});
        }
        update::RefreshCurrentVersions(table, connected, update::GetInstalledAppVersion());
        rows_ = update::PresentRows(table);
        update::HttpSettings settings;
        settings.extraCaFile = config_.caFile;
        client_.HttpClientInit(std::move(settings));
    }

    bool Configured() const override { return config_.HasServer(); }

    std::vector<UpdateRowInfo> Rows() const override {
        std::vector<UpdateRowInfo> shown;
        for (const update::UpdateRow& row : rows_)
            shown.push_back(RowInfo(update::InitialResult(row)));
        return shown;
    }

    // On the window's worker only: the client is its alone.
    UpdateRowInfo Check(std::size_t index, std::stop_token stop) override {
        if (index >= rows_.size()) return {};
        const update::CheckResult result =
            update::CheckUpdate(client_, config_.UpdatesUrl(), rows_[index], updateFolder_, stop);
        if (update::Answered(result.outcome)) {
            update::WriteLastCheckDate(dataRoot_, Today());
        }
        return RowInfo(result);
    }

    std::string LastCheckDate() override {
        return update::ReadOrCreateLastCheckDate(dataRoot_, Today());
    }

private:
    static std::string Today() { return update::DateText(std::chrono::system_clock::now()); }

    update::UpdateServerConfig config_;
    std::filesystem::path dataRoot_;
    std::filesystem::path updateFolder_;
    std::vector<update::UpdateRow> rows_;
    update::HttpClient client_;
};

}  // namespace

std::unique_ptr<IUpdateCheck> MakeServerUpdateCheck(const ServerUpdateCheckSetup& setup,
                                                    const std::vector<ConnectedFirmware>& devices) {
    return std::make_unique<ServerUpdateCheck>(setup, devices);
}

}  // namespace halvorn
