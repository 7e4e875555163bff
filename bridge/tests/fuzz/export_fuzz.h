// The bridge's export fuzzer: random sequences of the exports
// against a real server, now and then a whole result read as the explorer
// reads it, and now and then a statement stopped by Q_fnCancel from a
// second thread. A second libmariadb connection, the mirror link, gets every
// statement the bridge's link gets: its answer gives Q_TrimitQuery's
// expected status and the server's reason for a refusal (Q_fnLastError),
// and its copy of the result, walked by an independent model of the cursor
// rules (cursor_model.h), gives the exact text and kind of every fetch.
// Shared by bridge_fuzz_test (a short seeded run) and bench_bridge_fuzz (a
// long one).
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "server.h"

namespace quarvo_fuzz {

struct Options {
  Server server;
  uint64_t seed = 1;
  // The run ends at whichever budget is used up first; 0 is no budget.
  uint64_t calls = 0;
  double seconds = 0;
  // Each call is written here before it is made (to find the last one
  // before a crash); none when null.
  std::FILE *trace = nullptr;
};

// A new export: its name here and in kExportNames, its weight and its
// case in the driver's step(); a sized read checks through sizedRead().
enum Export {
  kConecteaza,
  kTrimitQuery,
  kFreeMe,
  kClose,
  kPing,
  kAffectedRows,
  kNrRows,
  kNrFields,
  kCounter,
  kFetchRow,
  kFetchField,
  kFetchRowN,
  kFetchFieldN,
  kLastText,
  kLastError,
  kLastErrorCode,
  kLastKind,
  kLastValue,
  kLastCut,
  kFieldInfo,  // Q_fnFieldType, Q_fnFieldFlags and Q_fnFieldCharset of one column
  kCancel,
  kExportCount
};
extern const char *const kExportNames[kExportCount];

struct Report {
  uint64_t seed = 0;
  uint64_t calls = 0;  // every export call, the checks' own included
  std::array<uint64_t, kExportCount> perExport{};
  // The first fault, with the calls that led to it; empty when none.
  std::string fault;
};

// Makes databases qv_fuzz and `qv_fuzz_ü` (dropping earlier ones), runs,
// drops them; one run per server at a time. Deterministic for a seed and a
// call budget. The first run in a process also checks the bridge's state
// as loaded (both counts 0, no kind).
Report run(const Options &options);

// "seed S, N calls" and one line per export.
void print(std::FILE *out, const Report &report);

}  // namespace quarvo_fuzz
