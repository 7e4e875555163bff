/*
 * Stores class and type library records in tab-separated text files and creates objects from them.
 * Each lookup reads the files again, the user's before the system's, and each change rewrites one
 * whole file. Writes follow writeScope, which registerLibrary sets around the library's entry
 * call, since that library calls back into registerClass and registerTypeLib with no scope
 * argument. Creation goes from class id to record, to loaded library, to factory, to instance,
 * leaving a message for the thread when a step fails.
 */
#include "korvane/runtime/registry.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace korvane::rt {
namespace {

// Indexed by ThreadingModel, and matched by position when read back, so the order must follow the
// enum.
const char *kThreading[] = {"Apartment", "Free", "Both"};

std::vector<std::string> splitTabs(const std::string &line) {
  std::vector<std::string> out;
  std::size_t from = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', from);
    // Empty fields are kept, so positions stay fixed: "a", two tabs and "b" give three fields.
    // After the last tab the length is huge, and substr cuts it at the end of the line.
    out.push_back(line.substr(from, tab - from));
    if (tab == std::string::npos) return out;
    from = tab + 1;
  }
}

// A tab would shift the later fields, and a line break would split the record in two.
bool fieldOk(const std::string &s) { return s.find_first_of("\t\r\n") == std::string::npos; }

constexpr RegistryScope kLookupOrder[] = {RegistryScope::User, RegistryScope::System};

// Where registerClass and the others write; System only while
// registerLibrary(..., RegistryScope::System) runs.
RegistryScope writeScope = RegistryScope::User;

// The folder of the runtime library itself, as the loader found it.
const fs::path &runtimeFolder() {
  // Worked out once per process. The address of a function in this library makes dladdr name this
  // library's own file; an empty path means the folder is unknown.
  static const fs::path folder = [] {
    Dl_info info{};
    std::error_code ec;
    if (!::dladdr(reinterpret_cast<void *>(&runtimeFolder), &info) || !info.dli_fname) return fs::path();
    const fs::path file = fs::weakly_canonical(info.dli_fname, ec);
    return ec ? fs::path() : file.parent_path();
  }();
  return folder;
}

std::vector<std::string> readLines(RegistryScope scope) {
  std::vector<std::string> lines;
  // A file that cannot be opened reads as no lines, so the first registration starts from an empty
  // registry.
  std::ifstream in(registryFile(scope));
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

// Replaces the file whole, so a reader never sees half of it.
Status writeLines(const std::vector<std::string> &lines) {
  const fs::path file = registryFile(writeScope);
  if (file.empty()) return E_ACCESSDENIED;
  std::error_code ec;
  // The error is not tested here: without the folder the stream below fails to open, and the flush
  // reports it.
  fs::create_directories(file.parent_path(), ec);
  // The temporary file lies beside the target so that the rename stays on one file system. The
  // process id keeps two processes from writing the same temporary file.
  const fs::path tmp = file.string() + ".tmp" + std::to_string(::getpid());
  {
    std::ofstream out(tmp, std::ios::trunc);
    for (const std::string &l : lines) out << l << '\n';
    // Flushing brings write errors out before the rename, so a failed write leaves the old
    // registry in place. The stream closes at the end of this block.
    if (!out.flush()) return E_ACCESSDENIED;
  }
  fs::rename(tmp, file, ec);
  return ec ? E_ACCESSDENIED : S_OK;
}

// The path to write for `library`: relative to the system registry's folder
// when the library lies in the runtime's own folder, else as given.
std::string recordedPath(const std::string &library) {
  if (writeScope != RegistryScope::System || runtimeFolder().empty()) return library;
  std::error_code ec;
  const fs::path lib = fs::weakly_canonical(library, ec);
  if (ec) return library;
  // Both paths have their links resolved, so comparing them as text works. With the runtime in
  // /k/lib and the registry in /k/lib/registry, /k/lib/libA.so gives "libA.so" here and is
  // recorded as "../libA.so". A library in /k gives a path starting with "..", and is recorded as
  // given.
  const fs::path inRuntime = lib.lexically_relative(runtimeFolder());
  if (inRuntime.empty() || *inRuntime.begin() == "..") return library;
  const fs::path registryFolder = fs::weakly_canonical(registryFile(RegistryScope::System).parent_path(), ec);
  return ec ? library : lib.lexically_relative(registryFolder).string();
}

// A recorded library path, absolute: a relative one is read against the
// folder of the registry that holds it.
std::string resolvedPath(const std::string &recorded, RegistryScope scope) {
  const fs::path p = recorded;
  // An empty path is returned as it is; joined, it would turn into the registry's folder.
  if (p.is_absolute() || p.empty()) return recorded;
  return (registryFile(scope).parent_path() / p).lexically_normal().string();
}

// Rewrites the file without records of `kind` with id `id`, then adds `add`.
Status replaceRecord(std::string_view kind, const Guid &id, const std::string &add) {
  std::vector<std::string> kept;
  for (std::string &line : readLines(writeScope)) {
    const auto f = splitTabs(line);
    // Only a line with the same kind and id is dropped, including duplicates. Lines of another
    // kind or with an unreadable id are kept unchanged.
    if (f.size() >= 2 && f[0] == kind && Guid::parse(f[1]) == id) continue;
    kept.push_back(std::move(line));
  }
  // An empty `add` means removal only, which also succeeds when no record had the id.
  if (!add.empty()) kept.push_back(add);
  return writeLines(kept);
}

std::optional<ClassRecord> parseClass(const std::vector<std::string> &f) {
  if (f.size() != 7 || f[0] != "class") return std::nullopt;
  ClassRecord r;
  const auto clsid = Guid::parse(f[1]);
  const auto lib = Guid::parse(f[3]);
  if (!clsid || !lib) return std::nullopt;
  r.clsid = *clsid;
  r.progId = f[2];
  r.typeLib = *lib;
  // A threading name not in the table leaves the record's default, Apartment.
  for (int i = 0; i < 3; ++i)
    if (f[4] == kThreading[i]) r.threading = static_cast<ThreadingModel>(i);
  // Base 0 accepts the 0x form that registerClass writes as well as plain decimal; text that is no
  // number gives 0.
  r.miscStatus = static_cast<std::uint32_t>(std::strtoul(f[5].c_str(), nullptr, 0));
  r.library = f[6];
  return r;
}

std::optional<ClassRecord> findClassWhere(auto pred) {
  for (RegistryScope scope : kLookupOrder) {
    for (const std::string &line : readLines(scope)) {
      auto r = parseClass(splitTabs(line));
      if (!r || !pred(*r)) continue;
      // Resolved against the registry the record came from, because a relative path means
      // something different in each.
      r->library = resolvedPath(r->library, scope);
      return r;
    }
  }
  return std::nullopt;
}

}  // namespace

fs::path registryFile(RegistryScope scope) {
  fs::path dir;
  if (scope == RegistryScope::System) {
    // In each of these tests a variable set to empty text counts as unset. This builds only a
    // path; the file need not exist.
    if (const char *d = std::getenv("KORVANE_SYSTEM_REGISTRY_DIR"); d && *d) dir = d;
    else if (!runtimeFolder().empty()) dir = runtimeFolder() / "registry";
    else return {};
  } else if (const char *d = std::getenv("KORVANE_REGISTRY_DIR"); d && *d) dir = d;
  else if (const char *x = std::getenv("XDG_DATA_HOME"); x && *x) dir = fs::path(x) / "Korvane" / "registry";
  else dir = fs::path(std::getenv("HOME") ? std::getenv("HOME") : ".") / ".local/share/Korvane/registry";
  return dir / "components.tsv";
}

Status registerClass(const ClassRecord &r) {
  if (!fieldOk(r.progId) || !fieldOk(r.library) || r.progId.empty()) return E_INVALIDARG;
  char misc[16];
  // Always eight digits, so 0x11 becomes "0x00000011": ten characters and the terminator, which
  // fit the buffer.
  std::snprintf(misc, sizeof misc, "0x%08X", r.miscStatus);
  std::ostringstream line;
  line << "class\t" << r.clsid.toString() << '\t' << r.progId << '\t' << r.typeLib.toString() << '\t'
       << kThreading[static_cast<int>(r.threading)] << '\t' << misc << '\t' << recordedPath(r.library);
  return replaceRecord("class", r.clsid, line.str());
}

Status unregisterClass(const Guid &clsid) { return replaceRecord("class", clsid, {}); }

Status registerTypeLib(const TypeLibRecord &r) {
  if (!fieldOk(r.name) || !fieldOk(r.library)) return E_INVALIDARG;
  std::ostringstream line;
  // Major and minor are separate numbers, so 1.10 is read back as 1 and 10, not as 1.1.
  line << "typelib\t" << r.id.toString() << '\t' << r.name << '\t' << r.major << '.' << r.minor << '\t'
       << recordedPath(r.library);
  return replaceRecord("typelib", r.id, line.str());
}

Status unregisterTypeLib(const Guid &libId) { return replaceRecord("typelib", libId, {}); }

std::optional<ClassRecord> findClass(const Guid &clsid) {
  return findClassWhere([&](const ClassRecord &r) { return r.clsid == clsid; });
}

std::optional<TypeLibRecord> findTypeLib(const Guid &libId) {
  for (RegistryScope scope : kLookupOrder) {
    for (const std::string &line : readLines(scope)) {
      const auto f = splitTabs(line);
      if (f.size() != 5 || f[0] != "typelib" || Guid::parse(f[1]) != libId) continue;
      TypeLibRecord r{libId, f[2], 0, 0, resolvedPath(f[4], scope)};
      // These stay 0 when the version text does not parse.
      unsigned major = 0, minor = 0;
      std::sscanf(f[3].c_str(), "%u.%u", &major, &minor);
      r.major = static_cast<std::uint16_t>(major);
      r.minor = static_cast<std::uint16_t>(minor);
      return r;
    }
  }
  return std::nullopt;
}

Status clsidFromProgId(std::string_view progId, Guid &clsid) {
  // The name must match exactly, including case. On failure `clsid` is left untouched.
  const auto r = findClassWhere([&](const ClassRecord &c) { return c.progId == progId; });
  if (!r) return REGDB_E_CLASSNOTREG;
  clsid = r->clsid;
  return S_OK;
}

namespace {
// One message per thread, so a failure on another thread cannot replace it.
thread_local std::string creationError;

Status failedCreation(Status s, std::string why) {
  creationError = std::move(why) + " (" + statusText(s) + ")";
  return s;
}
}  // namespace

std::string lastCreationError() { return creationError; }

Status loadClassObject(const Guid &clsid, const Guid &iid, void **out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  creationError.clear();
  const auto r = findClass(clsid);
  if (!r) return failedCreation(REGDB_E_CLASSNOTREG, "class " + clsid.toString() + " is not registered");
  // Never closed: a library that made Qt widgets must outlive them and the
  // type registrations Qt keeps for them.
  void *lib = ::dlopen(r->library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    // dlerror clears its message when read, so it is called once and kept.
    const char *why = ::dlerror();
    return failedCreation(CO_E_DLLNOTFOUND, why ? why : "cannot load " + r->library);
  }
  using GetClassObjectFn = Status (*)(const Guid &, const Guid &, void **);
  auto get = reinterpret_cast<GetClassObjectFn>(::dlsym(lib, "DllGetClassObject"));
  if (!get) return failedCreation(CO_E_ERRORINDLL, r->library + " has no DllGetClassObject");
  if (Status s = get(clsid, iid, out); failed(s))
    return failedCreation(s, r->library + " refused to give the class object");
  return S_OK;
}

Status createInstance(const Guid &clsid, const Guid &iid, void **out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  Ref<ClassFactory> factory;
  // loadClassObject has already recorded its own reason, so its status is passed on unchanged.
  if (Status s = loadClassObject(clsid, IID_ClassFactory, factory.put()); failed(s)) return s;
  if (Status s = factory->createInstance(iid, out); failed(s))
    return failedCreation(s, "the class factory refused to create an instance");
  return S_OK;
}

Status registerLibrary(const std::string &path, bool unregister, RegistryScope scope) {
  std::error_code ec;
  // The file must exist. The full path also keeps dlopen from searching its library folders for a
  // bare name.
  const fs::path full = fs::canonical(path, ec);
  if (ec) return CO_E_DLLNOTFOUND;
  // The library's constructors run inside dlopen, so its module is attached before the entry point
  // asks for its path. RTLD_NOW makes unresolved functions fail here rather than during
  // registration.
  void *lib = ::dlopen(full.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib) return CO_E_DLLNOTFOUND;
  using EntryFn = Status (*)();
  auto entry = reinterpret_cast<EntryFn>(::dlsym(lib, unregister ? "DllUnregisterServer" : "DllRegisterServer"));
  if (!entry) return CO_E_ERRORINDLL;
  // Set for the entry call only and then put back to User. The variable is shared by the whole
  // process, so no other thread may register or unregister meanwhile.
  writeScope = scope;
  const Status s = entry();
  writeScope = RegistryScope::User;
  return s;
}

}  // namespace korvane::rt
