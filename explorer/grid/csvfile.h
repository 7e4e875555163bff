// The grid's rows as a CSV file (RFC 4180): comma separated, CRLF line
// ends, UTF-8 without a byte order mark, a header line of the column
// names. A field is quoted when it holds a comma, a double quote, CR or
// LF, its quotes doubled; an empty text is "" and a SQL NULL an empty
// unquoted field. Values are written whole, from the store's bytes. A
// column of bytes (ColumnKind::Bytes: BINARY, VARBINARY, BLOB, BIT) is
// written as 0x and two upper-case hex digits a byte, and so is a text
// value that is not well-formed UTF-8 (a lone surrogate, another character
// set's bytes), so the file stays UTF-8 and exact; an empty one is "".
#pragma once

#include <QString>
#include <functional>
#include <string>
#include <string_view>

namespace toolkit {

class GridModel;

// Appends `field` to `out` as the file holds it.
void appendCsvField(std::string &out, std::string_view field);
// Appends the bytes of `field` as a field of a column of bytes.
void appendCsvHexField(std::string &out, std::string_view field);

// Writes every row of `model` in the view's order to `path`, through a
// temporary file beside it that takes the name only when complete (any
// failure leaves no file behind and an older file as it was). `progress`
// gets the percent of the rows written each time it changes. Returns ""
// on success, else the system's reason.
QString writeCsv(const GridModel &model, const QString &path, const std::function<void(int percent)> &progress);

}  // namespace toolkit
