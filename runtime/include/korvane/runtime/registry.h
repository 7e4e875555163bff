// The component registries, and creation of registered classes.
//
// Two registries, each one text file components.tsv, read in this order:
//   the user's, in $KORVANE_REGISTRY_DIR, else $XDG_DATA_HOME/Korvane/registry,
//     else ~/.local/share/Korvane/registry;
//   the system's, which belongs to the installation (or build tree) this
//     runtime library was loaded from: the folder `registry` beside
//     libKorvaneRuntime.so (<prefix>/lib/korvane/registry when installed,
//     bin/registry in a build tree); $KORVANE_SYSTEM_REGISTRY_DIR overrides
//     the folder (tests).
// A record in the user's registry hides one with the same id in the system's.
// One record per line, tab-separated:
//   class    {clsid}  progid  {typelib}  threading  misc-status  library-path
//   typelib  {libid}  name    major.minor  library-path
// The system registry records a library that lies in the runtime's own folder
// relative to the registry's folder (../libTondra.so), so that an installed
// tree stays right under DESTDIR and after it is moved; a relative path is
// read against the folder of the registry that holds it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "korvane/runtime/com.h"
#include "korvane/runtime/module.h"

namespace korvane::rt {

struct ClassRecord {
  Guid clsid;
  std::string progId;
  Guid typeLib;
  ThreadingModel threading = ThreadingModel::Apartment;
  std::uint32_t miscStatus = 0;
  std::string library;
};

struct TypeLibRecord {
  Guid id;
  std::string name;
  std::uint16_t major = 0, minor = 0;
  std::string library;
};

enum class RegistryScope { User, System };

// Empty for the system registry when the runtime cannot tell where it was
// loaded from.
std::filesystem::path registryFile(RegistryScope scope = RegistryScope::User);

// Writes go to the user's registry, or to the system's while
// registerLibrary(..., RegistryScope::System) runs (the library's
// DllRegisterServer calls these). Adding a record replaces one with the same id.
Status registerClass(const ClassRecord &record);
Status unregisterClass(const Guid &clsid);
Status registerTypeLib(const TypeLibRecord &record);
Status unregisterTypeLib(const Guid &libId);
// Lookups read the user's registry, then the system's; library paths come
// back absolute.
std::optional<ClassRecord> findClass(const Guid &clsid);
std::optional<TypeLibRecord> findTypeLib(const Guid &libId);
// REGDB_E_CLASSNOTREG when no class has that programmatic identifier.
Status clsidFromProgId(std::string_view progId, Guid &clsid);

// A registered class's factory: its library is loaded (and stays loaded)
// and asked through DllGetClassObject.
Status loadClassObject(const Guid &clsid, const Guid &iid, void **out);
// A new instance of a registered class, for interface `iid`.
Status createInstance(const Guid &clsid, const Guid &iid, void **out);
// Why the last loadClassObject or createInstance on this thread failed, in
// words for a person (the loader's own message when the library would not
// load); empty after a success.
std::string lastCreationError();

// Loads a component library and calls its DllRegisterServer (or, with
// `unregister`, DllUnregisterServer), writing to the registry of `scope`:
// what korvane-regsvr does.
Status registerLibrary(const std::string &path, bool unregister = false, RegistryScope scope = RegistryScope::User);

}  // namespace korvane::rt
