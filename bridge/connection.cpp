// Connection and statement exports.
#include <errmsg.h>

#include <cstring>

#include "quarvo.h"
#include "running.h"
#include "state.h"

using quarvo::state;

namespace {

// When the client library runs out of memory while it stores a result, it
// gives up with CR_OUT_OF_MEMORY and leaves the rest of the rows on the
// link, where the next statement would read them as its own answer. This
// reads them one packet at a time, keeping none, up to the end of the
// result: the packet the library itself takes for the end, 0xFE and
// shorter than 8 bytes. (Whether more results follow, as in a CALL, the
// result's header already said.) An error packet from the server (the
// statement killed meanwhile) ends the result too. False when the link
// broke meanwhile (a client error, 2000-2999); it is then no longer in step.
bool drainRows(MYSQL *link) {
  for (;;) {
    const unsigned long length = mysql_net_read_packet(link);
    if (length == packet_error) {
      const unsigned int code = mysql_errno(link);
      return code != 0 && (code < CR_MIN_ERROR || code > CR_MAX_ERROR);
    }
    const unsigned char *packet = link->net.read_pos;
    if (length >= 1 && packet[0] == 254 && length < 8) return true;
  }
}

// A link that cannot be put back in step is closed. An unconnected object
// stays held, as after a failed logon: the next statement is refused by
// number as a lost link (CR_SERVER_GONE_ERROR), and a new logon or a
// reconnect starts afresh.
void closeOutOfStep() {
  quarvo::running::forgetLink();  // a cancel no longer touches its socket
  mysql_close(state.connection);
  state.connection = mysql_init(nullptr);
}

// A CALL answers with its result sets and then the procedure's closing
// status. The first result is the statement's; the rest are taken and
// dropped so that the link is ready for the next statement. False when
// any of them failed.
bool dropFurtherResults(MYSQL *link) {
  while (mysql_more_results(link)) {
    const int next = mysql_next_result(link);
    if (next > 0) return false;
    if (next < 0) break;
    if (MYSQL_RES *extra = mysql_store_result(link)) mysql_free_result(extra);
    else if (mysql_errno(link) != 0) return false;
  }
  return true;
}

// After the client library gave up on a result for want of memory: its
// rows read and dropped, then any further results, so that the next
// statement reads its own answer; the link closed when that fails.
void recoverFromOutOfMemory(MYSQL *link) {
  if (!drainRows(link) || !dropFurtherResults(link)) closeOutOfStep();
}

// The character set of every link (see speakUtf8mb4).
constexpr char kCharacterSet[] = "utf8mb4";

// A host that takes the connection but never speaks gives up after this
// long, unless the option files say otherwise.
constexpr unsigned int kConnectTimeoutSeconds = 10;

}  // namespace

// What the standard clients do too: read the option files (the client
// groups and Korvane's own group), ask for TLS without enforcing it, so
// that the link is encrypted whenever the server offers TLS and plain
// otherwise, and give up on a host that never answers. The files are read
// when the connect starts, so their settings win over these; the host,
// user, password and a non-zero port given to the connect win over theirs.

void quarvo::prepareLink(MYSQL *link) {
  mysql_optionsv(link, MYSQL_OPT_CONNECT_TIMEOUT, &kConnectTimeoutSeconds);
  mysql_optionsv(link, MYSQL_SET_CHARSET_NAME, kCharacterSet);
  mysql_optionsv(link, MYSQL_READ_DEFAULT_GROUP, "korvane");
  mysql_ssl_set(link, nullptr, nullptr, nullptr, nullptr, nullptr);
}

namespace {

// Every text crosses the bridge as UTF-8, whatever character set the
// option files ask for (default-character-set): the link speaks utf8mb4.
// The connect asks for it in its handshake, which sends no statement; only
// when the files chose another set is it changed afterwards (SET NAMES).
// A server that cannot is still used: a reader tells UTF-8 by the bytes.
void speakUtf8mb4(MYSQL *link) {
  if (std::strcmp(mysql_character_set_name(link), kCharacterSet) != 0) mysql_set_character_set(link, kCharacterSet);
}

// Keeps the message and the number of a refusal for Q_fnLastError and
// Q_fnLastErrorCode; forget() forgets both.
void keepError(const char *message, unsigned int code) {
  const size_t n = strnlen(message, sizeof state.lastError - 1);
  std::memcpy(state.lastError, message, n);
  state.lastError[n] = '\0';
  state.lastErrorCode = n > 0 ? code : 0;
}
void keepError(MYSQL *link) { keepError(mysql_error(link), mysql_errno(link)); }
void forgetError() { keepError("", 0); }

}  // namespace

extern "C" {

int32_t Q_fnConecteaza(const char *Host, const char *User, const char *Passwd, int32_t port) {
  // An object left from an earlier attempt is closed, not leaked.
  quarvo::running::forgetLink();
  if (state.connection) mysql_close(state.connection);
  state.connection = nullptr;
  MYSQL *link = mysql_init(nullptr);
  std::shared_ptr<quarvo::running::Logon> logon;
  try {
    if (link) logon = quarvo::running::beginLogon();
  } catch (...) {
    mysql_close(link);
    link = nullptr;
  }
  if (!link) {
    keepError("Out of memory: no connection object", CR_OUT_OF_MEMORY);
    return 0;
  }
  quarvo::prepareLink(link);
  const bool connected =
      mysql_real_connect(link, Host, User, Passwd, nullptr, static_cast<unsigned int>(port), nullptr, 0) != nullptr;
  if (!quarvo::running::endLogon(logon)) {
    // Given up by Q_fnCancel: its caller went on without this attempt,
    // which leaves nothing of itself behind.
    mysql_close(link);
    return 0;
  }
  // The object stays held after a failed connect: statements then give -1.
  state.connection = link;
  if (!connected) {
    keepError(link);
    return 0;
  }
  speakUtf8mb4(link);
  quarvo::running::keepLink(link, Host, User, Passwd, port);
  forgetError();
  return 1;
}

int32_t Q_TrimitQuery(const char *MyQuery) {
  quarvo::releaseResult();
  MYSQL *link = state.connection;
  if (!link) {
    forgetError();  // no link, so no message; an older one would mislead
    return QUARVO_NO_LINK;
  }
  if (!MyQuery) MyQuery = "";
  // Q_fnCancel may stop the statement while this lives.
  const quarvo::running::LinkCall running;
  if (mysql_real_query(link, MyQuery, std::strlen(MyQuery)) != 0) {
    keepError(link);
    // Out of memory for the result's header: where its packets end is not
    // known, so the link cannot be put back in step.
    if (state.lastErrorCode == CR_OUT_OF_MEMORY) closeOutOfStep();
    return QUARVO_REFUSED;
  }
  MYSQL_RES *result = mysql_store_result(link);
  // No result although the statement has columns: the rows were lost on
  // the way (an error after the first rows, out of memory, link dropped).
  // A dropped link also clears the field count, hence the error number.
  const bool lost = !result && (mysql_field_count(link) != 0 || mysql_errno(link) != 0);
  if (lost || !dropFurtherResults(link)) {
    keepError(link);  // the first failure is the one to tell
    if (result) mysql_free_result(result);
    if (state.lastErrorCode == CR_OUT_OF_MEMORY) recoverFromOutOfMemory(link);
    return QUARVO_REFUSED;
  }
  forgetError();
  quarvo::storeResult(result);
  return QUARVO_SENT;
}

void Q_FreeMe(void) {
  state.rowCounter = 0;
  state.columnCounter = 0;
  quarvo::releaseResult();
}

int32_t Q_fnClose(void) {
  // A stored result does not depend on its connection; it stays readable.
  quarvo::running::forgetLink();
  if (state.connection) mysql_close(state.connection);
  state.connection = nullptr;
  return 1;
}

int32_t Q_MyPing(void) {
  if (!state.connection) return -1;
  const quarvo::running::LinkCall running;
  return mysql_ping(state.connection);
}

int32_t Q_AffectedRows(void) {
  if (!state.connection) return 0;
  // Every accepted statement's result is taken at once, so normally
  // nothing is pending and this gives 0.
  MYSQL_RES *pending = mysql_use_result(state.connection);
  if (!pending) return 0;
  int32_t affected = 0;
  if (mysql_num_fields(pending) == 0 && mysql_num_rows(pending) == 0)
    affected = static_cast<int32_t>(mysql_affected_rows(state.connection));
  mysql_free_result(pending);  // reads and drops the rest of its rows
  return affected;
}

int32_t Q_fnLastError(char *out, int32_t size) {
  const quarvo::Text message{state.lastError, std::strlen(state.lastError)};
  quarvo::putSized(message, out, size);
  return quarvo::lengthOf(message);
}

int32_t Q_fnLastErrorCode(void) { return static_cast<int32_t>(state.lastErrorCode); }

}  // extern "C"
