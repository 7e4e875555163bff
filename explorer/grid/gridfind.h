// Finding a text in the grid: which cells hold it, and the next one in the
// view's order.
#pragma once

#include <QModelIndex>
#include <QString>
#include <string>
#include <string_view>
#include <vector>

namespace toolkit {

class GridModel;

// Whether a cell's whole value (UTF-8) holds a needle, case folded by
// Unicode's simple case folding: "é" finds "É", "ß" finds "ẞ", "k" finds
// the Kelvin sign; "ss" does not find "ß". An ASCII needle is matched on
// the bytes with ASCII letters folded, the cell decoded only where a
// non-ASCII letter could fold to one of the needle's.
class TextMatcher {
public:
  explicit TextMatcher(const QString &needle);
  bool empty() const { return folded_.empty(); }
  bool matches(std::string_view cell) const;
  // False when no text within `bytes` can hold the needle: one quick look
  // over many cells at once (their lengths between them only make it say
  // true more often), before each is searched on its own.
  bool mayHold(std::string_view bytes) const;

private:
  bool matchesAscii(std::string_view cell) const;
  bool matchesDecoded(std::string_view cell) const;

  std::u32string folded_;       // the needle's code points, folded
  std::vector<size_t> border_;  // [i]: the longest proper border of folded_'s first i + 1 code points
  std::string ascii_;           // the needle folded, when it is ASCII
  bool asciiK_ = false;         // an ASCII needle with a 'k' or an 's'
};

// The cells that hold a needle, found a column at a time over the stored
// rows, and kept for the next search with the same needle until forget()
// (any change of the model's cells; a sort keeps them). A NULL holds no
// value and matches nothing, not even "NULL"; the text 'NULL' does.
class GridFinder {
public:
  explicit GridFinder(const GridModel &model) : model_(model) {}

  // The first cell after `from` in the view's order (row by row, each row
  // column by column), wrapping at the end, whose value holds `needle`;
  // before `from` going back when `backward`. `from` itself comes last.
  // No `from`: from the start (the end going back). An invalid index when
  // no cell holds it.
  QModelIndex find(const QString &needle, const QModelIndex &from, bool backward);
  void forget() { needle_.clear(), matches_.clear(), any_.clear(); }

private:
  void scan(const QString &needle);

  const GridModel &model_;
  QString needle_;
  std::vector<std::vector<bool>> matches_;  // [column][stored row]
  std::vector<bool> any_;                   // [stored row]: some column matches
};

}  // namespace toolkit
