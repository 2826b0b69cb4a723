#pragma once

// An input capture for tests of what receives captured input.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stop_token>
#include <thread>
#include <utility>
#include <vector>

#include "platform/input/hook_records.h"
#include "platform/input/input_capture.h"

namespace halvorn::testing {

// A capture whose threads hand over the events they were given, each record
// on the thread's own stack as a real capture has it, and then wait for
// their stop. Start and Stop are counted on the loop thread.
class FakeCapture : public input::InputCapture {
public:
    ~FakeCapture() override {
        StopKeyboard();
        StopMouse();
    }

    bool StartKeyboard(input::KeyboardSink sink) override {
        ++keyboardStarts;
        StopKeyboard();
        if (!keyboardWorks) return false;
        keyboard_ = Feeder(std::move(sink), keys);
        return true;
    }
    bool StopKeyboard() override {
        ++keyboardStops;
        return Stop(keyboard_);
    }
    bool StartMouse(input::MouseSink sink) override {
        ++mouseStarts;
        StopMouse();
        mouse_ = Feeder(std::move(sink), buttons);
        return true;
    }
    bool StopMouse() override {
        ++mouseStops;
        return Stop(mouse_);
    }

    bool KeyboardRunning() const { return keyboard_.joinable(); }

    bool keyboardWorks = true;
    std::vector<std::pair<uint32_t, input::KeyboardHookRecord>> keys;
    std::vector<std::pair<uint32_t, input::MouseHookRecord>> buttons;
    int keyboardStarts = 0, keyboardStops = 0, mouseStarts = 0, mouseStops = 0;

private:
    template <typename Sink, typename Record>
    static std::jthread Feeder(Sink sink, std::vector<std::pair<uint32_t, Record>> events) {
        return std::jthread(
            [sink = std::move(sink), events = std::move(events)](std::stop_token stop) {
                for (const auto& [code, given] : events) {
                    const Record record = given;
                    sink(code, record, stop);
                }
                WaitForStop(stop);
            });
    }
    static void WaitForStop(const std::stop_token& stop) {
        std::mutex mutex;
        std::condition_variable_any cv;
        std::unique_lock lock(mutex);
        cv.wait_for(lock, stop, std::chrono::seconds(60), [] { return false; });
    }
    static bool Stop(std::jthread& thread) {
        if (!thread.joinable()) return false;
        thread.request_stop();
        thread.join();
        thread = {};
        return true;
    }

    std::jthread keyboard_;
    std::jthread mouse_;
};

}  // namespace halvorn::testing
