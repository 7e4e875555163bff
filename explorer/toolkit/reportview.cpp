#include "toolkit/reportview.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <algorithm>

namespace toolkit {

namespace {

// The row header of a report view: a section a row, all of one size,
// never moved or hidden. A change of the rows shown (a filter, a sort)
// needs only their count: a header would keep each section's size, place
// and visibility through such a change, a look at every section before
// it (8 to 16 ms at 4,000,000 rows).
class RowHeader : public QHeaderView {
public:
  explicit RowHeader(QWidget *parent) : QHeaderView(Qt::Vertical, parent) {}

  void setModel(QAbstractItemModel *model) override {
    if (model == this->model()) return;
    QHeaderView::setModel(model);
    if (!model) return;
    disconnect(model, &QAbstractItemModel::layoutAboutToBeChanged, this, nullptr);
    disconnect(model, &QAbstractItemModel::layoutChanged, this, nullptr);
    connect(model, &QAbstractItemModel::layoutChanged, this, [this] { initializeSections(); });
  }
};

}  // namespace

ReportView::ReportView(QHeaderView *header, QWidget *parent) : ViewWithoutTypeAhead<QTableView>(parent) {
  setHorizontalHeader(header);
  // A press on a section, or a drag across sections, would select whole
  // columns; a double-click on a section's edge would fit the column by
  // rows out of view.
  disconnect(header, &QHeaderView::sectionPressed, this, nullptr);
  disconnect(header, &QHeaderView::sectionEntered, this, nullptr);
  disconnect(header, &QHeaderView::sectionHandleDoubleClicked, this, nullptr);

  setVerticalHeader(new RowHeader(this));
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

// Every row as tall as the first one asks to be.
void ReportView::matchFirstRowHeight() {
  if (!model() || model()->rowCount(rootIndex()) == 0) return;
  const int height = firstRowHeight();
  QHeaderView *rows = verticalHeader();
  if (height <= 0 || height == rows->defaultSectionSize()) return;
  // Each row's size changes, in one pass: unblocked, the header would tell
  // the view of every row apart. The view's layout follows.
  const QSignalBlocker quiet(rows);
  rows->setDefaultSectionSize(height);
}

// Rows that come into an empty view (a fill) get the height of a line of
// text as the row header makes their sections; the first row's own height
// then changes them only where it differs (a pass over every row).
void ReportView::setModel(QAbstractItemModel *model) {
  if (this->model()) disconnect(this->model(), &QAbstractItemModel::rowsAboutToBeInserted, this, nullptr);
  if (model) connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this, [this] {
      QHeaderView *rows = verticalHeader();
      if (rows->count() == 0 && this->model()->rowCount(rootIndex()) == 0) rows->setDefaultSectionSize(lineHeight());
    });
  QTableView::setModel(model);
}

// The headers see an empty selection of their own. With the view's, a
// header's every paint asks for each section whether its whole column is
// selected, which reads every selected row's flags: after Ctrl+A over
// millions of rows each repaint of the header (a hover, a resize) took
// as long as that. The headers highlight no section and select none, so
// nothing of theirs needs the view's selection.
void ReportView::setSelectionModel(QItemSelectionModel *selectionModel) {
  QTableView::setSelectionModel(selectionModel);
  if (!noSelection_ || noSelection_->model() != model()) {
    delete noSelection_;
    noSelection_ = new QItemSelectionModel(model(), this);
  }
  horizontalHeader()->setSelectionModel(noSelection_);
  verticalHeader()->setSelectionModel(noSelection_);
}

// What the delegate asks for a cell of one line of text.
int ReportView::lineHeight() const {
  QStandardItemModel line(1, 1);
  line.setData(line.index(0, 0), QStringLiteral("Xg"));
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  option.rect.setWidth(-1);
  return itemDelegate()->sizeHint(option, line.index(0, 0)).height();
}

// Runs after each change of the rows (a fill, a sort, a filter): the first
// row may ask for another height.
void ReportView::doItemsLayout() {
  matchFirstRowHeight();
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
