// korvane-regsvr [/u] [/system] library.so
// Registers a component library (its DllRegisterServer) in the user's
// registry, or with /system in the registry of the installation this tool
// belongs to; /u removes the registration (its DllUnregisterServer).
#include <cstdio>
#include <cstring>
#include <string>

#include "korvane/runtime/registry.h"

namespace rt = korvane::rt;

namespace {

bool isOption(const char *arg, const char *name) {
  return (arg[0] == '/' || arg[0] == '-') && std::strcmp(arg + 1, name) == 0;
}

int usage() {
  std::fprintf(stderr,
               "usage: korvane-regsvr [/u] [/system] library.so\n"
               "  Registers a component library: loads it and calls its DllRegisterServer.\n"
               "  /u       remove the registration instead (DllUnregisterServer)\n"
               "  /system  use the installation's registry (%s)\n"
               "           instead of yours (%s)\n",
               rt::registryFile(rt::RegistryScope::System).c_str(), rt::registryFile().c_str());
  return 2;
}

}  // namespace

int main(int argc, char **argv) {
  bool unregister = false;
  rt::RegistryScope scope = rt::RegistryScope::User;
  const char *path = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (isOption(argv[i], "u")) unregister = true;
    else if (isOption(argv[i], "system")) scope = rt::RegistryScope::System;
    else if (path) return usage();  // more than one library
    else path = argv[i];
  }
  if (!path) return usage();
  const rt::Status s = rt::registerLibrary(path, unregister, scope);
  if (rt::failed(s)) {
    std::fprintf(stderr, "korvane-regsvr: %s %s failed: %s\n", unregister ? "unregistering" : "registering", path,
                 rt::statusText(s).c_str());
    return 1;
  }
  return 0;
}
