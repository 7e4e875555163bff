// Tondra's type description and project record (typelib.cpp), and the
// module state its entry points hand to the runtime.
#pragma once

#include "korvane/runtime/module.h"
#include "korvane/runtime/typeinfo.h"

namespace tondra {

extern const korvane::rt::InterfaceDesc kProgressBar2Interface;  // _ProgressBar2
extern const korvane::rt::InterfaceDesc kProgressBar2Events;     // __ProgressBar2
extern const korvane::rt::Project kProject;
extern korvane::rt::Module tondraModule;

}  // namespace tondra
