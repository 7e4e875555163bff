// How the explorer reads texts from the bridge: fixed-width buffers for
// names and cells, the copy of a text a call takes, and the server's
// message for a refusal.
#pragma once

#include <quarvo.h>

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <string_view>
#include <vector>

namespace Module1 {

// NUL-terminated UTF-8 copy of `text` for one bridge call.
inline QByteArray BridgeCopy(const QString &text) { return text.toUtf8(); }

// The server's (or the client library's) message for the last refused
// logon or statement, from Q_fnLastError; empty after an accepted one.
QString ServerMessage();

// Buffer widths of each use, in bytes.
inline constexpr int DatabaseNameWidth = 85;
inline constexpr int TableNameWidth = 77;
inline constexpr int FieldNameWidth = 78;
inline constexpr int TableCellWidth = 74;
inline constexpr int QueryCellWidth = 68;

// A fixed-width text buffer for one reading loop. Starts as `width`
// spaces; every read hands the bridge the buffer as it was left by the
// previous read, and the value is what precedes the first NUL. A value
// longer than the width is fetched again whole with Q_fnLastText, so
// values of any length come back whole.
class FixedWidthBuffer {
public:
  explicit FixedWidthBuffer(int width);

  // One value through Q_fnFetchRowN / Q_fnFetchFieldN. The view stays
  // valid until the next read on this buffer. Bytes are UTF-8. Inline: a
  // grid fill reads every cell through here.
  std::string_view fetchRowBytes() { return finish(Q_fnFetchRowN(buffer_.data(), width_ + 1)); }
  std::string_view fetchFieldBytes() { return finish(Q_fnFetchFieldN(buffer_.data(), width_ + 1)); }
  QString fetchRow() { return toText(fetchRowBytes()); }
  // The whole of the value last fetched, zero bytes included
  // (Q_fnLastValue): for a value the fetch cut at a zero byte (Q_fnLastCut).
  // Valid until the next read on this buffer.
  std::string_view wholeValue();
  QString fetchField() { return toText(fetchFieldBytes()); }

  // The whole buffer as a caller would see it: `width` characters, the
  // last value, its NUL and whatever tail earlier values left.
  QByteArray contents() const;
  int width() const { return width_; }

  static QString toText(std::string_view bytes) { return QString::fromUtf8(bytes.data(), qsizetype(bytes.size())); }

private:
  // The value and its NUL sit at the start; a value of exactly `width`
  // bytes ends on the buffer's own closing NUL.
  std::string_view finish(int32_t fullLength) {
    if (fullLength <= width_) return {buffer_.data(), size_t(fullLength)};
    return fetchWhole(fullLength);
  }
  // Longer than the width: the buffer holds a cut copy; take it whole.
  std::string_view fetchWhole(int32_t fullLength);

  int width_;
  // width_ bytes plus the closing NUL; a plain array, since a QByteArray
  // checks for sharing on every write access, once a cell in a fill.
  std::vector<char> buffer_;
  QByteArray overflow_;  // a value longer than the width, whole
};

}  // namespace Module1
