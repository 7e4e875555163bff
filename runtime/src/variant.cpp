#include "korvane/runtime/variant.h"

#include <locale.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

namespace korvane::rt {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// A number past a double's range, in the C locale's reading: infinite
// when it is too big, 0 or next to it when it is too small.
double outOfRange(std::string_view s) {
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t{});
  return strtod_l(std::string(s).c_str(), nullptr, cLocale);
}

// A text's number: blanks around it, one optional sign, then decimal digits
// with an optional point and exponent. Not "nan", "inf" or a second sign,
// which the library parsers take. DISP_E_TYPEMISMATCH for any other text,
// DISP_E_OVERFLOW for a number too big for a double.
Status parseNumber(std::string_view s, double &out) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty() || !(std::isdigit(static_cast<unsigned char>(s.front())) || s.front() == '.'))
    return DISP_E_TYPEMISMATCH;
  double d = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
  if (end != s.data() + s.size()) return DISP_E_TYPEMISMATCH;
  if (ec == std::errc::result_out_of_range) {
    d = outOfRange(s);
    if (std::isinf(d)) return DISP_E_OVERFLOW;
  } else if (ec != std::errc()) {
    return DISP_E_TYPEMISMATCH;
  }
  out = negative ? -d : d;
  return S_OK;
}

template <class Int>
Status roundToInt(double d, Int &out) {
  const double r = std::nearbyint(d);  // halves to even under the default rounding mode
  if (!(r >= static_cast<double>(std::numeric_limits<Int>::min()) &&
        r <= static_cast<double>(std::numeric_limits<Int>::max())))
    return DISP_E_OVERFLOW;
  out = static_cast<Int>(r);
  return S_OK;
}

}  // namespace

VarType Variant::type() const {
  const std::size_t i = v_.index();
  return static_cast<VarType>(i >= kFirstRef ? i - kFirstRef + 1 : i);
}

Variant Variant::value() const {
  Variant r;
  std::visit(
      [&](const auto &x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_pointer_v<T>) r.v_ = *x;
        else r.v_ = x;
      },
      v_);
  return r;
}

Status Variant::number(double &out) const {
  const Variant val = value();
  if (auto s = std::get_if<std::string>(&val.v_)) return parseNumber(*s, out);
  out = 0;
  std::visit(
      [&](const auto &x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, bool>) out = x ? -1 : 0;
        else if constexpr (std::is_same_v<T, OleColour>) out = static_cast<std::int32_t>(x.value);
        else if constexpr (std::is_arithmetic_v<T>) out = static_cast<double>(x);
      },
      val.v_);
  return S_OK;
}

Status Variant::toBool(bool &out) const {
  if (type() == VarType::Text) {
    std::string s;
    toText(s);
    for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (s == "true" || s == "false") {
      out = s == "true";
      return S_OK;
    }
  }
  double d;
  if (Status s = number(d); failed(s)) return s;
  out = d != 0;
  return S_OK;
}

Status Variant::toInt16(std::int16_t &out) const {
  // The usual case, a 16-bit integer held by value (a grid fill sets
  // Percent so once a row), needs no conversion.
  if (const std::int16_t *v = std::get_if<std::int16_t>(&v_)) {
    out = *v;
    return S_OK;
  }
  double d;
  if (Status s = number(d); failed(s)) return s;
  return roundToInt(d, out);
}

Status Variant::toInt32(std::int32_t &out) const {
  double d;
  if (Status s = number(d); failed(s)) return s;
  return roundToInt(d, out);
}

Status Variant::toFloat(float &out) const {
  double d;
  if (Status s = number(d); failed(s)) return s;
  if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max()) return DISP_E_OVERFLOW;
  out = static_cast<float>(d);
  return S_OK;
}

Status Variant::toDouble(double &out) const { return number(out); }

Status Variant::toText(std::string &out) const {
  const Variant val = value();
  if (auto s = std::get_if<std::string>(&val.v_)) {
    out = *s;
    return S_OK;
  }
  if (auto b = std::get_if<bool>(&val.v_)) {
    out = *b ? "True" : "False";
    return S_OK;
  }
  if (val.type() == VarType::Empty) {
    out.clear();
    return S_OK;
  }
  double d;
  val.number(d);
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
  out.assign(buf, ec == std::errc() ? end : buf);
  return S_OK;
}

Status Variant::toColour(OleColour &out) const {
  double d;
  if (Status s = number(d); failed(s)) return s;
  // Either the signed or the unsigned reading of the 32 bits.
  const double r = std::nearbyint(d);
  if (!(r >= -2147483648.0 && r <= 4294967295.0)) return DISP_E_OVERFLOW;
  out.value = r < 0 ? static_cast<std::uint32_t>(static_cast<std::int32_t>(r)) : static_cast<std::uint32_t>(r);
  return S_OK;
}

Status Variant::assign(const Variant &from) {
  if (!isByRef()) {
    *this = from.value();
    return S_OK;
  }
  return std::visit(
      [&](auto &x) -> Status {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, bool *>) return from.toBool(*x);
        else if constexpr (std::is_same_v<T, std::int16_t *>) return from.toInt16(*x);
        else if constexpr (std::is_same_v<T, std::int32_t *>) return from.toInt32(*x);
        else if constexpr (std::is_same_v<T, float *>) return from.toFloat(*x);
        else if constexpr (std::is_same_v<T, double *>) return from.toDouble(*x);
        else if constexpr (std::is_same_v<T, std::string *>) return from.toText(*x);
        else if constexpr (std::is_same_v<T, OleColour *>) return from.toColour(*x);
        else return E_UNEXPECTED;  // by-value alternatives were handled above
      },
      v_);
}

bool sameValue(const Variant &a, const Variant &b) {
  const bool aText = a.type() == VarType::Text, bText = b.type() == VarType::Text;
  if (aText || bText) {
    std::string x, y;
    a.toText(x);
    b.toText(y);
    return aText && bText && x == y;
  }
  double x, y;
  a.number(x);
  b.number(y);
  return x == y;
}

}  // namespace korvane::rt
