// bench_grid_copy: copying a selection of the table of benchdb.h (every
// row, 1,000,000 x 8 columns by default) in each copy form, as Ctrl+C and
// Copy as do it: the text written into one byte array, the clipboard's
// data. Best of 3, with the text's size and the most memory the copy held
// on top of the grid meanwhile (resident size sampled every 0.2 ms, less
// the size before the copy). Goal: at most 1 s, at most twice the text.
// Then once more after a sort, every row in the sorted order, and under a
// filter that shows every other row of the sorted order (the rows then
// come from the store in an order of their own, out of the cache).
//
//   bench_grid_copy [server and table options of benchdb.h]
#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <thread>
#include <vector>

#include "gridload.h"
#include "grid/rowwriters.h"

namespace {

size_t residentBytes() {
  std::ifstream statm("/proc/self/statm");
  size_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * size_t(sysconf(_SC_PAGESIZE));
}

}  // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  toolkit::GridModel model;
  bench::loadFromCommandLine(argc, argv, model);
  std::vector<int> rows(size_t(model.rowCount()));
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = int(i);

  const struct {
    const char *name;
    toolkit::RowFormat format;
  } forms[] = {{"TSV (Ctrl+C)", toolkit::RowFormat::Tsv},
               {"CSV", toolkit::RowFormat::Csv},
               {"SQL INSERT", toolkit::RowFormat::SqlInsert},
               {"Markdown", toolkit::RowFormat::Markdown},
               {"JSON", toolkit::RowFormat::Json}};
  const auto measure = [&](const char *name, toolkit::RowFormat format) {
    bench::Times best;
    size_t bytes = 0, extra = 0;
    for (int run = 0; run < 3; ++run) {
      const size_t before = residentBytes();
      std::atomic<bool> done{false};
      std::atomic<size_t> peak{before};
      std::thread sampler([&] {
        while (!done) {
          peak = std::max(peak.load(), residentBytes());
          usleep(200);
        }
      });
      best.keepBest(bench::timed([&] {
        toolkit::RowWriterOptions options;
        options.table = "cells";
        const QByteArray text = toolkit::rowsText(model, toolkit::RowList{rows.data(), rows.size()}, format, options);
        bytes = size_t(text.size());
        peak = std::max(peak.load(), residentBytes());
      }));
      done = true;
      sampler.join();
      extra = std::max(extra, peak.load() - before);
    }
    std::printf("  %-14s %.3f s (CPU %.3f)  %10zu bytes  memory %.2f x the text\n", name, best.wall, best.cpu, bytes,
                double(extra) / double(bytes));
  };
  for (const auto &f : forms) measure(f.name, f.format);
  model.sort(5, Qt::AscendingOrder);
  std::printf("sorted by column 6:\n");
  for (const auto &f : forms) measure(f.name, f.format);
  toolkit::RowBits everyOther((size_t(model.storedRowCount()) + 63) / 64, 0x5555555555555555u);
  model.setFilter(&everyOther);
  rows.resize(size_t(model.rowCount()));
  std::printf("sorted, every other stored row shown (%zu rows):\n", rows.size());
  for (const auto &f : forms) measure(f.name, f.format);
  return 0;
}
