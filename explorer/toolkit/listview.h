// The grid: one widget with the four display modes over one compact item
// model. Cells are kept as UTF-8 bytes in one arena per column with
// offsets, not as one object per cell, so a million rows stay cheap.
#pragma once

#include <QAbstractTableModel>
#include <QWidget>
#include <string_view>

class QStackedWidget;
class QListView;
class QTreeView;
class QAbstractItemView;
class QAbstractItemModel;

namespace toolkit {

class GridModel : public QAbstractTableModel {
  Q_OBJECT
public:
  explicit GridModel(QObject *parent = nullptr);
  ~GridModel() override;

  int rowCount(const QModelIndex &parent = {}) const override;
  int columnCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // Column headers (text and width in twips): columnCount() of them. An
  // item shows only while there is a header over its column.
  void clearColumns();
  void addColumn(const QString &text, float widthTwips);
  QString columnText(int column) const;
  float columnWidthTwips(int column) const;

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
  // The cell text; "" for a sub-item never set.
  std::string_view cellBytes(int row, int column) const;
  QString cellText(int row, int column) const;

  // While a fill runs, added rows are announced to the views once, at the
  // end, instead of one by one.
  void beginBulkAppend();
  void endBulkAppend();

  // Bytes held by the cell store (for benchmarks).
  size_t memoryBytes() const;

private:
  struct Store;
  Store *store_;
};

class ListViewControl : public QWidget {
  Q_OBJECT
public:
  enum Mode { LargeIcons = 0, SmallIcons = 1, List = 2, Report = 3 };

  explicit ListViewControl(QWidget *parent = nullptr);

  int View() const;
  void setView(int mode);  // 0..3; other values are clamped into range

  GridModel *model() const { return model_; }

  // Column headers and items, in the terms the windows use.
  void clearColumnHeaders();
  void addColumnHeader(const QString &text, float widthTwips);
  void clearItems();
  int addItem(int position, std::string_view text);
  void setSubItem(int row, int subItem, std::string_view text);

  // The two display options switched on before a fill.
  void setFullRowSelect(bool on);
  bool fullRowSelect() const;
  void setGridLines(bool on);
  bool gridLines() const;

  // Width of the control in twips.
  float widthTwips() const;

  // The view showing the current mode (for tests and benchmarks).
  QAbstractItemView *currentView() const;
  QTreeView *reportView() const { return report_; }

private:
  void attach(QAbstractItemView *view, QAbstractItemModel *model);
  void applyColumnWidths();

  GridModel *model_;
  QStackedWidget *stack_;
  QListView *icons_;   // modes 0, 1, 2
  QTreeView *report_;  // mode 3
  int mode_ = LargeIcons;
  bool fullRowSelect_ = false;
  bool gridLines_ = false;
  class GridLinesDelegate *gridDelegate_;
};

}  // namespace toolkit
