// bench_grid_filter_keys: what a key in the filter row costs in a big
// grid. A grid of ROWS rows (default 4,000,000) and three columns (a
// number, a word, a note) in the report view; each key is sent to a box as
// the program gets it (through the application's event delivery and the
// gate), then the view is painted, and the wall time of the worst of
// REPEAT presses is printed. Typing only restarts the pause: the boxes
// are applied once typing pauses (FilterRow::PauseMs) or on Enter, whose
// times are printed apart. Goal: no typing key above 50 ms, whatever the
// number of rows.
//
//   bench_grid_filter_keys [ROWS] [REPEAT]
#include <QLineEdit>
#include <QTest>
#include <QTreeView>
#include <algorithm>
#include <cstring>
#include <cstdio>

#include "keygrid.h"
#include "toolkit/application.h"
#include "toolkit/filterrow.h"

using toolkit::GridFilter;
using toolkit::ListViewControl;

using bench::millis;

int main(int argc, char **argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const int rows = argc > 1 ? std::stoi(argv[1]) : 4'000'000;
  const int repeat = argc > 2 ? std::stoi(argv[2]) : 3;
  toolkit::Application app(argc, argv);

  ListViewControl lv;
  if (!bench::showKeyGrid(lv, ListViewControl::Report, rows, repeat)) return 1;
  lv.model()->setColumnKind(0, toolkit::ColumnKind::Number);
  QTreeView *view = lv.reportView();
  toolkit::FilterRow *row = lv.filterRow();
  const auto settle = [&] {
    QCoreApplication::processEvents();
    view->viewport()->repaint();
  };

  double worstTyping = 0;
  const auto report = [&](const char *what, double ms, bool typing) {
    std::printf("  %-44s %9.2f\n", what, ms);
    if (typing) worstTyping = std::max(worstTyping, ms);
  };

  double open = 0;
  for (int i = 0; i < repeat; ++i) {
    row->close();
    view->setFocus();
    view->setCurrentIndex(lv.model()->index(rows / 2, 0));
    settle();
    open = std::max(open, millis([&] {
      QTest::keyClick(view, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
      settle();
    }));
  }
  report("Ctrl+Shift+F (the row opens)", open, true);

  // Each key of a condition typed into a box: the worst of them.
  const struct {
    const char *what;
    int column;
    const char *text;
  } typed[] = {
      {"typing \"<2000000\" in the id box", 0, "<2000000"},
      {"typing \"word 12\" in the word box", 1, "word 12"},
      {"typing \"another\" in the box for any column", GridFilter::AnyColumn, "another"},
  };
  for (const auto &t : typed) {
    QLineEdit *box = row->box(t.column);
    double worst = 0;
    for (int i = 0; i < repeat; ++i) {
      box->clear();
      box->setFocus();
      settle();
      for (const char *c = t.text; *c; ++c)
        worst = std::max(worst, millis([&] {
                           QTest::keyClicks(box, QString(QChar(*c)));
                           settle();
                         }));
      worst = std::max(worst, millis([&] {
                         QTest::keyClick(box, Qt::Key_Backspace);
                         settle();
                       }));
      QTest::keyClicks(box, QString(QChar(t.text[std::strlen(t.text) - 1])));
    }
    report(t.what, worst, true);
  }
  double tab = 0;
  for (int i = 0; i < repeat * 3; ++i) {
    tab = std::max(tab, millis([&] {
      QTest::keyClick(QApplication::focusWidget(), i % 2 ? Qt::Key_Backtab : Qt::Key_Tab,
                      i % 2 ? Qt::ShiftModifier : Qt::NoModifier);
      settle();
    }));
  }
  report("Tab, Shift+Tab", tab, true);

  // What typing leads to: the three boxes applied after the pause, or at
  // once on Enter; Escape shows every row again.
  for (int c : {0, 1, GridFilter::AnyColumn}) row->box(c)->clear();
  row->apply();
  QTest::keyClicks(row->box(0), "<2000000");
  report("the pause's apply, id box \"<2000000\"", millis([&] {
           while (lv.model()->rowCount() == rows) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
           settle();
         }) - toolkit::FilterRow::PauseMs,
         false);
  std::printf("    (%d of %d rows shown)\n", lv.model()->rowCount(), rows);
  QTest::keyClicks(row->box(GridFilter::AnyColumn), "another");
  report("Enter: id \"<2000000\" and any column \"another\"", millis([&] {
           QTest::keyClick(row->box(GridFilter::AnyColumn), Qt::Key_Return);
           settle();
         }),
         false);
  std::printf("    (%s)\n", row->countText().toUtf8().constData());
  view->setCurrentIndex(lv.model()->index(10, 2));
  report("Exclude this value (the note column)", millis([&] {
           lv.quickFilter(view->currentIndex(), true);
           settle();
         }),
         false);
  std::printf("    (%s)\n", row->countText().toUtf8().constData());
  report("a header click: sort the rows shown by note", millis([&] {
           lv.model()->sort(2, Qt::DescendingOrder);
           settle();
         }),
         false);
  report("Escape (every row again)", millis([&] {
           QTest::keyClick(row->box(GridFilter::AnyColumn), Qt::Key_Escape);
           settle();
         }),
         false);
  std::printf("worst typing key: %.2f ms (goal: 50 ms)\n", worstTyping);
  return 0;
}
