/*
 * Reads numbers from text and writes them back, with a point as the decimal sign whatever the
 * user's locale. The lenient reader measures a numeric prefix by hand and converts just that part,
 * while the strict one takes the whole trimmed text or gives the fallback.
 */
#include "toolkit/textrules.h"

#include <QByteArray>
#include <QLocale>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

namespace toolkit {

int lenientToInt(const QString &text) {
  // The leading numeric part: blanks, a sign, digits, a fraction and an
  // exponent, as far as they go.
  const QByteArray b = text.toLatin1();
  qsizetype i = 0, n = b.size();
  while (i < n && (b[i] == ' ' || b[i] == '\t' || b[i] == '\r' || b[i] == '\n')) ++i;
  const qsizetype start = i;
  if (i < n && (b[i] == '+' || b[i] == '-')) ++i;
  const qsizetype digitsFrom = i;
  while (i < n && std::isdigit(uchar(b[i]))) ++i;
  if (i < n && b[i] == '.') {
    ++i;
    while (i < n && std::isdigit(uchar(b[i]))) ++i;
  }
  // No digit found, as in "-", "." or an empty text; past this point b[start] exists.
  if (i - digitsFrom == 0 || (i - digitsFrom == 1 && b[digitsFrom] == '.')) return 0;
  if (i < n && (b[i] == 'e' || b[i] == 'E')) {
    // A second index looks ahead, so "2e+" without exponent digits still reads as 2.
    qsizetype j = i + 1;
    if (j < n && (b[j] == '+' || b[j] == '-')) ++j;
    if (j < n && std::isdigit(uchar(b[j]))) {
      while (j < n && std::isdigit(uchar(b[j]))) ++j;
      i = j;
    }
  }
  // from_chars accepts a leading minus but not a plus.
  const char *first = b.constData() + start + (b[start] == '+' ? 1 : 0);
  const char *last = b.constData() + i;
  double value = 0;
  // Out of range leaves value untouched, so the exponent's sign decides: "1e-999" becomes 0,
  // "-1e999" ends at the int minimum.
  if (std::from_chars(first, last, value).ec == std::errc::result_out_of_range) {
    const bool tiny = std::string_view(first, size_t(last - first)).find("e-") != std::string_view::npos ||
                      std::string_view(first, size_t(last - first)).find("E-") != std::string_view::npos;
    value = tiny ? 0.0 : (*first == '-' ? -HUGE_VAL : HUGE_VAL);
  }
  value = std::nearbyint(value);  // the default rounding mode: halves to even
  // Clamped before the cast, which is undefined for a double outside int's range.
  if (!(value > double(std::numeric_limits<int>::min()))) return std::numeric_limits<int>::min();
  if (value > double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  return int(value);
}

float strictToFloat(const QString &text, float fallback) {
  QLocale c = QLocale::c();
  c.setNumberOptions(QLocale::RejectGroupSeparator);
  bool ok = false;
  const float v = c.toFloat(text.trimmed(), &ok);
  // QLocale also reads "inf" and "nan" as numbers; these give the fallback.
  return ok && std::isfinite(v) ? v : fallback;
}

QString floatToText(float value) {
  // The shortest text that reads back as the same float, never in
  // exponent form.
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  return QString::fromLatin1(buf, r.ptr - buf);
}

}  // namespace toolkit
