// Tondra's public identities: the ProgressBar2 class, its interfaces, and
// the member ids a host calls and receives. Hosts create the class through
// the component runtime (korvane/runtime/host.h); they need not link Tondra.
#pragma once

#include <cstdint>

#include "korvane/runtime/com.h"
#include "korvane/runtime/typeinfo.h"
#include "korvane/runtime/variant.h"

namespace tondra {

namespace rt = korvane::rt;

inline constexpr rt::Guid LIBID_Tondra = rt::guid("{B738920B-3B91-11D2-A76D-D06B47C10101}");
inline constexpr rt::Guid CLSID_ProgressBar2 = rt::guid("{B7389307-3B91-11D2-A76D-D06B47C10101}");
inline constexpr rt::Guid IID_ProgressBar2 = rt::guid("{1A4FFBF5-49D8-11D4-8EB8-881CD60D4D23}");
inline constexpr rt::Guid DIID_ProgressBar2Events = rt::guid("{1A4FFBF6-49D8-11D4-8EB8-881CD60D4D23}");
inline constexpr const char *kProgId = "Tondra.ProgressBar2";

// Members of _ProgressBar2.
namespace member {
constexpr rt::MemberId BarColour = 0x68030000;
constexpr rt::MemberId Percent = 0x68030001;
constexpr rt::MemberId Enabled = 0x68030002;
constexpr rt::MemberId Refresh = 0x60030005;
}  // namespace member

// Events of __ProgressBar2; every argument is by reference.
namespace event {
constexpr rt::MemberId Click = 1;
constexpr rt::MemberId DblClick = 2;
constexpr rt::MemberId KeyDown = 3;    // KeyCode, Shift (int16)
constexpr rt::MemberId KeyPress = 4;   // KeyAscii (int16)
constexpr rt::MemberId KeyUp = 5;      // KeyCode, Shift (int16)
constexpr rt::MemberId MouseDown = 6;  // Button, Shift (int16), X, Y (float, twips)
constexpr rt::MemberId MouseMove = 7;
constexpr rt::MemberId MouseUp = 8;
}  // namespace event

// _ProgressBar2 in its table-of-functions form (the dual interface).
class ProgressBar2Interface : public rt::Dispatch {
public:
  virtual rt::Status getEnabled(bool *value) = 0;
  virtual rt::Status putEnabled(bool value) = 0;
  virtual rt::Status refresh() = 0;
  virtual rt::Status getPercent(std::int16_t *value) = 0;
  virtual rt::Status putPercent(std::int16_t value) = 0;
  virtual rt::Status getBarColour(rt::OleColour *value) = 0;
  virtual rt::Status putBarColour(rt::OleColour value) = 0;

protected:
  ~ProgressBar2Interface() = default;
};

}  // namespace tondra
