/*
 * quarvo.h - the Quarvo bridge: one MySQL/MariaDB connection and one stored
 * result per process, behind a flat C function table.
 *
 * Every argument and result is a 32-bit signed integer or the address of a
 * NUL-terminated single-byte (UTF-8) string owned by the caller. The bridge
 * never keeps a caller's address beyond the call and never frees caller
 * memory; callers never free anything the bridge holds.
 *
 * State. The library holds, in static storage, all zero at load:
 *   Connection        the one connection object, or none
 *   StoredResult      the complete result of the last accepted statement
 *   CurrentRow        the row last fetched from StoredResult
 *   CurrentField      the field descriptor last fetched from StoredResult
 *   StoredRowCount    the row count last taken by Q_fnNrRows
 *   StoredFieldCount  the field count last taken by Q_fnNrFields
 *   RowCounter        0-based row number set by Q_fnCounter
 *   ColumnCounter     0-based column number set by Q_fnCounter
 * CurrentRow and CurrentField are forgotten with StoredResult. The stored
 * counts survive new statements, Q_FreeMe and Q_fnClose.
 *
 * Failures are reported through results and through the in-band texts
 * below, written into the caller's buffer in place of a value; Q_fnLastKind
 * says whether the last fetch wrote a value or which in-band text. The client
 * library's message for a refused logon or statement is kept for
 * Q_fnLastError; nothing is logged.
 *
 * Threads: the state is process-wide and unguarded; call the exports from
 * one thread at a time (any one thread, not always the same). The one
 * exception is Q_fnCancel, which any thread may call at any time, also
 * while another export runs on another thread.
 */
#ifndef QUARVO_H
#define QUARVO_H

#include <stdint.h>

#if defined(QUARVO_BUILDING)
#define QUARVO_API __attribute__((visibility("default")))
#else
#define QUARVO_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Texts written in band by the fetches, byte for byte. Q_fnLastKind tells
 * each from a value that reads the same. */
#define QUARVO_TEXT_USE_AFFECTED_ROWS "Use AffectedRows"
#define QUARVO_TEXT_RESULT_NULL "RESULT:NULL"
#define QUARVO_TEXT_ROWS_NULL "ROWS:NULL"
#define QUARVO_TEXT_NO_MORE_ROWS "No more rows !"
#define QUARVO_TEXT_ROW_COUNTER_ERROR "ROW COUNTER ERROR ! Out of Range"
#define QUARVO_TEXT_NULL "NULL"
#define QUARVO_TEXT_DATA_ERROR "DATA ERROR"
#define QUARVO_TEXT_COLUMN_COUNTER_ERROR "COLUMN COUNTER ERROR ! Out of Range"

/* Results of Q_fnLastKind: what the last fetch wrote. */
#define QUARVO_KIND_NONE 0       /* nothing since load or since the last release */
#define QUARVO_KIND_VALUE 1      /* a cell or a field name, whatever it reads */
#define QUARVO_KIND_SQL_NULL 2   /* "NULL" for a SQL NULL cell */
#define QUARVO_KIND_NO_LENGTHS 3 /* "NULL" for another cell of a row without lengths */
/* The other in-band texts: QUARVO_KIND_x for QUARVO_TEXT_x. */
#define QUARVO_KIND_USE_AFFECTED_ROWS 4
#define QUARVO_KIND_RESULT_NULL 5
#define QUARVO_KIND_ROWS_NULL 6
#define QUARVO_KIND_NO_MORE_ROWS 7
#define QUARVO_KIND_ROW_COUNTER_ERROR 8
#define QUARVO_KIND_DATA_ERROR 9
#define QUARVO_KIND_COLUMN_COUNTER_ERROR 10

/* Results of Q_TrimitQuery. */
#define QUARVO_SENT 0       /* sent and accepted */
#define QUARVO_REFUSED (-1) /* the client library reported failure */
#define QUARVO_NO_LINK (-2) /* no connection object is held */

/* ---- Connection and statements --------------------------------------- */

/* Connects. Releases any connection object still held, creates a new one
 * (mysql_init) and connects it with client flags 0, passing no database
 * and no socket name of its own. Returns 1 when connected, 0 when not.
 * After a refused or unreachable connect a connection object is still
 * held, so a statement then gives -1, not -2.
 *
 * Settings come from the option files the client library reads
 * (/etc/my.cnf, /etc/mysql/my.cnf, $MARIADB_HOME/my.cnf or
 * $MYSQL_HOME/my.cnf, ~/.my.cnf), groups [client], [client-server],
 * [client-mariadb] and [korvane]. Host, User and Passwd win over the files
 * (an empty host or user is taken from them; an empty password stays
 * empty). Port 0 is the files' port, else MYSQL_TCP_PORT, else 3306; any
 * other port wins over the files. As with the other clients, a database=
 * line makes that database the session's current one from the start, and
 * a socket= line is the socket a connect to "localhost" goes through (any
 * other host is reached over TCP). init-command= runs a statement at every
 * connect, for instance SET SESSION max_statement_time=30 to have the
 * server refuse statements that run longer than 30 seconds.
 *
 * TLS is asked for without being enforced: the link is encrypted whenever
 * the server offers TLS, and plain with a server that offers none. With
 * ssl-verify-server-cert=1 and ssl-ca in the files the server's
 * certificate and name are verified, and a server without TLS is refused.
 * A host that never answers is given up after connect-timeout from the
 * files, else 10 seconds.
 *
 * The link speaks utf8mb4, whatever default-character-set the files name:
 * the connect asks for it in its handshake, and only when the files chose
 * another set is it changed after the connect (SET NAMES utf8mb4, the one
 * statement the bridge sends of its own). A statement of the caller's can
 * still change it (SET NAMES latin1): texts then arrive in that set. */
QUARVO_API int32_t Q_fnConecteaza(const char *Host, const char *User, const char *Passwd, int32_t port);

/* Sends a statement exactly as given (up to its NUL; nothing added or
 * escaped). Always releases the stored result first, whatever follows.
 * Returns 0 when accepted (StoredResult then holds its rows, or none for a
 * statement without rows), -1 when the client library reports failure or
 * when a statement with columns gives no result (link lost mid-transfer,
 * out of memory), -2 when no connection object is held. A statement that
 * answers with several results (CALL) keeps the first; the others are
 * taken and dropped, and a failure among them gives -1.
 *
 * Out of memory: when the client library cannot hold a result it gives up
 * (Q_fnLastErrorCode 2008, CR_OUT_OF_MEMORY) with the rest of the rows
 * still on the link. The bridge then reads and drops them (up to the
 * result's end, or an error the server sends instead), and any further
 * results, before it returns -1: the link stays in step, the session (its
 * current database, its variables) stays the same, and the next statement
 * gets its own result or its own refusal. Should that reading fail, or the
 * library run out of memory for a result's header already, the link is
 * closed and an unconnected object is held, as after a refused logon: the
 * next statement gives -1 with 2006 (CR_SERVER_GONE_ERROR), a lost link. */
QUARVO_API int32_t Q_TrimitQuery(const char *MyQuery);

/* Sets RowCounter and ColumnCounter to 0 and releases the stored result,
 * if any. Harmless when nothing is stored. */
QUARVO_API void Q_FreeMe(void);

/* Closes and forgets the connection object, if one is held. The stored
 * result is not touched. Always returns 1. */
QUARVO_API int32_t Q_fnClose(void);

/* -1 when no connection object is held; otherwise mysql_ping's status,
 * 0 when the server answered. */
QUARVO_API int32_t Q_MyPing(void);

/* The affected-row count of a pending, untaken result. Returns 0 with no
 * connection object and in every state this bridge reaches (each accepted
 * statement's result is taken at once). */
QUARVO_API int32_t Q_AffectedRows(void);

/* ---- Result cursor ---------------------------------------------------- */

/* Row count of the stored result, also kept as StoredRowCount; 0 when none
 * is stored (StoredRowCount then keeps its value). */
QUARVO_API int32_t Q_fnNrRows(void);

/* Field count of the stored result, also kept as StoredFieldCount; 0 when
 * none is stored (StoredFieldCount then keeps its value). */
QUARVO_API int32_t Q_fnNrFields(void);

/* RowCounter = NrR - 1, ColumnCounter = NrC - 1 (1-based in, 0-based kept).
 * No range test. Returns RowCounter + ColumnCounter, wrapping in 32 bits. */
QUARVO_API int32_t Q_fnCounter(int32_t NrR, int32_t NrC);

/* Writes one cell, or an in-band text, at the start of sROutString and
 * ends it with a NUL; the text is cut at its first zero byte. The first
 * rule that applies chooses the text:
 *   1. StoredRowCount and StoredFieldCount both 0: "Use AffectedRows"
 *   2. no stored result:                           "RESULT:NULL"
 *   3. ColumnCounter 0: fetch the next row (the only thing that moves the
 *      row cursor); none left: "ROWS:NULL"; first cell NULL: "NULL";
 *      otherwise the first cell
 *   4. RowCounter equals StoredRowCount:         "No more rows !"
 *   5. no current row, or ColumnCounter below 0 or not below the result's
 *      field count:                "ROW COUNTER ERROR ! Out of Range"
 *   6. the cell is NULL (or no lengths):          "NULL"
 *   7. otherwise the cell at ColumnCounter of the current row.
 * The bridge is not told the buffer's size: the caller's buffer must hold
 * the longest text it accepts. Prefer Q_fnFetchRowN. */
QUARVO_API void Q_fnFetchRow(char *sROutString);

/* Writes one field name, or an in-band text, into sFOutString:
 *   no stored result:                 "RESULT:NULL"
 *   StoredFieldCount 1: the field at ColumnCounter (no cursor move);
 *                       none there:   "DATA ERROR"
 *   ColumnCounter 0: the next field of the result's field cursor;
 *                    all taken:       "COLUMN COUNTER ERROR ! Out of Range"
 *   any other ColumnCounter:          "COLUMN COUNTER ERROR ! Out of Range"
 * Same buffer rule as Q_fnFetchRow. Prefer Q_fnFetchFieldN. */
QUARVO_API void Q_fnFetchField(char *sFOutString);

/* ---- Sized reads ------------------------------------------------------ */

/* Chooses the text and moves the cursors exactly as Q_fnFetchRow, writes at
 * most `size` bytes of it including the closing NUL (nothing when size <= 0
 * or out is NULL) and returns the full length in bytes of the chosen text
 * (INT32_MAX for a longer one). A result >= size means the text was cut;
 * Q_fnLastText then gives it whole. */
QUARVO_API int32_t Q_fnFetchRowN(char *out, int32_t size);

/* As Q_fnFetchRowN, for the field fetch of Q_fnFetchField. */
QUARVO_API int32_t Q_fnFetchFieldN(char *out, int32_t size);

/* Copies the text last chosen by any of the four fetches again, under the
 * same size rule, and returns its full length. Moves nothing. The text
 * stays available until the next fetch or until the stored result is
 * released; before any fetch, or after the release, it is empty. */
QUARVO_API int32_t Q_fnLastText(char *out, int32_t size);

/* The client library's message for the last refused logon (Q_fnConecteaza
 * gave 0) or refused statement (Q_TrimitQuery gave -1), under the same
 * size rule; returns its full length. Empty before any logon, after an
 * accepted logon or statement, and after a statement that found no
 * connection object (-2). Q_fnClose, Q_FreeMe, Q_MyPing and the reads
 * leave it as it is. Moves nothing and changes no state. */
QUARVO_API int32_t Q_fnLastError(char *out, int32_t size);

/* The client library's error number of that same refusal (mysql_errno:
 * the server's code, such as 1045 for a refused password, or the client's
 * own, such as 2006 "server has gone away" or 2013 "lost connection"); 0
 * exactly when Q_fnLastError gives an empty text. Changes with it and
 * nothing else; moves nothing and changes no state. */
QUARVO_API int32_t Q_fnLastErrorCode(void);

/* ---- What the last fetch wrote --------------------------------------- */

/* Which text the last of the four fetches chose, as a QUARVO_KIND_ value:
 * QUARVO_KIND_VALUE for a cell or a field name, whatever it reads;
 * QUARVO_KIND_SQL_NULL for the "NULL" of a SQL NULL cell;
 * QUARVO_KIND_NO_LENGTHS for the "NULL" in place of any other cell when its
 * row came without lengths (the client library gives lengths with every
 * stored row); QUARVO_KIND_x for any other in-band text QUARVO_TEXT_x. So
 * a fetch that wrote "NULL" met a SQL NULL exactly when this then gives
 * QUARVO_KIND_SQL_NULL.
 *
 * QUARVO_KIND_NONE before any fetch and after Q_TrimitQuery or Q_FreeMe,
 * which release the stored result and the last text with it. The other
 * exports leave it as it is. Moves nothing and changes no state; a fetch
 * only keeps the kind of the text it chooses. */
QUARVO_API int32_t Q_fnLastKind(void);

/* ---- The whole value, and what the server said of a column ---------- */

/* The whole of the text the last of the four fetches chose, zero bytes
 * included: for a cell, its value as the server sent it (the fetches cut a
 * value at its first zero byte); otherwise the same text as Q_fnLastText.
 * Writes at most size bytes, the value's start and a NUL, and returns its
 * full length (a value may hold zero bytes: the length, not the NUL, tells
 * where it ends). Moves nothing; released with the stored result, as
 * Q_fnLastText's text is. */
QUARVO_API int32_t Q_fnLastValue(char *out, int32_t size);

/* 1 when the last fetch cut a cell's value at a zero byte, so that
 * Q_fnLastValue is longer than the text written; 0 otherwise. Constant
 * time: a reader asks for the whole value only then. Moves nothing. */
QUARVO_API int32_t Q_fnLastCut(void);

/* What the server said of column NrC (1-based) of the stored result, or -1
 * without a stored result or for a column it does not have. Moves nothing.
 *   Q_fnFieldType     the type code (MYSQL_TYPE_LONG 3, MYSQL_TYPE_NEWDECIMAL
 *                     246, MYSQL_TYPE_VAR_STRING 253, MYSQL_TYPE_BLOB 252, ...)
 *   Q_fnFieldFlags    of its flags those that say how to read it: the
 *                     QUARVO_FIELD_ bits below
 *   Q_fnFieldCharset  its character set number; QUARVO_CHARSET_BINARY for
 *                     bytes that are no text (BINARY, VARBINARY, BLOB, BIT) */
#define QUARVO_FIELD_UNSIGNED 32   /* UNSIGNED_FLAG */
#define QUARVO_FIELD_BINARY 128    /* BINARY_FLAG */
#define QUARVO_FIELD_NUMERIC 32768 /* NUM_FLAG */
#define QUARVO_CHARSET_BINARY 63
QUARVO_API int32_t Q_fnFieldType(int32_t NrC);
QUARVO_API int32_t Q_fnFieldFlags(int32_t NrC);
QUARVO_API int32_t Q_fnFieldCharset(int32_t NrC);

/* ---- Cancel ------------------------------------------------------------ */

/* Results of Q_fnCancel. */
#define QUARVO_CANCEL_NOTHING 0  /* nothing ran that it stops: nothing done */
#define QUARVO_CANCEL_STOPPED 1  /* the statement or ping that ran has ended */
#define QUARVO_CANCEL_GIVEN_UP 2 /* the logon that ran was given up */
#define QUARVO_CANCEL_LOST (-1)  /* no answer in time: the link is given up */

/* Stops what runs on another thread: a logon (Q_fnConecteaza), or a call
 * that waits on the link (Q_TrimitQuery with its store, Q_MyPing). May be
 * called from any thread at any time, also while that export runs; it is
 * the only export that may run beside another. It touches none of the
 * state above and blocks its caller for at most about 0.4 seconds.
 *
 * A logon under way is given up, and QUARVO_CANCEL_GIVEN_UP comes back at
 * once. The logon's call still runs until the client library is done with
 * the attempt (at most connect-timeout); it then closes its own connection
 * object and returns 0, and nothing of it reaches the bridge's state: no
 * Connection is held (the one held before was released when the logon
 * began), and Q_fnLastError keeps what it said before. Until it returns,
 * the other exports may be called from the caller's thread as if it had.
 *
 * A statement or a ping under way: a second, short-lived connection with
 * the logon of the last successful Q_fnConecteaza (the same host, user,
 * password, port and option files) sends "KILL QUERY <id>" for the held
 * link's connection id, and Q_fnCancel waits for the call to end. The
 * server stops the statement, whether it was working or sending its rows,
 * and Q_TrimitQuery returns -1 with the server's reason in Q_fnLastError
 * (1317, "Query execution was interrupted"); nothing is stored. The link
 * stays usable: the next statement runs on it. QUARVO_CANCEL_STOPPED also
 * comes back when the call ended by itself meanwhile.
 *
 * When the call has not ended 0.4 seconds after Q_fnCancel began (the
 * server does not answer the stop, or refused it), the link is given up:
 * its socket is shut down, the call returns at once as on a lost
 * connection (Q_TrimitQuery -1, Q_fnLastErrorCode 2013; Q_MyPing non-zero),
 * and every later statement on the link gives -1 until Q_fnClose and a new
 * logon. QUARVO_CANCEL_LOST comes back.
 *
 * With nothing of that running (before the call started, after it ended,
 * during any other export) it does nothing and returns
 * QUARVO_CANCEL_NOTHING. */
QUARVO_API int32_t Q_fnCancel(void);

#ifdef __cplusplus
}
#endif

#endif /* QUARVO_H */
