#include "toolkit/endprogram.h"

#include <QCoreApplication>

namespace toolkit {
// The default leaves the event loop with status 0 and marks the program as
// ending, so that no window runs its closing steps from then on; main()
// then destroys the windows still loaded, without close events. Code after
// the call still runs up to the event loop, which is why the callers end
// their handler right after it.

namespace {
bool ending = false;
EndProgramHook &endHookSlot() {
  static EndProgramHook hook;
  return hook;
}
}  // namespace

void EndProgram() {
  if (endHookSlot()) {
    endHookSlot()();
    return;
  }
  ending = true;
  QCoreApplication::exit(0);
}

bool programEnding() { return ending; }

EndProgramHook setEndProgramHook(EndProgramHook hook) {
  EndProgramHook previous = std::move(endHookSlot());
  endHookSlot() = std::move(hook);
  return previous;
}

}  // namespace toolkit
