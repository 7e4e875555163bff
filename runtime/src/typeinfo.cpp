/*
 * Searches an interface's members in their listed order, by id and kind or by name, and checks a
 * call's argument count before any argument is converted.
 */
#include "korvane/runtime/typeinfo.h"

#include <algorithm>
#include <cctype>

namespace korvane::rt {

// The result points into desc.members and lasts no longer than that element.
const MemberDesc *findMember(const InterfaceDesc &desc, MemberId id, InvokeKind kind) {
  for (const MemberDesc &m : desc.members)
    if (m.id == id && m.kind == kind) return &m;
  return nullptr;
}

// Case is ignored byte by byte; the first match wins, and id stays unwritten without one.
Status memberIdOfName(const InterfaceDesc &desc, std::string_view name, MemberId &id) {
  auto same = [](std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
      return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
  };
  for (const MemberDesc &m : desc.members) {
    if (same(m.name, name)) {
      id = m.id;
      return S_OK;
    }
  }
  return DISP_E_UNKNOWNNAME;
}

Status checkCall(const InterfaceDesc &desc, MemberId id, InvokeKind kind, std::size_t argCount) {
  const MemberDesc *m = findMember(desc, id, kind);
  if (!m) return DISP_E_MEMBERNOTFOUND;
  return argCount == m->params.size() ? S_OK : DISP_E_BADPARAMCOUNT;
}

}  // namespace korvane::rt
