#include "grid/gridfind.h"

#include <algorithm>
#include <cstring>

#include "grid/cellstore.h"
#include "grid/gridmodel.h"
#include "grid/gridsort.h"
#include "grid/utf8.h"

namespace toolkit {

namespace {

constexpr uint64_t Ones = 0x0101010101010101, Highs = 0x8080808080808080;

// Whether one of the eight bytes of `x` is zero.
constexpr bool hasZeroByte(uint64_t x) { return (x - Ones) & ~x & Highs; }

}  // namespace

TextMatcher::TextMatcher(const QString &needle) {
  for (char32_t c : needle.toUcs4()) folded_ += QChar::toCaseFolded(c);
  border_.assign(folded_.size(), 0);
  for (size_t i = 1, k = 0; i < folded_.size(); ++i) {
    while (k > 0 && folded_[i] != folded_[k]) k = border_[k - 1];
    if (folded_[i] == folded_[k]) ++k;
    border_[i] = k;
  }
  if (std::all_of(folded_.begin(), folded_.end(), [](char32_t c) { return c < 0x80; })) {
    for (char32_t c : folded_) ascii_ += char(c);
    asciiK_ = ascii_.find_first_of("ks") != std::string::npos;
  }
}

bool TextMatcher::matches(std::string_view cell) const {
  if (folded_.empty()) return false;
  if (ascii_.empty()) {
    // A needle outside ASCII matches only a cell with bytes outside it:
    // no ASCII letter folds out of ASCII.
    return hasNonAscii(cell) && matchesDecoded(cell);
  }
  if (matchesAscii(cell)) return true;
  // The two letters outside ASCII that fold into it: the Kelvin sign (to
  // 'k') and the long s (to 's').
  return asciiK_ && hasNonAscii(cell) &&
         (cell.find("\xE2\x84\xAA") != cell.npos || cell.find("\xC5\xBF") != cell.npos) && matchesDecoded(cell);
}

// Eight bytes at a time: a word whose bytes, letters folded by setting
// bit 0x20, hold the needle's first byte marks its positions as
// candidates, each then compared in full.
bool TextMatcher::matchesAscii(std::string_view cell) const {
  const size_t m = ascii_.size();
  if (cell.size() < m) return false;
  const char *p = cell.data();
  const size_t last = cell.size() - m;  // the last position a match can start at
  const auto at = [&](size_t i) {
    for (size_t k = 0; k < m; ++k)
      if (foldAscii(uint8_t(p[i + k])) != uint8_t(ascii_[k])) return false;
    return true;
  };
  const uint8_t first = uint8_t(ascii_[0]);
  const uint64_t fold = first >= 'a' && first <= 'z' ? 0x20 * Ones : 0, pattern = first * Ones;
  size_t i = 0;
  for (; i + 8 <= last + 1; i += 8) {
    uint64_t word;
    std::memcpy(&word, p + i, 8);
    const uint64_t x = (word | fold) ^ pattern;
    if (!hasZeroByte(x)) continue;
    for (size_t k = i; k < i + 8; ++k)
      if (at(k)) return true;
  }
  for (; i <= last; ++i)
    if (at(i)) return true;
  return false;
}

// A word at a time: a position is a candidate when its byte and the next,
// letters folded, are the needle's first two (its one byte, for a needle of
// one); any byte outside ASCII is one when a letter outside ASCII could
// fold to the needle's. A position near the end is taken as a candidate.
bool TextMatcher::mayHold(std::string_view bytes) const {
  if (folded_.empty()) return false;
  if (ascii_.empty()) return hasNonAscii(bytes);
  const auto foldFor = [](uint8_t c) { return c >= 'a' && c <= 'z' ? 0x20 * Ones : 0; };
  const uint8_t a = uint8_t(ascii_[0]), b = ascii_.size() > 1 ? uint8_t(ascii_[1]) : 0;
  const uint64_t foldA = foldFor(a), patternA = a * Ones, foldB = foldFor(b), patternB = b * Ones;
  const uint64_t outside = asciiK_ ? Highs : 0;
  const char *p = bytes.data();
  size_t i = 0;
  for (; i + 9 <= bytes.size(); i += 8) {
    uint64_t word, next;
    std::memcpy(&word, p + i, 8);
    std::memcpy(&next, p + i + 1, 8);
    uint64_t x = (word | foldA) ^ patternA;
    if (b) x |= (next | foldB) ^ patternB;
    if (hasZeroByte(x) || (word & outside)) return true;
  }
  for (; i < bytes.size(); ++i)
    if (foldAscii(uint8_t(p[i])) == a || (outside && uint8_t(p[i]) >= 0x80)) return true;
  return false;
}

// Code point by code point as the cell is decoded (Knuth-Morris-Pratt),
// so a value of any size is searched without a folded copy of it.
bool TextMatcher::matchesDecoded(std::string_view cell) const {
  size_t k = 0;  // code points of the needle matched so far
  for (size_t i = 0; i < cell.size();) {
    const char32_t d = decodeUtf8(cell, i);
    const char32_t c = d == InvalidUtf8 ? d : QChar::toCaseFolded(d);
    while (k > 0 && c != folded_[k]) k = border_[k - 1];
    if (c == folded_[k] && ++k == folded_.size()) return true;
  }
  return false;
}

void GridFinder::scan(const QString &needle) {
  needle_ = needle;
  const TextMatcher matcher(needle);
  // Every stored row, shown or not: a filter changes only which are visited.
  const int columns = model_.columnCount(), rows = model_.storedRowCount();
  matches_.assign(size_t(columns), {});
  any_.assign(size_t(rows), false);
  for (int c = 0; c < columns; ++c) {
    const CellColumn *column = model_.storedColumn(c);
    if (!column) continue;
    std::vector<bool> &hits = matches_[size_t(c)];
    hits.assign(size_t(rows), false);
    const uint32_t stored = std::min(uint32_t(rows), column->size());
    CellColumn::Cursor cursor(*column, 0);
    std::string_view block[CellColumn::BlockRows];
    for (uint32_t first = 0; first < stored; first += CellColumn::BlockRows) {
      const uint32_t n = std::min(CellColumn::BlockRows, stored - first);
      for (uint32_t k = 0; k < n; ++k) block[k] = cursor.next();
      // The cells of a block lie together, so most blocks of a column
      // that does not hold the needle are passed over in one look.
      const char *begin = block[0].data(), *end = block[n - 1].data() + block[n - 1].size();
      if (!matcher.mayHold({begin, size_t(end - begin)})) continue;
      for (uint32_t k = 0; k < n; ++k)
        if (matcher.matches(block[k]) && !column->isNull(first + k)) hits[first + k] = any_[first + k] = true;
    }
  }
}

QModelIndex GridFinder::find(const QString &needle, const QModelIndex &from, bool backward) {
  const int rows = model_.rowCount(), columns = model_.columnCount();
  if (needle.isEmpty() || rows == 0 || columns == 0) return {};
  if (needle != needle_ || any_.size() != size_t(model_.storedRowCount()) || matches_.size() != size_t(columns))
    scan(needle);

  const bool at = from.isValid() && from.row() < rows && from.column() < columns;
  const int row0 = at ? from.row() : backward ? rows - 1 : 0;
  const int column0 = at ? from.column() : backward ? columns : -1;
  const int step = backward ? -1 : 1;
  // Round the rows once, from `from`'s row back to it: in that row the
  // columns after `from` first, those up to it last.
  for (int k = 0; k <= rows; ++k) {
    const int r = ((row0 + step * k) % rows + rows) % rows;
    const uint32_t stored = uint32_t(model_.storedRow(r));
    if (!any_[stored]) continue;
    int c = k == 0 ? column0 + step : backward ? columns - 1 : 0;
    const int end = k == rows ? column0 + step : backward ? -1 : columns;
    for (; c != end && c >= 0 && c < columns; c += step) {
      const std::vector<bool> &hits = matches_[size_t(c)];
      if (stored < hits.size() && hits[stored]) return model_.index(r, c);
    }
  }
  return {};
}

}  // namespace toolkit
