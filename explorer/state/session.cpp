/*
 * Runs the explorer's bridge calls and turns their answers into return values, shared state and
 * signals. Calls that may block go through waitFor, which returns their result with what Cancel
 * achieved, while counts, names and cells are read directly. Logon, reconnect and disconnect work
 * on Module1's globals, which the rest of the explorer can read too. A result is used in order:
 * send, then counts and names, then the cells or readResultInto, and last release, which also
 * reports a fill that stopped short.
 */
#include "state/session.h"

#include <quarvo.h>

#include <QElapsedTimer>
#include <atomic>
#include <memory>

#include "state/gridfill.h"
#include "state/module1.h"
#include "toolkit/msgbox.h"
#include "toolkit/waitbox.h"

using namespace Module1;

namespace {

// A bridge call that ran off the user-interface thread, and what Cancel
// made of it.
struct Waited {
  int32_t result = 0;
  int32_t stop = QUARVO_CANCEL_NOTHING;  // Q_fnCancel's answer, when Cancel was pressed
  bool givenUp = false;                  // a logon given up: its result never came
};

// Runs one bridge call that can wait on the network through
// toolkit::RunWhileWaiting; Cancel asks the bridge to stop it. The call
// owns what it uses: a logon given up ends after this has returned.
Waited waitFor(const QString &what, std::function<int32_t()> bridgeCall) {
  // Both values are shared with the lambdas because a call that was let go may store its result
  // after this function has returned. They are atomic because the call runs on another thread.
  auto result = std::make_shared<std::atomic<int32_t>>(0);
  auto stop = std::make_shared<std::atomic<int32_t>>(QUARVO_CANCEL_NOTHING);
  const toolkit::WaitResult waited = toolkit::RunWhileWaiting(
      {what, [result, bridgeCall = std::move(bridgeCall)] { *result = bridgeCall(); },
       [stop] {
         const int32_t answer = Q_fnCancel();
         *stop = answer;
         if (answer == QUARVO_CANCEL_NOTHING) return toolkit::CancelAnswer::NotYet;  // not begun yet, or over
         return answer == QUARVO_CANCEL_GIVEN_UP ? toolkit::CancelAnswer::LetGo : toolkit::CancelAnswer::Ending;
       }});
  // The result of a call let go may still arrive later, so it is not read; logon and reconnect
  // take the 0 as not connected.
  return {waited.letGo ? 0 : result->load(), stop->load(), waited.letGo};
}

QString connectingTo(const QString &host) { return QStringLiteral("Connecting to %1\u2026").arg(host); }

// The statement's first 80 characters, on one line.
QString statementShown(const QByteArray &statement) {
  QString shown = QString::fromUtf8(statement);
  int length = 80;
  // Lengths count UTF-16 units. If an emoji takes units 79 and 80, cutting at 80 would leave half
  // of it, so the text is cut to 79 units instead.
  if (shown.size() > length && shown.at(length - 1).isHighSurrogate()) --length;
  shown.truncate(length);
  for (QChar &c : shown)
    if (c == u'\n' || c == u'\r' || c == u'\t') c = u' ';
  return shown;
}

}  // namespace

Session &Session::instance() {
  static Session session;
  return session;
}

// ---- The connection --------------------------------------------------------

bool Session::logon(const QString &hostAsTyped, const QString &user, const QString &password) {
  // Set before the attempt, so it also names the host of a refused or given-up logon;
  // logonGivenUpText reads it from here.
  CurrentHost = hostAsTyped;
  const QByteArray hostCopy = BridgeCopy(TrimSpaces(hostAsTyped));
  const QByteArray userCopy = BridgeCopy(TrimSpaces(user));
  QByteArray passwordCopy = BridgeCopy(TrimSpaces(password));
  const Waited waited =
      waitFor(connectingTo(TrimSpaces(hostAsTyped)), [hostCopy, userCopy, passwordCopy]() mutable {
        const int32_t connected = Q_fnConecteaza(hostCopy.constData(), userCopy.constData(), passwordCopy.constData(), 0);
        passwordCopy.fill('\0');
        return connected;
      });
  logonGivenUp_ = waited.givenUp;
  ConnectResult = waited.result;
  // A failed attempt leaves LastLogon and IsConnected as they were, whereas reconnect writes
  // IsConnected either way.
  if (ConnectResult != 0) {  // kept for reconnect, in a buffer of its own
    LastLogon.clear();
    // A plain QByteArray copy would share its buffer with passwordCopy, and the fill below would
    // then detach and zero a fresh buffer instead of this one.
    LastLogon = {CurrentHost, userCopy, QByteArray(passwordCopy.constData(), passwordCopy.size())};
    IsConnected = true;
  }
  passwordCopy.fill('\0');  // the copy does not outlive the call
  return ConnectResult != 0;
}

QString Session::logonGivenUpText() const {
  return QStringLiteral("The logon to ") + toolkit::BoxEcho(TrimSpaces(CurrentHost)) + QStringLiteral(" was given up.");
}

bool Session::canReconnect() const { return LastLogon.kept(); }

bool Session::reconnect() {
  if (!canReconnect()) return false;
  // Closed before CurrentHost changes, since the text of the closing wait box is built from it.
  closeLink();
  // A failed logon may have put another host here since; this returns to the one the kept user and
  // password belong to.
  CurrentHost = LastLogon.host;
  const Waited waited = waitFor(connectingTo(TrimSpaces(CurrentHost)),
                                [host = BridgeCopy(TrimSpaces(CurrentHost)), user = LastLogon.user,
                                 password = QByteArray(LastLogon.password.constData(), LastLogon.password.size())]() mutable {
                                  const int32_t connected =
                                      Q_fnConecteaza(host.constData(), user.constData(), password.constData(), 0);
                                  password.fill('\0');
                                  return connected;
                                });
  logonGivenUp_ = waited.givenUp;
  ConnectResult = waited.result;
  // LastLogon stays after a failure too, so reconnect can be tried again.
  IsConnected = ConnectResult != 0;
  return IsConnected;
}

void Session::closeLink() {
  Q_FreeMe();
  waitFor(QStringLiteral("Closing the link to %1\u2026").arg(TrimSpaces(CurrentHost)), [] { return Q_fnClose(); });
}

void Session::closeForExit() {
  closeLink();
  LastLogon.clear();
}

void Session::disconnect() {
  closeForExit();
  IsConnected = false;
}

bool Session::isConnected() const { return IsConnected; }

QString Session::host() const { return CurrentHost; }

bool Session::answers() const {
  const Waited ping = waitFor(QStringLiteral("Ping %1\u2026").arg(TrimSpaces(CurrentHost)), [] { return Q_MyPing(); });
  // Only -1 means no answer here; 0, the mark of a failed logon, does not.
  return ping.result != -1;
}

// ---- Statements and their results -------------------------------------------

Session::Sent Session::send(const QByteArray &statement) {
  QElapsedTimer clock;
  clock.start();
  // The lambda holds its own QByteArray, so the bytes behind constData() live as long as the call
  // does.
  const Waited sent = waitFor(statementShown(statement), [statement] { return Q_TrimitQuery(statement.constData()); });
  lastSendSeconds_ = double(clock.nsecsElapsed()) / 1e9;
  // The link was given up even if the statement made it to its end.
  if (sent.stop == QUARVO_CANCEL_LOST && sent.result == QUARVO_SENT)
    emit linkLost(QStringLiteral("The server did not answer Cancel; the link was given up."));
  // Any code other than these two is reported as NoLink, so an unknown answer never passes as
  // accepted.
  switch (sent.result) {
    case QUARVO_SENT:
      return Sent::Accepted;
    case QUARVO_REFUSED:
      return Sent::Refused;
    default:
      return Sent::NoLink;
  }
}

int32_t Session::rowCount() { return Q_fnNrRows(); }

int32_t Session::columnCount() { return Q_fnNrFields(); }

QStringList Session::columnNames(int32_t columns) {
  FixedWidthBuffer names(FieldNameWidth);
  QStringList result;
  // fetchField takes no index: each call gives the next name, so the order of the calls is the
  // order of the columns.
  for (int32_t i = 1; i <= columns; ++i) result << names.fetchField();
  return result;
}

QStringList Session::cells(int32_t rows, int32_t columns, int width) {
  FixedWidthBuffer buffer(width);
  QStringList result;
  for (int32_t r = 1; r <= rows; ++r) {
    for (int32_t k = 1; k <= columns; ++k) {
      // Places the cursor on the 1-based cell before each fetch. With 3 columns, row 2, column 1
      // lands at index 3 of the list.
      Q_fnCounter(r, k);
      result << buffer.fetchRow();
    }
  }
  return result;
}

QStringList Session::nextValues(int32_t count, int width) {
  FixedWidthBuffer buffer(width);
  QStringList result;
  // Nothing places the cursor here, so the values depend on the fetches and positioning done
  // before.
  for (int32_t i = 0; i < count; ++i) result << buffer.fetchRow();
  return result;
}

void Session::readResultInto(toolkit::GridModel &model, int32_t rows, int32_t columns, int cellWidth,
                             const std::function<void(int32_t row)> &beforeRow) {
  // Both counts are kept for release: 640 read of 1000 is reported there, while equal counts mean
  // a complete fill.
  shortFillRows_ = rows;
  shortFillRead_ = PourResult(model, rows, columns, cellWidth, beforeRow);
}

void Session::release() {
  Q_FreeMe();
  // The counts are copied and reset before the signal, so a slot that calls release again does not
  // report the same fill twice.
  const int32_t read = shortFillRead_, rows = shortFillRows_;
  shortFillRead_ = shortFillRows_ = 0;
  if (read < rows) emit resultDidNotFit(read, rows);
}

bool Session::refusedForMemory() const { return Q_fnLastErrorCode() == ClientOutOfMemory; }

QString Session::serverMessage() const { return ServerMessage(); }

// ---- The lost-link check ------------------------------------------------------

void Session::checkLink() {
  // Goes by the error the bridge holds at this moment, so call it right after the refusal, before
  // other bridge calls.
  if (LinkLost(Q_fnLastErrorCode())) emit linkLost(ServerMessage());
}
