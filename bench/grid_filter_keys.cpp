// bench_grid_filter_keys: what a key in the filter row costs in a big
// grid. A grid of ROWS rows (default 4,000,000) and three columns (a
// number, a word, a note) in the report view; each key is sent to a box as
// the program gets it (through the application's event delivery and the
// gate), then the view is painted, and the wall time of the worst of
// REPEAT presses is printed. Typing only restarts the pause: the boxes
// are applied once typing pauses (FilterRow::PauseMs) or on Enter, whose
// times are printed apart, as are a header click's sort of every row and
// of the rows a filter shows. The id box's condition keeps the first half
// of the rows, whatever their number. Goal: no key above 50 ms, whatever
// the number of rows.
//
//   bench_grid_filter_keys [ROWS] [REPEAT]
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <chrono>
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
  toolkit::ReportView *view = lv.reportView();
  toolkit::FilterRow *row = lv.filterRow();
  const auto settle = [&] {
    QCoreApplication::processEvents();
    view->viewport()->repaint();
  };
  const QString half = QStringLiteral("<%1").arg(rows / 2 + 1);  // ids 1 .. rows / 2
  const QByteArray halfText = half.toUtf8();
  // A click on a column's header, as the user makes it: through the
  // event delivery and the gate to the sort.
  const auto clickHeader = [&](int column) {
    QHeaderView *header = lv.reportView()->header();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(column) + 5, header->viewport()->height() / 4));
    settle();
  };

  // A sort of every row and back, before any filter.
  double sortAll = 0, unsortAll = 0;
  for (int i = 0; i < repeat; ++i) {
    sortAll = std::max(sortAll, millis([&] { clickHeader(2); }));  // ascending
    clickHeader(2);                                                  // descending
    unsortAll = std::max(unsortAll, millis([&] { clickHeader(2); }));  // the stored order
  }
  if (lv.model()->sortColumn() != -1) return std::printf("the header clicks did not sort\n"), 1;

  double worstKey = 0;
  const auto report = [&](const char *what, double ms, bool key) {
    std::printf("  %-48s %9.2f\n", what, ms);
    if (key) worstKey = std::max(worstKey, ms);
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
      {"typing the id box's condition", 0, halfText.constData()},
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
  // once on Enter; a quick filter, a sort of the rows shown; Escape shows
  // every row again. Each the worst of REPEAT rounds.
  // The pause's apply is timed from its timer's request (a coarse timer
  // comes a little late) to the painted view.
  bool applied = false;
  std::chrono::steady_clock::time_point requested;
  QObject::connect(row, &toolkit::FilterRow::applyRequested, [&] {
    applied = true;
    requested = std::chrono::steady_clock::now();
  });
  double pause = 0, enter = 0, exclude = 0, sortShown = 0, escape = 0;
  QString afterPause, afterEnter, afterExclude;
  for (int i = 0; i < repeat; ++i) {
    row->close();
    view->setFocus();
    view->setCurrentIndex(lv.model()->index(rows / 4, 0));
    QTest::keyClick(view, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    settle();
    // The pause's apply runs from its timer's event, through the gate.
    applied = false;
    QTest::keyClicks(row->box(0), half);
    while (!applied) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    settle();
    pause = std::max(pause, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - requested).count());
    afterPause = row->countText();
    QTest::keyClicks(row->box(GridFilter::AnyColumn), "another");
    enter = std::max(enter, millis([&] {
                       QTest::keyClick(row->box(GridFilter::AnyColumn), Qt::Key_Return);
                       settle();
                     }));
    afterEnter = row->countText();
    view->setCurrentIndex(lv.model()->index(10, 2));
    exclude = std::max(exclude, millis([&] {
                         lv.quickFilter(view->currentIndex(), true);
                         settle();
                       }));
    afterExclude = row->countText();
    sortShown = std::max(sortShown, millis([&] { clickHeader(2); }));
    escape = std::max(escape, millis([&] {
                        QTest::keyClick(row->box(GridFilter::AnyColumn), Qt::Key_Escape);
                        settle();
                      }));
    clickHeader(2);
    clickHeader(2);  // the stored order again
  }
  std::printf("keys that apply the boxes or drop them:\n");
  report("the pause's apply: the id box's condition", pause, true);
  std::printf("    (%s)\n", afterPause.toUtf8().constData());
  report("Enter: the id box and any column \"another\"", enter, true);
  std::printf("    (%s)\n", afterEnter.toUtf8().constData());
  report("Escape (every row again)", escape, true);
  std::printf("not keys:\n");
  report("Exclude this value (the note column)", exclude, false);
  std::printf("    (%s)\n", afterExclude.toUtf8().constData());
  report("a header click: sort every row by note", sortAll, false);
  report("a header click: every row back in stored order", unsortAll, false);
  report("a header click: sort the rows shown by note", sortShown, false);
  std::printf("worst key: %.2f ms (goal: 50 ms)\n", worstKey);
  return 0;
}
