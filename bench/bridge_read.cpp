// bench_bridge_read: a whole table read through the bridge, cell by cell
// (Q_fnCounter + Q_fnFetchRowN, the store in Q_TrimitQuery included),
// against the same table read directly with libmariadb (mysql_store_result,
// mysql_fetch_row, each cell touched). Prints the best of 3 runs of each
// and their ratio.
//
//   bench_bridge_read [--host H] [--port P] [--user U] [--password W]
//                     [--database D] [--rows N]
//
// Defaults: 127.0.0.1, port $MYSQL_TCP_PORT, user $USER, empty password,
// database qv_bench, 1000000 rows. The table (8 columns: integers,
// decimals, short and long text, a date, a date-time, some NULLs) is made
// on first use and kept. Against a private server:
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
#include <string>
#include <vector>

#include "quarvo.h"

namespace {

struct Options {
  std::string host = "127.0.0.1";
  int port = 0;
  std::string user, password;
  std::string database = "qv_bench";
  long rows = 1000000;
};

[[noreturn]] void die(const std::string &what) {
  std::fprintf(stderr, "bench_bridge_read: %s\n", what.c_str());
  std::exit(1);
}

Options parse(int argc, char **argv) {
  Options o;
  if (const char *p = std::getenv("MYSQL_TCP_PORT")) o.port = std::atoi(p);
  if (const char *u = std::getenv("USER")) o.user = u;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (i + 1 >= argc) die("missing value for " + arg);
    std::string value = argv[++i];
    if (arg == "--host") o.host = value;
    else if (arg == "--port") o.port = std::atoi(value.c_str());
    else if (arg == "--user") o.user = value;
    else if (arg == "--password") o.password = value;
    else if (arg == "--database") o.database = value;
    else if (arg == "--rows") o.rows = std::atol(value.c_str());
    else die("unknown option " + arg);
  }
  return o;
}

MYSQL *connectDirect(const Options &o) {
  MYSQL *link = mysql_init(nullptr);
  if (!mysql_real_connect(link, o.host.c_str(), o.user.c_str(), o.password.c_str(), nullptr, o.port, nullptr, 0))
    die(std::string("connect: ") + mysql_error(link));
  return link;
}

void exec(MYSQL *link, const std::string &sql) {
  if (mysql_real_query(link, sql.data(), sql.size()) != 0) die(mysql_error(link) + (": " + sql.substr(0, 120)));
  if (MYSQL_RES *r = mysql_store_result(link)) mysql_free_result(r);
}

long count(MYSQL *link, const std::string &table) {
  const std::string sql = "SELECT COUNT(*) FROM " + table;
  if (mysql_real_query(link, sql.data(), sql.size()) != 0) return -1;
  MYSQL_RES *r = mysql_store_result(link);
  MYSQL_ROW row = r ? mysql_fetch_row(r) : nullptr;
  long n = row && row[0] ? std::atol(row[0]) : -1;
  if (r) mysql_free_result(r);
  return n;
}

void makeTable(MYSQL *link, const Options &o) {
  exec(link, "CREATE DATABASE IF NOT EXISTS `" + o.database + "`");
  exec(link, "USE `" + o.database + "`");
  if (count(link, "cells") == o.rows) return;
  std::printf("making %ld rows...\n", o.rows);
  std::fflush(stdout);
  exec(link, "DROP TABLE IF EXISTS cells");
  exec(link,
       "CREATE TABLE cells (id INT PRIMARY KEY, qty INT NULL, price DECIMAL(12,2), rate DECIMAL(8,4) NULL,"
       " code VARCHAR(16), note VARCHAR(255), born DATE, stamp DATETIME NULL)");
  // Integers, decimals, short and long (32 to 160 bytes) text, dates; NULLs
  // every 7th, 11th and 13th row in three of the columns.
  exec(link, "INSERT INTO cells SELECT seq, IF(seq % 7 = 0, NULL, seq * 3), seq / 100 + 0.25,"
             " IF(seq % 11 = 0, NULL, (seq % 10000) / 10000), CONCAT('C', LPAD(seq % 100000, 6, '0')),"
             " REPEAT(MD5(seq), 1 + seq % 5), DATE '2000-01-01' + INTERVAL (seq % 9000) DAY,"
             " IF(seq % 13 = 0, NULL, TIMESTAMP '2020-01-01 00:00:00' + INTERVAL seq SECOND)"
             " FROM seq_1_to_" + std::to_string(o.rows));
}

const char *const kSelect = "SELECT * FROM cells";

// What a read saw, to check that both reads saw the same cells: the sum of
// the cells' lengths and of their first bytes, a NULL counting as "NULL".
struct Run {
  double seconds;
  uint64_t bytes, firsts;
};

Run throughBridge() {
  auto t0 = std::chrono::steady_clock::now();
  if (Q_TrimitQuery(kSelect) != QUARVO_SENT) die("the bridge refused the SELECT");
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
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), bytes, firsts};
}

Run direct(MYSQL *link) {
  auto t0 = std::chrono::steady_clock::now();
  if (mysql_real_query(link, kSelect, std::strlen(kSelect)) != 0) die(mysql_error(link));
  MYSQL_RES *result = mysql_store_result(link);
  if (!result) die(mysql_error(link));
  const unsigned fields = mysql_num_fields(result);
  uint64_t bytes = 0, firsts = 0;
  while (MYSQL_ROW row = mysql_fetch_row(result)) {
    const unsigned long *lengths = mysql_fetch_lengths(result);
    for (unsigned c = 0; c < fields; ++c) {
      bytes += row[c] ? lengths[c] : 4;
      firsts += static_cast<unsigned char>(row[c] ? row[c][0] : 'N');
    }
  }
  mysql_free_result(result);
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), bytes, firsts};
}

}  // namespace

int main(int argc, char **argv) {
  const Options o = parse(argc, argv);
  MYSQL *link = connectDirect(o);
  makeTable(link, o);

  if (Q_fnConecteaza(o.host.c_str(), o.user.c_str(), o.password.c_str(), o.port) != 1)
    die("the bridge did not connect");
  if (Q_TrimitQuery(("USE `" + o.database + "`").c_str()) != QUARVO_SENT) die("the bridge refused USE");

  // Alternate the two so that both see the same server and cache state.
  Run bridge{1e9, 0, 0}, plain{1e9, 0, 0};
  for (int i = 0; i < 3; ++i) {
    Run b = throughBridge(), d = direct(link);
    std::printf("run %d: bridge %.3f s, direct %.3f s\n", i + 1, b.seconds, d.seconds);
    if (b.bytes != d.bytes || b.firsts != d.firsts) die("the two reads saw different cells");
    bridge.seconds = std::min(bridge.seconds, b.seconds);
    plain.seconds = std::min(plain.seconds, d.seconds);
    bridge.bytes = b.bytes;
  }
  std::printf("%ld rows x 8 columns, %.1f MB of cell text\n", o.rows, bridge.bytes / 1e6);
  std::printf("best of 3: bridge %.3f s, direct %.3f s, ratio %.3f\n", bridge.seconds, plain.seconds,
              bridge.seconds / plain.seconds);

  Q_FreeMe();
  Q_fnClose();
  mysql_close(link);
  return 0;
}
