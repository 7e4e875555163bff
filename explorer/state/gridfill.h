// The grid fill's inner loop: the bridge's current result poured into a
// grid model, row by row, cell by cell, through one fixed-width buffer.
// Part of the session (session.h); no window is involved, so the loop can
// be tested and timed alone.
#pragma once

#include <cstdint>
#include <functional>

namespace toolkit {
class GridModel;
}

// Reads rows 1..rows, columns 1..columns of the current result into
// `model` (an item per row, its sub-items after it) with a cell buffer of
// `cellWidth` bytes; a SQL NULL is stored as the text "NULL" and marked as
// NULL; a value the fetch cut at a zero byte is stored whole and marked
// (GridModel::setHoldsZeroBytes). Each column gets the kind the server's
// type gives it. `beforeRow(r)` runs before row r is read.
//
// Returns the number of rows read: `rows`, or fewer when memory ran out
// (std::bad_alloc) on the way. The fill then stops, and the model keeps
// the whole rows read before, announced to the views as at any end; as
// many as leave the views room for what they keep a row.
int32_t PourResult(toolkit::GridModel &model, int32_t rows, int32_t columns, int cellWidth,
                   const std::function<void(int32_t row)> &beforeRow);
