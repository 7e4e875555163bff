// The bridge's one process-wide state and the helpers every export shares.
// Internal: nothing here is exported (see quarvo.map).
#pragma once

#include <mysql.h>

#include <cstddef>
#include <cstdint>

namespace quarvo {

// A text chosen by a fetch: a cell, a field name or an in-band text. It
// points into the stored result (cells, names) or into static storage
// (in-band texts) and is already cut at its first zero byte.
struct Text {
  const char *data;
  size_t size;
};

struct State {
  MYSQL *connection;
  MYSQL_RES *storedResult;
  MYSQL_ROW currentRow;
  // Cell lengths of currentRow, taken once when the row is fetched:
  // mysql_fetch_lengths walks the whole row on every call.
  unsigned long *currentLengths;
  MYSQL_FIELD *currentField;
  // The stored result's field descriptors and their number, taken once when
  // it is stored: every column number is checked against them.
  MYSQL_FIELD *resultFields;
  unsigned resultFieldCount;
  int32_t storedRowCount;
  int32_t storedFieldCount;
  int32_t rowCounter;
  int32_t columnCounter;
  // The text last chosen by a fetch, for Q_fnLastText. Empty when the
  // stored result it may point into is released.
  Text lastText;
  // The whole of that text, zero bytes included, for Q_fnLastValue: longer
  // than lastText only when the fetch cut a cell's value at a zero byte.
  Text lastWhole;
  // Its kind, for Q_fnLastKind: a QUARVO_KIND_ value, kept by the fetch as
  // it chooses the text; QUARVO_KIND_NONE (0) at load and when lastText is
  // emptied.
  int32_t lastKind;
  // The client library's message for the last refused logon or statement,
  // for Q_fnLastError; empty after an accepted one. A copy: the connection
  // object's own message changes with every call, and goes with the object.
  char lastError[MYSQL_ERRMSG_SIZE];
  // The client library's number of that refusal, for Q_fnLastErrorCode; 0
  // with an empty message.
  unsigned int lastErrorCode;
};

// All zero at load; no constructor runs, nothing is done at unload.
extern State state;

// Holds a result just taken from the connection (or none).
void storeResult(MYSQL_RES *result);

// Frees the stored result, if any, and forgets everything that points
// into it: the current row and field and the last chosen text (and its
// kind).
void releaseResult();

// The sized reads' rule: writes at most size bytes, the text's start and a
// NUL; nothing when size <= 0 or out is null.
void putSized(Text text, char *out, int32_t size);

// Leaves the vector registers as compiled code expects them after a call;
// every copy-out ends with it (see the definition).
void clearUpperVectorState();

// The full length as the sized reads return it (INT32_MAX for a longer text).
int32_t lengthOf(Text text);

}  // namespace quarvo
