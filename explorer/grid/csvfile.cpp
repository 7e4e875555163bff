#include "grid/csvfile.h"

#include <signal.h>

#include <QSaveFile>
#include <algorithm>
#include <vector>

#include "grid/cellstore.h"
#include "grid/gridmodel.h"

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

void appendCsvHexField(std::string &out, std::string_view field) {
  if (field.empty()) out += "\"\"";
  else appendHexText(out, field);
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

  // A batch of rows at a time: each column's cells of the batch are read
  // in stored order, by a cursor that moves forward (and seeks only past a
  // gap), then the rows are written in the view's order. In the result's
  // order that is one pass over each column; after a sort it keeps the
  // reads of a column going one way through its blocks.
  constexpr int Batch = 1 << 16;
  std::vector<std::pair<uint32_t, uint32_t>> batch;  // stored row, place in the batch
  std::vector<std::string_view> cells;               // [place * columns + column]
  std::vector<bool> nulls;
  std::vector<bool> ofBytes(size_t(columns), false);  // a column of bytes: hex
  for (int c = 0; c < columns; ++c) ofBytes[size_t(c)] = model.columnKind(c) == ColumnKind::Bytes;
  int percent = -1;
  for (int first = 0; first < rows; first += Batch) {
    const int n = std::min(Batch, rows - first);
    batch.clear();
    for (int i = 0; i < n; ++i) batch.emplace_back(uint32_t(model.storedRow(first + i)), uint32_t(i));
    if (model.sortColumn() >= 0) std::sort(batch.begin(), batch.end());
    cells.assign(size_t(n) * size_t(columns), {});
    nulls.assign(size_t(n) * size_t(columns), false);
    for (int c = 0; c < columns; ++c) {
      const CellColumn *column = model.storedColumn(c);
      if (!column) continue;
      CellColumn::Cursor cursor(*column, batch[0].first);
      uint32_t next = batch[0].first;  // the stored row the cursor reads next
      for (const auto &[stored, place] : batch) {
        if (stored < next || stored - next > CellColumn::BlockRows) cursor = CellColumn::Cursor(*column, next = stored);
        for (; next < stored; ++next) cursor.next();
        const size_t at = size_t(place) * size_t(columns) + size_t(c);
        cells[at] = cursor.next();
        nulls[at] = column->isNull(stored);
        ++next;
      }
    }
    for (int i = 0; i < n; ++i) {
      for (int c = 0; c < columns; ++c) {
        if (c > 0) out += ',';
        const size_t at = size_t(i) * size_t(columns) + size_t(c);
        if (nulls[at]) continue;
        if (ofBytes[size_t(c)]) appendCsvHexField(out, cells[at]);
        else appendCsvField(out, cells[at]);
      }
      out += "\r\n";
      if (out.size() >= WriteChunk && !flush()) return file.errorString();
      const int now = int(int64_t(first + i + 1) * 100 / rows);
      if (now != percent) progress(percent = now);
    }
  }
  if (!flush() || !file.commit()) return file.errorString();
  if (percent != 100) progress(100);
  return {};
}

}  // namespace toolkit
