// A table's own structure, as the server tells it, in windows of their
// own: "Show structure" (SHOW FULL COLUMNS above SHOW INDEX, each in a
// grid with selection, copy and fitting) and "Show CREATE TABLE" (the
// server's text in a cell viewer). Opened from the tree's context menu on
// a table node.
#pragma once

#include <QWidget>

namespace toolkit {
class ListViewControl;
}

class StructureWindow : public QWidget {
  Q_OBJECT
public:
  // A window of its own, deleted when closed, a child of `parent` (it goes
  // with the main window). Its grids are empty until filled.
  StructureWindow(const QString &database, const QString &table, QWidget *parent);
  toolkit::ListViewControl *columns() const { return columns_; }
  toolkit::ListViewControl *indexes() const { return indexes_; }

private:
  toolkit::ListViewControl *columns_;
  toolkit::ListViewControl *indexes_;
};

// Sends the structure statements of `database`.`table` through the
// session, one at a time, and shows them. A refusal shows a message box
// with the server's reason, and nothing more is sent.
void ShowStructure(QWidget *parent, const QString &database, const QString &table);
void ShowCreateTable(QWidget *parent, const QString &database, const QString &table);
