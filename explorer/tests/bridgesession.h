// A test logged on to the run's test server through the bridge, and off
// again after it.
#pragma once

#include <gtest/gtest.h>
#include <quarvo.h>

#include "testenv.h"

namespace korvane::test {

class BridgeSession : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(TestDb::hasServer());
    ASSERT_EQ(Q_fnConecteaza(TestDb::host().c_str(), TestDb::user().c_str(), TestDb::password().c_str(), 0), 1);
  }
  void TearDown() override {
    Q_FreeMe();
    Q_fnClose();
  }
};

}  // namespace korvane::test
