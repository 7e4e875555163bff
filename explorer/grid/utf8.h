// UTF-8 as the grid reads it: strictly, code point by code point. The one
// decoder of find and of the CSV writer's test for text.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace toolkit {

// What a malformed byte reads as: equal to no character, U+FFFD included.
inline constexpr char32_t InvalidUtf8 = 0xFFFFFFFF;

// The next code point of UTF-8 text at `i`. A byte that does not start a
// well-formed sequence (a stray continuation byte, a lead byte without its
// continuation bytes, an overlong form, a surrogate, a code point past
// U+10FFFF) reads as InvalidUtf8 and counts one byte.
inline char32_t decodeUtf8(std::string_view s, size_t &i) {
  const uint8_t b = uint8_t(s[i]);
  if (b < 0x80) return ++i, b;
  const int extra = (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
  if (extra < 0 || i + size_t(extra) >= s.size()) return ++i, InvalidUtf8;
  char32_t c = b & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    const uint8_t next = uint8_t(s[i + size_t(k)]);
    if ((next & 0xC0) != 0x80) return ++i, InvalidUtf8;
    c = c << 6 | (next & 0x3F);
  }
  static constexpr char32_t Least[] = {0, 0x80, 0x800, 0x10000};  // the shortest form's least value
  if (c < Least[extra] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return ++i, InvalidUtf8;
  i += size_t(extra) + 1;
  return c;
}

// Whether `s` holds a byte of 0x80 or more; eight bytes at a time.
inline bool hasNonAscii(std::string_view s) {
  size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, s.data() + i, 8);
    if (word & 0x8080808080808080) return true;
  }
  for (; i < s.size(); ++i)
    if (uint8_t(s[i]) >= 0x80) return true;
  return false;
}

// Whether `s` is well-formed UTF-8 throughout (a zero byte is U+0000).
inline bool isUtf8(std::string_view s) {
  if (!hasNonAscii(s)) return true;
  for (size_t i = 0; i < s.size();)
    if (decodeUtf8(s, i) == InvalidUtf8) return false;
  return true;
}

}  // namespace toolkit
