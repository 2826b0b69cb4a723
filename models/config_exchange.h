#pragma once

// One begin/end configuration bracket of a device's report protocol.

#include "device/report_protocol.h"

namespace halvorn {

// Whatever happens in between, the device sees EndConfig: a device left
// inside a configuration exchange stops answering normally until it is
// replugged.
class ConfigExchange {
public:
    explicit ConfigExchange(ReportProtocol& protocol) : protocol_(protocol) {
        Note(protocol_.BeginConfig());
    }
    ~ConfigExchange() { Finish(); }
    ConfigExchange(const ConfigExchange&) = delete;
    ConfigExchange& operator=(const ConfigExchange&) = delete;

    // Keeps the first failing code; returns `result`.
    int Note(int result) {
        if (result_ == kResultOk && result != kResultOk) result_ = result;
        return result;
    }
    bool Failed() const { return result_ != kResultOk; }
    // Ends the exchange (once); the first failing code, or 1.
    int Finish() {
        if (!finished_) {
            finished_ = true;
            Note(protocol_.EndConfig());
        }
        return result_;
    }

private:
    ReportProtocol& protocol_;
    int result_ = kResultOk;
    bool finished_ = false;
};

}  // namespace halvorn
