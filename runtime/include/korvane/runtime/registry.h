// The per-user component registry, and creation of registered classes.
//
// The registry is one text file, components.tsv, in the folder
// $KORVANE_REGISTRY_DIR, else $XDG_DATA_HOME/Korvane/registry, else
// ~/.local/share/Korvane/registry. One record per line, tab-separated:
//   class    {clsid}  progid  {typelib}  threading  misc-status  library-path
//   typelib  {libid}  name    major.minor  library-path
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

std::filesystem::path registryFile();

// Adding a record replaces one with the same id.
Status registerClass(const ClassRecord &record);
Status unregisterClass(const Guid &clsid);
Status registerTypeLib(const TypeLibRecord &record);
Status unregisterTypeLib(const Guid &libId);
std::optional<ClassRecord> findClass(const Guid &clsid);
std::optional<TypeLibRecord> findTypeLib(const Guid &libId);
// REGDB_E_CLASSNOTREG when no class has that programmatic identifier.
Status clsidFromProgId(std::string_view progId, Guid &clsid);

// A registered class's factory: its library is loaded (and stays loaded)
// and asked through DllGetClassObject.
Status loadClassObject(const Guid &clsid, const Guid &iid, void **out);
// A new instance of a registered class, for interface `iid`.
Status createInstance(const Guid &clsid, const Guid &iid, void **out);

// Loads a component library and calls its DllRegisterServer (or, with
// `unregister`, DllUnregisterServer): what korvane-regsvr does.
Status registerLibrary(const std::string &path, bool unregister = false);

}  // namespace korvane::rt
