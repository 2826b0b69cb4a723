/*
 * Lets several handles drive one firmware. Every handle shares a Core that holds the firmware and
 * a mutex, and each override runs its call through With, so calls made through any handle run one
 * at a time. The Core lives until the last handle, made by the public constructor or by Share, is
 * destroyed.
 */
#include "tools/vdev/shared_firmware.h"

namespace halvorn::vdev {

SharedFirmware::SharedFirmware(std::unique_ptr<Firmware> firmware)
    : core_(std::make_shared<Core>()) {
    core_->firmware = std::move(firmware);
}

std::unique_ptr<SharedFirmware> SharedFirmware::Share() const {
    // Uses the private constructor, so the new handle joins this Core instead of creating one.
    return std::unique_ptr<SharedFirmware>(new SharedFirmware(core_));
}

std::string SharedFirmware::Kind() const {
    return With([](Firmware& fw) { return fw.Kind(); });
}

hid::Attributes SharedFirmware::Attributes() const {
    return With([](Firmware& fw) { return fw.Attributes(); });
}

std::vector<InterfaceSpec> SharedFirmware::Interfaces() const {
    return With([](Firmware& fw) { return fw.Interfaces(); });
}

int SharedFirmware::ProtocolInterface() const {
    return With([](Firmware& fw) { return fw.ProtocolInterface(); });
}

void SharedFirmware::OnReport(int interfaceNumber, std::span<const uint8_t> report,
                              ReportSink& sink) {
    // The lock is held for the whole call, including any reports the firmware sends through sink
    // meanwhile.
    With([&](Firmware& fw) { fw.OnReport(interfaceNumber, report, sink); });
}

Json::Value SharedFirmware::DumpMemory() const {
    return With([](Firmware& fw) { return fw.DumpMemory(); });
}

void SharedFirmware::PowerUp() {
    With([](Firmware& fw) { fw.PowerUp(); });
}

void SharedFirmware::LosePower() {
    With([](Firmware& fw) { fw.LosePower(); });
}

void SharedFirmware::FactoryReset(ReportSink& sink) {
    With([&](Firmware& fw) { fw.FactoryReset(sink); });
}

bool SharedFirmware::Act(const Json::Value& action, ReportSink& sink, std::string& error) {
    return With([&](Firmware& fw) { return fw.Act(action, sink, error); });
}

}  // namespace halvorn::vdev
