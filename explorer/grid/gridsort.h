// The orders a header click shows the grid's rows in: a column's values
// from low to high or high to low.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "grid/columntype.h"

namespace toolkit {

class CellColumn;

// How a column's non-NULL values are ordered, as the rules below say:
// integers of int64; other numbers (decimals, exponents, unsigned 64-bit
// integers past int64) exactly; TIMEs by their signed length; dates and
// date-times by their digits; texts with ASCII letters folded; bytes.
enum class ValueOrder : uint8_t { Integers, Numbers, Durations, Dates, Texts, Bytes };
// How the first `rows` stored rows of `column` (nullptr: none) are
// ordered for a column of `kind`: one pass over the cells for a Number,
// Time or Unknown column, none for the others.
ValueOrder valueOrder(const CellColumn *column, uint32_t rows, ColumnKind kind);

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

// An integer of int64 with an optional sign before its first digit ("+-5"
// is none), no blanks.
bool parseInteger(std::string_view text, int64_t &value);

// A TIME as the server writes it, [-]H…H:MM:SS[.ffffff], as signed
// microseconds; false for anything else (a date, a date-time).
bool parseDuration(std::string_view text, int64_t &micros);

// The order of two texts that read as numbers, by exact value: <0, 0, >0.
int compareNumbers(std::string_view a, std::string_view b);

// An ASCII letter in lower case, any other byte as it is: how the grid's
// sort and find fold a text's bytes.
inline uint8_t foldAscii(uint8_t c) { return c >= 'A' && c <= 'Z' ? uint8_t(c | 0x20) : c; }

// The order of two texts, byte by byte with ASCII letters folded.
int compareFolded(std::string_view a, std::string_view b);

}  // namespace toolkit
