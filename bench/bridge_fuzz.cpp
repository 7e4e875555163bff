// bench_bridge_fuzz: a long run of the bridge's export fuzzer
// (bridge/tests/fuzz/export_fuzz.h) against a real server; prints the seed,
// the calls made per export, and the first fault found, if any.
//
//   bench_bridge_fuzz [--seed S] [--seconds T] [--calls N] [--trace yes]
//                     [--host H] [--port P] [--user U] [--password W]
//
// --trace writes each call to standard error before making it: after a
// crash, the last one written is the culprit. Defaults: a seed from the
// clock, 300 seconds, no call budget,
// 127.0.0.1, port $MYSQL_TCP_PORT, user $USER, empty password. The run
// makes and drops databases qv_fuzz and `qv_fuzz_ü`. Against a private
// server:
//
//   scripts/dbserver.sh start /tmp/fuzzdb
//   mariadb --no-defaults --socket=/tmp/fuzzdb/mysqld.sock -uroot -e "CREATE USER
//     f@'127.0.0.1' IDENTIFIED BY 'f'; GRANT ALL ON *.* TO f@'127.0.0.1'"
//   MYSQL_TCP_PORT=$(cat /tmp/fuzzdb/port) build/bin/bench_bridge_fuzz --user f --password f
//   scripts/dbserver.sh stop /tmp/fuzzdb
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "export_fuzz.h"

int main(int argc, char **argv) {
  quarvo_fuzz::Options o;
  o.seed = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  o.seconds = 300;
  o.server = quarvo_fuzz::serverFromEnvironment();
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) {
      std::fprintf(stderr, "bench_bridge_fuzz: missing value for %s\n", arg.c_str());
      return 2;
    }
    const char *value = argv[++i];
    if (arg == "--seed") o.seed = std::strtoull(value, nullptr, 10);
    else if (arg == "--seconds") o.seconds = std::atof(value);
    else if (arg == "--calls") o.calls = std::strtoull(value, nullptr, 10), o.seconds = 0;
    else if (arg == "--trace") o.trace = std::string(value) == "yes" ? stderr : nullptr;
    else if (!quarvo_fuzz::takeServerOption(o.server, arg, value)) {
      std::fprintf(stderr, "bench_bridge_fuzz: unknown option %s\n", arg.c_str());
      return 2;
    }
  }
  std::printf("seed %llu\n", static_cast<unsigned long long>(o.seed));
  std::fflush(stdout);
  const auto start = std::chrono::steady_clock::now();
  const quarvo_fuzz::Report report = quarvo_fuzz::run(o);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  quarvo_fuzz::print(stdout, report);
  std::printf("%.1f s, %.0f calls/s\n", seconds, report.calls / seconds);
  if (!report.fault.empty()) {
    std::printf("FAULT: %s", report.fault.c_str());
    return 1;
  }
  std::printf("no fault\n");
  return 0;
}
