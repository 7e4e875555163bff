#include "grid/gridsort.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include "grid/cellstore.h"
#include "grid/rowranges.h"

namespace toolkit {

namespace {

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
  for (std::string_view digits : {n.whole, n.fraction}) {
    for (char c : digits) {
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

// A number a double holds apart from every other for certain: at most 15
// digits (DBL_DIG), and a power of ten well inside the normal doubles.
bool fitsDouble(const NumberText &n) {
  if (n.whole.size() + n.fraction.size() > 15 || n.exponent.size() > 4) return false;
  int exponent = 0;
  for (char c : n.exponent) exponent = isDigit(c) ? exponent * 10 + (c - '0') : exponent;
  return exponent < 250;
}


// A row to sort: a key ordered as the values are (for a text, eight of its
// folded bytes), and the cell itself, for what the key leaves equal.
struct Item {
  uint64_t key;
  uint32_t row;
  uint32_t length;
  const char *text;
  std::string_view cell() const { return {text, length}; }
};

// Keys of numbers as unsigned integers in the order of their values.
uint64_t integerKey(int64_t v) { return uint64_t(v) ^ (uint64_t(1) << 63); }
uint64_t doubleKey(double v) {
  if (v == 0) v = 0;  // -0 and 0 are one value
  const uint64_t bits = std::bit_cast<uint64_t>(v);
  return bits >> 63 ? ~bits : bits | (uint64_t(1) << 63);
}
// Bytes [offset, offset + 8) of a text, folded or not, the first the
// highest; zeros past its end.
uint64_t textKey(std::string_view s, size_t offset, bool fold) {
  uint64_t key = 0;
  for (size_t i = offset; i < offset + 8; ++i) {
    const uint8_t b = i < s.size() ? uint8_t(s[i]) : 0;
    key = key << 8 | (fold ? foldAscii(b) : b);
  }
  return key;
}

}  // namespace

// A sign is taken only before a digit: "+-5" is no integer.
bool parseInteger(std::string_view s, int64_t &v) {
  if (s.size() > 1 && s[0] == '+' && isDigit(s[1])) s.remove_prefix(1);
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), v);
  return error == std::errc() && end == s.data() + s.size();
}

bool parseDuration(std::string_view s, int64_t &micros) {
  const bool negative = !s.empty() && s[0] == '-';
  if (negative) s.remove_prefix(1);
  int64_t parts[3] = {0, 0, 0};
  for (int p = 0; p < 3; ++p) {
    size_t i = 0;
    while (i < s.size() && isDigit(s[i]) && i < 9) parts[p] = parts[p] * 10 + (s[i++] - '0');
    if (i == 0) return false;
    s.remove_prefix(i);
    if (p < 2) {
      if (s.empty() || s[0] != ':') return false;
      s.remove_prefix(1);
    }
  }
  int64_t fraction = 0;
  if (!s.empty() && s[0] == '.') {
    s.remove_prefix(1);
    int digits = 0;
    for (; !s.empty() && isDigit(s[0]); s.remove_prefix(1))
      if (digits < 6) fraction = fraction * 10 + (s[0] - '0'), ++digits;
    for (; digits < 6; ++digits) fraction *= 10;
  }
  if (!s.empty()) return false;
  micros = ((parts[0] * 60 + parts[1]) * 60 + parts[2]) * 1'000'000 + fraction;
  if (negative) micros = -micros;
  return true;
}

namespace {

// A Time column of TIMEs is sorted by their lengths; one of dates or
// date-times by their digits, which is time order. The ranges of rows are
// read on a few threads; one that finds a date stops the others.
bool allDurations(const CellColumn &column, uint32_t rows) {
  std::atomic<bool> dates{false};
  overRanges(rows, [&](uint32_t first, uint32_t last) {
    CellColumn::Cursor cursor(column, first);
    int64_t micros;
    for (uint32_t r = first; r < last && !dates.load(std::memory_order_relaxed); ++r) {
      const std::string_view cell = cursor.next();
      if (!column.isNull(r) && !parseDuration(cell, micros)) dates = true;
    }
  });
  return !dates;
}

double parseDouble(std::string_view s) {
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  double v = 0;
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (error == std::errc::result_out_of_range) {  // beyond the doubles: as far out as they go
    const bool tiny = toDecimal(parseNumber(s)).power < 0;
    v = tiny ? 0.0 : s[0] == '-' ? -HUGE_VAL : HUGE_VAL;
  }
  return v;
}

// The order of a column of numbers, and whether doubles keep its values
// apart; Texts when one of them does not read as a number. The ranges of
// rows are read on a few threads; one that finds a text stops the others.
ValueOrder classify(const CellColumn &column, uint32_t rows, bool &exactDoubles) {
  std::atomic<bool> texts{false}, numbers{false}, inexact{false};
  overRanges(rows, [&](uint32_t first, uint32_t last) {
    bool rangeNumbers = false, rangeExact = true;
    CellColumn::Cursor cursor(column, first);
    for (uint32_t r = first; r < last && !texts.load(std::memory_order_relaxed); ++r) {
      const std::string_view cell = cursor.next();
      if (column.isNull(r)) continue;
      int64_t integer;
      if (parseInteger(cell, integer)) {
        rangeExact = rangeExact && (integer < 0 ? -(integer + 1) : integer) < 1'000'000'000'000'000;
        continue;
      }
      const NumberText n = parseNumber(cell);
      if (!n.ok) {
        texts = true;
        return;
      }
      rangeNumbers = true;
      rangeExact = rangeExact && fitsDouble(n);
    }
    if (rangeNumbers) numbers = true;
    if (!rangeExact) inexact = true;
  });
  exactDoubles = !inexact;
  if (texts) return ValueOrder::Texts;
  return numbers ? ValueOrder::Numbers : ValueOrder::Integers;
}

// Equal keys: `tie` (<0, 0, >0) and then the stored order, in both
// directions.
template <class Tie>
void sortItems(Item *first, Item *last, bool descending, Tie tie) {
  std::sort(first, last, [&](const Item &a, const Item &b) {
    if (a.key != b.key) return (a.key < b.key) != descending;
    if (const int c = tie(a, b)) return (c < 0) != descending;
    return a.row < b.row;
  });
}

// Orders items that come in stored order (or in stored order wherever
// they are equal so far) by key and then by `rank` (a byte), keeping their
// order where both are equal: a radix sort, a byte a pass, least
// significant first, passes over a byte that all share skipped. A few
// items go through sortItems instead.
template <class Rank>
void sortByKey(Item *first, Item *last, bool descending, Rank rank, std::vector<Item> &scratch) {
  const size_t n = size_t(last - first);
  if (n < 256) {
    return sortItems(first, last, descending, [&](const Item &a, const Item &b) { return int(rank(a)) - rank(b); });
  }
  scratch.resize(n);
  const auto digit = [&](const Item &i, int pass) {
    const uint8_t d = pass == 0 ? rank(i) : uint8_t(i.key >> (8 * (pass - 1)));
    return descending ? uint8_t(255 - d) : d;
  };
  static thread_local size_t count[9][256];
  std::memset(count, 0, sizeof count);
  for (const Item *i = first; i != last; ++i) {
    ++count[0][digit(*i, 0)];
    for (int pass = 1; pass < 9; ++pass) ++count[pass][digit(*i, pass)];
  }
  Item *from = first, *to = scratch.data();
  for (int pass = 0; pass < 9; ++pass) {
    size_t *c = count[pass];
    if (c[digit(*from, pass)] == n) continue;
    size_t at = 0;
    for (int d = 0; d < 256; ++d) at += std::exchange(c[d], at);
    for (size_t i = 0; i < n; ++i) to[c[digit(from[i], pass)]++] = from[i];
    std::swap(from, to);
  }
  if (from != first) std::copy(from, from + n, first);
}

// Texts, eight bytes at a time: the items are sorted by bytes [0, 8);
// each run that agrees on them and goes on past them is sorted by the next
// eight, and so on. Each cell is read once a round, not once a comparison.
void sortTexts(std::vector<Item> &items, bool descending, bool fold) {
  struct Run {
    size_t first, last, offset;
  };
  std::vector<Item> scratch;
  std::vector<Run> runs{{0, items.size(), 0}};
  while (!runs.empty()) {
    const Run run = runs.back();
    runs.pop_back();
    Item *first = items.data() + run.first, *last = items.data() + run.last;
    const size_t end = run.offset + 8;  // a text of at most `end` bytes ends in this round
    for (Item *i = first; i != last; ++i) i->key = textKey(i->cell(), run.offset, fold);
    // Equal keys: a text that ends here comes before a longer one (its
    // zero padding is the other's bytes) and after a shorter one.
    sortByKey(
        first, last, descending,
        [end](const Item &i) { return uint8_t(std::min<size_t>(i.length, end + 1) - (end - 8)); }, scratch);
    for (Item *i = first; i != last;) {
      Item *j = i + 1;
      if (i->length > end) {
        while (j != last && j->key == i->key && j->length > end) ++j;
      }
      if (j - i > 1) runs.push_back({size_t(i - items.data()), size_t(j - items.data()), end});
      i = j;
    }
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
    const uint8_t x = foldAscii(uint8_t(a[i])), y = foldAscii(uint8_t(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

namespace {

ValueOrder valueOrder(const CellColumn *column, uint32_t rows, ColumnKind kind, bool &exactDoubles) {
  exactDoubles = true;
  switch (kind) {
    case ColumnKind::Text:
      return ValueOrder::Texts;
    case ColumnKind::Bytes:
      return ValueOrder::Bytes;
    case ColumnKind::Time:
      return !column || allDurations(*column, rows) ? ValueOrder::Durations : ValueOrder::Dates;
    case ColumnKind::Number:
    case ColumnKind::Unknown:
      break;
  }
  return column ? classify(*column, rows, exactDoubles) : ValueOrder::Integers;
}

}  // namespace

ValueOrder valueOrder(const CellColumn *column, uint32_t rows, ColumnKind kind) {
  bool exactDoubles;
  return valueOrder(column, rows, kind, exactDoubles);
}

std::vector<uint32_t> sortedRows(const CellColumn *column, uint32_t rows, bool descending, ColumnKind columnKind) {
  std::vector<uint32_t> order;
  if (!column) {  // every cell "": the stored order
    for (uint32_t r = 0; r < rows; ++r) order.push_back(r);
    return order;
  }
  bool exactDoubles = true;
  const ValueOrder kind = valueOrder(column, rows, columnKind, exactDoubles);

  std::vector<uint32_t> nulls;
  std::vector<Item> items;
  items.reserve(rows);
  CellColumn::Cursor cursor(*column, 0);
  for (uint32_t r = 0; r < rows; ++r) {
    const std::string_view cell = cursor.next();
    if (column->isNull(r)) {
      nulls.push_back(r);
      continue;
    }
    uint64_t key = 0;
    if (kind == ValueOrder::Integers) {
      int64_t v = 0;
      parseInteger(cell, v);
      key = integerKey(v);
    } else if (kind == ValueOrder::Numbers) {
      key = doubleKey(parseDouble(cell));
    } else if (kind == ValueOrder::Durations) {
      int64_t micros = 0;
      parseDuration(cell, micros);
      key = integerKey(micros);
    }
    items.push_back({key, r, uint32_t(std::min<size_t>(cell.size(), UINT32_MAX)), cell.data()});
  }

  if (kind == ValueOrder::Texts || kind == ValueOrder::Bytes || kind == ValueOrder::Dates) {
    // Dates by their digits: no letters to fold.
    sortTexts(items, descending, kind == ValueOrder::Texts);
  } else if (kind == ValueOrder::Numbers && !exactDoubles) {
    sortItems(items.data(), items.data() + items.size(), descending,
              [](const Item &a, const Item &b) { return compareNumbers(a.cell(), b.cell()); });
  } else {
    std::vector<Item> scratch;
    sortByKey(
        items.data(), items.data() + items.size(), descending, [](const Item &) { return uint8_t(0); }, scratch);
  }

  order.reserve(rows);
  if (!descending) order = nulls;
  for (const Item &i : items) order.push_back(i.row);
  if (descending) order.insert(order.end(), nulls.begin(), nulls.end());
  return order;
}

}  // namespace toolkit
