// Type descriptions (what a type library carries) and the dispatch
// interface that calls members by member id.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "korvane/runtime/com.h"
#include "korvane/runtime/variant.h"

namespace korvane::rt {

using MemberId = std::int32_t;

enum class InvokeKind : std::uint8_t { Method = 1, Get = 2, Set = 4 };

// Type flags of interfaces and classes, and library flags.
namespace typeflags {
constexpr std::uint32_t CanCreate = 0x2;
constexpr std::uint32_t Hidden = 0x10;
constexpr std::uint32_t Control = 0x20;
constexpr std::uint32_t Dual = 0x40;
constexpr std::uint32_t NonExtensible = 0x80;
constexpr std::uint32_t OleAutomation = 0x100;
constexpr std::uint32_t Dispatchable = 0x1000;
}  // namespace typeflags
namespace libflags {
constexpr std::uint32_t Control = 0x2;
}
enum class SysKind : std::uint8_t { Win16, Win32, Mac, Win64 };

struct ParamDesc {
  const char *name;
  VarType type;
  bool byRef;
};

// One row of an interface: a method, or one accessor of a property (a
// property has a Get row and a Set row under the same member id).
struct MemberDesc {
  MemberId id;
  InvokeKind kind;
  const char *name;
  VarType result;  // the value a Get returns; Empty otherwise
  std::span<const ParamDesc> params;
  const char *help;
};

struct InterfaceDesc {
  const char *name;
  Guid iid;
  std::uint32_t flags;  // typeflags
  std::span<const MemberDesc> members;
};

struct ClassDesc {
  const char *name;
  Guid clsid;
  std::uint32_t flags;  // typeflags
  const InterfaceDesc *defaultInterface;
  const InterfaceDesc *defaultSource;  // the event interface
};

struct ImportDesc {
  const char *name;
  Guid id;
  std::uint16_t major, minor;
};

struct TypeLibDesc {
  const char *name;
  const char *help;
  Guid id;
  std::uint16_t major, minor;
  std::uint32_t lcid;
  std::uint32_t flags;  // libflags
  SysKind sysKind;
  std::span<const ImportDesc> imports;
  std::span<const InterfaceDesc *const> interfaces;
  std::span<const ClassDesc> classes;
};

// The row for (id, kind), or nullptr.
const MemberDesc *findMember(const InterfaceDesc &desc, MemberId id, InvokeKind kind);
// Member id of a member name, compared without regard to case.
Status memberIdOfName(const InterfaceDesc &desc, std::string_view name, MemberId &id);
// Checks a dispatch call against the description: DISP_E_MEMBERNOTFOUND
// when there is no such row, DISP_E_BADPARAMCOUNT for a wrong argument count.
Status checkCall(const InterfaceDesc &desc, MemberId id, InvokeKind kind, std::size_t argCount);

// Late-bound calls. Arguments come in declaration order; a Set takes its
// new value as the one argument; a Get hands its value back in `result`
// (which may be null when the caller does not want it).
class Dispatch : public Unknown {
public:
  virtual const InterfaceDesc &typeInfo() = 0;
  virtual Status memberIdOfName(std::string_view name, MemberId &id) = 0;
  virtual Status invoke(MemberId id, InvokeKind kind, std::span<Variant> args, Variant *result) = 0;

protected:
  ~Dispatch() = default;
};
inline constexpr Guid IID_Dispatch = guid("{00020400-0000-0000-C000-000000000046}");

}  // namespace korvane::rt
