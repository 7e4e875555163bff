// Narrowing the grid to the rows that meet a condition: one box a column
// and one for any column, each read as its column's values are ordered
// (gridsort.h), over the store's cells, never a copy of them. The rows
// kept are a subset of the view's order (GridModel::setFilter).
#pragma once

#include <QString>
#include <map>
#include <optional>

#include "grid/gridmodel.h"

namespace toolkit {

// What a box says. Its form is read with the blanks around it dropped;
// a value v, a, b or p likewise, or taken as it stands between double
// quotes ("" for a quote in it):
//   text             the value holds the text as typed, blanks included,
//                    case-insensitively as the find bar matches
//                    (TextMatcher); on a binary column 0x and hex digits:
//                    the value holds those bytes (a text with ".." in it
//                    reads as a range: LIKE %a..b% seeks it)
//   =v <>v !=v <v >v <=v >=v
//                    compared with v as the column's values are ordered
//   a..b             from a to b, both included (as BETWEEN)
//   LIKE p           the SQL pattern: % any run, _ one character,
//                    \% \_ \\ themselves; letters as =v compares them
//   NULL, NOT NULL   the SQL NULL, or any value (=NULL is the text 'NULL')
// The column's order decides how v reads: a number by its exact value
// (64-bit integers, signed or not, and decimals of any length), a TIME by
// its signed length ([-]H:MM[:SS[.ffffff]]), a date or date-time in time
// order (YYYY-MM-DD[ HH:MM[:SS[.ffffff]]], a date its midnight), a text
// byte by byte with ASCII letters folded (as the sort), a binary value by
// its bytes (0x and hex digits). A SQL NULL meets only NULL.
class GridFilter {
public:
  static constexpr int AnyColumn = -1;
  // The forms above, for the boxes' tooltip.
  static QString syntax();

  // A box's text (AnyColumn: the one for any column); "" empties it. It
  // takes effect at apply().
  void setCondition(int column, const QString &text);
  QString condition(int column) const;
  void clear();

  // Reads each box for its column of `model` and shows the rows that
  // meet them all (GridModel::setFilter): a box for any column keeps a
  // row when one of its cells meets it, read by that cell's column (the
  // columns it does not read for left out). A box that does not read for
  // its column keeps every row, and problem() says why. No box that
  // reads: every row is shown.
  void apply(GridModel &model);
  // Why a box did not read at the last apply(); "" when it did.
  QString problem(int column) const;

  // The text for a box that keeps the rows whose value in `column` is, or
  // (`exclude`) is not, that of the cell at view row `row`: =v or <>v, v
  // quoted where the box's reading asks for it and written as 0x and hex
  // in a binary column; NULL or NOT NULL for a NULL cell. Nothing for a
  // value a one-line box does not hold (a line break, a zero byte, more
  // than QuickValueChars characters).
  static constexpr int QuickValueChars = 1000;
  static std::optional<QString> quickCondition(const GridModel &model, int row, int column, bool exclude);

private:
  std::map<int, QString> texts_;
  std::map<int, QString> problems_;
};

}  // namespace toolkit
