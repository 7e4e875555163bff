#include "state/module1.h"

namespace Module1 {

QString CurrentHost;
int32_t ConnectResult = 0;
bool IsConnected = false;

QString TrimAtNul(const QString &text) {
  const qsizetype nul = text.indexOf(QChar(u'\0'));
  return nul < 0 ? text : text.left(nul);
}

QString TrimSpaces(const QString &text) {
  qsizetype begin = 0, end = text.size();
  while (begin < end && text[begin] == u' ') ++begin;
  while (end > begin && text[end - 1] == u' ') --end;
  return text.mid(begin, end - begin);
}

}  // namespace Module1
