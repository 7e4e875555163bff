// bench_grid_keys: what a key costs in a big grid. A grid of ROWS rows
// (default 4,000,000) and three columns, shown in each display mode with
// the first row current; each key is sent to the view as the program gets
// it (through the application's event delivery and the gate), then the
// view is painted, and the wall time of the worst of REPEAT presses is
// printed. Goal: no key above 50 ms, whatever the number of rows.
//
//   bench_grid_keys [ROWS] [REPEAT]
#include <QTest>
#include <algorithm>
#include <cstdio>

#include "keygrid.h"
#include "toolkit/application.h"

using toolkit::ListViewControl;

int main(int argc, char **argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const int rows = argc > 1 ? std::stoi(argv[1]) : 4'000'000;
  const int repeat = argc > 2 ? std::stoi(argv[2]) : 3;
  toolkit::Application app(argc, argv);

  ListViewControl lv;
  if (!bench::showKeyGrid(lv, ListViewControl::LargeIcons, rows, repeat)) return 1;

  struct Key {
    const char *name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  };
  const Key keys[] = {
      {"Down", Qt::Key_Down, {}},           {"Up", Qt::Key_Up, {}},
      {"PageDown", Qt::Key_PageDown, {}},   {"PageUp", Qt::Key_PageUp, {}},
      {"End", Qt::Key_End, {}},             {"Home", Qt::Key_Home, {}},
      {"Ctrl+End", Qt::Key_End, Qt::ControlModifier}, {"Ctrl+Home", Qt::Key_Home, Qt::ControlModifier},
      {"Shift+End", Qt::Key_End, Qt::ShiftModifier},  {"Shift+Down", Qt::Key_Down, Qt::ShiftModifier},
      {"Right", Qt::Key_Right, {}},         {"Left", Qt::Key_Left, {}},
      {"z (a letter)", Qt::Key_Z, {}},      {"7 (a digit)", Qt::Key_7, {}},
      {"Space", Qt::Key_Space, {}},         {"Ctrl+A", Qt::Key_A, Qt::ControlModifier},
      {"Ctrl+C", Qt::Key_C, Qt::ControlModifier}, {"Tab", Qt::Key_Tab, {}},
      {"Escape", Qt::Key_Escape, {}},       {"Return", Qt::Key_Return, {}},
  };
  const char *modeNames[] = {"large icons", "small icons", "list", "report"};
  std::printf("%-14s", "key");
  for (int mode : {3, 2, 1, 0}) std::printf(" %12s", modeNames[mode]);
  std::printf("\n");

  double results[std::size(keys)][4] = {};
  for (int mode : {3, 2, 1, 0}) {
    lv.setView(mode);
    QAbstractItemView *view = lv.currentView();
    QCoreApplication::processEvents();
    for (size_t k = 0; k < std::size(keys); ++k) {
      double worst = 0;
      for (int i = 0; i < repeat; ++i) {
        view->setFocus();
        view->setCurrentIndex(lv.model()->index(rows / 2, 0));
        QCoreApplication::processEvents();
        worst = std::max(worst, bench::millis([&] {
                           QTest::keyClick(view, keys[k].key, keys[k].modifiers);
                           view->viewport()->repaint();
                         }));
      }
      results[k][mode] = worst;
    }
  }
  double overall = 0;
  for (size_t k = 0; k < std::size(keys); ++k) {
    std::printf("%-14s", keys[k].name);
    for (int mode : {3, 2, 1, 0}) {
      std::printf(" %12.2f", results[k][mode]);
      overall = std::max(overall, results[k][mode]);
    }
    std::printf("\n");
  }
  std::printf("worst key: %.2f ms (goal: 50 ms)\n", overall);
  return 0;
}
