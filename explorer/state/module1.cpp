#include "state/module1.h"

#include <quarvo.h>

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

QString ServerMessage() {
  QByteArray text(Q_fnLastError(nullptr, 0) + 1, '\0');
  Q_fnLastError(text.data(), int32_t(text.size()));
  return QString::fromUtf8(text.constData());
}

QString QuotedIdentifier(const QString &name) {
  QString quoted = name;
  quoted.replace(u'`', QStringLiteral("``"));
  return u'`' + quoted + u'`';
}

FixedWidthBuffer::FixedWidthBuffer(int width) : width_(width), buffer_(size_t(width) + 1, ' ') {
  buffer_[size_t(width)] = '\0';
}

std::string_view FixedWidthBuffer::fetchWhole(int32_t fullLength) {
  overflow_.resize(fullLength + 1);
  Q_fnLastText(overflow_.data(), fullLength + 1);
  return {overflow_.constData(), size_t(fullLength)};
}

QByteArray FixedWidthBuffer::contents() const { return QByteArray(buffer_.data(), width_); }

}  // namespace Module1
