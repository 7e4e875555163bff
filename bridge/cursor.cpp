// Result cursor exports: the counts, the counters, the four fetches and
// what the last one wrote. Each fetch first chooses its text (moving the
// cursors as it goes, keeping the text's kind), then copies it out; nothing
// here allocates.
#include <cstring>

#include "quarvo.h"
#include "state.h"

using quarvo::lengthOf;
using quarvo::putSized;
using quarvo::state;
using quarvo::Text;

namespace {

// An in-band text; its kind is kept for Q_fnLastKind.
template <size_t N>
Text inBand(const char (&s)[N], int32_t kind) {
  state.lastKind = kind;
  state.lastWhole = {s, N - 1};
  return state.lastWhole;
}

// A cell or a field name, whatever its text; `whole` is the value before
// the cut at its first zero byte.
Text value(Text text, Text whole) {
  state.lastKind = QUARVO_KIND_VALUE;
  state.lastWhole = whole;
  return text;
}
Text value(Text text) { return value(text, text); }

// Numbers, dates and times come as plain digits and punctuation, never
// with a zero byte; every other type may hold one.
bool neverHoldsZeroByte(enum_field_types type) {
  switch (type) {
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_LONGLONG:
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
    case MYSQL_TYPE_YEAR:
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE:
    case MYSQL_TYPE_TIME:
    case MYSQL_TYPE_TIME2:
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_DATETIME2:
    case MYSQL_TYPE_TIMESTAMP:
    case MYSQL_TYPE_TIMESTAMP2:
      return true;
    default:
      return false;
  }
}

// The text of a cell of the current row, cut at its first zero byte.
// Cells are binary: their length comes from the row's lengths.
Text cell(int32_t column) {
  const char *data = state.currentRow[column];
  if (!data) return inBand(QUARVO_TEXT_NULL, QUARVO_KIND_SQL_NULL);
  if (!state.currentLengths) return inBand(QUARVO_TEXT_NULL, QUARVO_KIND_NO_LENGTHS);
  const size_t whole = state.currentLengths[column];
  size_t size = whole;
  // Looking for a zero byte is most of a cell's cost; skip it where none can be.
  if (!neverHoldsZeroByte(state.resultFields[column].type))
    if (const void *nul = std::memchr(data, 0, size)) size = static_cast<const char *>(nul) - data;
  return value({data, size}, {data, whole});
}

Text fieldName(const MYSQL_FIELD *field) {
  size_t size = field->name_length;
  if (const void *nul = std::memchr(field->name, 0, size)) size = static_cast<const char *>(nul) - field->name;
  return value({field->name, size});
}

Text chooseRow() {
  if (state.storedRowCount == 0 && state.storedFieldCount == 0)
    return inBand(QUARVO_TEXT_USE_AFFECTED_ROWS, QUARVO_KIND_USE_AFFECTED_ROWS);
  if (!state.storedResult) return inBand(QUARVO_TEXT_RESULT_NULL, QUARVO_KIND_RESULT_NULL);
  if (state.columnCounter == 0) {
    // The only move of the row cursor.
    state.currentRow = mysql_fetch_row(state.storedResult);
    if (!state.currentRow) {
      state.currentLengths = nullptr;
      return inBand(QUARVO_TEXT_ROWS_NULL, QUARVO_KIND_ROWS_NULL);
    }
    state.currentLengths = mysql_fetch_lengths(state.storedResult);
    return cell(0);
  }
  if (state.rowCounter == state.storedRowCount) return inBand(QUARVO_TEXT_NO_MORE_ROWS, QUARVO_KIND_NO_MORE_ROWS);
  // The stored count may belong to an earlier result: range-check against
  // the fields this row really has.
  if (!state.currentRow || state.columnCounter < 0 ||
      static_cast<unsigned>(state.columnCounter) >= state.resultFieldCount)
    return inBand(QUARVO_TEXT_ROW_COUNTER_ERROR, QUARVO_KIND_ROW_COUNTER_ERROR);
  return cell(state.columnCounter);
}

Text chooseField() {
  if (!state.storedResult) return inBand(QUARVO_TEXT_RESULT_NULL, QUARVO_KIND_RESULT_NULL);
  if (state.storedFieldCount == 1) {
    // By number, leaving the field cursor where it is. The client library
    // does not range-check the number, so this does.
    state.currentField = nullptr;
    if (state.columnCounter >= 0 && static_cast<unsigned>(state.columnCounter) < state.resultFieldCount)
      state.currentField = mysql_fetch_field_direct(state.storedResult, static_cast<unsigned>(state.columnCounter));
    return state.currentField ? fieldName(state.currentField) : inBand(QUARVO_TEXT_DATA_ERROR, QUARVO_KIND_DATA_ERROR);
  }
  if (state.columnCounter != 0) return inBand(QUARVO_TEXT_COLUMN_COUNTER_ERROR, QUARVO_KIND_COLUMN_COUNTER_ERROR);
  state.currentField = mysql_fetch_field(state.storedResult);
  return state.currentField ? fieldName(state.currentField)
                            : inBand(QUARVO_TEXT_COLUMN_COUNTER_ERROR, QUARVO_KIND_COLUMN_COUNTER_ERROR);
}

// The descriptor of 1-based column `NrC` of the stored result, or null.
const MYSQL_FIELD *resultField(int32_t NrC) {
  if (NrC < 1 || static_cast<unsigned>(NrC) > state.resultFieldCount) return nullptr;
  return &state.resultFields[NrC - 1];
}

// The unsized form: the caller vouches that the whole text fits.
void putWhole(Text text, char *out) {
  if (out) {
    if (text.size) std::memcpy(out, text.data, text.size);
    out[text.size] = '\0';
  }
  quarvo::clearUpperVectorState();
}

}  // namespace

extern "C" {

int32_t Q_fnNrRows(void) {
  if (!state.storedResult) return 0;
  state.storedRowCount = static_cast<int32_t>(mysql_num_rows(state.storedResult));
  return state.storedRowCount;
}

int32_t Q_fnNrFields(void) {
  if (!state.storedResult) return 0;
  state.storedFieldCount = static_cast<int32_t>(mysql_num_fields(state.storedResult));
  return state.storedFieldCount;
}

int32_t Q_fnCounter(int32_t NrR, int32_t NrC) {
  // Unsigned arithmetic wraps where signed would overflow.
  state.rowCounter = static_cast<int32_t>(static_cast<uint32_t>(NrR) - 1u);
  state.columnCounter = static_cast<int32_t>(static_cast<uint32_t>(NrC) - 1u);
  return static_cast<int32_t>(static_cast<uint32_t>(state.rowCounter) + static_cast<uint32_t>(state.columnCounter));
}

void Q_fnFetchRow(char *sROutString) {
  state.lastText = chooseRow();
  putWhole(state.lastText, sROutString);
}

void Q_fnFetchField(char *sFOutString) {
  state.lastText = chooseField();
  putWhole(state.lastText, sFOutString);
}

int32_t Q_fnFetchRowN(char *out, int32_t size) {
  state.lastText = chooseRow();
  putSized(state.lastText, out, size);
  return lengthOf(state.lastText);
}

int32_t Q_fnFetchFieldN(char *out, int32_t size) {
  state.lastText = chooseField();
  putSized(state.lastText, out, size);
  return lengthOf(state.lastText);
}

int32_t Q_fnLastText(char *out, int32_t size) {
  putSized(state.lastText, out, size);
  return lengthOf(state.lastText);
}

int32_t Q_fnLastKind(void) { return state.lastKind; }

int32_t Q_fnLastValue(char *out, int32_t size) {
  putSized(state.lastWhole, out, size);
  return lengthOf(state.lastWhole);
}

int32_t Q_fnLastCut(void) { return state.lastWhole.size != state.lastText.size ? 1 : 0; }

int32_t Q_fnFieldType(int32_t NrC) {
  const MYSQL_FIELD *field = resultField(NrC);
  return field ? static_cast<int32_t>(field->type) : -1;
}

int32_t Q_fnFieldFlags(int32_t NrC) {
  const MYSQL_FIELD *field = resultField(NrC);
  return field ? static_cast<int32_t>(field->flags & (UNSIGNED_FLAG | BINARY_FLAG | NUM_FLAG)) : -1;
}

int32_t Q_fnFieldCharset(int32_t NrC) {
  const MYSQL_FIELD *field = resultField(NrC);
  return field ? static_cast<int32_t>(field->charsetnr) : -1;
}

}  // extern "C"
