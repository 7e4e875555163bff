#include "grid/gridfilter.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "grid/cellstore.h"
#include "grid/gridfind.h"
#include "grid/gridsort.h"
#include "grid/rowranges.h"

namespace toolkit {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }

QString trimmedBlanks(const QString &s) {
  qsizetype from = 0, to = s.size();
  while (from < to && isBlank(s[from])) ++from;
  while (to > from && isBlank(s[to - 1])) --to;
  return s.mid(from, to - from);
}

// A value as a box holds it: blanks around it dropped, or as it stands
// between double quotes, a quote in it doubled. False for a quote left open.
bool readValue(const QString &text, QString &value) {
  const QString t = trimmedBlanks(text);
  if (!t.startsWith(u'"')) return value = t, true;
  value.clear();
  for (qsizetype i = 1; i < t.size(); ++i) {
    if (t[i] != u'"') {
      value += t[i];
    } else if (i + 1 < t.size() && t[i + 1] == u'"') {
      value += u'"', ++i;
    } else {
      return i + 1 == t.size();
    }
  }
  return false;
}

// ---- Numbers, exactly ------------------------------------------------------------
// A number's value as sign, significant digits (the digits of `a` then of
// `b`, no leading or trailing zeros) and the power of ten of the first:
// views into its text, so a cell is read without a copy.
struct Magnitude {
  int sign = 0;  // 0 for zero
  long long power = 0;
  std::string_view a, b;
  size_t size() const { return a.size() + b.size(); }
  char digit(size_t i) const { return i < a.size() ? a[i] : b[i - a.size()]; }
};

// An optional sign, digits with an optional point (digits on at least one
// side), an optional exponent; nothing else (readsAsNumber, gridsort.h).
bool readNumber(std::string_view s, Magnitude &m) {
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  const size_t wholeAt = i;
  while (i < s.size() && isDigit(s[i])) ++i;
  std::string_view whole = s.substr(wholeAt, i - wholeAt), fraction;
  if (i < s.size() && s[i] == '.') {
    const size_t at = ++i;
    while (i < s.size() && isDigit(s[i])) ++i;
    fraction = s.substr(at, i - at);
  }
  if (whole.empty() && fraction.empty()) return false;
  long long exponent = 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    const bool down = i < s.size() && s[i] == '-';
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    const size_t digits = i;
    for (; i < s.size() && isDigit(s[i]); ++i) exponent = std::min(exponent * 10 + (s[i] - '0'), 1LL << 40);
    if (i == digits) return false;
    if (down) exponent = -exponent;
  }
  if (i != s.size()) return false;
  m = {};
  if (const size_t lead = whole.find_first_not_of('0'); lead != whole.npos) {
    m.a = whole.substr(lead);
    m.b = fraction;
    m.power = exponent + (long long)m.a.size() - 1;
  } else if (const size_t zeros = fraction.find_first_not_of('0'); zeros != fraction.npos) {
    m.a = fraction.substr(zeros);
    m.power = exponent - (long long)zeros - 1;
  } else {
    return true;  // zero
  }
  while (!m.b.empty() && m.b.back() == '0') m.b.remove_suffix(1);
  if (m.b.empty())
    while (!m.a.empty() && m.a.back() == '0') m.a.remove_suffix(1);
  m.sign = negative ? -1 : 1;
  return true;
}

int compareMagnitudes(const Magnitude &x, const Magnitude &y) {
  if (x.sign != y.sign) return x.sign < y.sign ? -1 : 1;
  if (x.sign == 0) return 0;
  int c = 0;
  if (x.power != y.power) {
    c = x.power < y.power ? -1 : 1;
  } else {
    const size_t n = std::min(x.size(), y.size());
    for (size_t i = 0; i < n && c == 0; ++i)
      if (x.digit(i) != y.digit(i)) c = x.digit(i) < y.digit(i) ? -1 : 1;
    if (c == 0 && x.size() != y.size()) c = x.size() < y.size() ? -1 : 1;
  }
  return x.sign * c;
}

// ---- Dates and times -------------------------------------------------------------
// Up to `most` digits (at least one) as a number.
bool readDigits(std::string_view &s, size_t least, size_t most, int64_t &v) {
  size_t i = 0;
  v = 0;
  while (i < s.size() && i < most && isDigit(s[i])) v = v * 10 + (s[i++] - '0');
  if (i < least) return false;
  s.remove_prefix(i);
  return true;
}

bool take(std::string_view &s, char c) {
  if (s.empty() || s[0] != c) return false;
  s.remove_prefix(1);
  return true;
}

// Seconds, then an optional fraction of up to six digits, as microseconds.
bool readSeconds(std::string_view &s, int64_t &micros) {
  int64_t seconds, fraction = 0;
  if (!readDigits(s, 2, 2, seconds) || seconds > 59) return false;
  if (take(s, '.')) {
    const size_t digits = s.size();
    if (!readDigits(s, 1, 6, fraction)) return false;
    for (size_t k = digits - s.size(); k < 6; ++k) fraction *= 10;
  }
  micros = seconds * 1'000'000 + fraction;
  return true;
}

// YYYY-MM-DD[( |T)HH:MM[:SS[.ffffff]]] as a number in time order, a date
// at its midnight; the server's zero date 0000-00-00 reads too.
bool readDateTime(std::string_view s, int64_t &key) {
  int64_t y, mo, d, h = 0, mi = 0, micros = 0;
  if (!readDigits(s, 4, 4, y) || !take(s, '-') || !readDigits(s, 1, 2, mo) || mo > 12 || !take(s, '-') ||
      !readDigits(s, 1, 2, d) || d > 31)
    return false;
  if (!s.empty()) {
    if (s[0] != ' ' && s[0] != 'T') return false;
    s.remove_prefix(1);
    if (!readDigits(s, 1, 2, h) || h > 23 || !take(s, ':') || !readDigits(s, 2, 2, mi) || mi > 59) return false;
    if (take(s, ':') && !readSeconds(s, micros)) return false;
  }
  if (!s.empty()) return false;
  key = ((((y * 13 + mo) * 32 + d) * 24 + h) * 60 + mi) * 60'000'000 + micros;
  return true;
}

// A TIME as a box writes it: [-]H:MM[:SS[.ffffff]], hours past 99 too.
bool readTime(std::string_view s, int64_t &micros) {
  const bool negative = take(s, '-');
  int64_t hours, minutes, seconds = 0;
  if (!readDigits(s, 1, 9, hours) || !take(s, ':') || !readDigits(s, 2, 2, minutes) || minutes > 59) return false;
  if (take(s, ':') && !readSeconds(s, seconds)) return false;
  if (!s.empty()) return false;
  micros = (hours * 3600 + minutes * 60) * 1'000'000 + seconds;
  if (negative) micros = -micros;
  return true;
}

// 0x and an even number of hex digits, as the bytes they write.
bool readHex(std::string_view s, std::string &bytes) {
  if (s.size() < 2 || s[0] != '0' || (s[1] != 'x' && s[1] != 'X') || s.size() % 2) return false;
  bytes.clear();
  const auto nibble = [](char c) {
    return isDigit(c) ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
  };
  for (size_t i = 2; i < s.size(); i += 2) {
    const int hi = nibble(s[i]), lo = nibble(s[i + 1]);
    if (hi < 0 || lo < 0) return false;
    bytes += char(hi << 4 | lo);
  }
  return true;
}

// ---- LIKE --------------------------------------------------------------------------
// The bytes of the UTF-8 character at `i` (one for a byte that starts none).
size_t characterBytes(std::string_view s, size_t i) {
  const uint8_t b = uint8_t(s[i]);
  const size_t n = b < 0xC0 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : b < 0xF8 ? 4 : 1;
  for (size_t k = 1; k < n; ++k)
    if (i + k >= s.size() || (uint8_t(s[i + k]) & 0xC0) != 0x80) return 1;
  return n;
}

struct LikePattern {
  enum Kind : uint8_t { Byte, One, Any };
  struct Token {
    Kind kind;
    uint8_t byte;
  };
  std::vector<Token> tokens;
  bool fold = true;   // texts: ASCII letters folded; bytes: as they are
  bool bytes = false;  // _ is one byte, not one character

  explicit LikePattern(std::string_view p = {}, bool ofBytes = false) : fold(!ofBytes), bytes(ofBytes) {
    for (size_t i = 0; i < p.size(); ++i) {
      if (p[i] == '%') {
        if (tokens.empty() || tokens.back().kind != Any) tokens.push_back({Any, 0});
      } else if (p[i] == '_') {
        tokens.push_back({One, 0});
      } else {
        if (p[i] == '\\' && i + 1 < p.size()) ++i;
        tokens.push_back({Byte, fold ? foldAscii(uint8_t(p[i])) : uint8_t(p[i])});
      }
    }
  }

  // Greedy, going back only to the last %: each % takes as little as it
  // can, and one more character each time what follows it fails.
  bool matches(std::string_view s) const {
    const size_t n = tokens.size();
    size_t si = 0, pi = 0, starP = SIZE_MAX, starS = 0;
    const auto step = [&](size_t i) { return bytes ? 1 : characterBytes(s, i); };
    while (si < s.size()) {
      if (pi < n && tokens[pi].kind == One) {
        si += step(si), ++pi;
      } else if (pi < n && tokens[pi].kind == Byte &&
                 tokens[pi].byte == (fold ? foldAscii(uint8_t(s[si])) : uint8_t(s[si]))) {
        ++si, ++pi;
      } else if (pi < n && tokens[pi].kind == Any) {
        starP = pi++, starS = si;
      } else if (starP != SIZE_MAX) {
        pi = starP + 1;
        si = starS += step(starS);
      } else {
        return false;
      }
    }
    while (pi < n && tokens[pi].kind == Any) ++pi;
    return pi == n;
  }
};

// ---- Conditions --------------------------------------------------------------------
enum class Op { Contains, HoldsBytes, Equal, NotEqual, Less, Greater, LessEqual, GreaterEqual, Range, Like, IsNull, NotNull };

// A value of a condition, read as its column's values are ordered.
struct Operand {
  std::string text;  // texts and bytes; a number's text (`number` points into it)
  Magnitude number;
  int64_t integer = 0;  // Integers (when `isInteger`), Durations, Dates
  bool isInteger = false;
};

// A box's text read for one column. Not moved once read: `number` points
// into its own text.
struct Condition {
  Op op = Op::Contains;
  ValueOrder order = ValueOrder::Texts;
  Operand low, high;  // high: a range's end
  std::unique_ptr<TextMatcher> matcher;
  LikePattern like;

  // The order of a non-NULL cell against an operand: <0, 0, >0; 2 when
  // the cell does not read as the column's values do.
  int compare(std::string_view cell, const Operand &v) const {
    switch (order) {
      case ValueOrder::Integers:
        if (v.isInteger) {
          int64_t x;
          if (parseInteger(cell, x)) return x < v.integer ? -1 : x > v.integer;
        }
        [[fallthrough]];
      case ValueOrder::Numbers: {
        Magnitude m;
        return readNumber(cell, m) ? compareMagnitudes(m, v.number) : 2;
      }
      case ValueOrder::Durations:
      case ValueOrder::Dates: {
        int64_t x;
        if (!(order == ValueOrder::Durations ? parseDuration(cell, x) : readDateTime(cell, x))) return 2;
        return x < v.integer ? -1 : x > v.integer;
      }
      case ValueOrder::Texts: {
        const int c = compareFolded(cell, v.text);
        return c < 0 ? -1 : c > 0;
      }
      case ValueOrder::Bytes: {
        const int c = cell.compare(v.text);
        return c < 0 ? -1 : c > 0;
      }
    }
    return 2;
  }

  bool meets(std::string_view cell, bool null) const {
    if (op == Op::IsNull || op == Op::NotNull) return null == (op == Op::IsNull);
    if (null) return false;
    switch (op) {
      case Op::Contains:
        return matcher->matches(cell);
      case Op::HoldsBytes:
        return cell.find(low.text) != cell.npos;
      case Op::Like:
        return like.matches(cell);
      case Op::Range: {
        const int a = compare(cell, low);
        return a != 2 && a >= 0 && compare(cell, high) <= 0;
      }
      default:
        break;
    }
    const int c = compare(cell, low);
    if (c == 2) return false;
    switch (op) {
      case Op::Equal: return c == 0;
      case Op::NotEqual: return c != 0;
      case Op::Less: return c < 0;
      case Op::Greater: return c > 0;
      case Op::LessEqual: return c <= 0;
      case Op::GreaterEqual: return c >= 0;
      default: return false;
    }
  }
};

// Reads `value` as the column's values are ordered; "" when it reads, else why not.
QString readOperand(const QString &value, ValueOrder order, Operand &v) {
  v.text = value.toStdString();
  switch (order) {
    case ValueOrder::Integers:
    case ValueOrder::Numbers:
      if (!readNumber(v.text, v.number))
        return QObject::tr("\"%1\" is not a number: this column is compared by value (write 12, -3.5 or 1e6)").arg(value);
      v.isInteger = parseInteger(v.text, v.integer);
      return {};
    case ValueOrder::Durations:
      if (!readTime(v.text, v.integer))
        return QObject::tr("\"%1\" is not a time: this column holds times (write [-]H:MM:SS[.ffffff])").arg(value);
      return {};
    case ValueOrder::Dates:
      if (!readDateTime(v.text, v.integer))
        return QObject::tr("\"%1\" is not a date: this column holds dates (write YYYY-MM-DD[ HH:MM:SS[.ffffff]])")
            .arg(value);
      return {};
    case ValueOrder::Texts:
      return {};
    case ValueOrder::Bytes: {
      std::string bytes;
      if (!readHex(v.text, bytes))
        return QObject::tr("\"%1\" is not bytes: this column is binary (write 0x and hex digits, as 0x00FF)").arg(value);
      v.text = bytes;
      return {};
    }
  }
  return {};
}

// Reads a box's text for a column of `kind`; "" when it reads, else why
// not. An empty text is no condition (`c` stays null). `orderOf` gives
// the order of the column's values (a pass over a column of numbers or
// times), asked only by a condition that compares values.
template <class OrderOf>
QString readCondition(const QString &text, ColumnKind kind, OrderOf orderOf, std::unique_ptr<Condition> &c) {
  c.reset();
  const QString t = trimmedBlanks(text);
  if (t.isEmpty()) return {};
  auto made = std::make_unique<Condition>();
  const bool ofBytes = kind == ColumnKind::Bytes;
  const QString upper = t.toUpper().simplified();
  QString value;
  const auto quoteLeftOpen = [&] { return QObject::tr("a double quote is left open: close it with \""); };
  if (upper == u"NULL") {
    made->op = Op::IsNull;
  } else if (upper == u"NOT NULL") {
    made->op = Op::NotNull;
  } else if (upper.startsWith(u"LIKE ")) {
    made->op = Op::Like;
    if (!readValue(t.mid(5), value)) return quoteLeftOpen();
    made->like = LikePattern(value.toStdString(), ofBytes);
  } else {
    static const struct {
      const char16_t *text;
      Op op;
    } operators[] = {{u"<=", Op::LessEqual}, {u">=", Op::GreaterEqual}, {u"<>", Op::NotEqual}, {u"!=", Op::NotEqual},
                     {u"=", Op::Equal},      {u"<", Op::Less},          {u">", Op::Greater}};
    bool compared = false;
    for (const auto &o : operators) {
      const QString sign = QString::fromUtf16(o.text);
      if (!t.startsWith(sign)) continue;
      made->op = o.op;
      if (!readValue(t.mid(sign.size()), value)) return quoteLeftOpen();
      made->order = orderOf();
      if (const QString why = readOperand(value, made->order, made->low); !why.isEmpty()) return why;
      compared = true;
      break;
    }
    const qsizetype dots = t.indexOf(u"..");
    QString low, high;
    if (!compared && dots > 0 && dots + 2 < t.size() && readValue(t.left(dots), low) &&
        readValue(t.mid(dots + 2), high) && !low.isEmpty() && !high.isEmpty()) {
      made->op = Op::Range;
      made->order = orderOf();
      if (const QString why = readOperand(low, made->order, made->low); !why.isEmpty()) return why;
      if (const QString why = readOperand(high, made->order, made->high); !why.isEmpty()) return why;
    } else if (!compared) {
      std::string bytes;
      if (ofBytes && readHex(t.toStdString(), bytes)) {
        made->op = Op::HoldsBytes;
        made->low.text = bytes;
      } else {
        made->op = Op::Contains;
        made->matcher = std::make_unique<TextMatcher>(text);  // as typed, blanks included
      }
    }
  }
  c = std::move(made);
  return {};
}

// ---- Applying ----------------------------------------------------------------------
// One column's condition, and the cells it reads.
struct ColumnCondition {
  const CellColumn *cells;
  std::unique_ptr<Condition> condition;
};

const CellColumn &cellsOf(const GridModel &model, int column) {
  static const CellColumn none;  // a column no cell was set in: every cell ""
  const CellColumn *c = model.storedColumn(column);
  return c ? *c : none;
}

bool hasBit(const RowBits &bits, uint32_t r) { return bits[r / 64] >> (r % 64) & 1; }
void setBit(RowBits &bits, uint32_t r) { bits[r / 64] |= uint64_t(1) << (r % 64); }

// Sets in `hits` the rows of [first, last) that `rows` holds and whose
// cell meets `c`. A text sought is looked for a block of cells at a time
// first, as the find bar does: most blocks hold none of it.
void meetingRows(const CellColumn &cells, const Condition &c, uint32_t first, uint32_t last, const RowBits &rows,
                 RowBits &hits) {
  CellColumn::Cursor cursor(cells, first);
  std::string_view block[CellColumn::BlockRows];
  for (uint32_t at = first; at < last; at += CellColumn::BlockRows) {
    const uint32_t n = std::min(CellColumn::BlockRows, last - at);
    for (uint32_t k = 0; k < n; ++k) block[k] = cursor.next();
    if (c.op == Op::Contains && at + n <= cells.size()) {
      const char *begin = block[0].data(), *end = block[n - 1].data() + block[n - 1].size();
      if (!c.matcher->mayHold({begin, size_t(end - begin)})) continue;
    }
    for (uint32_t k = 0; k < n; ++k) {
      const uint32_t r = at + k;
      if (hasBit(rows, r) && !hasBit(hits, r) && c.meets(block[k], cells.isNull(r))) setBit(hits, r);
    }
  }
}

}  // namespace

QString GridFilter::syntax() {
  return QObject::tr(
      "text: the value holds it (letter case ignored)\n"
      "=v  <>v  <v  >v  <=v  >=v: compared by the column's type\n"
      "a..b: from a to b, both included\n"
      "LIKE p: % any text, _ one character\n"
      "NULL, NOT NULL: no value, any value (=NULL is the text 'NULL')\n"
      "Numbers by value, dates as YYYY-MM-DD[ HH:MM:SS], times as [-]H:MM:SS,\n"
      "binary values as 0x and hex digits; \"…\" takes a value as it stands.");
}

void GridFilter::setCondition(int column, const QString &text) {
  if (text.isEmpty()) texts_.erase(column);
  else texts_[column] = text;
}

QString GridFilter::condition(int column) const {
  const auto i = texts_.find(column);
  return i == texts_.end() ? QString() : i->second;
}

void GridFilter::clear() {
  texts_.clear();
  problems_.clear();
}

QString GridFilter::problem(int column) const {
  const auto i = problems_.find(column);
  return i == problems_.end() ? QString() : i->second;
}

void GridFilter::apply(GridModel &model) {
  problems_.clear();
  const int columns = model.columnCount();
  const uint32_t rows = uint32_t(model.storedRowCount());
  const auto orderOf = [&](int c) { return model.valueOrder(c); };

  std::vector<ColumnCondition> each, any;
  for (const auto &[column, text] : texts_) {
    if (column == AnyColumn) {
      QString why;
      for (int c = 0; c < columns; ++c) {
        ColumnCondition cc{&cellsOf(model, c), nullptr};
        const QString problem =
            readCondition(text, model.columnKind(c), [&] { return orderOf(c); }, cc.condition);
        if (cc.condition) any.push_back(std::move(cc));
        else if (why.isEmpty()) why = problem;
      }
      if (any.empty() && !why.isEmpty())
        problems_[column] = QObject::tr("This reads for no column: %1").arg(why);
    } else if (column >= 0 && column < columns) {
      ColumnCondition cc{&cellsOf(model, column), nullptr};
      const QString problem =
          readCondition(text, model.columnKind(column), [&] { return orderOf(column); }, cc.condition);
      if (cc.condition) each.push_back(std::move(cc));
      else if (!problem.isEmpty()) problems_[column] = problem;
    }
  }
  if (each.empty() && any.empty()) return model.setFilter(nullptr);

  // Every row at first; each column's condition keeps those of its rows
  // that meet it, the one for any column those that one cell of meets.
  // A range's rows fill whole words of bits (RangeRows is a multiple of
  // 64): each range reads and writes only its own.
  RowBits keep(size_t(rows) / 64 + 1, 0), met(keep.size(), 0);
  overRanges(rows, [&](uint32_t first, uint32_t last) {
    const uint32_t firstWord = first / 64, lastWord = (last - 1) / 64;
    for (uint32_t r = first; r < last; ++r) setBit(keep, r);
    // Keeps the rows that one of the conditions [from, to) meets.
    const auto keepMet = [&](const ColumnCondition *from, const ColumnCondition *to) {
      for (uint32_t w = firstWord; w <= lastWord; ++w) met[w] = 0;
      for (const ColumnCondition *cc = from; cc != to; ++cc)
        meetingRows(*cc->cells, *cc->condition, first, last, keep, met);
      for (uint32_t w = firstWord; w <= lastWord; ++w) keep[w] &= met[w];
    };
    for (const ColumnCondition &cc : each) keepMet(&cc, &cc + 1);
    if (!any.empty()) keepMet(any.data(), any.data() + any.size());
  });
  model.setFilter(&keep);
}

std::optional<QString> GridFilter::quickCondition(const GridModel &model, int row, int column, bool exclude) {
  if (row < 0 || row >= model.rowCount() || column < 0 || column >= model.columnCount()) return std::nullopt;
  if (model.isNull(row, column)) return exclude ? QStringLiteral("NOT NULL") : QStringLiteral("NULL");
  const std::string_view cell = model.cellBytes(row, column);
  const QString sign = exclude ? QStringLiteral("<>") : QStringLiteral("=");
  if (model.columnKind(column) == ColumnKind::Bytes) {
    if (cell.size() > size_t(QuickValueChars) / 2) return std::nullopt;
    return sign + QStringLiteral("0x") + QByteArray(cell.data(), qsizetype(cell.size())).toHex().toUpper();
  }
  const QString value = QString::fromUtf8(cell.data(), qsizetype(cell.size()));
  if (value.size() > QuickValueChars || cell.find('\0') != cell.npos) return std::nullopt;
  for (size_t i = 0; i < cell.size(); ++i)
    if (lineBreakAt(cell.substr(i))) return std::nullopt;
  // Quoted when blanks around it or a quote at its start would read otherwise.
  if (value.isEmpty() || value.startsWith(u'"') || trimmedBlanks(value) != value) {
    QString quoted = value;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return sign + u'"' + quoted + u'"';
  }
  return sign + value;
}

}  // namespace toolkit
