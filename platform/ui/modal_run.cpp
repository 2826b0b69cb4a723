#include "platform/ui/modal_run.h"

namespace halvorn::ui {

namespace {

// Runs nest (a message window over the colour window), hence a depth.
thread_local int modalDepth = 0;

}  // namespace

ModalRunScope::ModalRunScope() { ++modalDepth; }

ModalRunScope::~ModalRunScope() { --modalDepth; }

bool ModalRunScope::Active() { return modalDepth > 0; }

}  // namespace halvorn::ui
