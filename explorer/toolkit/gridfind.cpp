/*
 * Finds the next cell that contains a text, ignoring case. The first search for a needle scans the
 * whole model through TextMatcher and keeps a hit flag per column and stored row; later ones reuse
 * the flags while the needle and the grid's size stay the same. find() walks the rows as displayed
 * and maps each to its stored row, so a sort needs no new scan.
 */
#include "toolkit/gridfind.h"

#include <algorithm>
#include <cstring>

#include "toolkit/cellstore.h"
#include "toolkit/gridmodel.h"

namespace toolkit {

namespace {

uint8_t foldAscii(uint8_t c) { return c >= 'A' && c <= 'Z' ? uint8_t(c | 0x20) : c; }

// The next code point of UTF-8 text at `i`; a malformed byte reads as
// U+FFFD and counts one byte.
char32_t decode(std::string_view s, size_t &i) {
  const uint8_t b = uint8_t(s[i]);
  // The lead byte tells how many bytes follow: E2 84 AA has two, and its bits 2, 04 and 2A join to
  // U+212A.
  const int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
  if (extra < 0 || i + size_t(extra) >= s.size()) return ++i, U'\uFFFD';
  char32_t c = extra == 0 ? b : b & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    const uint8_t next = uint8_t(s[i + size_t(k)]);
    if ((next & 0xC0) != 0x80) return ++i, U'\uFFFD';
    c = c << 6 | (next & 0x3F);
  }
  i += size_t(extra) + 1;
  return c;
}

}  // namespace

TextMatcher::TextMatcher(const QString &needle) {
  for (char32_t c : needle.toUcs4()) folded_ += QChar::toCaseFolded(c);
  // ascii_ stays empty for a needle with other characters, which sends matches() to the slower
  // decoded search.
  if (std::all_of(folded_.begin(), folded_.end(), [](char32_t c) { return c < 0x80; })) {
    for (char32_t c : folded_) ascii_ += char(c);
    asciiK_ = ascii_.find_first_of("ks") != std::string::npos;
  }
}

bool TextMatcher::matches(std::string_view cell) const {
  if (folded_.empty()) return false;
  if (ascii_.empty()) return matchesDecoded(cell);
  const size_t m = ascii_.size();
  if (cell.size() >= m) {
    const uint8_t first = uint8_t(ascii_[0]);
    const char *p = cell.data();
    // Bytes of multibyte characters are 0x80 or above and never equal a needle byte here, so
    // comparing raw bytes gives no false match.
    for (size_t i = 0, last = cell.size() - m; i <= last; ++i) {
      if (foldAscii(uint8_t(p[i])) != first) continue;
      size_t k = 1;
      while (k < m && foldAscii(uint8_t(p[i + k])) == uint8_t(ascii_[k])) ++k;
      if (k == m) return true;
    }
  }
  // The two letters outside ASCII that fold into it: the Kelvin sign (to
  // 'k') and the long s (to 's').
  return asciiK_ && (cell.find("\xE2\x84\xAA") != cell.npos || cell.find("\xC5\xBF") != cell.npos) &&
         matchesDecoded(cell);
}

// Reuses buffer_ from cell to cell, so one matcher must not serve two threads at once.
bool TextMatcher::matchesDecoded(std::string_view cell) const {
  buffer_.clear();
  for (size_t i = 0; i < cell.size();) buffer_ += QChar::toCaseFolded(decode(cell, i));
  return buffer_.find(folded_) != std::u32string::npos;
}

void GridFinder::scan(const QString &needle) {
  needle_ = needle;
  const TextMatcher matcher(needle);
  const int columns = model_.columnCount(), rows = model_.rowCount();
  matches_.assign(size_t(columns), {});
  any_.assign(size_t(rows), false);
  for (int c = 0; c < columns; ++c) {
    const CellColumn *column = model_.storedColumn(c);
    if (!column) continue;
    std::vector<bool> &hits = matches_[size_t(c)];
    hits.assign(size_t(rows), false);
    CellColumn::Cursor cursor(*column, 0);
    for (int r = 0; r < rows; ++r) {
      // The cursor must advance for a NULL too, or the following rows would read the wrong cells.
      const std::string_view cell = cursor.next();
      if (!column->isNull(uint32_t(r)) && matcher.matches(cell)) hits[size_t(r)] = any_[size_t(r)] = true;
    }
  }
}

QModelIndex GridFinder::find(const QString &needle, const QModelIndex &from, bool backward) {
  const int rows = model_.rowCount(), columns = model_.columnCount();
  if (needle.isEmpty() || rows == 0 || columns == 0) return {};
  if (needle != needle_ || any_.size() != size_t(rows) || matches_.size() != size_t(columns)) scan(needle);

  const bool at = from.isValid() && from.row() < rows && from.column() < columns;
  const int row0 = at ? from.row() : backward ? rows - 1 : 0;
  // Without a start cell, begin one step outside the grid, so that the first step lands on the
  // first column, or on the last when going backward.
  const int column0 = at ? from.column() : backward ? columns : -1;
  const int step = backward ? -1 : 1;
  // Round the rows once, from `from`'s row back to it: in that row the
  // columns after `from` first, those up to it last.
  for (int k = 0; k <= rows; ++k) {
    // Adding rows keeps the remainder from being negative: with 5 rows, one step back from row 0
    // gives (-1 + 5) % 5 = 4.
    const int r = ((row0 + step * k) % rows + rows) % rows;
    const uint32_t stored = uint32_t(model_.storedRow(r));
    if (!any_[stored]) continue;
    int c = k == 0 ? column0 + step : backward ? columns - 1 : 0;
    // The last round ends just past `from`, so a sole match at `from` is found again.
    const int end = k == rows ? column0 + step : backward ? -1 : columns;
    for (; c != end && c >= 0 && c < columns; c += step) {
      const std::vector<bool> &hits = matches_[size_t(c)];
      if (stored < hits.size() && hits[stored]) return model_.index(r, c);
    }
  }
  return {};
}

}  // namespace toolkit
