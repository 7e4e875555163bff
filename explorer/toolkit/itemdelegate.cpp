#include "toolkit/itemdelegate.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QStyle>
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
  // A row of the views is as tall as their first: it must also hold the
  // line of a text whose glyphs come from other fonts (a name in CJK
  // characters), whose line box is taller than the font's own.
  QStyleOptionViewItem probe = option;
  initStyleOption(&probe, index);
  probe.features |= QStyleOptionViewItem::HasDisplay;
  probe.text = QStringLiteral("\u00C5g_|\u65E5\u672C\uD55C");
  const QWidget *widget = option.widget;
  const QStyle *style = widget ? widget->style() : QApplication::style();
  const int lineHeight = style->sizeFromContents(QStyle::CT_ItemViewItem, &probe, QSize(), widget).height();
  const qreal scale = widget ? widget->devicePixelRatioF() : 1.0;
  size.setHeight(std::max(size.height(), lineHeight) + 2 * inkBeyondLineBox(probe.font, scale));
  return size;
}

}  // namespace toolkit
