// The export fuzzer's model of the bridge's result cursor: the rules of
// quarvo.h played over the fuzzer's own copy of the stored result, so that
// every count, counter and fetch has one exact expected answer.
//
// The model keeps its own row and field positions and its own copies of the
// counts and counters; it shares no code with the bridge and holds the
// in-band texts and the kinds (Q_fnLastKind) as plain literals, so a wrong
// text or kind in the bridge or in its header shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quarvo_fuzz {

// A result as the mirror link received it. Cells and names are kept as a
// fetch writes them, cut at their first zero byte; a SQL NULL cell is none.
struct ResultCopy {
  std::vector<std::string> names;
  std::vector<std::vector<std::optional<std::string>>> rows;
  size_t longest = 0;  // the longest cell or name
};

// n as a 32-bit signed integer holds it: the low 32 bits, two's complement.
int32_t wrap32(int64_t n);

// What the last fetch wrote, as Q_fnLastKind gives it: the numbers of
// quarvo.h's QUARVO_KIND_ constants, written out.
enum class Kind : int32_t {
  None = 0,
  Value = 1,
  SqlNull = 2,
  NoLengths = 3,  // never here: the client library gives every stored row its lengths
  UseAffectedRows = 4,
  ResultNull = 5,
  RowsNull = 6,
  NoMoreRows = 7,
  RowCounterError = 8,
  DataError = 9,
  ColumnCounterError = 10,
};
// "kind 2 (SQL NULL)", for a fault report; any number.
std::string describeKind(int32_t kind);

class CursorModel {
public:
  // A freshly loaded bridge: no result, both counts and both counters 0.
  CursorModel() = default;

  // Q_TrimitQuery: the stored result is released whatever the statement
  // gives, then `result` is stored (none: a statement without rows, a
  // refused one).
  void send(std::optional<ResultCopy> result);
  // Q_FreeMe: counters to 0, the stored result released.
  void freeMe();

  int32_t nrRows();
  int32_t nrFields();
  int32_t counter(int32_t nrR, int32_t nrC);
  // The text each fetch writes; they move the model's cursors as the
  // bridge's fetches move the bridge's.
  std::string fetchRow();
  std::string fetchField();
  // What Q_fnLastText may give: one text, or two where quarvo.h leaves it
  // open (a release with nothing stored may keep the last in-band text).
  const std::vector<std::string> &lastText() const { return lastText_; }
  // Q_fnLastText was seen to give `text`, one of lastText().
  void settleLastText(const std::string &text) { lastText_ = {text}; }
  // What Q_fnLastKind gives: the kind of the text the last fetch chose,
  // None at load and after a release.
  Kind lastKind() const { return lastKind_; }

  const ResultCopy *stored() const { return stored_ ? &*stored_ : nullptr; }
  // The longest text a fetch may give now: a cell, a name or an in-band text.
  size_t longestText() const;
  // Counters, counts and positions, for a fault report.
  std::string describe() const;

private:
  void release();
  std::string chosen(std::string text, Kind kind);
  std::string chosenCell(int32_t column);

  std::optional<ResultCopy> stored_;
  size_t nextRow_ = 0;                // the row the next first-column fetch takes
  std::optional<size_t> currentRow_;  // the row last taken, none when used up
  size_t nextField_ = 0;              // the field cursor
  int32_t storedRowCount_ = 0, storedFieldCount_ = 0;
  int32_t rowCounter_ = 0, columnCounter_ = 0;
  std::vector<std::string> lastText_{""};
  Kind lastKind_ = Kind::None;
};

}  // namespace quarvo_fuzz
