// Connection and statement exports.
#include <cstring>

#include "quarvo.h"
#include "state.h"

using quarvo::state;

namespace {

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

}  // namespace

extern "C" {

int32_t Q_fnConecteaza(const char *Host, const char *User, const char *Passwd, int32_t port) {
  // An object left from an earlier attempt is closed, not leaked.
  if (state.connection) mysql_close(state.connection);
  state.connection = mysql_init(nullptr);
  if (!state.connection) return 0;
  // The object stays held after a failed connect: statements then give -1.
  return mysql_real_connect(state.connection, Host, User, Passwd, nullptr,
                            static_cast<unsigned int>(port), nullptr, 0)
             ? 1
             : 0;
}

int32_t Q_TrimitQuery(const char *MyQuery) {
  quarvo::releaseResult();
  MYSQL *link = state.connection;
  if (!link) return QUARVO_NO_LINK;
  if (!MyQuery) MyQuery = "";
  if (mysql_real_query(link, MyQuery, std::strlen(MyQuery)) != 0) return QUARVO_REFUSED;
  MYSQL_RES *result = mysql_store_result(link);
  // No result although the statement has columns: the rows were lost on
  // the way (an error after the first rows, out of memory, link dropped).
  // A dropped link also clears the field count, hence the error number.
  const bool lost = !result && (mysql_field_count(link) != 0 || mysql_errno(link) != 0);
  if (lost || !dropFurtherResults(link)) {
    if (result) mysql_free_result(result);
    return QUARVO_REFUSED;
  }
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
  if (state.connection) mysql_close(state.connection);
  state.connection = nullptr;
  return 1;
}

int32_t Q_MyPing(void) {
  if (!state.connection) return -1;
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

}  // extern "C"
