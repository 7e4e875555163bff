#include "toolkit/reportview.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QSignalBlocker>
#include <algorithm>

namespace toolkit {

ReportView::ReportView(QHeaderView *header, QWidget *parent) : ViewWithoutTypeAhead<QTableView>(parent) {
  setHorizontalHeader(header);
  // A press on a section, or a drag across sections, would select whole
  // columns; a double-click on a section's edge would fit the column by
  // rows out of view.
  disconnect(header, &QHeaderView::sectionPressed, this, nullptr);
  disconnect(header, &QHeaderView::sectionEntered, this, nullptr);
  disconnect(header, &QHeaderView::sectionHandleDoubleClicked, this, nullptr);

  QHeaderView *rows = verticalHeader();
  rows->hide();
  rows->setHighlightSections(false);
  rows->setMinimumSectionSize(1);
  rows->setSectionResizeMode(QHeaderView::Fixed);

  setShowGrid(false);  // the delegate draws the grid lines, outside a cell's content
  setWordWrap(false);
  setTabKeyNavigation(false);
  setCornerButtonEnabled(false);
  setHorizontalScrollMode(ScrollPerPixel);
}

// The first row's height: the tallest of its shown cells, as the delegate
// sizes them.
int ReportView::firstRowHeight() const {
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  option.rect.setWidth(-1);
  int height = 0;
  for (int c = 0; c < model()->columnCount(rootIndex()); ++c) {
    if (isColumnHidden(c)) continue;
    const QModelIndex cell = model()->index(0, c, rootIndex());
    height = std::max(height, itemDelegateForIndex(cell)->sizeHint(option, cell).height());
  }
  return height;
}

// Runs after each change of the rows (a fill, a sort, a filter): the first
// row may ask for another height.
void ReportView::doItemsLayout() {
  if (model() && model()->rowCount(rootIndex()) > 0) {
    const int height = firstRowHeight();
    QHeaderView *rows = verticalHeader();
    if (height > 0 && height != rows->defaultSectionSize()) {
      // Each row's size changes, in one pass: unblocked, the header would
      // tell the view of every row apart. The layout below updates the view.
      const QSignalBlocker quiet(rows);
      rows->setDefaultSectionSize(height);
    }
  }
  QTableView::doItemsLayout();
}

// A selected cell is highlighted whole when whole rows are selected, and
// as the style says when single cells are.
void ReportView::initViewItemOption(QStyleOptionViewItem *option) const {
  QAbstractItemView::initViewItemOption(option);
  option->showDecorationSelected = option->showDecorationSelected || selectionBehavior() == SelectRows;
}

// A table view scrolled to its last rows puts the last one at the bottom
// edge, cutting the top one; here the top row (the scroll bar's value)
// starts at the top edge wherever the view is scrolled.
void ReportView::showTopRowWhole() {
  QHeaderView *rows = verticalHeader();
  if (verticalScrollMode() != ScrollPerItem || rows->count() == 0) return;
  const int top = rows->sectionPosition(rows->logicalIndex(std::min(verticalScrollBar()->value(), rows->count() - 1)));
  if (rows->offset() == top) return;
  rows->setOffset(top);
  viewport()->update();
}

void ReportView::scrollContentsBy(int dx, int dy) {
  QTableView::scrollContentsBy(dx, dy);
  if (dy) showTopRowWhole();
}

void ReportView::updateGeometries() {
  QTableView::updateGeometries();
  showTopRowWhole();
}

QModelIndex ReportView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
  const QModelIndex current = currentIndex();
  if (!current.isValid()) return QTableView::moveCursor(action, modifiers);
  const int lastRow = model()->rowCount(rootIndex()) - 1;
  switch (action) {
    case MoveLeft:
    case MoveRight: {
      const QHeaderView *h = header();
      const int step = action == MoveLeft ? -1 : 1;
      for (int v = h->visualIndex(current.column()) + step; v >= 0 && v < h->count(); v += step) {
        const int column = h->logicalIndex(v);
        if (!h->isSectionHidden(column)) return current.siblingAtColumn(column);
      }
      return current;
    }
    case MoveHome:
      return current.siblingAtRow(0);
    case MoveEnd:
      return current.siblingAtRow(lastRow);
    case MovePageUp:
    case MovePageDown: {
      const int top = visualRect(current).top();
      const int row = rowAt(action == MovePageUp ? top - viewport()->height() : top + viewport()->height());
      return current.siblingAtRow(row >= 0 ? row : action == MovePageUp ? 0 : lastRow);
    }
    default:
      return QTableView::moveCursor(action, modifiers);
  }
}

}  // namespace toolkit
