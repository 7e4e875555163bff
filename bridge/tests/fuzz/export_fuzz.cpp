#include "export_fuzz.h"

#include <arpa/inet.h>
#include <mysql.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <future>
#include <optional>
#include <thread>
#include <sstream>
#include <vector>

#include "cursor_model.h"
#include "quarvo.h"

namespace quarvo_fuzz {

const char *const kExportNames[kExportCount] = {"Q_fnConecteaza",  "Q_TrimitQuery",  "Q_FreeMe",       "Q_fnClose",
                                                "Q_MyPing",        "Q_AffectedRows", "Q_fnNrRows",     "Q_fnNrFields",
                                                "Q_fnCounter",     "Q_fnFetchRow",   "Q_fnFetchField", "Q_fnFetchRowN",
                                                "Q_fnFetchFieldN", "Q_fnLastText",   "Q_fnLastError",  "Q_fnLastErrorCode",
                                                "Q_fnLastKind",    "Q_fnLastValue",  "Q_fnLastCut",
                                                "Q_fnField*",      "Q_fnCancel"};

namespace {

const char *const kSchema[] = {
    "DROP DATABASE IF EXISTS qv_fuzz",
    "DROP DATABASE IF EXISTS `qv_fuzz_ü`",
    "CREATE DATABASE qv_fuzz CHARACTER SET utf8mb4",
    "CREATE DATABASE `qv_fuzz_ü` CHARACTER SET utf8mb4",
    "CREATE TABLE qv_fuzz.types (id INT PRIMARY KEY, i INT NULL, big BIGINT, num DECIMAL(20,6), dbl DOUBLE,"
    " flt FLOAT, d DATE, dt DATETIME(6), tm TIME, yr YEAR, ch CHAR(5), vc VARCHAR(100), tx TEXT, bl BLOB,"
    " bin BINARY(4), en ENUM('a','bb'), st SET('x','y'), bt BIT(8), `ünï名` VARCHAR(20))",
    "INSERT INTO qv_fuzz.types VALUES"
    " (1, 42, 9223372036854775807, 12345678901234.123456, 1.5e300, 3.25, '2024-02-29',"
    "  '2024-02-29 23:59:59.123456', '-838:59:59', 2155, 'ab', 'hello', 'text', X'00', 'ab', 'bb', 'x,y',"
    "  b'10101010', 'ünï'),"
    " (2, NULL, -9223372036854775808, -0.000001, NULL, NULL, NULL, NULL, NULL, NULL, NULL, '', '', '',"
    "  X'00000000', NULL, '', NULL, NULL),"
    " (3, 0, 0, 0, -0.0, 0, '1000-01-01', '1000-01-01 00:00:00', '00:00:00', 1901, '',"
    "  CONCAT('tab\\there', CHAR(10), 'nl'), CONCAT('zero', CHAR(0), 'inside'), X'61006200', X'FF00FF00',"
    "  'a', 'y', b'0', '\xF0\x9F\x98\x80 four bytes')",
    "CREATE TABLE qv_fuzz.nums (v INT PRIMARY KEY)",
    "INSERT INTO qv_fuzz.nums SELECT seq FROM qv_fuzz.seq_1_to_100",
    "CREATE TABLE qv_fuzz.big (id INT PRIMARY KEY, body LONGTEXT)",
    "INSERT INTO qv_fuzz.big VALUES (1, REPEAT('0123456789abcdef', 20000)),"
    " (2, CONCAT(REPEAT('x', 70000), CHAR(0), REPEAT('y', 1000))), (3, ''), (4, NULL)",
    "CREATE TABLE qv_fuzz.empty_t (a INT, b VARCHAR(3))",
    "CREATE TABLE qv_fuzz.sink (v INT)",
    "CREATE TABLE `qv_fuzz_ü`.`tábla` (`名` VARCHAR(10), `x y` INT)",
    "INSERT INTO `qv_fuzz_ü`.`tábla` VALUES ('値', 1), (NULL, NULL)",
    "CREATE PROCEDURE qv_fuzz.rows_then_status() SELECT v, -v AS neg FROM qv_fuzz.nums WHERE v < 4",
    "CREATE PROCEDURE qv_fuzz.rows_then_failure() BEGIN SELECT 'rows' AS r; SELECT * FROM no_such_table; END",
};

const char *const kDrop[] = {"DROP DATABASE IF EXISTS qv_fuzz", "DROP DATABASE IF EXISTS `qv_fuzz_ü`"};

// The statements sent, by kind; pickStatement() weighs the kinds. Every
// reconnect forgets the default database, hence USE comes often.
const char *const kUse[] = {"USE qv_fuzz", "USE qv_fuzz", "USE qv_fuzz", "USE `qv_fuzz_ü`", "USE no_such_db"};
const char *const kWithResult[] = {
    // Every column type, NULLs, zero bytes, UTF-8 names.
    "SELECT * FROM types",
    "SELECT id, bl, bin, bt FROM types ORDER BY id",
    "SELECT * FROM `qv_fuzz_ü`.`tábla`",
    "SELECT * FROM `tábla`",
    "SELECT CONCAT('a', CHAR(0), 'b') AS zero_inside, X'00FF' AS zero_first, 'end' AS `end`",
    "SELECT '' AS `空`",
    // A SQL NULL before further rows, and values that read as in-band texts.
    "SELECT NULL AS `NULL`, 'NULL' AS b UNION ALL SELECT 'NULL', NULL UNION ALL SELECT '', 'RESULT:NULL'"
    " UNION ALL SELECT NULL, 'No more rows !'",
    // A 64-byte name comes whole (no 50-byte name slot).
    "SELECT 1 AS `a_field_name_of_sixty_four_bytes_the_longest_the_server_allows__`, 2 AS b",
    "SELECT 1 AS c1, 2 AS c2, 3 AS c3, 4 AS c4, 5 AS c5, 6 AS c6, 7 AS c7, 8 AS c8, 9 AS c9, 10 AS c10,"
    " 11 AS c11, 12 AS c12, 13 AS c13, 14 AS c14, 15 AS c15, 16 AS c16, 17 AS c17, 18 AS c18",
    "SHOW TABLES",
    "SHOW COLUMNS FROM qv_fuzz.types",
    "SELECT DATABASE()",
    "SELECT @fuzz, @fuzz IS NULL",
    // One column, so the field fetch goes by number.
    "SELECT 1",
    "SELECT NULL",
    "SELECT v FROM qv_fuzz.nums",
    "SELECT v, v * v AS sq, IF(v % 3 = 0, NULL, CONCAT('r', v)) AS maybe FROM nums",
    // Empty results, with and without one column.
    "SELECT * FROM qv_fuzz.types WHERE id < 0",
    "SELECT * FROM empty_t",
    "SELECT v FROM nums WHERE v < 0",
    // Long cells, one cut at a zero byte.
    "SELECT body FROM qv_fuzz.big ORDER BY id",
    "SELECT id, body, LENGTH(body) AS len FROM big ORDER BY id",
    "SELECT REPEAT('é', 5000) AS `é_long`",
    // A result, then the procedure's closing status.
    "CALL qv_fuzz.rows_then_status()",
};
const char *const kOther[] = {
    // Refused, before or after the first rows.
    "SELEC 1",
    "SELECT * FROM no_such_table",
    "SELECT 1; SELECT 2",
    "",
    "INSERT INTO no_such_table VALUES (1)",
    "SELECT v, IF(v < 60, v, (SELECT v FROM qv_fuzz.nums)) FROM qv_fuzz.nums",
    "CALL qv_fuzz.rows_then_failure()",
    // No result.
    "INSERT INTO qv_fuzz.sink VALUES (1), (2)",
    "DO 1",
    "SET @fuzz = 'set'",
    "UPDATE sink SET v = v + 1 WHERE v < 0",
    "CREATE TABLE IF NOT EXISTS qv_fuzz.sink (v INT)",
};
// Drops the link.
const char *const kKill = "KILL CONNECTION_ID()";

// splitmix64: small, and the same sequence on every platform.
class Rng {
public:
  explicit Rng(uint64_t seed) : s_(seed) {}
  uint64_t next() {
    uint64_t z = (s_ += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  uint64_t below(uint64_t n) { return n ? next() % n : 0; }
  bool percent(unsigned p) { return below(100) < p; }
  template <class T, size_t N>
  T pick(const T (&items)[N]) {
    return items[below(N)];
  }

private:
  uint64_t s_;
};

// A text for a fault report: control bytes escaped, long ones cut.
std::string show(const std::string &text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size() && i < 90; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7f || c == '"' || c == '\\') {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  out += text.size() > 90 ? "\"... (" + std::to_string(text.size()) + " bytes)" : "\"";
  return out;
}

// The mirror link's copy of a result, cut as the fetches cut.
ResultCopy copyOf(MYSQL_RES *res) {
  auto cut = [](const char *data, size_t size) { return std::string(data, strnlen(data, size)); };
  ResultCopy r;
  const unsigned fields = mysql_num_fields(res);
  const MYSQL_FIELD *descriptors = mysql_fetch_fields(res);
  for (unsigned i = 0; i < fields; ++i) r.names.push_back(cut(descriptors[i].name, descriptors[i].name_length));
  while (MYSQL_ROW row = mysql_fetch_row(res)) {
    const unsigned long *lengths = mysql_fetch_lengths(res);
    auto &cells = r.rows.emplace_back();
    for (unsigned i = 0; i < fields; ++i) {
      if (row[i]) cells.push_back(cut(row[i], lengths[i]));
      else cells.push_back(std::nullopt);
    }
  }
  for (const auto &name : r.names) r.longest = std::max(r.longest, name.size());
  for (const auto &cells : r.rows)
    for (const auto &cell : cells)
      if (cell) r.longest = std::max(r.longest, cell->size());
  return r;
}

// A loopback port where nothing listens: one just bound and closed again.
// 0 when none could be had.
int deadPort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) return 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  int port = 0;
  if (bind(s, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr *>(&address), &size) == 0)
    port = ntohs(address.sin_port);
  close(s);
  return port;
}

// A buffer of `usable` bytes and guard bytes after them, all set to one
// guard value at the start.
class Guarded {
public:
  Guarded(size_t usable, char guard) : bytes_(usable + kGuardBytes, guard), usable_(usable), guard_(guard) {}
  char *data() { return bytes_.data(); }
  // The text, its NUL, and nothing touched after them.
  bool holds(const std::string &text) const {
    return text.size() < usable_ && std::memcmp(bytes_.data(), text.data(), text.size()) == 0 &&
           bytes_[text.size()] == '\0' && untouchedFrom(text.size() + 1);
  }
  bool untouchedFrom(size_t from) const {
    return std::all_of(bytes_.begin() + from, bytes_.end(), [this](char c) { return c == guard_; });
  }
  // For a fault report: what was written, up to the first NUL.
  std::string written() const {
    const char *nul = static_cast<const char *>(std::memchr(bytes_.data(), 0, usable_));
    if (!nul) return "no NUL within " + std::to_string(usable_) + " bytes";
    return show(std::string(bytes_.data(), nul)) +
           (untouchedFrom(nul - bytes_.data() + 1) ? "" : " and bytes after its NUL");
  }

private:
  static constexpr size_t kGuardBytes = 32;
  std::vector<char> bytes_;
  size_t usable_;
  char guard_;
};

// One call, as kept for the report of a fault.
struct Call {
  Export what;
  int64_t a = 0, b = 0;  // arguments: counters, size
  const char *sql = nullptr;
  int64_t result;
};

// What Q_fnLastError must give: the text itself where it is known (""
// after an accepted logon or statement, the server's own message for a
// statement it refused), otherwise what can be known of the client
// library's wording: its start, or only that there is one.
struct Reason {
  enum Rule { kExactly, kStartsWith, kNotEmpty } rule;
  std::string text;

  static Reason exactly(std::string text) { return {kExactly, std::move(text)}; }
  static Reason startingWith(std::string text) { return {kStartsWith, std::move(text)}; }
  static Reason notEmpty() { return {kNotEmpty, ""}; }

  bool admits(const std::string &seen) const {
    switch (rule) {
      case kExactly:
        return seen == text;
      case kStartsWith:
        return seen.starts_with(text);
      case kNotEmpty:
        return !seen.empty();
    }
    return false;
  }
  std::string describe() const {
    switch (rule) {
      case kExactly:
        return show(text);
      case kStartsWith:
        return "starts with " + show(text);
      case kNotEmpty:
        return "not empty";
    }
    return "";
  }
};

// The client library's messages fit its 512-byte message buffer, NUL
// included.
constexpr int32_t kLongestReason = 511;

// The bridge's state lives as long as the process: only the first run in a
// process finds it as loaded (both counts 0).
bool bridgeUsed = false;

class Driver {
public:
  explicit Driver(const Options &o) : o_(o), rng_(o.seed) { report_.seed = o.seed; }

  Report run() {
    setUp();
    const auto start = std::chrono::steady_clock::now();
    if (fault_.empty()) begin();
    while (fault_.empty()) {
      if (o_.calls && report_.calls >= o_.calls) break;
      // The clock is read now and then: it costs more than most calls.
      if (o_.seconds > 0 && (report_.calls & 1023) == 0 &&
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >= o_.seconds)
        break;
      step();
    }
    Q_FreeMe();
    Q_fnClose();
    bridgeUsed = true;
    if (mirror_) mysql_close(mirror_);
    tearDown();
    report_.fault = fault_;
    return report_;
  }

private:
  enum class Link { None, Failed, Connected };

  // ---- Server side -------------------------------------------------------

  MYSQL *connectDirect() {
    MYSQL *link = mysql_init(nullptr);
    if (!mysql_real_connect(link, o_.server.host.c_str(), o_.server.user.c_str(), o_.server.password.c_str(), nullptr,
                            o_.server.port, nullptr, 0)) {
      fail(std::string("cannot connect the mirror link: ") + mysql_error(link));
      mysql_close(link);
      return nullptr;
    }
    return link;
  }

  void runAll(const char *const *sql, size_t n) {
    MYSQL *link = connectDirect();
    if (!link) return;
    for (size_t i = 0; i < n; ++i)
      if (mysql_real_query(link, sql[i], std::strlen(sql[i])) != 0) {
        fail(std::string("setup: ") + mysql_error(link) + "\n  " + sql[i]);
        break;
      }
    mysql_close(link);
  }
  // Two runs on one server would drop each other's databases: a run holds
  // a named lock on a link of its own for as long as it lasts.
  void setUp() {
    if (!(lock_ = connectDirect())) return;
    const char *take = "SELECT GET_LOCK('qv_fuzz', 0)";
    MYSQL_RES *res = mysql_real_query(lock_, take, std::strlen(take)) == 0 ? mysql_store_result(lock_) : nullptr;
    MYSQL_ROW row = res ? mysql_fetch_row(res) : nullptr;
    owner_ = row && row[0] && std::strcmp(row[0], "1") == 0;
    if (res) mysql_free_result(res);
    if (!owner_) return fail("another fuzz run is using this server");
    runAll(kSchema, std::size(kSchema));
  }
  void tearDown() {
    if (owner_) runAll(kDrop, std::size(kDrop));
    if (lock_) mysql_close(lock_);
  }

  // What the bridge must answer to a statement: the same statement on the
  // mirror link, which has had every statement the bridge's link has had.
  // It is accepted when the server answered it, through its last result
  // (a CALL sends several), without an error and with rows wherever it
  // announced columns; the bridge keeps the first result.
  struct Answer {
    int32_t status;
    std::optional<ResultCopy> result;
  };
  Answer mirrorSend(const char *sql) {
    if (mysql_real_query(mirror_, sql, std::strlen(sql)) != 0) return {QUARVO_REFUSED, {}};
    std::optional<ResultCopy> first;
    bool failed = false;
    do {
      MYSQL_RES *res = mysql_store_result(mirror_);
      if (res && !first) first = copyOf(res);
      failed = mysql_errno(mirror_) != 0 || (!res && mysql_field_count(mirror_) != 0);
      if (res) mysql_free_result(res);
    } while (!failed && mysql_next_result(mirror_) == 0);
    if (failed || mysql_errno(mirror_) != 0) return {QUARVO_REFUSED, {}};
    return {QUARVO_SENT, std::move(first)};
  }

  // ---- Calls -------------------------------------------------------------

  Call &record(Export what, int64_t a = 0, int64_t b = 0, const char *sql = nullptr) {
    ++report_.calls;
    ++report_.perExport[what];
    trace_.push_back({what, a, b, sql, 0});
    if (o_.trace) {
      std::fprintf(o_.trace, "%llu %s\n", static_cast<unsigned long long>(report_.calls),
                   describe(trace_.back(), false).c_str());
      std::fflush(o_.trace);
    }
    if (trace_.size() > 48) trace_.erase(trace_.begin());
    return trace_.back();
  }

  void fail(const std::string &what) {
    if (!fault_.empty()) return;
    std::ostringstream s;
    s << what << "\n  at call " << report_.calls << " of seed " << o_.seed << "; the calls before it:\n";
    for (const Call &c : trace_) s << "    " << describe(c) << "\n";
    s << "  " << (model_.stored() ? "the stored result is from " + show(storedFrom_) : "no result is stored") << "\n";
    s << "  the model after it: " << model_.describe() << "\n";
    s << "  the last refusal's reason: " << reason_.describe() << "\n";
    fault_ = s.str();
  }

  static std::string describe(const Call &c, bool withResult = true) {
    std::ostringstream s;
    s << kExportNames[c.what] << "(";
    switch (c.what) {
      case kConecteaza:
        s << (c.a == 0 ? "good" : c.a == 1 ? "wrong password" : "dead port " + std::to_string(c.b));
        break;
      case kTrimitQuery:
        s << show(c.sql);
        break;
      case kCounter:
        s << c.a << ", " << c.b;
        break;
      case kFieldInfo:
        s << c.a;
        break;
      case kCancel:
        if (c.sql) s << "while " << show(c.sql) << " runs";
        break;
      case kFetchRowN:
      case kFetchFieldN:
      case kLastText:
      case kLastError:
      case kLastValue:
        s << (c.b ? "NULL" : "buf") << ", " << c.a;
        break;
      case kFetchRow:
      case kFetchField:
        s << "buf";
        break;
      default:
        break;
    }
    s << ")";
    if (withResult && c.what != kFreeMe && c.what != kFetchRow && c.what != kFetchField) s << " = " << c.result;
    return s.str();
  }

  // Connected, and a result stored then released, so that the last text
  // is known to be empty. In a fresh process the stored counts stay 0, as
  // loaded, so that a row fetch gives "Use AffectedRows" until both are
  // taken; after an earlier run they are taken of a known result. No fetch
  // yet: no kind, as loaded or as the last run's release left it.
  void begin() {
    lastKind();
    connect(0);
    send("SELECT 1");
    if (bridgeUsed) {
      nrRows();
      nrFields();
    }
    freeMe();
  }

  const char *pickStatement() {
    const auto r = rng_.below(100);
    if (r < 1) return kKill;
    if (r < 12) return rng_.pick(kUse);
    if (r < 30) return rng_.pick(kOther);
    return rng_.pick(kWithResult);
  }

  void step() {
    // Now and then a result is read as the explorer reads it.
    if (rng_.below(1000) < 2) return readWhole();
    // Weights in thousandths; a lost link is mended sooner.
    const unsigned connectWeight = link_ == Link::Connected ? 1 : 40;
    const struct {
      Export what;
      unsigned weight;
    } table[] = {
        {kConecteaza, connectWeight},
        {kTrimitQuery, 70},
        {kFreeMe, 8},
        {kClose, 1},
        {kPing, 15},
        {kAffectedRows, 15},
        {kNrRows, 60},
        {kNrFields, 60},
        {kCounter, 200},
        {kFetchRow, 90},
        {kFetchField, 70},
        {kFetchRowN, 220},
        {kFetchFieldN, 120},
        {kLastText, 60},
        {kLastError, 30},
        {kLastErrorCode, 20},
        {kLastValue, 40},
        {kFieldInfo, 20},
        {kLastKind, 40},
        {kCancel, 5},
        // A further sized read: its weight here, its case below.
    };
    unsigned total = 0;
    for (const auto &t : table) total += t.weight;
    unsigned r = static_cast<unsigned>(rng_.below(total));
    Export what = table[0].what;
    for (const auto &t : table) {
      if (r < t.weight) {
        what = t.what;
        break;
      }
      r -= t.weight;
    }
    switch (what) {
      case kConecteaza:
        connect(rng_.percent(85) ? 0 : rng_.percent(60) ? 1 : 2);
        break;
      case kTrimitQuery:
        send(pickStatement());
        break;
      case kFreeMe:
        freeMe();
        break;
      case kClose: {
        Call &c = record(kClose);
        if ((c.result = Q_fnClose()) != 1) fail("Q_fnClose did not give 1");
        link_ = Link::None;
        break;
      }
      case kPing:
        ping();
        break;
      case kAffectedRows: {
        Call &c = record(kAffectedRows);
        if ((c.result = Q_AffectedRows()) != 0) fail("Q_AffectedRows gave other than 0");
        break;
      }
      case kNrRows:
        nrRows();
        break;
      case kNrFields:
        nrFields();
        break;
      case kCounter:
        counter(pickCounter(rows()), pickCounter(fields()));
        break;
      case kFetchRow:
        legacyRead(kFetchRow, Q_fnFetchRow, model_.fetchRow());
        kindNowAndThen();
        break;
      case kFetchField:
        legacyRead(kFetchField, Q_fnFetchField, model_.fetchField());
        kindNowAndThen();
        break;
      case kFetchRowN:
        sizedRead(kFetchRowN, Q_fnFetchRowN, {model_.fetchRow()});
        kindNowAndThen();
        break;
      case kFetchFieldN:
        sizedRead(kFetchFieldN, Q_fnFetchFieldN, {model_.fetchField()});
        kindNowAndThen();
        break;
      case kLastText: {
        const auto seen = sizedRead(kLastText, Q_fnLastText, model_.lastText());
        if (seen) model_.settleLastText(*seen);
        break;
      }
      case kLastError:
        lastError();
        break;
      case kLastErrorCode:
        lastErrorCode();
        break;
      case kLastValue:
      case kLastCut:
        lastValue();
        break;
      case kFieldInfo:
        fieldInfo();
        break;
      case kLastKind:
        lastKind();
        break;
      case kCancel:
        if (link_ == Link::Connected && rng_.below(200) == 0) cancelRunning();
        else cancelNothing();
        break;
      // A further sized read: sizedRead(itsExport, itsFunction, {the text
      // the model expects}).
      case kExportCount:
        break;
    }
  }

  // A statement with rows read as the explorer reads it: the counts, the
  // field names with the column counter at 0, each row's cells in order,
  // then the release. Every call is checked as any other.
  void readWhole() {
    freeMe();
    send(rng_.pick(kWithResult));
    const int32_t rows = nrRows(), fields = nrFields();
    for (int32_t j = 0; j < fields && fault_.empty(); ++j) {
      if (rng_.percent(50)) legacyRead(kFetchField, Q_fnFetchField, model_.fetchField());
      else sizedRead(kFetchFieldN, Q_fnFetchFieldN, {model_.fetchField()});
      kindNowAndThen();
    }
    for (int32_t i = 1; i <= rows && fault_.empty(); ++i)
      for (int32_t j = 1; j <= fields && fault_.empty(); ++j) {
        counter(i, j);
        if (rng_.percent(50)) legacyRead(kFetchRow, Q_fnFetchRow, model_.fetchRow());
        else sizedRead(kFetchRowN, Q_fnFetchRowN, {model_.fetchRow()});
        kindNowAndThen();
      }
    freeMe();
  }

  // 0: the right account; 1: a wrong password; 2: a loopback port where
  // nothing listens.
  void connect(int how) {
    const int port = how == 2 ? deadPort() : o_.server.port;
    if (how == 2 && port == 0) return fail("no loopback port to leave unanswered");
    const std::string host = how == 2 ? "127.0.0.1" : o_.server.host;
    const std::string password = how == 1 ? o_.server.password + "-wrong" : o_.server.password;
    Call &c = record(kConecteaza, how, port);
    c.result = Q_fnConecteaza(host.c_str(), o_.server.user.c_str(), password.c_str(), port);
    if (c.result != (how == 0 ? 1 : 0)) return fail("Q_fnConecteaza gave " + std::to_string(c.result));
    link_ = how == 0 ? Link::Connected : Link::Failed;
    if (how == 0) reason_ = Reason::exactly("");
    if (how == 1) reason_ = Reason::startingWith("Access denied for user '" + o_.server.user + "'@");
    // The errno after it differs between systems.
    if (how == 2) reason_ = Reason::startingWith("Can't connect to server on '127.0.0.1'");
    // A new session on each side: no default database, no variables.
    if (mirror_) mysql_close(mirror_);
    mirror_ = how == 0 ? connectDirect() : nullptr;
  }

  void send(const char *sql) {
    Call &c = record(kTrimitQuery, 0, 0, sql);
    c.result = Q_TrimitQuery(sql);
    Answer expected{link_ == Link::Failed ? QUARVO_REFUSED : QUARVO_NO_LINK, {}};
    if (link_ == Link::Connected) expected = mirrorSend(sql);
    model_.send(std::move(expected.result));
    storedFrom_ = sql;
    reason_ = expectedReason(expected.status);
    if (c.result != expected.status)
      return fail("Q_TrimitQuery gave " + std::to_string(c.result) + ", the mirror link " +
                  std::to_string(expected.status) +
                  (mirror_ && mysql_errno(mirror_) ? std::string(" (") + mysql_error(mirror_) + ")" : ""));
    // The server dropped the mirror link, so it dropped the bridge's too:
    // a connection object without a link.
    if (expected.status == QUARVO_REFUSED && link_ == Link::Connected && mysql_ping(mirror_) != 0) {
      link_ = Link::Failed;
      mysql_close(mirror_);
      mirror_ = nullptr;
    }
  }

  // The reason after a statement that gave `status`: none unless it was
  // refused. A refusal from the server (error numbers below 2000) reads
  // as the mirror link read it; the client library's own (a link lost or
  // never made) are worded after the moment and the way the link went.
  Reason expectedReason(int32_t status) const {
    if (status != QUARVO_REFUSED) return Reason::exactly("");
    const unsigned error = link_ == Link::Connected && mirror_ ? mysql_errno(mirror_) : 0;
    if (error > 0 && error < 2000) return Reason::exactly(mysql_error(mirror_));
    return Reason::notEmpty();
  }

  // A reason not known word for word is first read whole, held to what is
  // known of it and kept as the model's text; then it is read as any sized
  // read is.
  void lastError() {
    if (reason_.rule != Reason::kExactly) {
      const int32_t size = kLongestReason + 1 + static_cast<int32_t>(rng_.below(64));
      Guarded buf(static_cast<size_t>(size), guard());
      Call &c = record(kLastError, size);
      const int32_t n = Q_fnLastError(buf.data(), size);
      c.result = n;
      const std::string seen(buf.data(), strnlen(buf.data(), static_cast<size_t>(size)));
      if (n > kLongestReason || n != static_cast<int64_t>(seen.size()) || !buf.holds(seen) || !reason_.admits(seen))
        return fail("Q_fnLastError gave " + std::to_string(n) + " and wrote " + buf.written() + "; the reason " +
                    reason_.describe());
      reason_ = Reason::exactly(seen);
    }
    sizedRead(kLastError, Q_fnLastError, {reason_.text});
  }

  // The whole value: the last text itself, or, when Q_fnLastCut says the
  // fetch cut a value at a zero byte, that text, the zero byte and more.
  // Asking moves nothing, which the next fetch's text shows.
  void lastValue() {
    Call &length = record(kLastValue, 0, true);
    const int32_t n = Q_fnLastValue(nullptr, 0);
    length.result = n;
    if (n < 0) return fail("Q_fnLastValue gave " + std::to_string(n));
    std::string whole(static_cast<size_t>(n) + 1, '\x7f');
    Call &read = record(kLastValue, n + 1);
    read.result = Q_fnLastValue(whole.data(), n + 1);
    if (read.result != n || whole[static_cast<size_t>(n)] != '\0')
      return fail("Q_fnLastValue read again gave " + std::to_string(read.result) + ", not " + std::to_string(n));
    whole.resize(static_cast<size_t>(n));
    Call &cut = record(kLastCut);
    cut.result = Q_fnLastCut();
    for (const std::string &text : model_.lastText()) {
      const bool longer = whole.size() > text.size() && whole.starts_with(text) && whole[text.size()] == '\0';
      if (cut.result == 1 ? longer : whole == text) return;
    }
    fail("Q_fnLastValue gave " + show(whole) + " with Q_fnLastCut " + std::to_string(cut.result) +
         "; the last text " + show(model_.lastText().front()));
  }

  // A column's type, flags and character set: all three -1, or all three
  // known, together; never a column below 1.
  void fieldInfo() {
    const int32_t column = static_cast<int32_t>(rng_.below(24)) - 2;
    Call &c = record(kFieldInfo, column);
    const int32_t type = Q_fnFieldType(column), flags = Q_fnFieldFlags(column), charset = Q_fnFieldCharset(column);
    c.result = type;
    const bool none = type == -1 && flags == -1 && charset == -1;
    const bool known = type >= 0 && flags >= 0 && charset >= 0;
    if (!(none || known) || (column < 1 && !none))
      return fail("column " + std::to_string(column) + ": type " + std::to_string(type) + ", flags " +
                  std::to_string(flags) + ", character set " + std::to_string(charset));
  }

  // The refusal's number: 0 exactly when its message is empty.
  void lastErrorCode() {
    Call &c = record(kLastErrorCode);
    const int32_t code = Q_fnLastErrorCode();
    c.result = code;
    const bool none = reason_.rule == Reason::kExactly && reason_.text.empty();
    const bool some = reason_.rule == Reason::kNotEmpty || !reason_.text.empty();
    if ((none && code != 0) || (some && code <= 0))
      return fail("Q_fnLastErrorCode gave " + std::to_string(code) + "; the reason " + reason_.describe());
  }

  // What the last fetch wrote, as the model has it; asking moves nothing,
  // which the next fetch's text shows.
  void lastKind() {
    Call &c = record(kLastKind);
    c.result = Q_fnLastKind();
    const int32_t expected = static_cast<int32_t>(model_.lastKind());
    if (c.result != expected)
      fail("Q_fnLastKind gave " + describeKind(static_cast<int32_t>(c.result)) + ", not " + describeKind(expected));
  }

  // Right after a fetch, now and then, as a caller that met "NULL" asks;
  // the weights of step() ask at any other point.
  void kindNowAndThen() {
    if (fault_.empty() && rng_.percent(20)) lastKind();
  }

  void freeMe() {
    record(kFreeMe);
    Q_FreeMe();
    model_.freeMe();
  }

  // With no other call running, a cancel does nothing; the checks after
  // it find the state as it was.
  void cancelNothing() {
    Call &c = record(kCancel);
    if ((c.result = Q_fnCancel()) != QUARVO_CANCEL_NOTHING) fail("Q_fnCancel gave " + std::to_string(c.result));
  }

  // A statement that runs until this thread cancels it from another: the
  // server stops it, and it ends as a refused statement with the server's
  // reason, storing nothing; the link goes on.
  void cancelRunning() {
    static const char *const sql = "SELECT SLEEP(5)";
    Call &c = record(kCancel, 0, 0, sql);
    auto statement = std::async(std::launch::async, [] { return Q_TrimitQuery(sql); });
    // Once the server has the statement: a stop that comes before stops nothing.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    int32_t cancelled = QUARVO_CANCEL_NOTHING;
    while (cancelled == QUARVO_CANCEL_NOTHING && statement.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
      cancelled = Q_fnCancel();
    c.result = statement.get();
    model_.send({});
    storedFrom_ = sql;
    reason_ = Reason::exactly("Query execution was interrupted");
    if (cancelled != QUARVO_CANCEL_STOPPED || c.result != QUARVO_REFUSED)
      fail("a cancelled statement gave " + std::to_string(c.result) + ", Q_fnCancel " + std::to_string(cancelled));
  }

  void ping() {
    Call &c = record(kPing);
    c.result = Q_MyPing();
    bool fine = false;
    if (link_ == Link::None) fine = c.result == -1;
    if (link_ == Link::Failed) fine = c.result != 0;
    if (link_ == Link::Connected) fine = c.result == 0;
    if (!fine) fail("Q_MyPing gave " + std::to_string(c.result));
  }

  int32_t nrRows() {
    Call &c = record(kNrRows);
    const int32_t expected = model_.nrRows();
    c.result = Q_fnNrRows();
    if (c.result != expected) fail("Q_fnNrRows gave " + std::to_string(c.result) + ", not " + std::to_string(expected));
    return expected;
  }

  int32_t nrFields() {
    Call &c = record(kNrFields);
    const int32_t expected = model_.nrFields();
    c.result = Q_fnNrFields();
    if (c.result != expected)
      fail("Q_fnNrFields gave " + std::to_string(c.result) + ", not " + std::to_string(expected));
    return expected;
  }

  uint64_t rows() const { return model_.stored() ? model_.stored()->rows.size() : 4; }
  uint64_t fields() const { return model_.stored() ? model_.stored()->names.size() : 4; }

  // Mostly within the result (and one past it), else at the edges.
  int32_t pickCounter(uint64_t count) {
    static const int32_t edges[] = {INT32_MIN, INT32_MIN + 1, -1, 0, INT32_MAX - 1, INT32_MAX};
    switch (rng_.below(8)) {
      case 0:
        return rng_.pick(edges);
      case 1:
        return static_cast<int32_t>(rng_.next());
      case 2:
        return static_cast<int32_t>(count + rng_.below(3));
      case 3:
        return 1;  // counter 0: the row cursor moves
      default:
        return static_cast<int32_t>(1 + rng_.below(count + 1));
    }
  }

  void counter(int32_t nrR, int32_t nrC) {
    Call &c = record(kCounter, nrR, nrC);
    const int32_t expected = model_.counter(nrR, nrC);
    c.result = Q_fnCounter(nrR, nrC);
    if (c.result != expected)
      fail("Q_fnCounter gave " + std::to_string(c.result) + ", not " + std::to_string(expected));
  }

  char guard() { return static_cast<char>(rng_.below(256)); }

  // An unsized fetch, handed the room of the longest text it may give
  // now: the expected text and its NUL, nothing after them.
  void legacyRead(Export what, void (*fetch)(char *), const std::string &expected) {
    Guarded buf(model_.longestText() + 1, guard());
    record(what);
    fetch(buf.data());
    if (!buf.holds(expected))
      fail(std::string(kExportNames[what]) + " wrote " + buf.written() + ", not " + show(expected));
  }

  // Around the expected length mostly: one short, exact, one over.
  int32_t pickSize(size_t length) {
    static const int32_t none[] = {INT32_MIN, -1, 0};
    const int32_t n = static_cast<int32_t>(length);
    switch (rng_.below(10)) {
      case 0:
        return rng_.pick(none);
      case 1:
        return 1;
      case 2:
        return static_cast<int32_t>(2 + rng_.below(15));
      case 3:
        return n;
      case 4:
      case 5:
        return n + 1;
      case 6:
        return n + 2;
      case 7:
        return n + 1 + static_cast<int32_t>(rng_.below(64));
      default:
        return rng_.percent(50) ? 64 : 256;
    }
  }

  // A sized read of one of the `expected` texts (two differ in length):
  // its full length returned, its start and a NUL within `size` bytes,
  // nothing after them. A fetch's cut text is taken whole again, as a
  // caller does, through Q_fnLastText. Gives the text seen, none on a fault.
  std::optional<std::string> sizedRead(Export what, int32_t (*fetch)(char *, int32_t),
                                       const std::vector<std::string> &expected) {
    const int32_t size = pickSize(expected.front().size());
    const bool noBuffer = rng_.percent(3);
    const size_t room = size > 0 ? static_cast<size_t>(size) : 0;
    Guarded buf(room, guard());
    Call &c = record(what, size, noBuffer);
    const int32_t n = fetch(noBuffer ? nullptr : buf.data(), size);
    c.result = n;
    const std::string name = kExportNames[what];
    auto text = std::find_if(expected.begin(), expected.end(),
                             [n](const std::string &t) { return static_cast<int64_t>(t.size()) == n; });
    if (text == expected.end()) {
      fail(name + " gave length " + std::to_string(n) + ", not that of " + show(expected.front()));
      return std::nullopt;
    }
    if (noBuffer || room == 0) {
      if (buf.untouchedFrom(0)) return *text;
      fail(name + " wrote with no room given");
      return std::nullopt;
    }
    if (!buf.holds(text->substr(0, std::min(text->size(), room - 1)))) {
      fail(name + " wrote " + buf.written() + " in " + std::to_string(room) + " bytes, not the start of " +
           show(*text));
      return std::nullopt;
    }
    if (text->size() >= room && what != kLastError) lastTextWhole(*text);
    return *text;
  }

  // The text just fetched again through Q_fnLastText, with exactly its room.
  void lastTextWhole(const std::string &text) {
    const int32_t n = static_cast<int32_t>(text.size());
    Guarded buf(text.size() + 1, guard());
    Call &c = record(kLastText, n + 1);
    c.result = Q_fnLastText(buf.data(), n + 1);
    if (c.result != n || !buf.holds(text))
      fail("Q_fnLastText gave " + std::to_string(c.result) + " and wrote " + buf.written() + ", not again " +
           show(text));
  }

  const Options o_;
  Rng rng_;
  Report report_;
  std::string fault_;
  std::vector<Call> trace_;
  MYSQL *mirror_ = nullptr;
  MYSQL *lock_ = nullptr;
  bool owner_ = false;  // of the lock, and so of the databases
  Link link_ = Link::None;
  CursorModel model_;
  std::string storedFrom_;
  Reason reason_ = Reason::exactly("");
};

}  // namespace

Report run(const Options &options) { return Driver(options).run(); }

void print(std::FILE *out, const Report &report) {
  std::fprintf(out, "seed %llu, %llu calls\n", static_cast<unsigned long long>(report.seed),
               static_cast<unsigned long long>(report.calls));
  for (int i = 0; i < kExportCount; ++i)
    std::fprintf(out, "  %-16s %llu\n", kExportNames[i], static_cast<unsigned long long>(report.perExport[i]));
}

}  // namespace quarvo_fuzz
