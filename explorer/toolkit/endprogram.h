// The end of the program.
#pragma once

#include <functional>

namespace toolkit {

// Ends the program at once: no window's closing steps run. Tests replace
// it to observe the end without leaving the test program.
void EndProgram();
// True once the default EndProgram has run: the event loop is leaving and
// no window may run its closing steps any more.
bool programEnding();
using EndProgramHook = std::function<void()>;
EndProgramHook setEndProgramHook(EndProgramHook hook);

}  // namespace toolkit
