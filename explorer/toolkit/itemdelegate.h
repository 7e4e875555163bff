// How the grid's views and the tree draw an item's text: whole, every
// glyph's ink inside the row.
#pragma once

#include <QStyledItemDelegate>

namespace toolkit {

// A row as tall as the style makes it for the font's line box and, where
// the ink of a glyph reaches beyond that box (an underscore a pixel below
// the descent, at some sizes and screen scales), that much more above and
// below, so that the text, centred in the row, is drawn whole and no
// neighbouring row or clip covers it. Rows keep one line of text.
class WholeTextDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

  // An item at least this many average characters wide. A view of items
  // all of one size (the grid's list modes) takes that size from one item,
  // its last: without a width of their own, the others were cut to it.
  int minimumChars = 0;

  // The pixels (of the widget's units) that the ink of `font`'s glyphs
  // needs beyond its ascent or descent, drawn at the device pixel ratio
  // `scale`: 0 for most fonts at most sizes.
  static int inkBeyondLineBox(const QFont &font, qreal scale);
};

}  // namespace toolkit
