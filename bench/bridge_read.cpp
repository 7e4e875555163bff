// bench_bridge_read: a whole table read through the bridge, cell by cell
// (Q_fnCounter + Q_fnFetchRowN, the store in Q_TrimitQuery included),
// against the same table read directly with libmariadb (mysql_store_result,
// mysql_fetch_row, each cell touched). Prints the best of 3 runs of each
// and their ratio, in wall time and in this process's CPU time (the latter
// leaves out the server and stays steady on a busy machine).
//
//   bench_bridge_read [server and table options of benchdb.h]
//
// Against a private server:
//
//   scripts/dbserver.sh start /tmp/benchdb
//   mariadb --no-defaults --socket=/tmp/benchdb/mysqld.sock -uroot -e "CREATE USER
//     bench@'127.0.0.1' IDENTIFIED BY 'bench'; GRANT ALL ON *.* TO bench@'127.0.0.1'"
//   MYSQL_TCP_PORT=$(cat /tmp/benchdb/port) build/bin/bench_bridge_read --user bench --password bench
//   scripts/dbserver.sh stop /tmp/benchdb
#include <mysql.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "benchdb.h"
#include "quarvo.h"

namespace {

using namespace bench;

// What a read saw, to check that both reads saw the same cells: the sum of
// the cells' lengths and of their first bytes, a NULL counting as "NULL".
struct Run {
  double seconds, cpu;
  uint64_t bytes, firsts;
};

// Wall and CPU time from one start.
struct Clock {
  std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
  double cpu = cpuNow();
  static double cpuNow() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
  }
  Run done(uint64_t bytes, uint64_t firsts) const {
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count(), cpuNow() - cpu, bytes,
            firsts};
  }
};

Run throughBridge(const std::string &select) {
  const Clock clock;
  if (Q_TrimitQuery(select.c_str()) != QUARVO_SENT) die("the bridge refused the SELECT");
  const int32_t rows = Q_fnNrRows(), fields = Q_fnNrFields();
  std::vector<char> buf(256);
  uint64_t bytes = 0, firsts = 0;
  for (int32_t i = 1; i <= rows; ++i)
    for (int32_t j = 1; j <= fields; ++j) {
      Q_fnCounter(i, j);
      int32_t n = Q_fnFetchRowN(buf.data(), static_cast<int32_t>(buf.size()));
      if (n >= static_cast<int32_t>(buf.size())) {
        buf.resize(n + 1);
        Q_fnLastText(buf.data(), n + 1);
      }
      bytes += static_cast<uint64_t>(n);
      firsts += static_cast<unsigned char>(buf[0]);
    }
  Q_FreeMe();
  return clock.done(bytes, firsts);
}

Run direct(MYSQL *link, const std::string &select) {
  const Clock clock;
  const CellSums sums = storeAndWalk(link, select, QUARVO_TEXT_NULL);
  return clock.done(sums.bytes, sums.firsts);
}

}  // namespace

int main(int argc, char **argv) {
  const Options o = parse(argc, argv);
  MYSQL *link = connectDirect(o);
  makeTable(link, o);

  if (Q_fnConecteaza(o.server.host.c_str(), o.server.user.c_str(), o.server.password.c_str(), o.server.port) != 1)
    die("the bridge did not connect");
  if (Q_TrimitQuery(("USE `" + o.database + "`").c_str()) != QUARVO_SENT) die("the bridge refused USE");

  const std::string select = "SELECT * FROM " + o.table();
  // Alternate the two so that both see the same server and cache state.
  Run bridge{1e9, 1e9, 0, 0}, plain{1e9, 1e9, 0, 0};
  for (int i = 0; i < 3; ++i) {
    Run b = throughBridge(select), d = direct(link, select);
    std::printf("run %d: bridge %.3f s (cpu %.3f s), direct %.3f s (cpu %.3f s)\n", i + 1, b.seconds, b.cpu, d.seconds,
                d.cpu);
    if (b.bytes != d.bytes || b.firsts != d.firsts) die("the two reads saw different cells");
    bridge = {std::min(bridge.seconds, b.seconds), std::min(bridge.cpu, b.cpu), b.bytes, b.firsts};
    plain = {std::min(plain.seconds, d.seconds), std::min(plain.cpu, d.cpu), d.bytes, d.firsts};
  }
  std::printf("%ld rows x 8 columns, %.1f MB of cell text\n", o.rows, bridge.bytes / 1e6);
  std::printf("best of 3, wall: bridge %.3f s, direct %.3f s, ratio %.3f\n", bridge.seconds, plain.seconds,
              bridge.seconds / plain.seconds);
  std::printf("best of 3, cpu:  bridge %.3f s, direct %.3f s, ratio %.3f\n", bridge.cpu, plain.cpu,
              bridge.cpu / plain.cpu);

  Q_FreeMe();
  Q_fnClose();
  mysql_close(link);
  return 0;
}
