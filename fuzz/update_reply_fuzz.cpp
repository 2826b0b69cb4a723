// Update server replies of any length and content: no crash, no read past
// the buffer, and never a local file outside the update folder.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>

#include "update/update_check.h"
#include "update/update_table.h"

namespace {

using namespace halvorn::update;

const UpdateTable& Rows() {
    static const UpdateTable table = [] {
        UpdateServerConfig config;
        config.vendor = "HALVN";
        config.project = "HVKB2024";
        config.appProject = "APP";
        config.keyboardModel = "KB";
        UpdateTable t = MakeUpdateTable(config);
        for (UpdateRow& row : t) row.currentVersion = 0x0105;
        return t;
    }();
    return table;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const char> reply(reinterpret_cast<const char*>(data), size);
    static const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / "halvorn-update-reply-fuzz" / "UpdateData";
    for (const UpdateRow& row : Rows()) {
        const CheckResult result = ReadReply(row, static_cast<long>(size), reply, folder);
        if (!result.localFile.empty() && result.localFile.parent_path() != folder) std::abort();
    }
    return 0;
}
