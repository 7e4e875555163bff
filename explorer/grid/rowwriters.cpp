#include "grid/rowwriters.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

#include "grid/cellstore.h"
#include "grid/csvfile.h"
#include "grid/gridmodel.h"
#include "grid/gridsort.h"
#include "grid/utf8.h"
#include "state/statements.h"

namespace toolkit {

namespace {

constexpr size_t PieceBytes = size_t(1) << 20;

// A cell of a batch: 16 bytes, as a batch holds many.
struct Cell {
  const char *data = nullptr;
  uint32_t size = 0;
  bool null = false;
  std::string_view bytes() const { return {data, size}; }
};

// ---- The forms' fields ----------------------------------------------------------

void appendMarkdownField(std::string &out, std::string_view field) {
  for (size_t from = 0;;) {
    static constexpr ByteSet Special("\\|\r\n");
    const size_t special = Special.findIn(field, from);
    out += field.substr(from, special - from);
    if (special == std::string_view::npos) return;
    const char c = field[special];
    from = special + 1;
    if (c == '\\') out += "\\\\";
    else if (c == '|') out += "\\|";
    else {
      if (c == '\r' && from < field.size() && field[from] == '\n') ++from;
      out += "<br>";
    }
  }
}

// A string literal as the server reads it (the escapes of
// mysql_real_escape_string), in single quotes.
void appendSqlString(std::string &out, std::string_view text) {
  out += '\'';
  static constexpr ByteSet Special(std::string_view("\0'\"\\\n\r\x1a", 7));
  for (size_t from = 0;;) {
    const size_t special = Special.findIn(text, from);
    out += text.substr(from, special - from);
    if (special == std::string_view::npos) break;
    out += '\\';
    switch (text[special]) {
      case '\0': out += '0'; break;
      case '\n': out += 'n'; break;
      case '\r': out += 'r'; break;
      case '\x1a': out += 'Z'; break;
      default: out += text[special];
    }
    from = special + 1;
  }
  out += '\'';
}

void appendIdentifier(std::string &out, const QString &name) {
  out += Statements::QuotedIdentifier(name).toStdString();
}

void appendJsonString(std::string &out, std::string_view text) {
  static constexpr char Digits[] = "0123456789abcdef";
  out += '"';
  size_t plain = 0;  // where the run of bytes copied as they are starts
  for (size_t i = 0; i < text.size();) {
    const uint8_t c = uint8_t(text[i]);
    if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
      ++i;
      continue;
    }
    if (c >= 0x80) {
      size_t next = i;
      if (decodeUtf8(text, next) != InvalidUtf8) {
        i = next;
        continue;
      }
    }
    out += text.substr(plain, i - plain);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        if (c >= 0x80) out += "\uFFFD";  // a byte of no valid sequence
        else out += {'\\', 'u', '0', '0', Digits[c >> 4], Digits[c & 15]};
    }
    plain = ++i;
  }
  out += text.substr(plain);
  out += '"';
}

// An integer that any JSON reader holds exactly: at most 2^53 in magnitude.
bool isExactJsonInteger(std::string_view text) {
  std::string_view digits = text;
  if (!digits.empty() && digits[0] == '-') digits.remove_prefix(1);
  if (digits.empty() || digits.size() > 16 || (digits[0] == '0' && digits.size() > 1)) return false;
  uint64_t value = 0;  // at most 16 digits: no overflow
  for (const char c : digits) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + uint64_t(c - '0');
  }
  return value <= (uint64_t(1) << 53);
}

// ---- The forms ------------------------------------------------------------------

class Form {
public:
  Form(const GridModel &model, RowFormat format, const RowWriterOptions &options, size_t rows)
      : format_(format), options_(options), rows_(rows) {
    for (int c = 0; c < model.columnCount(); ++c) {
      names_.push_back(model.columnText(c));
      kinds_.push_back(model.columnKind(c));
    }
    if (format == RowFormat::Json) jsonKeys();
    if (format == RowFormat::SqlInsert) {
      std::string &p = insertPrefix_;
      p = "INSERT INTO ";
      appendIdentifier(p, options.table.isEmpty() ? QStringLiteral("result") : options.table);
      p += " (";
      for (size_t c = 0; c < names_.size(); ++c) {
        if (c > 0) p += ", ";
        appendIdentifier(p, names_[c]);
      }
      p += ") VALUES (";
    }
  }

  size_t columns() const { return names_.size(); }
  bool bytes(size_t c) const { return kinds_[c] == ColumnKind::Bytes; }

  void begin(std::string &out) const {
    switch (format_) {
      case RowFormat::Tsv:
        if (!options_.columnNames) break;
        for (size_t c = 0; c < columns(); ++c) {
          if (c > 0) out += '\t';
          appendTsvField(out, names_[c].toStdString());
        }
        out += '\n';
        break;
      case RowFormat::Csv:
        for (size_t c = 0; c < columns(); ++c) {
          if (c > 0) out += ',';
          appendCsvField(out, names_[c].toStdString());
        }
        out += "\r\n";
        break;
      case RowFormat::Markdown:
        if (columns() == 0) break;
        out += '|';
        for (const QString &name : names_) {
          out += ' ';
          appendMarkdownField(out, name.toStdString());
          out += " |";
        }
        out += "\n|";
        for (size_t c = 0; c < columns(); ++c) out += kinds_[c] == ColumnKind::Number ? " ---: |" : " --- |";
        out += '\n';
        break;
      case RowFormat::Json:
        out += '[';
        break;
      case RowFormat::SqlInsert:
        break;
    }
  }

  void row(std::string &out, size_t index, const Cell *cells) const {
    switch (format_) {
      case RowFormat::Tsv:
        if (index > 0) out += '\n';
        if (rows_ == 1 && columns() == 1 && !options_.columnNames) {
          // One cell alone: the value as it is.
          if (cells[0].null) out += "NULL";
          else if (bytes(0) && !cells[0].bytes().empty()) appendHexText(out, cells[0].bytes());
          else out += cells[0].bytes();
          break;
        }
        for (size_t c = 0; c < columns(); ++c) {
          if (c > 0) out += '\t';
          if (cells[c].null) out += "NULL";
          else if (bytes(c) && !cells[c].bytes().empty()) appendHexText(out, cells[c].bytes());
          else appendTsvField(out, cells[c].bytes());
        }
        break;
      case RowFormat::Csv:
        for (size_t c = 0; c < columns(); ++c) {
          if (c > 0) out += ',';
          if (cells[c].null) continue;
          // A text that is not UTF-8 (a lone surrogate, or another
          // character set's bytes after a SET NAMES) is written as bytes
          // are, so that the file stays UTF-8 and exact.
          if (bytes(c) || !isUtf8(cells[c].bytes())) appendCsvHexField(out, cells[c].bytes());
          else appendCsvField(out, cells[c].bytes());
        }
        out += "\r\n";
        break;
      case RowFormat::SqlInsert:
        out += insertPrefix_;
        for (size_t c = 0; c < columns(); ++c) {
          if (c > 0) out += ", ";
          const std::string_view v = cells[c].bytes();
          if (cells[c].null) out += "NULL";
          else if (bytes(c)) v.empty() ? void(out += "''") : appendHexText(out, v);
          else if (kinds_[c] == ColumnKind::Number && readsAsNumber(v)) out += v;
          else appendSqlString(out, v);
        }
        out += ");\n";
        break;
      case RowFormat::Markdown:
        if (columns() == 0) break;
        out += '|';
        for (size_t c = 0; c < columns(); ++c) {
          out += ' ';
          if (cells[c].null) out += "NULL";
          else if (bytes(c) && !cells[c].bytes().empty()) appendHexText(out, cells[c].bytes());
          else appendMarkdownField(out, cells[c].bytes());
          out += " |";
        }
        out += '\n';
        break;
      case RowFormat::Json:
        out += index > 0 ? ",\n  {" : "\n  {";
        for (size_t c = 0; c < columns(); ++c) {
          if (c > 0) out += ", ";
          out += jsonKeys_[c];
          out += ": ";
          const std::string_view v = cells[c].bytes();
          if (cells[c].null) out += "null";
          else if (bytes(c)) {
            out += '"';
            if (!v.empty()) appendHexText(out, v);
            out += '"';
          } else if (kinds_[c] == ColumnKind::Number && isExactJsonInteger(v)) out += v;
          else appendJsonString(out, v);
        }
        out += '}';
        break;
    }
  }

  void end(std::string &out) const {
    if (format_ == RowFormat::Json) out += rows_ > 0 ? "\n]\n" : "]\n";
  }

private:
  // The members' names, each quoted, a repeated name made unique.
  void jsonKeys() {
    std::set<QString> used;
    for (const QString &name : names_) {
      QString key = name;
      for (int n = 2; used.count(key); ++n) key = name + QStringLiteral("_%1").arg(n);
      used.insert(key);
      std::string quoted;
      appendJsonString(quoted, key.toStdString());
      jsonKeys_.push_back(std::move(quoted));
    }
  }

  RowFormat format_;
  const RowWriterOptions &options_;
  size_t rows_;
  std::vector<QString> names_;
  std::vector<ColumnKind> kinds_;
  std::vector<std::string> jsonKeys_;
  std::string insertPrefix_;
};

}  // namespace

void appendQuotedField(std::string &out, std::string_view field) {
  out += '"';
  for (size_t from = 0;;) {
    const size_t quote = field.find('"', from);
    out += field.substr(from, quote - from);
    if (quote == std::string_view::npos) break;
    out += "\"\"";
    from = quote + 1;
  }
  out += '"';
}

void appendTsvField(std::string &out, std::string_view field) {
  static constexpr ByteSet Special("\t\r\n\"");
  if (Special.findIn(field) == std::string_view::npos) {
    out += field;
    return;
  }
  appendQuotedField(out, field);
}

bool writeRows(const GridModel &model, RowList rows, RowFormat format, const RowWriterOptions &options,
               const TextSink &out, const std::function<void(int percent)> &progress) {
  const Form form(model, format, options, rows.count);
  const size_t columns = form.columns();
  std::string text;
  text.reserve(PieceBytes + 64 * 1024);
  const auto flush = [&] {
    const bool go_on = text.empty() || out(text);
    text.clear();
    return go_on;
  };
  form.begin(text);

  // A batch of rows at a time. First each column's cells of the batch are
  // found in stored order, by a cursor that moves forward (and seeks only
  // past a gap): in the result's order one pass over each column, after a
  // sort or under a filter reads that go one way through its blocks. A
  // column's cells of the batch are kept together, a pointer each, so that
  // its pass writes into a region that stays in the cache. Then the rows
  // are written in the order given, the cells a few rows ahead fetched into
  // the cache meanwhile: in a sorted order each row's cells lie anywhere in
  // the store.
  constexpr size_t Batch = 1 << 18;
  constexpr size_t Ahead = 8;    // rows
  std::vector<uint64_t> order;   // stored row << 32 | place in the batch, in stored order
  std::vector<const char *> at;  // [column * n + place]: where the cell starts (its length), or nullptr
  std::vector<const CellColumn *> store(columns);
  for (size_t c = 0; c < columns; ++c) store[c] = model.storedColumn(int(c));
  std::vector<Cell> row(columns);
  int percent = -1;
  for (size_t first = 0; first < rows.count; first += Batch) {
    const size_t n = std::min(Batch, rows.count - first);
    order.resize(n);
    bool inOrder = true;
    for (size_t i = 0; i < n; ++i) {
      order[i] = uint64_t(uint32_t(model.storedRow(rows.at(first + i)))) << 32 | i;
      inOrder = inOrder && (i == 0 || order[i - 1] < order[i]);
    }
    if (!inOrder) std::sort(order.begin(), order.end());
    at.assign(columns * n, nullptr);
    for (size_t c = 0; c < columns; ++c) {
      if (!store[c]) continue;
      const char **placed = at.data() + c * n;
      uint32_t next = uint32_t(order[0] >> 32);  // the stored row the cursor reads next
      CellColumn::Cursor cursor(*store[c], next);
      for (const uint64_t key : order) {
        const uint32_t stored = uint32_t(key >> 32);
        if (stored < next || stored - next > CellColumn::BlockRows) cursor = CellColumn::Cursor(*store[c], next = stored);
        for (; next < stored; ++next) cursor.next();
        const std::string_view bytes = cursor.next();
        // Past the column's last cell (a sub-item never set) the cursor reads "" from nowhere.
        if (bytes.data()) placed[uint32_t(key)] = bytes.data() - varintSize(bytes.size());
        ++next;
      }
    }
    for (size_t i = 0; i < n; ++i) {
      if (i + Ahead < n)
        for (size_t c = 0; c < columns; ++c) {
          // Its start and, for a cell that runs on, the next line.
          if (const char *ahead = at[c * n + i + Ahead]) {
            __builtin_prefetch(ahead);
            __builtin_prefetch(ahead + 40);
          }
        }
      const uint32_t stored = uint32_t(model.storedRow(rows.at(first + i)));
      for (size_t c = 0; c < columns; ++c) {
        Cell &cell = row[c];
        if (const char *p = at[c * n + i]) {
          size_t size;
          cell.data = getVarint(p, size);
          cell.size = uint32_t(size);
          cell.null = store[c]->isNull(stored);
        } else cell = {};
      }
      form.row(text, first + i, row.data());
      if (text.size() >= PieceBytes && !flush()) return false;
      const int now = int((first + i + 1) * 100 / rows.count);
      if (now != percent && progress) progress(percent = now);
    }
  }
  form.end(text);
  if (!flush()) return false;
  if (percent != 100 && progress) progress(100);
  return true;
}

QByteArray rowsText(const GridModel &model, RowList rows, RowFormat format, const RowWriterOptions &options,
                    const std::function<void(int percent)> &progress) {
  // Blocks of 64 MiB are mapped by the allocator on their own and given
  // back to the system when freed (smaller ones would stay in its heap).
  constexpr size_t BlockBytes = size_t(64) << 20;
  std::vector<std::string> blocks(1);
  size_t total = 0;
  writeRows(
      model, rows, format, options,
      [&](std::string_view piece) {
        if (blocks.back().size() + piece.size() > BlockBytes) blocks.emplace_back().reserve(BlockBytes);
        blocks.back() += piece;
        total += piece.size();
        return true;
      },
      progress);
  QByteArray all;
  all.reserve(qsizetype(total));
  for (std::string &block : blocks) {
    all.append(block.data(), qsizetype(block.size()));
    std::string().swap(block);
  }
  return all;
}

}  // namespace toolkit
