#include "platform/input/input_capture.h"

namespace halvorn::input {
namespace {

class NullInputCapture : public InputCapture {
public:
    bool StartKeyboard(KeyboardSink) override { return false; }
    bool StopKeyboard() override { return false; }
    bool StartMouse(MouseSink) override { return false; }
    bool StopMouse() override { return false; }
};

}  // namespace

std::unique_ptr<InputCapture> MakeNullInputCapture() {
    return std::make_unique<NullInputCapture>();
}

}  // namespace halvorn::input
