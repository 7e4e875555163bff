/*
 * Copies bridge text into owned buffers, asking for its length first where the caller gives none.
 */
#include "state/bridgereaders.h"

namespace Module1 {

QString ServerMessage() {
  QByteArray text(Q_fnLastError(nullptr, 0) + 1, '\0');
  Q_fnLastError(text.data(), int32_t(text.size()));
  return QString::fromUtf8(text.constData());
}

// The extra byte holds the terminator: width 4 makes four blanks and a zero.
FixedWidthBuffer::FixedWidthBuffer(int width) : width_(width), buffer_(size_t(width) + 1, ' ') {
  buffer_[size_t(width)] = '\0';
}

// The view points into overflow_, which the next fetchWhole or wholeValue overwrites.
std::string_view FixedWidthBuffer::fetchWhole(int32_t fullLength) {
  overflow_.resize(fullLength + 1);
  Q_fnLastText(overflow_.data(), fullLength + 1);
  return {overflow_.constData(), size_t(fullLength)};
}

// The view's size is the reported length, so zero bytes don't cut it short.
std::string_view FixedWidthBuffer::wholeValue() {
  const int32_t length = Q_fnLastValue(nullptr, 0);
  overflow_.resize(length + 1);
  Q_fnLastValue(overflow_.data(), length + 1);
  return {overflow_.constData(), size_t(length)};
}

QByteArray FixedWidthBuffer::contents() const { return QByteArray(buffer_.data(), width_); }

}  // namespace Module1
