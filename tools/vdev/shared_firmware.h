#pragma once

// One device reached through two connections: a mouse on its cable and the
// same mouse through its receiver. Each connection's VirtualDevice holds a
// SharedFirmware; all of them hand every call to the one firmware under its
// own lock (taken inside the VirtualDevice's, never the other way round), so
// that both see one memory.

#include <memory>
#include <mutex>
#include <string>

#include "tools/vdev/firmware.h"

namespace halvorn::vdev {

class SharedFirmware : public Firmware {
public:
    explicit SharedFirmware(std::unique_ptr<Firmware> firmware);

    // Another handle on the same firmware.
    std::unique_ptr<SharedFirmware> Share() const;

    std::string Kind() const override;
    hid::Attributes Attributes() const override;
    std::vector<InterfaceSpec> Interfaces() const override;
    int ProtocolInterface() const override;
    void OnReport(int interfaceNumber, std::span<const uint8_t> report, ReportSink& sink) override;
    Json::Value DumpMemory() const override;
    void PowerUp() override;
    void LosePower() override;
    void FactoryReset(ReportSink& sink) override;
    bool Act(const Json::Value& action, ReportSink& sink, std::string& error) override;

    // Runs `fn` on the firmware under its lock.
    template <typename F>
    auto With(F&& fn) const {
        std::lock_guard lock(core_->mutex);
        return fn(*core_->firmware);
    }

private:
    struct Core {
        std::mutex mutex;
        std::unique_ptr<Firmware> firmware;
    };
    explicit SharedFirmware(std::shared_ptr<Core> core) : core_(std::move(core)) {}

    std::shared_ptr<Core> core_;
};

}  // namespace halvorn::vdev
