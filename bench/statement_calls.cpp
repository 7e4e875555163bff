// bench_statement_calls: what a statement's round trip costs on each road a
// statement can take, 10,000 times "SELECT 1" with its counts and release:
//
//   (d) direct: the bridge called on the user-interface thread, as the
//       program did before its calls left that thread
//   (w) through the session (state/session.h), as the program sends it:
//       the statement run off the thread while the user-interface thread
//       waits for it (toolkit/waitbox.h), then its counts and release
//
// It prints the time a call of each, and their difference: what moving a
// call off the thread and back costs. Best of 5 rounds of each, taking
// turns.
//
//   bench_statement_calls [--calls N] [server options of benchdb.h]
//
//   scripts/dbserver.sh start /tmp/benchdb
//   mariadb --no-defaults --socket=/tmp/benchdb/mysqld.sock -uroot -e "CREATE USER
//     bench@'127.0.0.1' IDENTIFIED BY 'bench'; GRANT ALL ON *.* TO bench@'127.0.0.1'"
//   MYSQL_TCP_PORT=$(cat /tmp/benchdb/port) build/bin/bench_statement_calls --user bench --password bench
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "benchdb.h"
#include "quarvo.h"
#include "state/session.h"

using bench::die;
using Clock = std::chrono::steady_clock;

namespace {

// The statement as the query dialog sends it: the statement, its counts,
// the release.
void selectOne() {
  if (Q_TrimitQuery("SELECT 1") != QUARVO_SENT) die("SELECT 1 refused");
  if (Q_fnNrRows() != 1 || Q_fnNrFields() != 1) die("SELECT 1 gave no row");
  Q_FreeMe();
}

void direct() { selectOne(); }

void throughTheSession() {
  Session &session = Session::instance();
  if (session.send("SELECT 1") != Session::Sent::Accepted) die("SELECT 1 refused");
  if (session.rowCount() != 1 || session.columnCount() != 1) die("SELECT 1 gave no row");
  session.release();
}

double secondsPerCall(void (*road)(), long calls) {
  const auto t0 = Clock::now();
  for (long i = 0; i < calls; ++i) road();
  return std::chrono::duration<double>(Clock::now() - t0).count() / double(calls);
}

}  // namespace

int main(int argc, char **argv) {
  long calls = 10000;
  std::vector<char *> rest{argv[0]};
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--calls" && i + 1 < argc) calls = std::atol(argv[++i]);
    else rest.push_back(argv[i]);
  }
  const bench::Options o = bench::parse(int(rest.size()), rest.data());
  if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);

  const auto &s = o.server;
  if (Q_fnConecteaza(s.host.c_str(), s.user.c_str(), s.password.c_str(), s.port) != 1) die("logon refused");
  double best[2] = {1e9, 1e9};
  for (int round = 0; round < 5; ++round) {
    best[0] = std::min(best[0], secondsPerCall(direct, calls));
    best[1] = std::min(best[1], secondsPerCall(throughTheSession, calls));
  }
  Q_fnClose();
  std::printf("%ld calls of SELECT 1 (statement, counts, release), best of 5\n", calls);
  std::printf("(d) direct, on the user-interface thread  %8.1f us a call\n", best[0] * 1e6);
  std::printf("(w) through the session, off the thread    %8.1f us a call\n", best[1] * 1e6);
  std::printf("moving a call off the thread and back      %8.1f us a call\n", (best[1] - best[0]) * 1e6);
  return 0;
}
