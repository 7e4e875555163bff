#include "grid/columntype.h"

namespace toolkit {

namespace {
// The client library's type codes (enum_field_types), as the bridge passes
// them on; the grid itself does not include the client library.
enum : int32_t {
  Decimal = 0, Tiny = 1, Short = 2, Long = 3, Float = 4, Double = 5, Timestamp = 7, LongLong = 8, Int24 = 9,
  Date = 10, Time = 11, DateTime = 12, Year = 13, NewDate = 14, VarChar = 15, Bit = 16, Timestamp2 = 17,
  DateTime2 = 18, Time2 = 19, NewDecimal = 246, TinyBlob = 249, MediumBlob = 250, LongBlob = 251, Blob = 252,
  VarString = 253, String = 254, Geometry = 255,
};
constexpr int32_t BinaryCharset = 63;  // bytes, no text (numbers and dates come in it too)
}  // namespace

void appendHexText(std::string &out, std::string_view bytes) {
  if (bytes.empty()) return;
  static constexpr char Digits[] = "0123456789ABCDEF";
  const size_t at = out.size();
  out.resize(at + 2 + 2 * bytes.size());
  char *p = out.data() + at;
  *p++ = '0';
  *p++ = 'x';
  for (const char c : bytes) {
    *p++ = Digits[uint8_t(c) >> 4];
    *p++ = Digits[uint8_t(c) & 15];
  }
}

ColumnKind columnKind(int32_t type, int32_t, int32_t charset) {
  switch (type) {
    case Decimal: case NewDecimal: case Tiny: case Short: case Int24: case Long: case LongLong: case Float:
    case Double: case Year:
      return ColumnKind::Number;
    case Date: case NewDate: case Time: case Time2: case DateTime: case DateTime2: case Timestamp: case Timestamp2:
      return ColumnKind::Time;
    case Bit: case Geometry:
      return ColumnKind::Bytes;
    case VarChar: case VarString: case String: case TinyBlob: case MediumBlob: case LongBlob: case Blob:
      return charset == BinaryCharset ? ColumnKind::Bytes : ColumnKind::Text;
    case -1:
      return ColumnKind::Unknown;
    default:  // ENUM, SET, JSON and the like come as texts
      return ColumnKind::Text;
  }
}

}  // namespace toolkit
