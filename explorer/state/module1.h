// The explorer's shared connection state and its text helpers. How texts
// are read from the bridge: bridgereaders.h; the statements the explorer
// composes: statements.h.
#pragma once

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

// The part of `text` before its first NUL; `text` itself when it has none.
QString TrimAtNul(const QString &text);

// `text` without the spaces at both ends (other white space stays).
QString TrimSpaces(const QString &text);

}  // namespace Module1
