#include "platform/input/x11/x11_input_capture.h"

#include <utility>

#include "platform/input/x11/x11_capture_session.h"

namespace halvorn::input {
namespace {

// Keyboard and mouse run on connections and threads of their own, so that
// either starts and stops without touching the other.
class X11InputCapture final : public InputCapture {
public:
    explicit X11InputCapture(std::string display) : display_(std::move(display)) {}

    bool StartKeyboard(KeyboardSink sink) override {
        keyboard_.reset();  // the old grabs go before the new ones are made
        keyboard_ = x11::CaptureSession::StartKeyboard(display_, std::move(sink));
        return keyboard_ != nullptr;
    }
    bool StopKeyboard() override { return std::exchange(keyboard_, nullptr) != nullptr; }

    bool StartMouse(MouseSink sink) override {
        mouse_.reset();
        mouse_ = x11::CaptureSession::StartMouse(display_, std::move(sink));
        return mouse_ != nullptr;
    }
    bool StopMouse() override { return std::exchange(mouse_, nullptr) != nullptr; }

private:
    const std::string display_;
    std::unique_ptr<x11::CaptureSession> keyboard_;
    std::unique_ptr<x11::CaptureSession> mouse_;
};

}  // namespace

std::unique_ptr<InputCapture> MakeX11InputCapture(std::string display) {
    return std::make_unique<X11InputCapture>(std::move(display));
}

}  // namespace halvorn::input
