#include "state/session.h"

#include <quarvo.h>

#include <QElapsedTimer>

#include "state/gridfill.h"
#include "state/module1.h"

using namespace Module1;

Session &Session::instance() {
  static Session session;
  return session;
}

// ---- The connection --------------------------------------------------------

bool Session::logon(const QString &hostAsTyped, const QString &user, const QString &password) {
  CurrentHost = hostAsTyped;
  const QByteArray hostCopy = BridgeCopy(TrimSpaces(hostAsTyped));
  const QByteArray userCopy = BridgeCopy(TrimSpaces(user));
  QByteArray passwordCopy = BridgeCopy(TrimSpaces(password));
  ConnectResult = Q_fnConecteaza(hostCopy.constData(), userCopy.constData(), passwordCopy.constData(), 0);
  if (ConnectResult != 0) {  // kept for reconnect, in a buffer of its own
    LastLogon.clear();
    LastLogon = {CurrentHost, userCopy, QByteArray(passwordCopy.constData(), passwordCopy.size())};
    IsConnected = true;
  }
  passwordCopy.fill('\0');  // the copy does not outlive the call
  return ConnectResult != 0;
}

bool Session::canReconnect() const { return LastLogon.kept(); }

bool Session::reconnect() {
  if (!canReconnect()) return false;
  closeLink();
  CurrentHost = LastLogon.host;
  ConnectResult = Q_fnConecteaza(BridgeCopy(TrimSpaces(CurrentHost)).constData(), LastLogon.user.constData(),
                                 LastLogon.password.constData(), 0);
  IsConnected = ConnectResult != 0;
  return IsConnected;
}

void Session::closeLink() {
  Q_FreeMe();
  Q_fnClose();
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

bool Session::answers() const { return Q_MyPing() != -1; }

// ---- Statements and their results -------------------------------------------

Session::Sent Session::send(const QByteArray &statement) {
  QElapsedTimer clock;
  clock.start();
  const int32_t status = Q_TrimitQuery(statement.constData());
  lastSendSeconds_ = double(clock.nsecsElapsed()) / 1e9;
  switch (status) {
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
  for (int32_t i = 1; i <= columns; ++i) result << names.fetchField();
  return result;
}

QStringList Session::cells(int32_t rows, int32_t columns, int width) {
  FixedWidthBuffer buffer(width);
  QStringList result;
  for (int32_t r = 1; r <= rows; ++r) {
    for (int32_t k = 1; k <= columns; ++k) {
      Q_fnCounter(r, k);
      result << buffer.fetchRow();
    }
  }
  return result;
}

QStringList Session::nextValues(int32_t count, int width) {
  FixedWidthBuffer buffer(width);
  QStringList result;
  for (int32_t i = 0; i < count; ++i) result << buffer.fetchRow();
  return result;
}

void Session::readResultInto(toolkit::GridModel &model, int32_t rows, int32_t columns, int cellWidth,
                             const std::function<void(int32_t row)> &beforeRow) {
  shortFillRows_ = rows;
  shortFillRead_ = PourResult(model, rows, columns, cellWidth, beforeRow);
}

void Session::release() {
  Q_FreeMe();
  const int32_t read = shortFillRead_, rows = shortFillRows_;
  shortFillRead_ = shortFillRows_ = 0;
  if (read < rows) emit resultDidNotFit(read, rows);
}

bool Session::refusedForMemory() const { return Q_fnLastErrorCode() == ClientOutOfMemory; }

QString Session::serverMessage() const { return ServerMessage(); }

// ---- The lost-link check ------------------------------------------------------

void Session::checkLink() {
  if (LinkLost(Q_fnLastErrorCode())) emit linkLost(ServerMessage());
}
