#include "state/gridfill.h"

#include <quarvo.h>

#include <cstdlib>
#include <new>

#include "state/bridgereaders.h"
#include "grid/gridmodel.h"

namespace {

// What the views take for each row announced to them, at once (the report
// view's row header: 8 bytes a row, in a block that may grow to twice
// that), while the client library still holds the whole result.
constexpr size_t ViewBytesPerRow = 16;

// Whether that much memory is there now: taken and given back at once,
// its pages never touched but one.
bool roomForViews(int32_t rows) {
  void *room = std::malloc(size_t(rows) * ViewBytesPerRow);
  if (!room) return false;
  *static_cast<volatile char *>(room) = 0;  // a block used, not one the compiler may leave out
  std::free(room);
  return true;
}

}  // namespace

int32_t PourResult(toolkit::GridModel &model, int32_t rows, int32_t columns, int cellWidth,
                   const std::function<void(int32_t row)> &beforeRow) {
  model.beginBulkAppend();
  int32_t read = 0;
  try {
    // What the server said of each column: how the grid sorts, aligns and
    // saves it. Asking moves no cursor.
    for (int32_t k = 1; k <= columns; ++k)
      model.setColumnKind(k - 1, toolkit::columnKind(Q_fnFieldType(k), Q_fnFieldFlags(k), Q_fnFieldCharset(k)));
    Module1::FixedWidthBuffer cells(cellWidth);
    for (int32_t r = 1; r <= rows; ++r) {
      beforeRow(r);
      int item = 0;
      for (int32_t k = 1; k <= columns; ++k) {
        Q_fnCounter(r, k);
        std::string_view cell = cells.fetchRowBytes();
        // The fetch writes a value up to its first zero byte; the grid keeps
        // it whole.
        const bool cut = Q_fnLastCut() != 0;
        if (cut) cell = cells.wholeValue();
        if (k == 1) item = model.addItem(r, cell);
        else model.setSubItem(item, k - 1, cell);
        if (cut) model.setHoldsZeroBytes(item, k - 1);
        // The in-band "NULL" is also the text of a SQL NULL: only then is it
        // worth asking which of the two it was.
        if (cell == QUARVO_TEXT_NULL && Q_fnLastKind() == QUARVO_KIND_SQL_NULL) model.setNull(item, k - 1);
      }
      read = r;
    }
  } catch (const std::bad_alloc &) {
    // The result does not fit beside what the program holds: the rows read
    // so far stay, the row under way goes.
    model.dropUnannouncedItemsFrom(read);
  }
  // Rows the views would have no room for are dropped as well, a quarter
  // at a time: the views cannot stop half way.
  while (read > 0 && !roomForViews(read)) model.dropUnannouncedItemsFrom(read -= read / 4 + 1);
  model.endBulkAppend();
  return read;
}
