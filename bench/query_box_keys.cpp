// bench_query_box_keys: what a typed letter costs in the query dialog's
// box when it already holds a long statement (1 KiB to 1 MiB): the key
// sent to the box as the program gets it, then the box painted; the worst
// of REPEAT presses. Qt's one-line editor lays out its whole text at each
// edit, so this grows with the text. Offscreen unless QT_QPA_PLATFORM says
// otherwise.
//
//   bench_query_box_keys [REPEAT]
#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "forms/frmQuery.h"
#include "toolkit/application.h"

int main(int argc, char **argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const int repeat = argc > 1 ? std::stoi(argv[1]) : 5;
  toolkit::Application app(argc, argv);
  frmQuery *dialog = frmQuery::showForm();
  if (!QTest::qWaitForWindowExposed(dialog)) return 1;
  QLineEdit *box = dialog->txtQuery;
  std::printf("%10s %14s\n", "bytes", "worst key ms");
  for (const int size : {1024, 65536, 1 << 20}) {
    box->setText(QStringLiteral("DO '") + QString(size - 5, u'x') + u'\'');
    box->repaint();
    double worst = 0;
    for (int i = 0; i < repeat; ++i) {
      const auto start = std::chrono::steady_clock::now();
      QTest::keyClick(box, Qt::Key_A);
      box->repaint();
      worst = std::max(worst, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::printf("%10d %14.1f\n", size, worst);
  }
  return 0;
}
