#include "state/gridfill.h"

#include <quarvo.h>

#include <new>

#include "state/bridgereaders.h"
#include "grid/gridmodel.h"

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
  model.endBulkAppend();
  return read;
}
