// A component library's side of the runtime: the project record a library
// carries, its module state, and the work behind its entry points.
//
// A component library exports, as extern "C":
//   Status DllRegisterServer();            -> registerServer(module)
//   Status DllUnregisterServer();          -> unregisterServer(module)
//   Status DllGetClassObject(const Guid &clsid, const Guid &iid, void **out)
//                                          -> getClassObject(module, ...)
//   Status DllCanUnloadNow();              -> canUnloadNow(module)
//   const Project *KorvaneGetProject();    the record below, for readers
// and hands its ELF constructor and destructor to moduleAttach/moduleDetach.
#pragma once

#include <QImage>
#include <atomic>
#include <cstdint>
#include <span>
#include <string>

#include "korvane/runtime/com.h"
#include "korvane/runtime/typeinfo.h"

namespace korvane::rt {

class Module;

enum class ThreadingModel : std::uint8_t { Apartment, Free, Both };

// How one class of a library is registered and made.
struct ClassRegistration {
  const ClassDesc *cls;
  const char *progId;
  std::uint32_t miscStatus;
  std::uint16_t toolboxBitmapId;
  ThreadingModel threading;
  // A new instance holding one reference, for the class's default interface.
  Status (*create)(Module &module, Unknown **out);
};

// A library resource: a named type, a numeric id, its bytes.
struct Resource {
  const char *type;
  int id;
  std::span<const std::uint8_t> data;
};

// A 16-colour image: 0x00RRGGBB palette entries, one hex digit (a palette
// index) per pixel, one string per row.
struct ToolboxBitmap {
  int id;
  std::span<const std::uint32_t, 16> palette;
  std::span<const char *const> rows;
};
QImage toolboxImage(const ToolboxBitmap &bitmap);

struct VersionRecord {
  const char *productName;
  const char *internalName;
  const char *fileVersion;
  const char *productVersion;
  std::uint16_t fileVersionNumber[4];
  std::uint16_t productVersionNumber[4];
  std::uint16_t language;  // 0x0409 US English
  std::uint16_t codePage;  // 1200 Unicode
  bool selfRegister;       // the library registers itself
};

struct Project {
  const char *name;
  const char *description;
  const char *helpDir;
  const TypeLibDesc *typeLib;
  std::uint32_t registrationLcid;
  std::span<const ClassRegistration> classes;
  std::span<const Resource> resources;
  const ToolboxBitmap *toolbox;
  const VersionRecord *version;
};
using GetProjectFn = const Project *(*)();

const Resource *findResource(const Project &project, std::string_view type, int id);

// Per-library state: its project record and how many objects (instances,
// class factories, server locks) keep it in use.
class Module {
public:
  constexpr explicit Module(const Project &project) : project_(project) {}
  Module(const Module &) = delete;
  Module &operator=(const Module &) = delete;

  const Project &project() const { return project_; }
  void lock() { locks_.fetch_add(1, std::memory_order_relaxed); }
  void unlock() { locks_.fetch_sub(1, std::memory_order_acq_rel); }
  long locks() const { return locks_.load(std::memory_order_acquire); }

private:
  const Project &project_;
  std::atomic<long> locks_{0};
};

// The library entry routine: attach records where the library was loaded
// from (registration writes that path); detach forgets it.
void moduleAttach(Module &module);
void moduleDetach(Module &module);
// Where an attached module's library file is; empty when not attached.
std::string modulePath(const Module &module);

Status registerServer(Module &module);
Status unregisterServer(Module &module);
Status getClassObject(Module &module, const Guid &clsid, const Guid &iid, void **out);
// S_OK when nothing keeps the library in use, S_FALSE otherwise.
Status canUnloadNow(const Module &module);

}  // namespace korvane::rt
