/*
 * Implements a component library's entry points over its project record. Attaching records the
 * library's file path, which registerServer later writes into the type library and class records.
 * For creation, getClassObject wraps a matching class registration in a factory, which calls the
 * registration's create function. Factories and server locks raise the module's count, and
 * canUnloadNow reads it.
 */
#include "korvane/runtime/module.h"

#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>

#include "korvane/runtime/registry.h"

namespace korvane::rt {
namespace {

// Attached modules and the files they were loaded from.
struct Attached {
  std::mutex mutex;
  std::map<const Module *, std::string> paths;
};
Attached &attached() {
  static Attached *a = new Attached;  // outlives every library's detach at exit
  return *a;
}

// Made per DllGetClassObject call; keeps its library in use while it lives.
class Factory final : public ClassFactory {
public:
  // Keeps references to both arguments, so they must outlive the factory. The lock taken here is
  // paired with the unlock in the destructor.
  Factory(Module &module, const ClassRegistration &reg) : module_(module), reg_(reg) { module_.lock(); }

  Status queryInterface(const Guid &iid, void **out) override {
    if (!out) return E_POINTER;
    if (iid != IID_Unknown && iid != IID_ClassFactory) {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    addRef();
    *out = static_cast<ClassFactory *>(this);
    return S_OK;
  }
  std::uint32_t addRef() override { return ++refs_; }
  std::uint32_t release() override {
    // The count is kept in a local because refs_ no longer exists after the delete.
    const std::uint32_t n = --refs_;
    if (n == 0) delete this;
    return n;
  }

  Status createInstance(const Guid &iid, void **out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    Unknown *object = nullptr;
    if (Status s = reg_.create(module_, &object); failed(s)) return s;
    // On success the object holds two references, and the release below leaves the caller's one.
    // If the interface is refused, that release drops the only one made here.
    const Status s = object->queryInterface(iid, out);
    object->release();
    return s;
  }
  Status lockServer(bool lock) override {
    lock ? module_.lock() : module_.unlock();
    return S_OK;
  }

private:
  // Private, so a factory can end only through release().
  ~Factory() { module_.unlock(); }
  Module &module_;
  const ClassRegistration &reg_;
  std::atomic<std::uint32_t> refs_{1};
};

}  // namespace

QImage toolboxImage(const ToolboxBitmap &bitmap) {
  const int h = static_cast<int>(bitmap.rows.size());
  // The first row sets the width, so every other row must be at least as long.
  const int w = h ? static_cast<int>(std::strlen(bitmap.rows[0])) : 0;
  QImage img(w, h, QImage::Format_Indexed8);
  QList<QRgb> table;
  // The palette entries carry no alpha, so each is made opaque.
  for (std::uint32_t c : bitmap.palette) table.append(0xFF000000u | c);
  img.setColorTable(table);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const char c = bitmap.rows[y][x];
      // Letters must be upper case: '7' gives 7 and 'B' gives 11.
      img.setPixel(x, y, c <= '9' ? c - '0' : c - 'A' + 10);
    }
  }
  return img;
}

const Resource *findResource(const Project &project, std::string_view type, int id) {
  for (const Resource &r : project.resources)
    if (type == r.type && r.id == id) return &r;
  return nullptr;
}

void moduleAttach(Module &module) {
  Dl_info info{};
  std::string path;
  // dladdr names the shared object that contains this address, so the module must be a static
  // object inside its library, not on the heap. On failure the path stays empty, which
  // registerServer refuses.
  if (::dladdr(&module, &info) && info.dli_fname) {
    std::error_code ec;
    path = std::filesystem::absolute(info.dli_fname, ec).string();
  }
  std::lock_guard lock(attached().mutex);
  attached().paths[&module] = path;
}

void moduleDetach(Module &module) {
  std::lock_guard lock(attached().mutex);
  attached().paths.erase(&module);
}

std::string modulePath(const Module &module) {
  std::lock_guard lock(attached().mutex);
  auto it = attached().paths.find(&module);
  return it != attached().paths.end() ? it->second : std::string();
}

Status registerServer(Module &module) {
  // This needs moduleAttach to have run. Registration stops at the first failure, and records
  // already written stay.
  const std::string path = modulePath(module);
  if (path.empty()) return E_UNEXPECTED;
  const Project &p = module.project();
  const TypeLibDesc &lib = *p.typeLib;
  if (failed(registerTypeLib({lib.id, lib.name, lib.major, lib.minor, path}))) return SELFREG_E_TYPELIB;
  for (const ClassRegistration &c : p.classes) {
    const ClassRecord record{c.cls->clsid, c.progId, lib.id, c.threading, c.miscStatus, path};
    if (failed(registerClass(record))) return SELFREG_E_CLASS;
  }
  return S_OK;
}

Status unregisterServer(Module &module) {
  const Project &p = module.project();
  // Unregistering carries on after a failure so that the remaining records still go. A type
  // library failure replaces a class failure in the result.
  Status result = S_OK;
  for (const ClassRegistration &c : p.classes)
    if (failed(unregisterClass(c.cls->clsid))) result = SELFREG_E_CLASS;
  if (failed(unregisterTypeLib(p.typeLib->id))) result = SELFREG_E_TYPELIB;
  return result;
}

Status getClassObject(Module &module, const Guid &clsid, const Guid &iid, void **out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  for (const ClassRegistration &c : module.project().classes) {
    if (c.cls->clsid != clsid) continue;
    // The factory starts with one reference. A granted interface makes it two and the release
    // leaves one for the caller; a refused one lets the release delete the factory and drop its
    // module lock.
    auto *factory = new Factory(module, c);
    const Status s = factory->queryInterface(iid, out);
    factory->release();
    return s;
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

Status canUnloadNow(const Module &module) { return module.locks() == 0 ? S_OK : S_FALSE; }

}  // namespace korvane::rt
