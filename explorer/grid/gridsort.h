// The orders a header click shows the grid's rows in: a column's values
// from low to high or high to low.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "grid/columntype.h"

namespace toolkit {

class CellColumn;

// The first `rows` stored rows of `column` (a cell past its end, or a
// column never set, reads ""), ordered by the column's values as its
// `kind` says:
// - Number: by value, exactly (integers of int64 and of unsigned 64 bits,
//   decimals of any length, floating point with exponents);
// - Time: in time order (a TIME by its signed length, hours past 99
//   included; dates and date-times by their digits);
// - Text: by text, the UTF-8 bytes with ASCII A-Z folded to a-z, so
//   "a" < "B" < "c" (byte order is code point order);
// - Bytes: by the bytes themselves, unsigned, nothing folded;
// - Unknown (no type told): by value when every non-NULL value reads as a
//   number (readsAsNumber), otherwise by text;
// - a Number or Time column whose values do not read so goes by text;
// - NULLs come first ascending and last descending;
// - equal values keep their stored order in both directions.
// Keys are made once a row (an integer, a double, or a text's first eight
// folded bytes) and the cells are read again only to order equal keys.
std::vector<uint32_t> sortedRows(const CellColumn *column, uint32_t rows, bool descending,
                                 ColumnKind kind = ColumnKind::Unknown);

// An optional sign, digits with an optional point (digits on at least
// one side of it), an optional exponent: "-1", "+2.50", "1e3", "-.5",
// "3.", "1E-7". No blanks.
bool readsAsNumber(std::string_view text);

// The order of two texts that read as numbers, by exact value: <0, 0, >0.
int compareNumbers(std::string_view a, std::string_view b);

// An ASCII letter in lower case, any other byte as it is: how the grid's
// sort and find fold a text's bytes.
inline uint8_t foldAscii(uint8_t c) { return c >= 'A' && c <= 'Z' ? uint8_t(c | 0x20) : c; }

// The order of two texts, byte by byte with ASCII letters folded.
int compareFolded(std::string_view a, std::string_view b);

}  // namespace toolkit
