// What the benchmarks share: where the server is, the table of N rows x 8
// columns they read, and libmariadb's own walk of it.
//
//   [--host H] [--port P] [--user U] [--password W] [--database D] [--rows N]
//
// Defaults: 127.0.0.1, port $MYSQL_TCP_PORT, user $USER, empty password,
// database qv_bench, 1000000 rows. The table `cells_N` (integers, decimals,
// short and long text, a date, a date-time, some NULLs) is made on first
// use and kept, one table for each row count.
#pragma once

#include <mysql.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// The export fuzzer's server options (a path: not every benchmark links
// the fuzzer).
#include "../bridge/tests/fuzz/server.h"

namespace bench {

using quarvo_fuzz::Server;

struct Options {
  Server server = quarvo_fuzz::serverFromEnvironment();
  std::string database = "qv_bench";
  long rows = 1000000;

  std::string table() const { return "cells_" + std::to_string(rows); }
};

[[noreturn]] inline void die(const std::string &what) {
  std::fprintf(stderr, "bench: %s\n", what.c_str());
  std::exit(1);
}

inline Options parse(int argc, char **argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (i + 1 >= argc) die("missing value for " + arg);
    std::string value = argv[++i];
    if (quarvo_fuzz::takeServerOption(o.server, arg, value)) continue;
    if (arg == "--database") o.database = value;
    else if (arg == "--rows") o.rows = std::atol(value.c_str());
    else die("unknown option " + arg);
  }
  return o;
}

inline MYSQL *connectDirect(const Options &o) {
  const Server &s = o.server;
  MYSQL *link = mysql_init(nullptr);
  if (!mysql_real_connect(link, s.host.c_str(), s.user.c_str(), s.password.c_str(), nullptr, s.port, nullptr, 0))
    die(std::string("connect: ") + mysql_error(link));
  return link;
}

inline void exec(MYSQL *link, const std::string &sql) {
  if (mysql_real_query(link, sql.data(), sql.size()) != 0) die(mysql_error(link) + (": " + sql.substr(0, 120)));
  if (MYSQL_RES *r = mysql_store_result(link)) mysql_free_result(r);
}

inline long count(MYSQL *link, const std::string &table) {
  const std::string sql = "SELECT COUNT(*) FROM " + table;
  if (mysql_real_query(link, sql.data(), sql.size()) != 0) return -1;
  MYSQL_RES *r = mysql_store_result(link);
  MYSQL_ROW row = r ? mysql_fetch_row(r) : nullptr;
  long n = row && row[0] ? std::atol(row[0]) : -1;
  if (r) mysql_free_result(r);
  return n;
}

// What a walk saw: the sum of the cells' lengths and of their first bytes.
struct CellSums {
  uint64_t bytes = 0, firsts = 0;
};

// libmariadb's own read of a SELECT: mysql_store_result, then
// mysql_fetch_row and mysql_fetch_lengths over every row with every cell
// touched, and mysql_free_result. A NULL cell counts as the text `nullAs`
// (the bridge's "NULL", for a comparison with it), or not at all when
// nullAs is null.
inline CellSums storeAndWalk(MYSQL *link, const std::string &select, const char *nullAs) {
  if (mysql_real_query(link, select.data(), select.size()) != 0) die(mysql_error(link));
  MYSQL_RES *result = mysql_store_result(link);
  if (!result) die(mysql_error(link));
  const unsigned columns = mysql_num_fields(result);
  const uint64_t nullBytes = nullAs ? std::strlen(nullAs) : 0;
  const unsigned char nullFirst = nullAs ? static_cast<unsigned char>(nullAs[0]) : 0;
  CellSums sums;
  while (MYSQL_ROW row = mysql_fetch_row(result)) {
    const unsigned long *lengths = mysql_fetch_lengths(result);
    for (unsigned c = 0; c < columns; ++c) {
      if (!row[c]) {
        sums.bytes += nullBytes;
        sums.firsts += nullFirst;
        continue;
      }
      sums.bytes += lengths[c];
      sums.firsts += static_cast<unsigned char>(row[c][0]);
    }
  }
  mysql_free_result(result);
  return sums;
}

inline void makeTable(MYSQL *link, const Options &o) {
  exec(link, "CREATE DATABASE IF NOT EXISTS `" + o.database + "`");
  exec(link, "USE `" + o.database + "`");
  const std::string table = o.table();
  if (count(link, table) == o.rows) return;
  std::printf("making %ld rows...\n", o.rows);
  std::fflush(stdout);
  exec(link, "DROP TABLE IF EXISTS " + table);
  exec(link, "CREATE TABLE " + table +
                 " (id INT PRIMARY KEY, qty INT NULL, price DECIMAL(12,2), rate DECIMAL(8,4) NULL,"
                 " code VARCHAR(16), note VARCHAR(255), born DATE, stamp DATETIME NULL)");
  // Integers, decimals, short and long (32 to 160 bytes) text, dates; NULLs
  // every 7th, 11th and 13th row in three of the columns. Made on the
  // server from the Sequence engine, a million rows a statement.
  constexpr long kChunk = 1000000;
  for (long first = 1; first <= o.rows; first += kChunk) {
    const long last = std::min(o.rows, first + kChunk - 1);
    exec(link, "INSERT INTO " + table +
                   " SELECT seq, IF(seq % 7 = 0, NULL, seq * 3), seq / 100 + 0.25,"
                   " IF(seq % 11 = 0, NULL, (seq % 10000) / 10000), CONCAT('C', LPAD(seq % 100000, 6, '0')),"
                   " REPEAT(MD5(seq), 1 + seq % 5), DATE '2000-01-01' + INTERVAL (seq % 9000) DAY,"
                   " IF(seq % 13 = 0, NULL, TIMESTAMP '2020-01-01 00:00:00' + INTERVAL seq SECOND)"
                   " FROM seq_" +
                   std::to_string(first) + "_to_" + std::to_string(last));
  }
}

}  // namespace bench
