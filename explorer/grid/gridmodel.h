// The grid's item model: column headers and items over a compact cell
// store (cellstore.h), one byte arena per column, not one object per cell,
// so a million rows stay cheap.
//
// Rows: the store keeps the items in the order the fill added them
// ("stored rows"); the views see them in the order of a sort ("view
// rows", the model's rows), by a permutation of view row to stored row
// (none: the stored order), and of those only the ones a filter keeps
// (a subset of that permutation, in its order). The fill API (addItem,
// setSubItem, setNull) takes stored rows, and first drops a filter and
// puts a sorted grid back in the stored order; every other call that
// takes a row takes a view row.
#pragma once

#include <QAbstractTableModel>
#include <memory>
#include <string_view>
#include <vector>

#include "grid/columntype.h"
#include "grid/gridsort.h"

namespace toolkit {

class CellColumn;

// A set of stored rows: bit r % 64 of word r / 64 for row r.
using RowBits = std::vector<uint64_t>;

// How the grid speaks of a SQL NULL: its cell's text, and what its
// tooltip and the cell viewer say of it.
inline const QString NullText = QStringLiteral("NULL");
inline const QString NullToolTip = QStringLiteral("NULL (no value)");
// The tooltip of a value that holds zero bytes, which a row shows up to
// the first of them.
inline const QString ZeroBytesToolTip =
    QStringLiteral("This value holds zero bytes: the grid shows it up to the first one. View value shows it whole.");

class GridModel : public QAbstractTableModel {
  Q_OBJECT
public:
  explicit GridModel(QObject *parent = nullptr);
  ~GridModel() override;

  int rowCount(const QModelIndex &parent = {}) const override;
  int columnCount(const QModelIndex &parent = {}) const override;
  // DisplayRole: one line, the cell's start (displayPrefix in cellstore.h)
  // and "…" when more follows. ToolTipRole: a preview of a few lines. The
  // whole value: cellBytes() and cellText(). A SQL NULL shows as "NULL" in
  // a style of its own (FontRole italic, ForegroundRole the palette's
  // placeholder grey), its tooltip "NULL (no value)"; a text 'NULL' shows
  // as any other value. A value marked as holding zero bytes shows up to
  // the first of them, underlined in the palette's link colour, with
  // ZeroBytesToolTip. A value of a column of bytes (ColumnKind::Bytes)
  // shows as 0x and the upper-case hex of its first CellDisplayBytes,
  // "…" when more follow; its tooltip adds how many bytes it has.
  // TextAlignmentRole: a Number column's cells right.
  QVariant data(const QModelIndex &index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // Column headers (text and width in twips): columnCount() of them. An
  // item shows only while there is a header over its column.
  void clearColumns();
  void addColumn(const QString &text, float widthTwips);
  QString columnText(int column) const;
  float columnWidthTwips(int column) const;
  // What the server said the column is (columntype.h); Unknown until told.
  void setColumnKind(int column, ColumnKind kind);
  ColumnKind columnKind(int column) const;
  // How the sort and the filter read the column's values (gridsort.h),
  // worked out once (a pass over a column of numbers or times) until its
  // cells or its kind change.
  ValueOrder valueOrder(int column) const;

  // Items: an item is a row; its text is column 0, sub-item n is column n.
  // itemCount() counts every item held, also those of a bulk append not
  // yet announced (rowCount() is what the views have been told).
  int itemCount() const;
  void clearItems();
  // Adds an item at 1-based `position` (itemCount()+1 appends; a position
  // outside 1..itemCount()+1 is brought into it); returns its 0-based row.
  int addItem(int position, std::string_view text);
  // Sets sub-item `subItem` (1-based) of the item at 0-based `row`; a row
  // or sub-item number out of range changes nothing.
  void setSubItem(int row, int subItem, std::string_view text);
  // Marks the cell at 0-based stored `row` (as addItem returned it) and 0-based
  // `column` as a SQL NULL. The fill stores the text "NULL" first and marks
  // it then; the text stays what copying gives. A row or column out of
  // range changes nothing; setting the cell's text again clears the mark.
  void setNull(int row, int column);
  bool isNull(int row, int column) const;
  // Marks, as setNull does, a cell whose whole value holds zero bytes.
  void setHoldsZeroBytes(int row, int column);
  bool holdsZeroBytes(int row, int column) const;
  // The whole cell text; "" for a sub-item never set.
  std::string_view cellBytes(int row, int column) const;
  QString cellText(int row, int column) const;

  // Shows the rows ordered by `column` (gridsort.h); a column out of range
  // (-1) shows them in the stored order again. The views keep their
  // selection and current item on the same stored rows. clearItems and
  // clearColumns go back to the stored order.
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
  int sortColumn() const;  // -1: the stored order
  Qt::SortOrder sortOrder() const;
  // The stored row a view row shows.
  int storedRow(int viewRow) const;
  // Every row announced to the views, shown or not (rowCount() counts the
  // shown ones).
  int storedRowCount() const;

  // Shows only the stored rows in `keep` (gridfilter.h), in the order of
  // the sort; nullptr shows every row again. The views keep their
  // selection and current item on the stored rows still shown. A sort
  // keeps the filter; clearItems, clearColumns and the fill API drop it.
  // Keeps 4 bytes a shown row.
  void setFilter(const RowBits *keep);
  bool filtered() const;
  // A column's cells by stored row, for passes over a whole column (sort,
  // find, save); nullptr for a column no cell was set in.
  const CellColumn *storedColumn(int column) const;

  // While a fill runs, added rows are announced to the views once, at the
  // end, instead of one by one.
  void beginBulkAppend();
  void endBulkAppend();
  // Drops the items of a bulk append from 0-based stored `row` on, before
  // they are announced: a fill that ran out of memory keeps whole rows.
  void dropUnannouncedItemsFrom(int row);

  // Bytes held by the cell store (for benchmarks).
  size_t memoryBytes() const;

private:
  // Sets a mark of the cell at stored `row` (the cell made empty first when
  // it was never set); out of range, nothing.
  void markCell(int row, int column, void (CellColumn::*mark)(uint32_t));
  // Before the fill API changes stored rows: every row, in stored order.
  void showStoredOrder();
  // Changes which stored rows the views show, or in what order (`change`
  // edits the store's order and filter), keeping the views' persistent
  // indexes (selection, current item) on their stored rows; one that is
  // no longer shown becomes invalid.
  template <class Change>
  void relayout(Change change);

  struct Store;
  std::unique_ptr<Store> store_;
};

}  // namespace toolkit
