// The grid: one widget with the four display modes over one compact item
// model (gridmodel.h).
#pragma once

#include <QPersistentModelIndex>
#include <QWidget>
#include <functional>
#include <map>
#include <vector>
#include <string_view>

#include "grid/gridfind.h"
#include "grid/gridmodel.h"
#include "grid/rowwriters.h"
#include "toolkit/reportview.h"

class QMenu;
class QLineEdit;
class QShortcut;
class QStackedWidget;
class QListView;
class QAbstractItemView;
class QAbstractItemModel;
class QModelIndex;

namespace toolkit {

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
  void setNull(int row, int column) { model_->setNull(row, column); }

  // The two display options switched on before a fill.
  void setFullRowSelect(bool on);
  bool fullRowSelect() const;
  void setGridLines(bool on);
  bool gridLines() const;

  // Width of the control in twips.
  float widthTwips() const;

  // The view showing the current mode (for tests and benchmarks).
  QAbstractItemView *currentView() const;
  ReportView *reportView() const { return report_; }

  // A click on a column header sorts by it: ascending, then descending,
  // then back to the result's order; the header shows the direction. A
  // new fill starts in the result's order.
  //
  // Selection: a click selects a row, Shift+click and Shift+arrows extend
  // the selection from the current row, Ctrl+click adds or removes a row,
  // Ctrl+A selects every shown row. A sort keeps the selection on the
  // same rows (by stored row).
  //
  // A row shows only the start of each cell; the whole values stay
  // reachable. Ctrl+C (and Copy) puts the selected rows on the clipboard
  // as tab-separated text in the shown order (RowFormat::Tsv,
  // rowwriters.h); Copy with column names adds the names' line; Copy as
  // writes the other forms. A copy of more than LongCopyCells cells runs
  // under the progress pop-up (the long-task signals). A double-click on a
  // cell opens a CellViewer (cellviewer.h) with its whole value.
  static constexpr size_t LongCopyCells = 200'000;
  std::vector<int> selectedRows() const;  // view rows, in the shown order
  QString selectedRowsText(bool withColumnNames = false) const;
  void copySelection(RowFormat format, bool withColumnNames = false);

  // The table the grid shows (from the tree), or none (a query's result):
  // it names the table of the copied INSERTs, and the column widths the
  // user gave a table come back when the same table is shown again in the
  // run. clearColumnHeaders forgets it.
  void setShownTable(const QString &database, const QString &table);
  QString shownTable() const { return table_; }

  // Fitting: a double-click on a header's edge fits that column to its
  // header and to the widest of its values in the rows in view, never
  // reading the other rows; "Fit columns" in the header's context menu
  // fits every column so.
  void fitColumn(int column);
  void fitColumns();

  // Every one of the grid's user actions (a header click, a key, a menu
  // item, a double-click, the find bar's keys) goes through the gate
  // (userAction, lifetime.h). Keys that type text start no search of the
  // rows: the views' type-ahead is off, and finding is the find bar's.
  //
  // The context menu (right button; the Menu key or Shift+F10 at the
  // current cell): "Copy", "Copy with column names", "Copy as" with
  // "CSV", "SQL INSERT", "Markdown" and "JSON", "View value…" (the cell
  // under the mouse, or the current one), "Find…", "Filter…", "Filter by
  // this value", "Exclude this value" (that cell), "View" with the four
  // display modes (the one on show marked; choosing one sets it and tells
  // viewModeChosen), "Save as CSV…".
  //
  // Save as CSV asks for a file (the prompt below) and saves every row
  // shown, in the view's order (csvfile.h), under a BusyScope, telling its progress
  // through the long-task signals. saveCsv is the save itself: true when
  // done; on failure it says so in a message box (naming the file and the
  // system's reason) and returns false, no file left behind.
  bool saveCsv(const QString &path);
  void saveCsvAs();

  // Where Save as CSV asks for its file: the real one is a file dialog
  // offering `suggested`; tests answer instead. An empty answer cancels.
  // Returns the previous prompt; an empty one restores the dialog.
  using SavePathPrompt = std::function<QString(const QString &suggested)>;
  static SavePathPrompt setSavePathPrompt(SavePathPrompt prompt);

  // Find: Ctrl+F opens the find bar (findbar.h) under the grid; Enter or
  // F3 goes to the next cell whose whole value holds its text (gridfind.h),
  // Shift+Enter or Shift+F3 to the previous one, in the view's order from
  // the current cell, wrapping at the ends: its row selected and scrolled
  // to, the cell current. The bar says "no match" when no cell holds the
  // text. Escape closes it, the focus back on the grid.
  void openFind();
  void find(bool backward);
  // Where Ctrl+F works: within the grid (the default), or in its whole
  // window (Qt::WindowShortcut); it opens the bar only over a result with
  // columns.
  void setFindShortcutContext(Qt::ShortcutContext context);
  class FindBar *findBar() const {
    return findBar_;
  }

  // Filter: Ctrl+Shift+F (where Ctrl+F works) or "Filter…" opens the
  // filter row (filterrow.h) with the focus in the current cell's column
  // box (the box for any column outside the report view); its boxes are
  // applied after a pause in typing or on Enter, Escape or its close
  // button closes it and shows every row again. "Filter by this value"
  // and "Exclude this value" fill the cell's column box with the cell's
  // value (GridFilter::quickCondition) and apply it. A new fill closes
  // the row. Sort, find, the selection, copy, View value and Save as CSV
  // go by the rows shown, in the order shown.
  void openFilter();
  void quickFilter(const QModelIndex &cell, bool exclude);
  class FilterRow *filterRow() const {
    return filterRow_;
  }

signals:
  // The user chose a display mode from the View submenu; it is on show.
  void viewModeChosen(int mode);
  // A long save: the window shows its progress pop-up meanwhile. Progress
  // comes only when the percent changes.
  void longTaskStarted();
  void longTaskProgress(int percent);  // 0..100
  void longTaskFinished();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void showContextMenu(const QModelIndex &cell, const QPoint &globalPos);
  void contextMenuAtCurrentCell();
  void openCellViewer(const QModelIndex &index);
  void applyFilter();
  void showCurrentOrTop();
  void sortByHeader(int column);
  void showSortIndicator();
  void attach(QAbstractItemView *view, QAbstractItemModel *model);
  void applyColumnWidths();
  void keepColumnWidth(int column);
  void showHeaderMenu(const QPoint &globalPos);
  int fittedWidth(int column) const;

  GridModel *model_;
  QStackedWidget *stack_;
  QListView *icons_;   // modes 0, 1, 2
  class FilterHeader *filterHeader_;  // the report view's header
  ReportView *report_;  // mode 3
  int mode_ = LargeIcons;
  bool fullRowSelect_ = false;
  bool gridLines_ = false;
  class GridLinesDelegate *gridDelegate_;
  class FindBar *findBar_;
  QShortcut *findShortcut_;
  QShortcut *filterShortcut_;
  class FilterRow *filterRow_;
  QMenu *contextMenu_;
  QMenu *copyAsMenu_;
  QMenu *headerMenu_;
  QString table_;     // the table shown; empty: none
  QString tableKey_;  // its database and name, for the kept widths
  bool applyingWidths_ = false;
  std::map<QString, std::map<QString, int>> keptWidths_;  // table key -> column name -> pixels
  QMenu *viewMenu_;
  GridFinder finder_;
  QPersistentModelIndex found_;  // the last match, also in a column the view does not show
};

}  // namespace toolkit
