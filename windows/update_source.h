#pragma once

// What the settings window needs of the update check: the rows to show, one
// blocking question per row for its worker, and the date of the last check
// that reached the server. The program gives the real check (update/); tests
// give a scripted one.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

namespace halvorn {

// One row of the update list.
struct UpdateRowInfo {
    std::string name;         // shown in the row ("AP" for the program)
    std::string currentText;  // "V0105", "V0.1.0"
    std::string serverText;   // the newer version offered; empty when none
    std::string path;         // where the package is (the row's user data)
    int status = 7;           // the row's status: 1 newer version, 7 up to date
    bool reached = false;     // the server gave a usable answer for this row
    // Without an answer: the language key that says why ("" for the row's
    // own status text).
    std::string reasonKey;
};

class IUpdateCheck {
public:
    virtual ~IUpdateCheck() = default;
    // False when no update server is configured: the window then says so
    // and asks nothing.
    virtual bool Configured() const = 0;
    // The rows as shown before any answer, in list order.
    virtual std::vector<UpdateRowInfo> Rows() const = 0;
    // Asks the server about row `index`. Runs on the window's worker thread
    // and gives up soon after `stop` is raised.
    virtual UpdateRowInfo Check(std::size_t index, std::stop_token stop) = 0;
    // The date of the last check that reached the server, as the user reads
    // it ("2024-5-7"); taken once when the window opens.
    virtual std::string LastCheckDate() = 0;
};

// A connected device's firmware, by device kind, for the device rows.
struct ConnectedFirmware {
    uint16_t kind = 0;
    uint16_t firmware = 0;
};

// Makes the check for one opening of the settings window; none when the
// program has no update check.
using UpdateCheckFactory =
    std::function<std::unique_ptr<IUpdateCheck>(const std::vector<ConnectedFirmware>&)>;

}  // namespace halvorn
