// The session: the one place that speaks to the bridge. Logon, reconnect
// and disconnect; sending a statement and reading its result (counts,
// column names, cells, into a grid model); the lost-link check; the
// release of a result. The windows ask it and show what it tells.
//
// What happened is told by signals the main window listens to: a dialog
// says "logged on" or "a statement gave a result" through the session,
// and no window drives another.
//
// Every bridge call that can wait on the network (the logon, a statement
// with its store, the ping, the close) runs off the user-interface thread
// while that thread waits (toolkit/waitbox.h): after half a second under a
// box with Cancel. Cancel stops a statement on the server (the statement
// is then refused with the server's reason), gives up a logon, and gives
// up a link whose server does not answer the stop within 0.4 s.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace toolkit {
class GridModel;
}

class Session : public QObject {
  Q_OBJECT
public:
  // The one session of the program.
  static Session &instance();

  // ---- The connection ----------------------------------------------------
  // Logs on with the host as typed (spaces are trimmed for the call), the
  // user and the password (both trimmed). The host as typed becomes the
  // current host; an accepted logon is kept for reconnect. True when the
  // server accepted it.
  bool logon(const QString &hostAsTyped, const QString &user, const QString &password);
  // True when the last logon or reconnect was given up with Cancel.
  bool logonGivenUp() const { return logonGivenUp_; }
  // What the logon dialog and Ctrl+R say then.
  QString logonGivenUpText() const;
  // Closes the link held and logs on again with the last accepted logon.
  // False when it was refused (the link then stays closed); nothing
  // happens and false is returned when no logon is kept (canReconnect).
  bool reconnect();
  bool canReconnect() const;
  // Releases the result, closes the link and forgets the kept logon.
  void disconnect();
  // The same at Exit, where the program ends next: it still counts as
  // logged on until its windows are gone.
  void closeForExit();
  bool isConnected() const;
  // The host of the last logon, exactly as typed.
  QString host() const;
  // True when the server answers a ping.
  bool answers() const;

  // ---- Statements and their results ---------------------------------------
  enum class Sent { Accepted, Refused, NoLink };
  // Sends one NUL-terminated UTF-8 statement; its result becomes the
  // current one.
  Sent send(const QByteArray &statement);
  // How long the last send took, the server's answer and the result's
  // transfer included, in seconds (for the status bar).
  double lastSendSeconds() const { return lastSendSeconds_; }
  // The counts of the current result.
  int32_t rowCount();
  int32_t columnCount();
  // The names of the first `columns` columns, through a buffer of the
  // field names' width.
  QStringList columnNames(int32_t columns);
  // Cells of rows 1..rows, columns 1..columns, row by row, through one
  // buffer of `width` bytes.
  QStringList cells(int32_t rows, int32_t columns, int width);
  // The next `count` values from where the row cursor stands, through one
  // buffer of `width` bytes.
  QStringList nextValues(int32_t count, int width);
  // Reads rows 1..rows of the current result into `model` (PourResult,
  // state/gridfill.h). When memory runs out on the way, the fill stops
  // with the whole rows read so far, and the release tells it.
  void readResultInto(toolkit::GridModel &model, int32_t rows, int32_t columns, int cellWidth,
                      const std::function<void(int32_t row)> &beforeRow);
  // Releases the current result; then emits resultDidNotFit when its fill
  // stopped short, so that what tells the user has the memory back.
  void release();
  // The last refusal was the client library's lack of memory for the
  // result (the bridge has put the link back in step).
  bool refusedForMemory() const;
  // The server's message for the last refusal.
  QString serverMessage() const;

  // ---- The lost-link check ------------------------------------------------
  // After a refusal: when the client library says the link is gone,
  // linkLost is emitted with the reason.
  void checkLink();

signals:
  // The link was found gone; `reason` is the server's message.
  void linkLost(const QString &reason);
  // A logon was accepted and told to the user: the tree is read now.
  void loggedOn();
  // A statement of the query dialog gave a result with rows or columns:
  // it is the current result, to be shown in the grid (cells `cellWidth`
  // bytes wide) and released by the sender after this returns.
  void statementGaveResult(int32_t rows, int32_t columns, int cellWidth);
  // The fill of the result just released stopped short, memory used up:
  // `read` of its `rows` rows were read.
  void resultDidNotFit(int32_t read, int32_t rows);

private:
  Session() = default;
  bool logonGivenUp_ = false;
  // The result released and the link closed; the kept logon stays.
  void closeLink();

  // A fill that stopped short, for the release to tell; read == rows: none.
  int32_t shortFillRead_ = 0, shortFillRows_ = 0;
  double lastSendSeconds_ = 0;
};
