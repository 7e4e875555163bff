/*
 * Holds the one copy of the connection state that the explorer's windows share, and the helpers
 * that sort error codes and trim texts.
 */
#include "state/module1.h"

namespace Module1 {

QString CurrentHost;
int32_t ConnectResult = 0;
bool IsConnected = false;
LogonCredentials LastLogon;

void LogonCredentials::clear() {
  // This has to come before clear, after which the array no longer reaches the old bytes.
  password.fill('\0');
  password.clear();
  password.squeeze();
  user.clear();
  host.clear();
}

bool LinkLost(int32_t code) {
  switch (code) {
    case 1053:  // ER_SERVER_SHUTDOWN
    case 1927:  // ER_CONNECTION_KILLED
    case 2006:  // CR_SERVER_GONE_ERROR
    case 2013:  // CR_SERVER_LOST
    case 2055:  // CR_SERVER_LOST_EXTENDED
    case 4031:  // ER_CLIENT_INTERACTION_TIMEOUT (the server's wait_timeout, MySQL 8)
      return true;
    default:
      return false;
  }
}

QString TrimAtNul(const QString &text) {
  const qsizetype nul = text.indexOf(QChar(u'\0'));
  return nul < 0 ? text : text.left(nul);
}

QString TrimSpaces(const QString &text) {
  qsizetype begin = 0, end = text.size();
  while (begin < end && text[begin] == u' ') ++begin;
  while (end > begin && text[end - 1] == u' ') --end;
  // Spaces alone leave begin equal to end and give an empty text.
  return text.mid(begin, end - begin);
}

}  // namespace Module1
