#include "toolkit/itemdelegate.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace toolkit {

int WholeTextDelegate::inkBeyondLineBox(const QFont &font, qreal scale) {
  // The font as the screen draws it: at its size times the scale, where
  // the rasteriser's rounding puts the ink.
  QFont drawn = font;
  if (font.pixelSize() > 0) drawn.setPixelSize(std::max(1, int(std::lround(font.pixelSize() * scale))));
  else drawn.setPointSizeF(font.pointSizeF() * scale);
  const QFontMetricsF metrics(drawn);
  // The glyphs that reach lowest and highest in most Latin fonts.
  qreal beyond = 0;
  for (const QChar c : QStringLiteral("_gjpqy|,(\u00C5\u00C9\u00D1")) {
    const QRectF ink = metrics.boundingRect(c);
    beyond = std::max({beyond, ink.bottom() - metrics.descent(), -ink.top() - metrics.ascent()});
  }
  return int(std::ceil(beyond / scale - 1e-6));
}

QSize WholeTextDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const {
  QSize size = QStyledItemDelegate::sizeHint(option, index);
  const qreal scale = option.widget ? option.widget->devicePixelRatioF() : 1.0;
  size.setWidth(std::max(size.width(), minimumChars * QFontMetrics(option.font).averageCharWidth()));
  return size + QSize(0, 2 * inkBeyondLineBox(option.font, scale));
}

}  // namespace toolkit
