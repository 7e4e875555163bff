#include "toolkit/csvfile.h"

#include <signal.h>

#include <QSaveFile>
#include <optional>
#include <vector>

#include "toolkit/cellstore.h"
#include "toolkit/gridmodel.h"

namespace toolkit {

namespace {

// Past a file-size limit (RLIMIT_FSIZE) the kernel sends SIGXFSZ, which
// ends the program unless ignored; ignored, the write fails with EFBIG
// and the save reports it like any other failure.
struct IgnoreFileSizeSignal {
  struct sigaction old {};
  IgnoreFileSizeSignal() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &old);
  }
  ~IgnoreFileSizeSignal() { sigaction(SIGXFSZ, &old, nullptr); }
};

constexpr size_t WriteChunk = size_t(1) << 20;

}  // namespace

void appendCsvField(std::string &out, std::string_view field) {
  if (!field.empty() && field.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += field;
    return;
  }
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

QString writeCsv(const GridModel &model, const QString &path, const std::function<void(int percent)> &progress) {
  const IgnoreFileSizeSignal ignoreFileSize;
  QSaveFile file(path);
  file.setDirectWriteFallback(false);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return file.errorString();

  std::string out;
  out.reserve(WriteChunk + 64 * 1024);
  // A short write is tried again for the rest: the failure, if any, comes
  // then with its reason (a disk that fills up or a size limit reached
  // midway takes some of a write first).
  const auto flush = [&] {
    for (size_t done = 0; done < out.size();) {
      const qint64 n = file.write(out.data() + done, qint64(out.size() - done));
      if (n <= 0) return false;
      done += size_t(n);
    }
    out.clear();
    return true;
  };

  const int columns = model.columnCount(), rows = model.rowCount();
  for (int c = 0; c < columns; ++c) {
    if (c > 0) out += ',';
    appendCsvField(out, model.columnText(c).toStdString());
  }
  out += "\r\n";

  // Each column is read with a cursor while the rows come in stored
  // order, and cell by cell where a sort has moved them.
  struct Column {
    const CellColumn *cells;
    std::optional<CellColumn::Cursor> cursor;
    uint32_t next = 0;  // the stored row the cursor reads next
  };
  std::vector<Column> cols;
  for (int c = 0; c < columns; ++c) {
    const CellColumn *cells = model.storedColumn(c);
    cols.push_back({cells, cells ? std::optional(CellColumn::Cursor(*cells, 0)) : std::nullopt});
  }
  int percent = -1;
  for (int r = 0; r < rows; ++r) {
    const uint32_t stored = uint32_t(model.storedRow(r));
    for (int c = 0; c < columns; ++c) {
      if (c > 0) out += ',';
      Column &col = cols[size_t(c)];
      if (!col.cells) {
        appendCsvField(out, {});
        continue;
      }
      if (col.next != stored) col.cursor.emplace(*col.cells, stored);
      const std::string_view cell = col.cursor->next();
      col.next = stored + 1;
      if (!col.cells->isNull(stored)) appendCsvField(out, cell);
    }
    out += "\r\n";
    if (out.size() >= WriteChunk && !flush()) return file.errorString();
    const int now = int(int64_t(r + 1) * 100 / rows);
    if (now != percent) progress(percent = now);
  }
  if (!flush() || !file.commit()) return file.errorString();
  if (percent != 100) progress(100);
  return {};
}

}  // namespace toolkit
