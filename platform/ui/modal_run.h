#pragma once

// Whether the UI thread is inside a modal run: a modal window or one of the
// desktop's file dialogs waiting for the user. Such a run turns a nested
// loop inside the handler that opened it, so that anything arriving
// meanwhile (a call over the bus) would run in the middle of that handler;
// entry points that change state ask here first and refuse.
//
// Counted per thread: nested loops belong to the thread that turns them.

namespace halvorn::ui {

class ModalRunScope {
public:
    ModalRunScope();
    ~ModalRunScope();
    ModalRunScope(const ModalRunScope&) = delete;
    ModalRunScope& operator=(const ModalRunScope&) = delete;

    // True while a scope is open on the calling thread.
    static bool Active();
};

}  // namespace halvorn::ui
