/*
 * Adapts the update library's check to the settings window's IUpdateCheck interface. Construction
 * reads the server config from the settings file, builds the update table, fills in current
 * versions from the connected firmware and the installed program, and keeps the present rows. Rows
 * reports each row's initial result, Check runs one row's request, and LastCheckDate reads or
 * creates the stored date under the data root.
 */
#include "app/server_update_check.h"

#include <chrono>
#include <utility>

#include "update/app_version.h"
#include "update/check_result.h"
#include "update/last_check_date.h"
#include "update/update_check.h"
#include "update/update_config.h"
#include "update/update_table.h"

namespace halvorn {

namespace {

// Flattens one check result into the shown row: reached is what update::Answered says of the
// outcome, and reasonKey is the outcome's text key.
UpdateRowInfo RowInfo(const update::CheckResult& result) {
    return {.name = result.displayName,
            .currentText = result.currentVersionText,
            .serverText = result.serverVersionText,
            .path = result.path,
            .status = result.status,
            .reached = update::Answered(result.outcome),
            .reasonKey = update::OutcomeTextKey(result.outcome)};
}

// The table's current versions are set before PresentRows takes its rows from it.
update::UpdateCheckSetup Setup(const ServerUpdateCheckSetup& setup,
                               const std::vector<ConnectedFirmware>& devices) {
    update::UpdateServerConfig config =
        update::ReadUpdateServerConfigFromProcess(setup.settingsFile);
    update::UpdateTable table = update::MakeUpdateTable(config);
    std::vector<update::ConnectedDevice> connected;
    for (const ConnectedFirmware& device : devices) {
        connected.push_back({device.kind, device.firmware});
    }
    update::RefreshCurrentVersions(table, connected, update::GetInstalledAppVersion());
    return {std::move(config), update::PresentRows(table), setup.dataRoot, setup.tempRoot};
}

class ServerUpdateCheck : public IUpdateCheck {
public:
    ServerUpdateCheck(const ServerUpdateCheckSetup& setup,
                      const std::vector<ConnectedFirmware>& devices)
        : dataRoot_(setup.dataRoot), check_(Setup(setup, devices)) {}

    bool Configured() const override { return check_.Configured(); }

    std::vector<UpdateRowInfo> Rows() const override {
        std::vector<UpdateRowInfo> shown;
        for (const update::UpdateRow& row : check_.Rows())
            shown.push_back(RowInfo(update::InitialResult(row)));
        return shown;
    }

    // On the window's worker only: the check's client is its alone.
    UpdateRowInfo Check(std::size_t index, std::stop_token stop) override {
        // An index past the rows gives a default-constructed row info without touching the check.
        if (index >= check_.Rows().size()) return {};
        return RowInfo(check_.Check(index, std::move(stop)));
    }

    // Today's date text goes along as the value to create with; whatever comes back is returned as
    // is.
    std::string LastCheckDate() override {
        return update::ReadOrCreateLastCheckDate(
            dataRoot_, update::DateText(std::chrono::system_clock::now()));
    }

private:
    std::filesystem::path dataRoot_;
    update::UpdateCheck check_;
};

}  // namespace

std::unique_ptr<IUpdateCheck> MakeServerUpdateCheck(const ServerUpdateCheckSetup& setup,
                                                    const std::vector<ConnectedFirmware>& devices) {
    return std::make_unique<ServerUpdateCheck>(setup, devices);
}

}  // namespace halvorn
