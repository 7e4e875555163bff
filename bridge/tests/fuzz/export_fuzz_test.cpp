// A short seeded run of the export fuzzer against the run's server. The
// budget is in calls, so every run makes the same calls.
#include "export_fuzz.h"

#include <gtest/gtest.h>

#include "testenv.h"

using korvane::test::TestDb;

namespace {

TEST(BridgeFuzz, SeededRunFindsNoFault) {
  ASSERT_TRUE(TestDb::hasServer()) << "no test server";
  quarvo_fuzz::Options o;
  o.server = {TestDb::host(), TestDb::port(), TestDb::user(), TestDb::password()};
  o.seed = 7;
  o.calls = 700000;
  const quarvo_fuzz::Report report = quarvo_fuzz::run(o);
  quarvo_fuzz::print(stdout, report);
  ASSERT_TRUE(report.fault.empty()) << report.fault;
  for (int i = 0; i < quarvo_fuzz::kExportCount; ++i)
    EXPECT_GT(report.perExport[i], 0u) << quarvo_fuzz::kExportNames[i] << " never called";
}

}  // namespace
