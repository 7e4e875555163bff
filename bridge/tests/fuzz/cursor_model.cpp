#include "cursor_model.h"

#include <algorithm>
#include <iterator>
#include <sstream>

namespace quarvo_fuzz {

namespace {

// The eight in-band texts, byte for byte.
const char kUseAffectedRows[] = "Use AffectedRows";
const char kResultNull[] = "RESULT:NULL";
const char kRowsNull[] = "ROWS:NULL";
const char kNoMoreRows[] = "No more rows !";
const char kRowCounterError[] = "ROW COUNTER ERROR ! Out of Range";
const char kNull[] = "NULL";
const char kDataError[] = "DATA ERROR";
const char kColumnCounterError[] = "COLUMN COUNTER ERROR ! Out of Range";

constexpr size_t kLongestInBand = sizeof kColumnCounterError - 1;

}  // namespace

std::string describeKind(int32_t kind) {
  // By number, as quarvo.h numbers them.
  static const char *const names[] = {
      "none",      "value",          "SQL NULL",          "no lengths", "Use AffectedRows",     "RESULT:NULL",
      "ROWS:NULL", "No more rows !", "ROW COUNTER ERROR", "DATA ERROR", "COLUMN COUNTER ERROR",
  };
  const bool known = kind >= 0 && kind < static_cast<int32_t>(std::size(names));
  return "kind " + std::to_string(kind) + (known ? std::string(" (") + names[kind] + ")" : " (none such)");
}

int32_t wrap32(int64_t n) {
  const int64_t low = n & 0xffffffffLL;
  return static_cast<int32_t>(low >= 0x80000000LL ? low - 0x100000000LL : low);
}

void CursorModel::release() {
  // The last text points into the result: it goes with it. With nothing
  // stored there is nothing to release, and quarvo.h does not say whether
  // the last (in-band) text stays. Its kind goes in either case.
  if (stored_) lastText_ = {""};
  else if (lastText_.front() != "") lastText_ = {lastText_.front(), ""};
  lastKind_ = Kind::None;
  stored_.reset();
  nextRow_ = 0;
  currentRow_.reset();
  nextField_ = 0;
}

void CursorModel::send(std::optional<ResultCopy> result) {
  release();
  stored_ = std::move(result);
}

void CursorModel::freeMe() {
  rowCounter_ = 0;
  columnCounter_ = 0;
  release();
}

// The counts are taken only while a result is stored; otherwise they keep
// what they last took.
int32_t CursorModel::nrRows() {
  if (!stored_) return 0;
  storedRowCount_ = wrap32(static_cast<int64_t>(stored_->rows.size()));
  return storedRowCount_;
}

int32_t CursorModel::nrFields() {
  if (!stored_) return 0;
  storedFieldCount_ = wrap32(static_cast<int64_t>(stored_->names.size()));
  return storedFieldCount_;
}

// 1-based in, 0-based kept, no range test; the sum of the two 0-based
// numbers, in 32-bit arithmetic.
int32_t CursorModel::counter(int32_t nrR, int32_t nrC) {
  rowCounter_ = wrap32(int64_t{nrR} - 1);
  columnCounter_ = wrap32(int64_t{nrC} - 1);
  return wrap32(int64_t{rowCounter_} + int64_t{columnCounter_});
}

std::string CursorModel::chosen(std::string text, Kind kind) {
  lastText_ = {text};
  lastKind_ = kind;
  return text;
}

std::string CursorModel::chosenCell(int32_t column) {
  const auto &value = stored_->rows[*currentRow_][static_cast<size_t>(column)];
  return value ? chosen(*value, Kind::Value) : chosen(kNull, Kind::SqlNull);
}

// The first rule that applies chooses the text.
std::string CursorModel::fetchRow() {
  if (storedRowCount_ == 0 && storedFieldCount_ == 0) return chosen(kUseAffectedRows, Kind::UseAffectedRows);
  if (!stored_) return chosen(kResultNull, Kind::ResultNull);
  if (columnCounter_ == 0) {
    // Asking for the first column is what takes the next row; the row
    // counter positions nothing.
    if (nextRow_ >= stored_->rows.size()) {
      currentRow_.reset();
      return chosen(kRowsNull, Kind::RowsNull);
    }
    currentRow_ = nextRow_++;
    return chosenCell(0);
  }
  if (rowCounter_ == storedRowCount_) return chosen(kNoMoreRows, Kind::NoMoreRows);
  const int64_t fields = static_cast<int64_t>(stored_->names.size());
  if (!currentRow_ || columnCounter_ < 0 || columnCounter_ >= fields)
    return chosen(kRowCounterError, Kind::RowCounterError);
  return chosenCell(columnCounter_);
}

std::string CursorModel::fetchField() {
  if (!stored_) return chosen(kResultNull, Kind::ResultNull);
  const auto &names = stored_->names;
  if (storedFieldCount_ == 1) {
    // By number: the field cursor stays where it is.
    if (columnCounter_ < 0 || static_cast<size_t>(columnCounter_) >= names.size())
      return chosen(kDataError, Kind::DataError);
    return chosen(names[static_cast<size_t>(columnCounter_)], Kind::Value);
  }
  if (columnCounter_ != 0 || nextField_ >= names.size()) return chosen(kColumnCounterError, Kind::ColumnCounterError);
  return chosen(names[nextField_++], Kind::Value);
}

size_t CursorModel::longestText() const { return std::max(stored_ ? stored_->longest : 0, kLongestInBand); }

std::string CursorModel::describe() const {
  std::ostringstream s;
  s << "RowCounter " << rowCounter_ << ", ColumnCounter " << columnCounter_ << ", StoredRowCount " << storedRowCount_
    << ", StoredFieldCount " << storedFieldCount_ << ", last " << describeKind(static_cast<int32_t>(lastKind_));
  if (stored_) {
    s << "; the result: " << stored_->rows.size() << " rows of " << stored_->names.size() << " fields, next row "
      << nextRow_ + 1 << ", current row ";
    if (currentRow_) s << *currentRow_ + 1;
    else s << "none";
    s << ", next field " << nextField_ + 1;
  }
  return s.str();
}

}  // namespace quarvo_fuzz
