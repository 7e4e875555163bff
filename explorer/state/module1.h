// The explorer's shared connection state and its text helpers. How texts
// are read from the bridge: bridgereaders.h; the statements the explorer
// composes: statements.h.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

#include "state/bridgereaders.h"
#include "state/statements.h"

namespace Module1 {

// Host text of the last logon attempt that passed the dialog's checks,
// exactly as typed (spaces included).
extern QString CurrentHost;
// Result of the last Q_fnConecteaza: 1 connected, 0 not.
extern int32_t ConnectResult;
// True from a successful logon until Disconnect.
extern bool IsConnected;

// What the last accepted logon was made with, for Reconnect: the host as
// typed, the trimmed user and the bridge copy of the trimmed password. Kept
// in memory for the run only, never written, logged or shown; cleared on
// Disconnect and at the end of the program.
struct LogonCredentials {
  QString host;
  QByteArray user;
  QByteArray password;
  bool kept() const { return !user.isEmpty(); }
  void clear();  // the password's bytes overwritten first
};
extern LogonCredentials LastLogon;

// True when the client library's error number `code` (Q_fnLastErrorCode)
// says that the link to the server is gone: the server went away, the
// connection was lost or killed, the server shut down.
bool LinkLost(int32_t code);

// The client library's number for a result it could not hold
// (CR_OUT_OF_MEMORY): the bridge has put the link back in step.
inline constexpr int32_t ClientOutOfMemory = 2008;

// The part of `text` before its first NUL; `text` itself when it has none.
QString TrimAtNul(const QString &text);

// `text` without the spaces at both ends (other white space stays).
QString TrimSpaces(const QString &text);

}  // namespace Module1
