#pragma once

// The desktop's display change: a screen added, removed or resized is posted
// to a window as `message` (0 / 0), so that it takes its scale again. Lives
// on the GUI thread; a QGuiApplication must exist for its whole life.

#include <QObject>
#include <cstdint>

#include "platform/loop/message_loop.h"

class QScreen;

namespace halvorn::ui {

class QtDisplayWatch : public QObject {
public:
    QtDisplayWatch(loop::MessageLoop& loop, loop::TargetId target, uint32_t message);

private:
    void Watch(QScreen* screen);
    void Tell();

    loop::MessageLoop& loop_;
    loop::TargetId target_;
    uint32_t message_;
};

}  // namespace halvorn::ui
