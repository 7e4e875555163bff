// What another thread may touch while an export runs, for Q_fnCancel: the
// logon or the call on the link under way, the kept logon a stop connects
// with, and the held link's thread id and socket. It has a lock of its
// own; the rest of the bridge's state stays one thread at a time.
// Internal: nothing here is exported (see quarvo.map).
#pragma once

#include <mysql.h>

#include <cstdint>
#include <memory>

namespace quarvo {

// The options every connection of the bridge starts with (connection.cpp):
// the option files, TLS when offered, the connect timeout.
void prepareLink(MYSQL *link);

namespace running {

// A logon under way. Q_fnCancel gives it up: from then on it touches
// nothing of the bridge's state, closes its own object when it ends and
// returns 0.
struct Logon;
std::shared_ptr<Logon> beginLogon();
// Ends the logon as running; false when it was given up meanwhile.
bool endLogon(const std::shared_ptr<Logon> &logon);

// After a logon that connected: what a stop needs, kept until forgetLink
// (Q_fnClose, the next logon).
void keepLink(MYSQL *link, const char *host, const char *user, const char *passwd, int32_t port);
void forgetLink();

// Marks a call that waits on the held link (a statement with its store, a
// ping) as running for as long as it lives.
class LinkCall {
public:
  LinkCall();
  ~LinkCall();
  LinkCall(const LinkCall &) = delete;
  LinkCall &operator=(const LinkCall &) = delete;
};

}  // namespace running
}  // namespace quarvo
