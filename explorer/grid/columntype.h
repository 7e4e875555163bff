// What the server said of a result's column, and what the grid makes of
// it: how its values sort, align, save and show whole.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace toolkit {

enum class ColumnKind : uint8_t {
  Unknown,  // no type told (a grid filled without one): sorted as its values read
  Number,   // integers, decimals, floating point, years: by value, right-aligned
  Time,     // dates, times, date-times, timestamps: in time order
  Text,     // character strings: by text, ASCII letters folded
  Bytes,    // binary strings, BLOBs, BIT: by their bytes; hex in a CSV and the viewer
};

// The kind of a column of the type code, flags and character set number
// that the bridge reports (Q_fnFieldType, Q_fnFieldFlags,
// Q_fnFieldCharset); a type of -1 (none told) is Unknown.
ColumnKind columnKind(int32_t type, int32_t flags, int32_t charset);

// A value of a column of bytes as text, the way the grid shows, copies and
// saves it: "0x" and two upper-case hex digits a byte (0x00FF); nothing
// for no bytes.
void appendHexText(std::string &out, std::string_view bytes);

}  // namespace toolkit
