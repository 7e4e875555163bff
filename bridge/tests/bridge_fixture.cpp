/*
 * Wraps the bridge's exported calls so that a test can connect, send a statement and read its
 * answer as a std::string, with the buffer contract checked on the way. A read goes through either
 * the unsized or the sized export, and both forms end in a copy that outlives the stored result.
 * The bridge keeps one process-wide state, so the helpers depend on call order: counts, then the
 * counter, then the fetch, then the release. The fixture gives each test a fresh connection and
 * database around that state.
 */
#include "bridge_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "testenv.h"

using korvane::test::TestDb;

namespace quarvo_test {
namespace {

// Must not be zero: the search for the NUL would otherwise succeed in a buffer the fetch never
// touched.
constexpr char kGuard = '\x5a';

// Calls a legacy fetch on a guard-filled buffer; the text ends at the first
// NUL and every byte after it must still be a guard byte.
std::string legacy(void (*fetch)(char *)) {
  // The legacy fetch is told no size, so the buffer has to exceed any text a test reads: 65535
  // bytes and the NUL at most.
  std::vector<char> buf(1 << 16, kGuard);
  fetch(buf.data());
  auto nul = std::find(buf.begin(), buf.end(), '\0');
  EXPECT_NE(nul, buf.end()) << "no NUL written";
  if (nul == buf.end()) return {};
  EXPECT_TRUE(std::all_of(nul + 1, buf.end(), [](char c) { return c == kGuard; })) << "written past the NUL";
  return std::string(buf.begin(), nul);
}

// A sized fetch through a small buffer; a cut text is taken whole again
// with Q_fnLastText.
std::string sized(int32_t (*fetch)(char *, int32_t)) {
  char small[32];
  const int32_t n = fetch(small, sizeof small);
  // The fetch returns the full length, not what it wrote: 31 fits with its NUL, while 32 means 31
  // bytes were written and the text was cut.
  if (n < static_cast<int32_t>(sizeof small)) {
    EXPECT_EQ(std::strlen(small), static_cast<size_t>(n));
    return std::string(small, n);
  }
  std::vector<char> whole(n + 1);
  EXPECT_EQ(Q_fnLastText(whole.data(), n + 1), n);
  return std::string(whole.data(), n);
}

}  // namespace

int32_t connectBridge(const std::string &password) {
  return Q_fnConecteaza(TestDb::host().c_str(), TestDb::user().c_str(), password.c_str(), TestDb::port());
}

std::string fetchRow(Form form) { return form == Form::Legacy ? legacy(Q_fnFetchRow) : sized(Q_fnFetchRowN); }

std::string fetchField(Form form) { return form == Form::Legacy ? legacy(Q_fnFetchField) : sized(Q_fnFetchFieldN); }

void PrintTo(Kind kind, std::ostream *os) {
  switch (kind.value) {
#define QUARVO_KIND_NAME(k) \
  case k:                   \
    *os << #k;              \
    return;
    QUARVO_KIND_NAME(QUARVO_KIND_NONE)
    QUARVO_KIND_NAME(QUARVO_KIND_VALUE)
    QUARVO_KIND_NAME(QUARVO_KIND_SQL_NULL)
    QUARVO_KIND_NAME(QUARVO_KIND_NO_LENGTHS)
    QUARVO_KIND_NAME(QUARVO_KIND_USE_AFFECTED_ROWS)
    QUARVO_KIND_NAME(QUARVO_KIND_RESULT_NULL)
    QUARVO_KIND_NAME(QUARVO_KIND_ROWS_NULL)
    QUARVO_KIND_NAME(QUARVO_KIND_NO_MORE_ROWS)
    QUARVO_KIND_NAME(QUARVO_KIND_ROW_COUNTER_ERROR)
    QUARVO_KIND_NAME(QUARVO_KIND_DATA_ERROR)
    QUARVO_KIND_NAME(QUARVO_KIND_COLUMN_COUNTER_ERROR)
#undef QUARVO_KIND_NAME
  }
  *os << "no kind " << kind.value;
}

Kind lastKind() { return {Q_fnLastKind()}; }

// A failed ASSERT returns from this function only; the calling test runs on.
void send(const std::string &sql) { ASSERT_EQ(Q_TrimitQuery(sql.c_str()), QUARVO_SENT) << sql; }

std::string scalar(const std::string &sql) {
  if (Q_TrimitQuery(sql.c_str()) != QUARVO_SENT) {
    ADD_FAILURE() << "refused: " << sql << ": " << lastError();
    return {};
  }
  // The fetch checks the counters against the counts last taken, so both are taken before it.
  Q_fnNrRows();
  Q_fnNrFields();
  Q_fnCounter(1, 1);
  std::string value = fetchRow();
  Q_FreeMe();
  return value;
}

std::string lastError() {
  const int32_t n = Q_fnLastError(nullptr, 0);
  std::vector<char> buf(n + 1, kGuard);
  EXPECT_EQ(Q_fnLastError(buf.data(), n + 1), n);
  EXPECT_EQ(std::strlen(buf.data()), static_cast<size_t>(n));
  return std::string(buf.data(), std::min<size_t>(n, std::strlen(buf.data())));
}

// Binding with port 0 lets the kernel choose a free port, which getsockname then reads back.
// Returns 0 on failure.
int32_t closedPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  const bool bound = fd >= 0 && bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 &&
                     getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) == 0;
  if (fd >= 0) close(fd);
  EXPECT_TRUE(bound) << "no port to bind on 127.0.0.1";
  return bound ? ntohs(addr.sin_port) : 0;
}

void BridgeTest::SetUp() {
  ASSERT_TRUE(TestDb::hasServer()) << "no test server";
  const auto *info = testing::UnitTest::GetInstance()->current_test_info();
  db = std::string("qv_") + info->test_suite_name() + "_" + info->name();
  std::transform(db.begin(), db.end(), db.begin(),
                 [](unsigned char c) { return std::isalnum(c) ? std::tolower(c) : '_'; });
  // MySQL limits a database name to 64 characters.
  db.resize(std::min<size_t>(db.size(), 64));
  TestDb::exec("DROP DATABASE IF EXISTS `" + db + "`; CREATE DATABASE `" + db + "`");
  Q_FreeMe();  // counters at 0, whatever the last test left
  ASSERT_EQ(connectBridge(TestDb::password()), 1);
  send("USE `" + db + "`");
}

void BridgeTest::TearDown() {
  Q_FreeMe();
  Q_fnClose();
  // TearDown runs even when SetUp stopped early; db is still empty if no server was found.
  if (!db.empty()) TestDb::exec("DROP DATABASE IF EXISTS `" + db + "`");
}

}  // namespace quarvo_test
