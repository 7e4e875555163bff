// What the bridge tests share: a bridge connected to the run's test server
// with a database of the test's own, and readers that take a fetch's whole
// text while checking that nothing past it was written.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "quarvo.h"

namespace quarvo_test {

// Connects the bridge to the test server; 1 when connected.
int32_t connectBridge(const std::string &password);

// The two ways a caller reads: the legacy unsized fetches into a large
// buffer, and the sized fetches (with Q_fnLastText when the text was cut).
enum class Form { Legacy, Sized };
inline void PrintTo(Form form, std::ostream *os) { *os << (form == Form::Legacy ? "Legacy" : "Sized"); }
std::string fetchRow(Form form = Form::Sized);
std::string fetchField(Form form = Form::Sized);

// Q_fnLastKind's answer, printed by its constant's name in a failure:
// EXPECT_EQ(lastKind(), Kind{QUARVO_KIND_SQL_NULL}).
struct Kind {
  int32_t value;
  bool operator==(const Kind &) const = default;
};
void PrintTo(Kind kind, std::ostream *os);
Kind lastKind();

// Sends a statement that must be accepted.
void send(const std::string &sql);

// The first cell of a statement's result, through the bridge.
std::string scalar(const std::string &sql);

// Q_fnLastError's whole text, checking its length against what it wrote.
std::string lastError();

// A port on 127.0.0.1 that was free a moment ago: bound, then closed.
int32_t closedPort();

// Connects in SetUp, makes and uses database qv_<test name>; in TearDown
// releases the result, closes, and drops the database.
class BridgeTest : public testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;
  std::string db;
};

}  // namespace quarvo_test
