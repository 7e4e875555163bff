#include "grid/csvfile.h"

#include <signal.h>

#include <QSaveFile>

#include "grid/gridmodel.h"
#include "grid/rowwriters.h"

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

}  // namespace

void appendCsvField(std::string &out, std::string_view field) {
  static constexpr ByteSet Special(",\"\r\n");
  if (!field.empty() && Special.findIn(field) == std::string_view::npos) {
    out += field;
    return;
  }
  appendQuotedField(out, field);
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

  // A short write is tried again for the rest: the failure, if any, comes
  // then with its reason (a disk that fills up or a size limit reached
  // midway takes some of a write first).
  const auto write = [&](std::string_view piece) {
    for (size_t done = 0; done < piece.size();) {
      const qint64 n = file.write(piece.data() + done, qint64(piece.size() - done));
      if (n <= 0) return false;
      done += size_t(n);
    }
    return true;
  };
  if (!writeRows(model, RowList{nullptr, size_t(model.rowCount())}, RowFormat::Csv, {}, write, progress))
    return file.errorString();
  if (!file.commit()) return file.errorString();
  return {};
}

}  // namespace toolkit
