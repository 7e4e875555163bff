// The table browser: a click on a table in the tree shows its rows in the
// grid.
#include <QTreeWidgetItem>

#include "forms/frmMain.h"
#include "state/module1.h"
#include "state/session.h"
#include "toolkit/listview.h"
#include "toolkit/toolkit.h"
#include "toolkit/treeview.h"

using namespace Module1;

void frmMain::Tree_NodeClick(QTreeWidgetItem *node) {
  if (Tree->indexOf(node) <= 1) return;  // the root (or no node of this tree)
  // Held by its names: a tree read again meanwhile gets the click on the
  // node of the same database and table, or on none.
  toolkit::userAction(this, [this, path = Tree->pathOf(node)] {
    QTreeWidgetItem *clicked = Tree->nodeAt(path);
    if (!clicked || !clicked->parent()) return;  // gone since
    Session &session = Session::instance();
    const QString parentText = clicked->parent()->text(0);
    const bool tableNode = TrimSpaces(CurrentHost).compare(parentText, Qt::CaseInsensitive) != 0;
    const Session::Sent used = session.send(Statements::Use(parentText));
    if (used == Session::Sent::Refused) session.checkLink();
    // A table whose database cannot be made current (dropped, no longer
    // granted) is not looked up in whatever database is current instead.
    bool refusedForMemory = false;
    if (used == Session::Sent::Accepted || !tableNode) {
      if (session.send(Statements::SelectAll(clicked->text(0))) == Session::Sent::Refused) {
        session.checkLink();
        refusedForMemory = session.refusedForMemory();
      }
    }
    const int32_t rows = session.rowCount();
    const int32_t columns = session.columnCount();
    ClearGrid();
    if (tableNode) {
      LoadGrid(rows, columns, TableCellWidth);
      ListView->setShownTable(parentText, clicked->text(0));
    }
    session.release();
    // A table larger than memory is told, though a refused SELECT of the
    // browser is otherwise silent.
    if (refusedForMemory) ReportResultTooLarge(0, -1);
  });
}
