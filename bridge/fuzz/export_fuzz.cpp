#include "export_fuzz.h"

#include <mysql.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <optional>
#include <sstream>
#include <unordered_set>
#include <vector>

#include "quarvo.h"

namespace quarvo_fuzz {

const char *const kExportNames[kExportCount] = {
    "Q_fnConecteaza", "Q_TrimitQuery", "Q_FreeMe",       "Q_fnClose",     "Q_MyPing",
    "Q_AffectedRows", "Q_fnNrRows",    "Q_fnNrFields",   "Q_fnCounter",   "Q_fnFetchRow",
    "Q_fnFetchField", "Q_fnFetchRowN", "Q_fnFetchFieldN", "Q_fnLastText"};

namespace {

const char *const kInBand[] = {
    QUARVO_TEXT_USE_AFFECTED_ROWS, QUARVO_TEXT_RESULT_NULL, QUARVO_TEXT_ROWS_NULL,
    QUARVO_TEXT_NO_MORE_ROWS,      QUARVO_TEXT_ROW_COUNTER_ERROR, QUARVO_TEXT_NULL,
    QUARVO_TEXT_DATA_ERROR,        QUARVO_TEXT_COLUMN_COUNTER_ERROR};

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
  T pick(const T (&items)[N]) { return items[below(N)]; }

 private:
  uint64_t s_;
};

// A result as the mirror link saw it: its counts, and every text a fetch
// may give for it, cut at the first zero byte as the bridge cuts them.
struct Result {
  uint64_t rows = 0;
  unsigned fields = 0;
  std::unordered_set<std::string> cells, names;
};

std::string cut(const char *data, size_t size) { return std::string(data, strnlen(data, size)); }

enum class Kind { Row, Field, Last };

// A buffer of `usable` bytes and guard bytes after them, all set to one
// guard value at the start.
class Guarded {
 public:
  Guarded(size_t usable, char guard) : bytes_(usable + kGuardBytes, guard), usable_(usable), guard_(guard) {}
  char *data() { return bytes_.data(); }
  // Length of the text written: the first NUL within the usable bytes.
  std::optional<size_t> textLength() const {
    const char *nul = static_cast<const char *>(std::memchr(bytes_.data(), 0, usable_));
    if (!nul) return std::nullopt;
    return nul - bytes_.data();
  }
  std::string text(size_t n) const { return std::string(bytes_.data(), n); }
  bool untouchedFrom(size_t from) const {
    return std::all_of(bytes_.begin() + from, bytes_.end(), [this](char c) { return c == guard_; });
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
    if (!mysql_real_connect(link, o_.server.host.c_str(), o_.server.user.c_str(), o_.server.password.c_str(),
                            nullptr, o_.server.port, nullptr, 0)) {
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
  int32_t mirrorSend(const char *sql, std::optional<Result> &result) {
    result.reset();
    if (mysql_real_query(mirror_, sql, std::strlen(sql)) != 0) return QUARVO_REFUSED;
    MYSQL_RES *res = mysql_store_result(mirror_);
    bool sent = res || (mysql_field_count(mirror_) == 0 && mysql_errno(mirror_) == 0);
    // The bridge keeps the first result and leaves nothing pending on the
    // link: what follows, such as a CALL's closing status, is taken and
    // dropped, and a failure among it is a refusal (quarvo.h).
    while (sent && mysql_more_results(mirror_)) {
      const int next = mysql_next_result(mirror_);
      if (next != 0) {
        sent = next < 0;
        break;
      }
      MYSQL_RES *more = mysql_store_result(mirror_);
      if (more) mysql_free_result(more);
      else sent = mysql_errno(mirror_) == 0;
    }
    if (!sent && res) mysql_free_result(res);
    if (!sent || !res) return sent ? QUARVO_SENT : QUARVO_REFUSED;
    Result &r = result.emplace();
    r.rows = mysql_num_rows(res);
    r.fields = mysql_num_fields(res);
    const MYSQL_FIELD *fields = mysql_fetch_fields(res);
    for (unsigned i = 0; i < r.fields; ++i) r.names.insert(cut(fields[i].name, fields[i].name_length));
    while (MYSQL_ROW row = mysql_fetch_row(res)) {
      const unsigned long *lengths = mysql_fetch_lengths(res);
      for (unsigned i = 0; i < r.fields; ++i)
        if (row[i]) r.cells.insert(cut(row[i], lengths[i]));
    }
    mysql_free_result(res);
    return QUARVO_SENT;
  }

  // ---- The model ---------------------------------------------------------

  bool accepts(Kind kind, const std::string &text) const {
    if (kind == Kind::Last) return std::find(last_.begin(), last_.end(), text) != last_.end();
    for (const char *t : kInBand)
      if (text == t) return true;
    if (!stored_) return false;
    return (kind == Kind::Row ? stored_->cells : stored_->names).count(text) != 0;
  }

  // Lengths of every text a fetch of this kind may give.
  std::vector<size_t> lengths(Kind kind) const {
    std::vector<size_t> out;
    if (kind == Kind::Last) {
      for (const auto &t : last_) out.push_back(t.size());
      return out;
    }
    for (const char *t : kInBand) out.push_back(std::strlen(t));
    if (stored_)
      for (const auto &t : kind == Kind::Row ? stored_->cells : stored_->names) out.push_back(t.size());
    return out;
  }

  size_t longest(Kind kind) const {
    const auto all = lengths(kind);
    return all.empty() ? 0 : *std::max_element(all.begin(), all.end());
  }

  // The stored result is released: the last text goes with it. With none
  // stored there is nothing to release, so it may also stay.
  void released() {
    if (stored_) last_ = {""};
    else if (std::find(last_.begin(), last_.end(), "") == last_.end()) last_.push_back("");
    stored_.reset();
  }

  // ---- Calls -------------------------------------------------------------

  Call &record(Export what, int64_t a = 0, int64_t b = 0, const char *sql = nullptr) {
    ++report_.calls;
    ++report_.perExport[what];
    trace_.push_back({what, a, b, sql, 0});
    if (o_.trace) {
      std::fprintf(o_.trace, "%llu %s\n", static_cast<unsigned long long>(report_.calls), describe(trace_.back(), false).c_str());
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
    s << "  " << (stored_ ? "the stored result is from " + quote(storedFrom_) : "no result is stored") << "\n";
    fault_ = s.str();
  }

  static std::string quote(const std::string &sql) {
    return "\"" + (sql.size() > 90 ? sql.substr(0, 90) + "..." : sql) + "\"";
  }

  static std::string describe(const Call &c, bool withResult = true) {
    std::ostringstream s;
    s << kExportNames[c.what] << "(";
    switch (c.what) {
      case kConecteaza: s << (c.a == 0 ? "good" : c.a == 1 ? "wrong password" : "port with no server"); break;
      case kTrimitQuery: s << quote(c.sql); break;
      case kCounter: s << c.a << ", " << c.b; break;
      case kFetchRowN: case kFetchFieldN: case kLastText: s << (c.b ? "NULL" : "buf") << ", " << c.a; break;
      case kFetchRow: case kFetchField: s << "buf"; break;
      default: break;
    }
    s << ")";
    if (withResult && c.what != kFreeMe && c.what != kFetchRow && c.what != kFetchField) s << " = " << c.result;
    return s.str();
  }

  // Connected, and a result stored then released, so that the last text
  // is known to be empty. The stored counts are left as they are: all zero
  // in a fresh process, where a row fetch gives "Use AffectedRows" until
  // both are taken.
  void begin() {
    connect(0);
    send("SELECT 1");
    record(kFreeMe);
    Q_FreeMe();
    released();
  }

  const char *pickStatement() {
    const auto r = rng_.below(100);
    if (r < 1) return kKill;
    if (r < 12) return rng_.pick(kUse);
    if (r < 30) return rng_.pick(kOther);
    return rng_.pick(kWithResult);
  }

  void step() {
    // Weights in thousandths; a lost link is mended sooner.
    const unsigned connectWeight = link_ == Link::Connected ? 1 : 40;
    const struct {
      Export what;
      unsigned weight;
    } table[] = {{kConecteaza, connectWeight}, {kTrimitQuery, 70}, {kFreeMe, 8}, {kClose, 1},
                 {kPing, 15},   {kAffectedRows, 15}, {kNrRows, 60}, {kNrFields, 60},
                 {kCounter, 200}, {kFetchRow, 90}, {kFetchField, 70}, {kFetchRowN, 220},
                 {kFetchFieldN, 120}, {kLastText, 60}};
    unsigned total = 0;
    for (const auto &t : table) total += t.weight;
    unsigned r = static_cast<unsigned>(rng_.below(total));
    Export what = kLastText;
    for (const auto &t : table) {
      if (r < t.weight) {
        what = t.what;
        break;
      }
      r -= t.weight;
    }
    switch (what) {
      case kConecteaza: connect(rng_.percent(85) ? 0 : rng_.percent(60) ? 1 : 2); break;
      case kTrimitQuery: send(pickStatement()); break;
      case kFreeMe:
        record(kFreeMe);
        Q_FreeMe();
        released();
        break;
      case kClose: {
        Call &c = record(kClose);
        if ((c.result = Q_fnClose()) != 1) fail("Q_fnClose did not give 1");
        link_ = Link::None;
        break;
      }
      case kPing: ping(); break;
      case kAffectedRows: {
        Call &c = record(kAffectedRows);
        if ((c.result = Q_AffectedRows()) != 0) fail("Q_AffectedRows gave other than 0");
        break;
      }
      case kNrRows: nrRows(); break;
      case kNrFields: nrFields(); break;
      case kCounter: counter(); break;
      case kFetchRow: legacyRead(kFetchRow, Kind::Row, Q_fnFetchRow); break;
      case kFetchField: legacyRead(kFetchField, Kind::Field, Q_fnFetchField); break;
      case kFetchRowN: sizedRead(kFetchRowN, Kind::Row, Q_fnFetchRowN); break;
      case kFetchFieldN: sizedRead(kFetchFieldN, Kind::Field, Q_fnFetchFieldN); break;
      case kLastText: sizedRead(kLastText, Kind::Last, Q_fnLastText); break;
      case kExportCount: break;
    }
  }

  // 0: the right account; 1: a wrong password; 2: a port with no server.
  void connect(int how) {
    Call &c = record(kConecteaza, how);
    const std::string password = how == 1 ? o_.server.password + "-wrong" : o_.server.password;
    const int port = how == 2 ? 1 : o_.server.port;
    c.result = Q_fnConecteaza(o_.server.host.c_str(), o_.server.user.c_str(), password.c_str(), port);
    if (c.result != (how == 0 ? 1 : 0)) return fail("Q_fnConecteaza gave " + std::to_string(c.result));
    link_ = how == 0 ? Link::Connected : Link::Failed;
    // A new session on each side: no default database, no variables.
    if (mirror_) mysql_close(mirror_);
    mirror_ = how == 0 ? connectDirect() : nullptr;
  }

  void send(const char *sql) {
    Call &c = record(kTrimitQuery, 0, 0, sql);
    c.result = Q_TrimitQuery(sql);
    std::optional<Result> result;
    int32_t expected = QUARVO_NO_LINK;
    if (link_ == Link::Failed) expected = QUARVO_REFUSED;
    if (link_ == Link::Connected) expected = mirrorSend(sql, result);
    released();
    if (c.result != expected)
      return fail("Q_TrimitQuery gave " + std::to_string(c.result) + ", the mirror link " + std::to_string(expected) +
                  (mirror_ && mysql_errno(mirror_) ? std::string(" (") + mysql_error(mirror_) + ")" : ""));
    // The server dropped the mirror link, so it dropped the bridge's too:
    // a connection object without a link.
    if (expected == QUARVO_REFUSED && link_ == Link::Connected && mysql_ping(mirror_) != 0) {
      link_ = Link::Failed;
      mysql_close(mirror_);
      mirror_ = nullptr;
    }
    stored_ = std::move(result);
    storedFrom_ = sql;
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

  void nrRows() {
    Call &c = record(kNrRows);
    c.result = Q_fnNrRows();
    if (c.result != (stored_ ? static_cast<int64_t>(stored_->rows) : 0)) fail("Q_fnNrRows is not the row count");
  }

  void nrFields() {
    Call &c = record(kNrFields);
    c.result = Q_fnNrFields();
    if (c.result != (stored_ ? static_cast<int64_t>(stored_->fields) : 0))
      fail("Q_fnNrFields is not the field count");
  }

  // Mostly within the result (and one past it), else at the edges.
  int32_t pickCounter(uint64_t count) {
    static const int32_t edges[] = {INT32_MIN, INT32_MIN + 1, -1, 0, INT32_MAX - 1, INT32_MAX};
    switch (rng_.below(8)) {
      case 0: return rng_.pick(edges);
      case 1: return static_cast<int32_t>(rng_.next());
      case 2: return static_cast<int32_t>(count + rng_.below(3));
      case 3: return 1;  // counter 0: the row cursor moves
      default: return static_cast<int32_t>(1 + rng_.below(count + 1));
    }
  }

  void counter() {
    const int32_t r = pickCounter(stored_ ? stored_->rows : 4);
    const int32_t col = pickCounter(stored_ ? stored_->fields : 4);
    Call &c = record(kCounter, r, col);
    c.result = Q_fnCounter(r, col);
    const int32_t sum = static_cast<int32_t>(static_cast<uint32_t>(r) - 1u + static_cast<uint32_t>(col) - 1u);
    if (c.result != sum) fail("Q_fnCounter gave " + std::to_string(c.result) + ", not " + std::to_string(sum));
  }

  char guard() { return static_cast<char>(rng_.below(256)); }

  void checkText(Export what, Kind kind, const std::string &text) {
    if (!accepts(kind, text))
      fail(std::string(kExportNames[what]) + " gave " + quote(text) + " (" + std::to_string(text.size()) +
           " bytes), " + (kind == Kind::Last ? "not the last text" : "no in-band text and nothing of the result"));
    last_ = {text};
  }

  // The unsized fetches are handed exactly the room of the longest text
  // they may give.
  void legacyRead(Export what, Kind kind, void (*fetch)(char *)) {
    const size_t room = longest(kind) + 1;
    Guarded buf(room, guard());
    record(what);
    fetch(buf.data());
    const auto n = buf.textLength();
    if (!n) return fail(std::string(kExportNames[what]) + " wrote no NUL within the longest text it may give");
    if (!buf.untouchedFrom(*n + 1)) return fail(std::string(kExportNames[what]) + " wrote past its NUL");
    checkText(what, kind, buf.text(*n));
  }

  int32_t pickSize(Kind kind) {
    static const int32_t none[] = {INT32_MIN, -1, 0};
    const auto all = lengths(kind);
    const int32_t some = static_cast<int32_t>(all.empty() ? 0 : all[rng_.below(all.size())]);
    switch (rng_.below(10)) {
      case 0: return rng_.pick(none);
      case 1: return 1;
      case 2: return static_cast<int32_t>(2 + rng_.below(15));
      case 3: return some;      // one short
      case 4: case 5: return some + 1;  // exact
      case 6: return some + 2;
      case 7: return static_cast<int32_t>(longest(kind) + 1 + rng_.below(64));
      default: return rng_.percent(50) ? 64 : 256;
    }
  }

  // A sized read: at most `size` bytes written, a NUL within them, and the
  // full length returned; a cut text is taken whole again, as a caller
  // does, through Q_fnLastText.
  void sizedRead(Export what, Kind kind, int32_t (*fetch)(char *, int32_t)) {
    const int32_t size = pickSize(kind);
    const bool noBuffer = rng_.percent(3);
    const size_t room = size > 0 ? static_cast<size_t>(size) : 0;
    const size_t longestAccepted = longest(kind);
    Guarded buf(room, guard());
    Call &c = record(what, size, noBuffer);
    const int32_t n = fetch(noBuffer ? nullptr : buf.data(), size);
    c.result = n;
    const std::string name = kExportNames[what];
    if (n < 0 || static_cast<size_t>(n) > longestAccepted)
      return fail(name + " gave length " + std::to_string(n) + ", longer than any text it may give");
    if (noBuffer || size <= 0) {
      if (!buf.untouchedFrom(0)) return fail(name + " wrote with no room given");
      return checkText(what, kind, whole(n));
    }
    const auto written = buf.textLength();
    if (!written) return fail(name + " wrote no NUL within the size given");
    if (*written != std::min<size_t>(n, room - 1))
      return fail(name + " wrote " + std::to_string(*written) + " bytes of a " + std::to_string(n) + "-byte text");
    if (!buf.untouchedFrom(*written + 1)) return fail(name + " wrote past its NUL");
    if (static_cast<size_t>(n) < room) return checkText(what, kind, buf.text(n));
    const std::string text = whole(n);
    if (text.compare(0, *written, buf.text(*written)) != 0) return fail(name + " wrote other than the text's start");
    checkText(what, kind, text);
  }

  // The last text through Q_fnLastText with exactly its room.
  std::string whole(int32_t n) {
    Guarded buf(static_cast<size_t>(n) + 1, guard());
    Call &c = record(kLastText, n + 1);
    c.result = Q_fnLastText(buf.data(), n + 1);
    const auto written = buf.textLength();
    if (c.result != n || !written || *written != static_cast<size_t>(n) || !buf.untouchedFrom(n + 1)) {
      fail("Q_fnLastText did not give again the " + std::to_string(n) + "-byte text just fetched");
      return {};
    }
    return buf.text(n);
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
  std::optional<Result> stored_;
  std::string storedFrom_;
  std::vector<std::string> last_{""};  // every value the last text may have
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
