// The grid's report view (listview.h): the cells in rows and columns under
// a header, every row one line high.
#pragma once

#include <QTableView>

class QHeaderView;

namespace toolkit {

// A view without type-ahead: a typed letter or a space would search the
// whole column for a row starting with it, a cost that grows with the rows
// (0.65 s a key at 4,000,000). Finding is the find bar's.
template <class View>
class ViewWithoutTypeAhead : public View {
public:
  using View::View;
  void keyboardSearch(const QString &) override {}
};

// A table view, which keeps nothing a row but its height in the (hidden)
// row header: a filter's or a sort's change of the rows shown lays out the
// rows in view, not every row. Every row is as tall as the first row's
// cells ask of the delegate, the rows below take that height. It scrolls
// by rows down and by pixels across; the columns are the given header's
// sections, whose clicks and double-clicks are the owner's to handle (none
// selects a column or fits one here). Scrolled to the end, too, the top row
// shows whole, with room left below the last.
//
// Keys: Up and Down go a row; Left and Right go to the column before or
// after the current one as the columns are shown, skipping hidden ones
// (the whole row stays selected); Home and End (with or without Ctrl) go
// to the first or last row, in the same column; Page Up and Page Down go
// as far as the view is high from the current row's top, to the first or
// last row at most. Tab leaves the view.
class ReportView : public ViewWithoutTypeAhead<QTableView> {
public:
  explicit ReportView(QHeaderView *header, QWidget *parent = nullptr);
  QHeaderView *header() const { return horizontalHeader(); }
  void setModel(QAbstractItemModel *model) override;
  void setSelectionModel(QItemSelectionModel *selectionModel) override;

protected:
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
  void doItemsLayout() override;
  void initViewItemOption(QStyleOptionViewItem *option) const override;
  void scrollContentsBy(int dx, int dy) override;
  void updateGeometries() override;

private:
  int firstRowHeight() const;
  int lineHeight() const;
  void matchFirstRowHeight();
  void showTopRowWhole();

  // The headers' own selection: always empty (see setSelectionModel).
  QItemSelectionModel *noSelection_ = nullptr;
};

}  // namespace toolkit
