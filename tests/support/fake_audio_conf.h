/*
 * Stands in for the headset audio library. While `present` holds, each flow reports one endpoint.
 * PropertyControl answers reads from `values`, keyed by endpoint type and property name, and
 * appends each accepted write to `writes`. Tests preload text with Set and list property names in
 * failWrites or failReads to make those calls return -1. Afterwards they inspect the writes
 * through WritesOf.
 */
#pragma once

// A headset audio library double: one playback and one capture endpoint
// (or none), properties held as text, every write recorded, and writes or
// reads of chosen properties that fail.

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/audio/conf_library.h"

namespace halvorn::testing {

class FakeAudioConf : public audio::IAudioConf {
public:
    struct Write {
        int32_t type;  // endpoint type: 1 playback, 2 capture
        std::wstring name;
        int32_t integer;
        float scalar;
        bool operator==(const Write&) const = default;
    };

    int32_t Init() override { return initResult; }
    int32_t CreateDeviceList() override { return 0; }
    int32_t GetDeviceCount(int32_t flow, int32_t* count) override {
        *count = present ? 1 : 0;
        (void)flow;
        return 0;
    }
    // Only index 0 exists: flow 0 fills the first two fields with 10 and 1, any other flow with 20
    // and 2, and 3 and 1 follow in both cases.
    int32_t GetDeviceById(int32_t flow, int32_t index, AudioConfDevice* device) override {
        if (!present || index != 0) return -1;
        *device = {flow == 0 ? 10 : 20, flow == 0 ? 1 : 2, 3, 1};
        return 0;
    }
    int32_t PropertyControl(const AudioConfDevice& device, const wchar_t* name, void** value,
                            void** channel, int32_t operation) override {
        (void)channel;
        const Key key{device.type, name};
        // Operation 1 is a write; every other operation value is treated as a read.
        if (operation == 1) {
            // The fail sets hold names only, so a listed name fails on both endpoints.
            if (failWrites.contains(name)) return -1;
            // Both fields copy the same four written bytes, so a test reads whichever matches the
            // property's kind.
            Write write{device.type, name, 0, 0};
            std::memcpy(&write.integer, *value, 4);
            std::memcpy(&write.scalar, *value, 4);
            writes.push_back(write);
            return 0;
        }
        if (failReads.contains(name)) return -1;
        const auto it = values.find(key);
        // Reading a property that was never Set fails the same way as a chosen read failure.
        if (it == values.end()) return -1;
        std::wcsncpy(static_cast<wchar_t*>(*value), it->second.c_str(), 255);
        return 0;
    }

    void Set(int32_t type, const std::wstring& name, const std::wstring& text) {
        values[{type, name}] = text;
    }
    // The writes of one property, in order.
    std::vector<Write> WritesOf(const std::wstring& name) const {
        std::vector<Write> found;
        for (const Write& w : writes) {
            if (w.name == name) found.push_back(w);
        }
        return found;
    }

    using Key = std::pair<int32_t, std::wstring>;
    bool present = true;
    int32_t initResult = 0;
    std::map<Key, std::wstring> values;
    std::set<std::wstring> failWrites;
    std::set<std::wstring> failReads;
    std::vector<Write> writes;
};

}  // namespace halvorn::testing
