#include "platform/ui/qt/qt_display_watch.h"

#include <QGuiApplication>
#include <QScreen>

namespace halvorn::ui {

QtDisplayWatch::QtDisplayWatch(loop::MessageLoop& loop, loop::TargetId target, uint32_t message)
    : loop_(loop), target_(target), message_(message) {
    for (QScreen* screen : QGuiApplication::screens()) Watch(screen);
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
        Watch(screen);
        Tell();
    });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, [this] { Tell(); });
}

void QtDisplayWatch::Watch(QScreen* screen) {
    connect(screen, &QScreen::geometryChanged, this, [this] { Tell(); });
}

// Posted: the window resizes itself in answer, which must not happen inside
// the screen's own signal.
void QtDisplayWatch::Tell() { loop_.Post(target_, message_, 0, 0); }

}  // namespace halvorn::ui
