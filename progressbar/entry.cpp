// Tondra's exported entry points and its library entry routine; each hands
// over to the component runtime with the library's module.
#include "korvane/runtime/module.h"
#include "typelib.h"

namespace rt = korvane::rt;
using tondra::tondraModule;

extern "C" {

rt::Status DllRegisterServer() { return rt::registerServer(tondraModule); }
rt::Status DllUnregisterServer() { return rt::unregisterServer(tondraModule); }
rt::Status DllGetClassObject(const rt::Guid &clsid, const rt::Guid &iid, void **out) {
  return rt::getClassObject(tondraModule, clsid, iid, out);
}
rt::Status DllCanUnloadNow() { return rt::canUnloadNow(tondraModule); }
const rt::Project *KorvaneGetProject() { return &tondra::kProject; }

}  // extern "C"

// Process attach and detach. ELF has no per-thread notification; the class
// is apartment-threaded and lives on the GUI thread only.
__attribute__((constructor)) static void libraryAttach() { rt::moduleAttach(tondraModule); }
__attribute__((destructor)) static void libraryDetach() { rt::moduleDetach(tondraModule); }
