// korvane-regsvr [/u] library.so
// Registers a component library for this user (its DllRegisterServer), or
// with /u removes the registration (its DllUnregisterServer).
#include <cstdio>
#include <cstring>
#include <string>

#include "korvane/runtime/registry.h"

int main(int argc, char **argv) {
  bool unregister = false;
  const char *path = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "/u") == 0 || std::strcmp(argv[i], "-u") == 0) unregister = true;
    else if (!path) path = argv[i];
    else path = nullptr, i = argc;  // more than one library: usage
  }
  if (!path) {
    std::fprintf(stderr, "usage: korvane-regsvr [/u] library.so\n");
    return 2;
  }
  const korvane::rt::Status s = korvane::rt::registerLibrary(path, unregister);
  if (korvane::rt::failed(s)) {
    std::fprintf(stderr, "korvane-regsvr: %s %s failed: %s\n", unregister ? "unregistering" : "registering",
                 path, korvane::rt::statusText(s).c_str());
    return 1;
  }
  return 0;
}
