// The value that crosses dispatch calls, events and property bags.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "korvane/runtime/com.h"

namespace korvane::rt {

// Automation colour: 0x00BBGGRR for a plain colour (lowest byte red); with
// the top bit set, the low bits name a system colour.
struct OleColour {
  std::uint32_t value = 0;
  friend constexpr bool operator==(OleColour, OleColour) = default;
};
inline constexpr Guid TYPEID_OleColour = guid("{66504301-BE0F-101A-8BBB-00AA00300CAB}");

enum class VarType : std::uint8_t { Empty, Bool, Int16, Int32, Float, Double, Text, Colour };

// Holds one value of a VarType, or refers to a caller's variable of that
// type (by reference: an event handler writes back through it).
// Conversions follow automation rules: true is -1 as a number, any
// non-zero number is true, fractions round half to even, a value outside
// the target range is DISP_E_OVERFLOW, text that is not a number
// DISP_E_TYPEMISMATCH.
class Variant {
public:
  Variant() = default;
  Variant(bool v) : v_(v) {}
  Variant(std::int16_t v) : v_(v) {}
  Variant(std::int32_t v) : v_(v) {}
  Variant(float v) : v_(v) {}
  Variant(double v) : v_(v) {}
  Variant(std::string v) : v_(std::move(v)) {}
  Variant(const char *v) : v_(std::string(v)) {}
  Variant(OleColour v) : v_(v) {}

  template <class T>
  static Variant byRef(T &target) {
    Variant r;
    r.v_ = &target;
    return r;
  }

  VarType type() const;
  bool isByRef() const { return v_.index() >= kFirstRef; }
  // The referred-to variable when this refers to a T, else nullptr.
  template <class T>
  T *target() const {
    auto p = std::get_if<T *>(&v_);
    return p ? *p : nullptr;
  }
  // A by-value copy of what is held or referred to.
  Variant value() const;

  Status toBool(bool &out) const;
  Status toInt16(std::int16_t &out) const;
  Status toInt32(std::int32_t &out) const;
  Status toFloat(float &out) const;
  Status toDouble(double &out) const;
  Status toText(std::string &out) const;
  Status toColour(OleColour &out) const;

  // By reference: converts `from` to the referred type and stores it there.
  // By value: becomes a copy of `from`'s value.
  Status assign(const Variant &from);

  // Same value: numbers (booleans and colours included) compare as
  // numbers, texts as texts; a number never equals a text.
  friend bool sameValue(const Variant &a, const Variant &b);

private:
  // The value as a number: texts that read as one, everything else but
  // texts directly (Empty is 0).
  Status number(double &out) const;

  using Storage = std::variant<std::monostate, bool, std::int16_t, std::int32_t, float, double, std::string, OleColour,
                               bool *, std::int16_t *, std::int32_t *, float *, double *, std::string *, OleColour *>;
  static constexpr std::size_t kFirstRef = 8;
  Storage v_;
};

}  // namespace korvane::rt
