#include "toolkit/gridsort.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "toolkit/cellstore.h"

namespace toolkit {

namespace {

uint8_t fold(uint8_t c) { return c >= 'A' && c <= 'Z' ? uint8_t(c | 0x20) : c; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The parts of a text that reads as a number.
struct NumberText {
  bool negative = false;
  std::string_view whole, fraction;  // the digits before and after the point
  std::string_view exponent;         // its digits, with their sign
  bool ok = false;
};

NumberText parseNumber(std::string_view s) {
  NumberText n;
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) n.negative = s[i++] == '-';
  const size_t wholeStart = i;
  while (i < s.size() && isDigit(s[i])) ++i;
  n.whole = s.substr(wholeStart, i - wholeStart);
  if (i < s.size() && s[i] == '.') {
    const size_t fractionStart = ++i;
    while (i < s.size() && isDigit(s[i])) ++i;
    n.fraction = s.substr(fractionStart, i - fractionStart);
  }
  if (n.whole.empty() && n.fraction.empty()) return n;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    const size_t exponentStart = ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    const size_t digits = i;
    while (i < s.size() && isDigit(s[i])) ++i;
    if (i == digits) return n;
    n.exponent = s.substr(exponentStart, i - exponentStart);
  }
  n.ok = i == s.size();
  return n;
}

// A number's value as sign, significant digits (no leading or trailing
// zeros) and the power of ten of the first of them.
struct Decimal {
  int sign = 0;  // 0 for zero
  std::string digits;
  long long power = 0;
};

Decimal toDecimal(const NumberText &n) {
  Decimal d;
  long long exponent = 0;
  for (char c : n.exponent) {
    if (isDigit(c)) exponent = std::min(exponent * 10 + (c - '0'), 1LL << 40);
  }
  if (!n.exponent.empty() && n.exponent[0] == '-') exponent = -exponent;
  d.power = exponent + (long long)n.whole.size() - 1;
  for (std::string_view part : {n.whole, n.fraction}) {
    for (char c : part) {
      if (d.digits.empty() && c == '0') {
        --d.power;
        continue;
      }
      d.digits += c;
    }
  }
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  if (!d.digits.empty()) d.sign = n.negative ? -1 : 1;
  return d;
}

// The significant digits a double keeps apart for certain, and a range of
// powers of ten well inside its normal numbers.
constexpr size_t DoubleDigits = 15;
constexpr long long DoublePowers = 290;

// What a column's non-NULL values read as.
enum class Kind { Integer, Decimal, Text };

struct Entry {
  uint64_t key;  // ordered as the values are
  uint32_t row;
  uint32_t length;  // texts: the cell's length
};

// Keys of numbers as unsigned integers in the order of their values.
uint64_t integerKey(int64_t v) { return uint64_t(v) ^ (uint64_t(1) << 63); }
uint64_t doubleKey(double v) {
  if (v == 0) v = 0;  // -0 and 0 are one value
  const uint64_t bits = std::bit_cast<uint64_t>(v);
  return bits >> 63 ? ~bits : bits | (uint64_t(1) << 63);
}
// The first eight bytes of a text, folded, the first the highest.
uint64_t textKey(std::string_view s) {
  uint64_t key = 0;
  for (size_t i = 0; i < 8; ++i) key = key << 8 | (i < s.size() ? fold(uint8_t(s[i])) : 0);
  return key;
}

bool parseInteger(std::string_view s, int64_t &v) {
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), v);
  return error == std::errc() && end == s.data() + s.size();
}

double parseDouble(std::string_view s) {
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  double v = 0;
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (error == std::errc::result_out_of_range) {  // beyond the doubles: as far out as they go
    const bool negative = s[0] == '-';
    const bool tiny = toDecimal(parseNumber(s)).power < 0;
    v = tiny ? 0.0 : negative ? -HUGE_VAL : HUGE_VAL;
  }
  return v;
}

// Walks the column's cells: `f(row, cell, null)`.
template <class F>
void forEachCell(const CellColumn *column, uint32_t rows, F f) {
  if (!column) {
    for (uint32_t r = 0; r < rows; ++r) f(r, std::string_view(), false);
    return;
  }
  CellColumn::Cursor cursor(*column, 0);
  for (uint32_t r = 0; r < rows; ++r) {
    const std::string_view cell = cursor.next();
    f(r, cell, column->isNull(r));
  }
}

// The kind of the column, and whether doubles keep its values apart.
Kind classify(const CellColumn *column, uint32_t rows, bool &exactDoubles) {
  Kind kind = Kind::Integer;
  exactDoubles = true;
  if (!column) return rows ? Kind::Text : kind;
  CellColumn::Cursor cursor(*column, 0);
  for (uint32_t r = 0; r < rows; ++r) {
    const std::string_view cell = cursor.next();
    if (column->isNull(r)) continue;
    int64_t integer;
    if (parseInteger(cell, integer)) {
      exactDoubles = exactDoubles && (integer < 0 ? -(integer + 1) : integer) < 1'000'000'000'000'000;
      continue;
    }
    const NumberText n = parseNumber(cell);
    if (!n.ok) return Kind::Text;
    kind = Kind::Decimal;
    if (exactDoubles) {
      const Decimal d = toDecimal(n);
      exactDoubles = d.digits.size() <= DoubleDigits && d.power > -DoublePowers && d.power < DoublePowers;
    }
  }
  return kind;
}

template <class Tie>
void sortEntries(std::vector<Entry> &entries, bool descending, Tie tie) {
  if (descending) {
    std::sort(entries.begin(), entries.end(), [&](const Entry &a, const Entry &b) {
      if (a.key != b.key) return a.key > b.key;
      if (const int c = tie(a, b)) return c > 0;
      return a.row < b.row;
    });
  } else {
    std::sort(entries.begin(), entries.end(), [&](const Entry &a, const Entry &b) {
      if (a.key != b.key) return a.key < b.key;
      if (const int c = tie(a, b)) return c < 0;
      return a.row < b.row;
    });
  }
}

}  // namespace

bool readsAsNumber(std::string_view text) { return parseNumber(text).ok; }

int compareNumbers(std::string_view a, std::string_view b) {
  const Decimal x = toDecimal(parseNumber(a)), y = toDecimal(parseNumber(b));
  if (x.sign != y.sign) return x.sign < y.sign ? -1 : 1;
  if (x.sign == 0) return 0;
  int magnitude = x.power != y.power ? (x.power < y.power ? -1 : 1) : x.digits.compare(y.digits);
  magnitude = magnitude < 0 ? -1 : magnitude > 0;
  return x.sign * magnitude;
}

int compareFolded(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const uint8_t x = fold(uint8_t(a[i])), y = fold(uint8_t(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

std::vector<uint32_t> sortedRows(const CellColumn *column, uint32_t rows, bool descending) {
  bool exactDoubles;
  const Kind kind = classify(column, rows, exactDoubles);

  std::vector<uint32_t> nulls;
  std::vector<Entry> entries;
  entries.reserve(rows);
  forEachCell(column, rows, [&](uint32_t row, std::string_view cell, bool null) {
    if (null) return nulls.push_back(row);
    uint64_t key;
    if (kind == Kind::Integer) {
      int64_t v = 0;
      parseInteger(cell, v);
      key = integerKey(v);
    } else if (kind == Kind::Decimal) {
      key = doubleKey(parseDouble(cell));
    } else {
      key = textKey(cell);
    }
    entries.push_back({key, row, uint32_t(std::min<size_t>(cell.size(), UINT32_MAX))});
  });

  const auto cell = [&](uint32_t row) { return column && row < column->size() ? column->at(row) : std::string_view(); };
  if (kind == Kind::Text) {
    // Equal first eight bytes: two texts that both end there are ordered
    // by length (the shorter is the other's start); otherwise in full.
    sortEntries(entries, descending, [&](const Entry &a, const Entry &b) {
      if (a.length <= 8 && b.length <= 8) return a.length == b.length ? 0 : a.length < b.length ? -1 : 1;
      return compareFolded(cell(a.row), cell(b.row));
    });
  } else if (kind == Kind::Decimal && !exactDoubles) {
    sortEntries(entries, descending,
                [&](const Entry &a, const Entry &b) { return compareNumbers(cell(a.row), cell(b.row)); });
  } else {
    sortEntries(entries, descending, [](const Entry &, const Entry &) { return 0; });
  }

  std::vector<uint32_t> order;
  order.reserve(rows);
  if (!descending) order = nulls;
  for (const Entry &e : entries) order.push_back(e.row);
  if (descending) order.insert(order.end(), nulls.begin(), nulls.end());
  return order;
}

}  // namespace toolkit
