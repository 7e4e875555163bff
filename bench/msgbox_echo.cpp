// bench_msgbox_echo: what a box that echoes a statement costs to show. The
// query dialog's "Command ... was send successfuly." box for statements of
// 100 bytes to 1 MiB ("DO '" and letters): the wall time from the call
// until the box is laid out and painted once, the worst of REPEAT. With the
// echo bounded as Korvane shows it (BoxEcho), and, up to MAXRAW bytes, the
// whole statement as the box would lay it out unbounded. Goal: no box above
// 50 ms, whatever the statement's size. Offscreen unless QT_QPA_PLATFORM
// says otherwise (xcb on a real or virtual display).
//
//   bench_msgbox_echo [REPEAT] [MAXRAW]
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "toolkit/msgbox.h"

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds from the box's call until it has been shown and painted.
double timeBox(const QString &prompt) {
  const auto start = Clock::now();
  double ms = -1;
  QTimer::singleShot(0, [&] {
    QWidget *box = QApplication::activeModalWidget();
    if (!box) return;
    box->repaint();
    ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (auto *mb = qobject_cast<QMessageBox *>(box)) mb->done(QMessageBox::Ok);
  });
  toolkit::MsgBox(prompt);
  return ms;
}

}  // namespace

int main(int argc, char **argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const int repeat = argc > 1 ? std::stoi(argv[1]) : 3;
  const qsizetype maxRaw = argc > 2 ? std::stoll(argv[2]) : 65536;
  QApplication app(argc, argv);
  std::printf("%10s %12s %12s\n", "bytes", "bounded ms", "whole ms");
  for (const qsizetype size : {qsizetype(100), qsizetype(1024), qsizetype(65536), qsizetype(1) << 20}) {
    const QString statement = QStringLiteral("DO '") + QString(size - 5, u'x') + u'\'';
    double bounded = 0, whole = 0;
    for (int i = 0; i < repeat; ++i) {
      bounded = std::max(bounded, timeBox(QStringLiteral("Command ") + toolkit::BoxEcho(statement) +
                                          QStringLiteral(" was send successfuly.")));
      if (size <= maxRaw)
        whole = std::max(whole, timeBox(QStringLiteral("Command ") + statement + QStringLiteral(" was send successfuly.")));
    }
    if (size <= maxRaw) std::printf("%10lld %12.1f %12.1f\n", static_cast<long long>(size), bounded, whole);
    else std::printf("%10lld %12.1f %12s\n", static_cast<long long>(size), bounded, "-");
  }
  return 0;
}
