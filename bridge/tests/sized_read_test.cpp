// The sized reads: at most `size` bytes written, the full length returned,
// and the whole text available again through Q_fnLastText.
#include <gmock/gmock.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "bridge_fixture.h"
#include "testenv.h"

using korvane::test::TestDb;
using namespace quarvo_test;

namespace {

constexpr char kGuard = '\x5a';

// A buffer of `size` usable bytes followed by guard bytes.
struct Buffer {
  explicit Buffer(size_t size) : bytes(size + 16, kGuard), size(size) {}
  char *data() { return bytes.data(); }
  int32_t capacity() const { return static_cast<int32_t>(size); }
  std::string text() const { return std::string(bytes.data(), strnlen(bytes.data(), bytes.size())); }
  bool untouched() const {
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == kGuard; });
  }
  bool guardsIntact() const {
    return std::all_of(bytes.begin() + size, bytes.end(), [](char c) { return c == kGuard; });
  }
  std::vector<char> bytes;
  size_t size;
};

using SizedReadTest = BridgeTest;

TEST_F(SizedReadTest, WritesAtMostSizeBytesAndReturnsTheFullLength) {
  const struct {
    int32_t size;
    const char *written;
  } cases[] = {{1, ""}, {2, "h"}, {5, "hell"}, {6, "hello"}, {64, "hello"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.size);
    send("SELECT 'hello' AS hello, 'world' AS world");
    Q_fnNrRows();
    Q_fnNrFields();
    Buffer cell(c.size), name(c.size), again(c.size);
    EXPECT_EQ(Q_fnFetchRowN(cell.data(), c.size), 5);
    EXPECT_EQ(cell.text(), c.written);
    EXPECT_TRUE(cell.guardsIntact());
    EXPECT_EQ(Q_fnFetchFieldN(name.data(), c.size), 5);
    EXPECT_EQ(name.text(), c.written);
    EXPECT_TRUE(name.guardsIntact());
    EXPECT_EQ(Q_fnLastText(again.data(), c.size), 5);
    EXPECT_EQ(again.text(), c.written);
    EXPECT_TRUE(again.guardsIntact());
  }
}

// size <= 0 writes nothing, yet the fetch still chooses its text and moves
// the cursor.
TEST_F(SizedReadTest, NoRoomWritesNothingButStillMoves) {
  send("SELECT 'first' AS f UNION ALL SELECT 'second'");
  Q_fnNrRows();
  Q_fnNrFields();
  for (int32_t size : {0, -1, INT32_MIN}) {
    SCOPED_TRACE(size);
    Buffer buf(8);
    EXPECT_EQ(Q_fnFetchFieldN(buf.data(), size), 1);
    EXPECT_EQ(Q_fnLastText(buf.data(), size), 1);
    EXPECT_TRUE(buf.untouched());
  }
  Buffer buf(8);
  EXPECT_EQ(Q_fnFetchRowN(buf.data(), 0), 5);
  EXPECT_TRUE(buf.untouched());
  EXPECT_EQ(fetchRow(), "second");
}

TEST_F(SizedReadTest, MegabyteCellReadWholeThroughASmallBuffer) {
  const std::string pattern = "0123456789abcdef";
  std::string big;
  for (int i = 0; i < 65536; ++i) big += pattern;
  send("CREATE TABLE t (id INT PRIMARY KEY, body LONGTEXT, tail VARCHAR(8))");
  send("INSERT INTO t VALUES (1, REPEAT('" + pattern + "', 65536), 'end'), (2, 'small', 'end2')");
  send("SELECT id, body, tail FROM t ORDER BY id");
  Q_fnNrRows();
  Q_fnNrFields();
  Q_fnCounter(1, 1);
  ASSERT_EQ(fetchRow(), "1");
  Q_fnCounter(1, 2);
  Buffer small(16);
  ASSERT_EQ(Q_fnFetchRowN(small.data(), small.capacity()), 1 << 20);
  EXPECT_EQ(small.text(), big.substr(0, 15));
  EXPECT_TRUE(small.guardsIntact());
  // Taken again as often as wanted, moving nothing.
  for (int i = 0; i < 2; ++i) {
    Buffer whole(big.size() + 1);
    ASSERT_EQ(Q_fnLastText(whole.data(), whole.capacity()), 1 << 20);
    EXPECT_TRUE(whole.text() == big);
    EXPECT_TRUE(whole.guardsIntact());
  }
  Q_fnCounter(1, 3);
  EXPECT_EQ(fetchRow(), "end");
  Q_fnCounter(2, 1);
  EXPECT_EQ(fetchRow(), "2");
}

// Names of any length are kept whole, by either field rule.
TEST_F(SizedReadTest, LongUtf8FieldNameReadWhole) {
  std::string name;
  for (int i = 0; i < 32; ++i) name += "€ș";  // 64 characters, 160 bytes
  const std::string selects[] = {"SELECT 1 AS `" + name + "`", "SELECT 1 AS `" + name + "`, 2 AS b"};
  for (const std::string &sql : selects) {
    SCOPED_TRACE(sql.size());
    [&] {
      send(sql);
      Q_fnNrRows();
      Q_fnNrFields();
      Buffer small(8);
      ASSERT_EQ(Q_fnFetchFieldN(small.data(), small.capacity()), static_cast<int32_t>(name.size()));
      EXPECT_EQ(small.text(), name.substr(0, 7));
      Buffer whole(name.size() + 1);
      ASSERT_EQ(Q_fnLastText(whole.data(), whole.capacity()), static_cast<int32_t>(name.size()));
      EXPECT_EQ(whole.text(), name);
      Q_FreeMe();
      send(sql);
      EXPECT_EQ(fetchField(Form::Legacy), name);
    }();
  }
}

// The last text is an in-band text as well as a value, and it goes with
// the result it points into.
TEST_F(SizedReadTest, LastTextFollowsTheResult) {
  send("SELECT 'only' AS o");
  Q_fnNrRows();
  Q_fnNrFields();
  ASSERT_EQ(fetchRow(), "only");
  ASSERT_EQ(fetchRow(), QUARVO_TEXT_ROWS_NULL);
  Buffer buf(64);
  EXPECT_EQ(Q_fnLastText(buf.data(), buf.capacity()), 9);
  EXPECT_EQ(buf.text(), QUARVO_TEXT_ROWS_NULL);
  const struct {
    const char *what;
    void (*release)();
  } releases[] = {
      {"Q_FreeMe", [] { Q_FreeMe(); }},
      {"Q_TrimitQuery", [] { Q_TrimitQuery("DO 1"); }},
  };
  for (const auto &r : releases) {
    SCOPED_TRACE(r.what);
    [&] {
      send("SELECT 'only' AS o");
      ASSERT_EQ(fetchRow(), "only");
      r.release();
      Buffer after(64);
      EXPECT_EQ(Q_fnLastText(after.data(), after.capacity()), 0);
      EXPECT_EQ(after.text(), "");
    }();
  }
}

// The reason for a refusal is read under the same rule, and reading it
// moves nothing: neither the row cursor nor the last text.
TEST_F(SizedReadTest, LastErrorIsASizedReadThatMovesNothing) {
  ASSERT_EQ(Q_TrimitQuery("SELECT no_such_column"), QUARVO_REFUSED);
  const std::string message = lastError();
  ASSERT_THAT(message, testing::HasSubstr("no_such_column"));
  const int32_t n = static_cast<int32_t>(message.size());
  for (int32_t size : {1, 2, 8, n, n + 1, n + 64}) {
    SCOPED_TRACE(size);
    Buffer buf(size);
    EXPECT_EQ(Q_fnLastError(buf.data(), size), n);
    EXPECT_EQ(buf.text(), message.substr(0, std::min(n, size - 1)));
    EXPECT_TRUE(buf.guardsIntact());
  }
  for (int32_t size : {0, -1, INT32_MIN}) {
    SCOPED_TRACE(size);
    Buffer buf(8);
    EXPECT_EQ(Q_fnLastError(buf.data(), size), n);
    EXPECT_TRUE(buf.untouched());
  }
  EXPECT_EQ(Q_fnLastError(nullptr, 64), n);

  // A refused logon keeps the result stored before it.
  send("SELECT 'first' AS f UNION ALL SELECT 'second'");
  Q_fnNrRows();
  Q_fnNrFields();
  ASSERT_EQ(fetchRow(), "first");
  ASSERT_EQ(Q_fnConecteaza(TestDb::host().c_str(), "qv_nobody", "x", TestDb::port()), 0);
  Buffer reason(256);
  EXPECT_GT(Q_fnLastError(reason.data(), reason.capacity()), 0);
  Buffer last(64);
  EXPECT_EQ(Q_fnLastText(last.data(), last.capacity()), 5);
  EXPECT_EQ(last.text(), "first");
  EXPECT_EQ(fetchRow(), "second");
}

}  // namespace
