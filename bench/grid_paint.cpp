// bench_grid_paint: what a big cell costs the grid's report view. The view
// is filled as a result grid (four columns, 40 rows) with one cell of the
// given size in the second column of the first row, then:
//   - paint: the visible rows painted, first paint after the fill and the
//     median of 10 repaints; again with the column as one of bytes (hex);
//   - size hint: the delegate's size hint of the big cell, and the view's
//     size hint for its column (what a fit-to-contents asks);
//   - the cell viewer of a double-click: opened and painted, moved to the
//     end of the value and painted, a page down and painted;
// each as wall time and as the thread's CPU time (the steadier figure on a
// busy machine). Goal: under 20 ms per paint, within 2x across sizes.
//
//   bench_grid_paint [SIZE...]   sizes like 1K, 1M, 32M (default: 1K 1M 32M)
#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "toolkit/application.h"
#include "toolkit/cellviewer.h"
#include "toolkit/listview.h"

using toolkit::ListViewControl;

namespace {

struct Timer {
  std::chrono::steady_clock::time_point wall0 = std::chrono::steady_clock::now();
  double cpu0 = cpuMs();
  static double cpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
  }
  double wallMs() const {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall0).count();
  }
  double cpuMsSince() const { return cpuMs() - cpu0; }
};

struct Figure {
  double wall, cpu;
};

template <class F>
Figure timeOnce(F f) {
  Timer t;
  f();
  return {t.wallMs(), t.cpuMsSince()};
}

template <class F>
Figure median(int runs, F f) {
  std::vector<Figure> all;
  for (int i = 0; i < runs; ++i) all.push_back(timeOnce(f));
  std::sort(all.begin(), all.end(), [](const Figure &a, const Figure &b) { return a.wall < b.wall; });
  return all[all.size() / 2];
}

size_t parseSize(const std::string &s) {
  size_t n = std::stoul(s);
  if (s.back() == 'K') n <<= 10;
  if (s.back() == 'M') n <<= 20;
  return n;
}

void print(const char *what, Figure f) { std::printf("  %-34s %9.2f ms wall %9.2f ms CPU\n", what, f.wall, f.cpu); }

}  // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  toolkit::Application app(argc, argv);  // the program's own, whose gate runs the actions
  std::vector<std::string> sizes;
  for (int i = 1; i < argc; ++i) sizes.emplace_back(argv[i]);
  if (sizes.empty()) sizes = {"1K", "1M", "32M"};

  ListViewControl lv;
  lv.resize(960, 600);
  lv.show();
  toolkit::ReportView *view = lv.reportView();

  for (const std::string &size : sizes) {
    const size_t bytes = parseSize(size);
    lv.clearColumnHeaders();
    lv.clearItems();
    for (const char *name : {"id", "value", "note", "n"}) lv.addColumnHeader(name, lv.widthTwips() / 8.0f);
    lv.setView(ListViewControl::Report);
    lv.setFullRowSelect(true);
    lv.setGridLines(true);
    const std::string big = [&] {
      std::string s;
      s.reserve(bytes);
      while (s.size() < bytes) s += "ab";
      s.resize(bytes);
      return s;
    }();
    for (int r = 1; r <= 40; ++r) {
      const int row = lv.addItem(r, std::to_string(r));
      lv.setSubItem(row, 1, r == 1 ? big : "short value " + std::to_string(r));
      lv.setSubItem(row, 2, "note");
      lv.setSubItem(row, 3, std::to_string(r * 7));
    }
    app.processEvents();

    std::printf("cell of %s (%zu bytes)\n", size.c_str(), bytes);
    const QModelIndex cell = lv.model()->index(0, 1);
    print("size hint of the big cell", median(5, [&] { (void)view->sizeHintForIndex(cell); }));
    print("size hint of its column",
          median(5, [&] { (void)static_cast<QAbstractItemView *>(view)->sizeHintForColumn(1); }));
    // repaint() paints the viewport at once, into the window's backing store.
    print("first paint after the fill", timeOnce([&] { view->viewport()->repaint(); }));
    print("paint (median of 10)", median(10, [&] { view->viewport()->repaint(); }));
    // The same cell in a column of bytes, which shows as hex.
    lv.model()->setColumnKind(1, toolkit::ColumnKind::Bytes);
    print("paint as bytes (hex, median of 10)", median(10, [&] { view->viewport()->repaint(); }));
    lv.model()->setColumnKind(1, toolkit::ColumnKind::Unknown);

    toolkit::CellViewer *viewer = nullptr;
    print("viewer: open", timeOnce([&] { viewer = new toolkit::CellViewer("value", big, &lv); }));
    viewer->show();
    if (!QTest::qWaitForWindowExposed(viewer)) std::printf("  (the viewer was not exposed)\n");
    print("viewer: first paint", timeOnce([&] { viewer->viewport()->repaint(); }));
    QScrollBar *bar = viewer->verticalScrollBar();
    print("viewer: to the end and paint", timeOnce([&] {
            bar->setValue(bar->maximum());
            viewer->viewport()->repaint();
          }));
    bar->setValue(0);
    print("viewer: page down and paint (median)", median(10, [&] {
            bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
            viewer->viewport()->repaint();
          }));
    std::printf("  (viewer scroll range 0..%d, at %d)\n", bar->maximum(), bar->value());
    print("viewer: close", timeOnce([&] {
            viewer->close();
            app.sendPostedEvents(nullptr, QEvent::DeferredDelete);
          }));
  }
  return 0;
}
