// The grid's rows as text in the forms people paste: tab-separated for a
// spreadsheet, CSV, SQL INSERT statements, a Markdown table, JSON. Each is
// written from the store's bytes, whole, in the order of the rows given
// (view rows, as the grid shows them). The forms, exactly:
//
// Tsv: a line per row, fields separated by a tab, lines by LF (none after
//   the last row). A field holding a tab, CR, LF or a double quote is put in
//   double quotes, its quotes doubled; a SQL NULL is the text NULL. With
//   columnNames, a first line of the column names by the same rule. One
//   row of one column, without names, is the value alone, as it is.
// Csv: as Save as CSV writes a file (csvfile.h): the names' line first,
//   then the rows, each line ended by CRLF; a NULL is an empty field, an
//   empty text "".
// SqlInsert: one statement a row, each on a line of its own:
//     INSERT INTO `table` (`a`, `b`) VALUES (1, 'it''s');
//   the table as `table` says (`result` when empty), names as quoted
//   identifiers (backquotes doubled). A Number column's value that reads
//   as a number is written bare; any other text in single quotes, escaped
//   as the server reads a string with its default sql_mode: \0 \' \"
//   \\ \n \r \Z (0x1A), the rest as it is. A NULL is NULL. A column of bytes
//   is 0x and hex digits ('' for an empty one).
// Markdown: a table, the names' row, a row of ---, then the rows, each
//   line | a | b |, ended by LF. In a field a backslash is \\, a pipe \|,
//   a line break (CRLF, CR or LF) <br>; a NULL is the text NULL.
// Json: an array of objects, one a row, each on a line, its members named
//   by the columns in their order (a name that comes again gets _2, _3…).
//   A Number column's integer of at most 2^53 in magnitude (exact in any
//   reader's double) is a JSON number; every other value is a string: a
//   decimal, a floating-point or a longer integer as the server wrote it,
//   so no reader rounds it. A NULL is null. A column of bytes is "0x…"
//   ("" for an empty one). Strings escape " \ and the control characters
//   (\n \r \t \b \f, the rest \u00XX, a zero byte \u0000); a text that is
//   not valid UTF-8 has each byte that is no part of a valid sequence
//   written as U+FFFD, so the whole is always valid JSON.
//
// In every form a column of bytes (ColumnKind::Bytes) is written as 0x and
// two upper-case hex digits a byte, never as its raw bytes.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace toolkit {

class GridModel;

enum class RowFormat { Tsv, Csv, SqlInsert, Markdown, Json };

struct RowWriterOptions {
  bool columnNames = false;  // Tsv: the names' line first (the other forms always have their names)
  QString table;             // SqlInsert: the table the rows come from
};

// Which rows to write: `count` view rows, `rows[0..count)`, or with
// rows == nullptr the view rows 0..count-1.
struct RowList {
  const int *rows = nullptr;
  size_t count = 0;
  int at(size_t i) const { return rows ? rows[i] : int(i); }
};

// Hands `out` the text a piece at a time (pieces of about a MiB, in order);
// `out` returns false to stop, and writeRows then returns false. `progress`
// gets the percent of the rows written each time it changes.
using TextSink = std::function<bool(std::string_view piece)>;
bool writeRows(const GridModel &model, RowList rows, RowFormat format, const RowWriterOptions &options,
               const TextSink &out, const std::function<void(int percent)> &progress = {});

// The whole text at once, as the clipboard takes it. The pieces are kept
// until the end, then joined into an array of their total size, each freed
// once copied: the copy holds little more than its text at any time.
QByteArray rowsText(const GridModel &model, RowList rows, RowFormat format, const RowWriterOptions &options = {},
                    const std::function<void(int percent)> &progress = {});

// A set of bytes to look for, and the first of them in a text from `from`
// on (npos: none): a table lookup a byte, cheaper than find_first_of's
// search of the set for every byte of a field.
struct ByteSet {
  bool has[256] = {};
  constexpr explicit ByteSet(std::string_view bytes) {
    for (const char c : bytes) has[static_cast<unsigned char>(c)] = true;
  }
  size_t findIn(std::string_view text, size_t from = 0) const {
    for (size_t i = from; i < text.size(); ++i)
      if (has[static_cast<unsigned char>(text[i])]) return i;
    return std::string_view::npos;
  }
};

// `field` appended to `out` in double quotes, each quote in it doubled:
// the quoted form of both the CSV file and the tab-separated copy.
void appendQuotedField(std::string &out, std::string_view field);

// A field of a tab-separated line, appended to `out`.
void appendTsvField(std::string &out, std::string_view field);

}  // namespace toolkit
