// The table browser: a click on a table in the tree shows its rows in the
// grid.
#include <quarvo.h>

#include <QTreeWidgetItem>

#include "forms/frmMain.h"
#include "state/module1.h"
#include "toolkit/toolkit.h"
#include "toolkit/treeview.h"

using namespace Module1;

void frmMain::Tree_NodeClick(QTreeWidgetItem *node) {
  const int index = Tree->indexOf(node);
  if (index <= 1) return;  // the root (or no node of this tree)
  toolkit::userAction(this, [this, index] {
    QTreeWidgetItem *clicked = Tree->node(index);
    if (!clicked || !clicked->parent()) return;  // the tree was rebuilt meanwhile
    const QString parentText = clicked->parent()->text(0);
    const bool tableNode = TrimSpaces(CurrentHost).compare(parentText, Qt::CaseInsensitive) != 0;
    const int32_t used = Q_TrimitQuery(Statements::Use(parentText).constData());
    if (used == QUARVO_REFUSED) NoteRefusal();
    // A table whose database cannot be made current (dropped, no longer
    // granted) is not looked up in whatever database is current instead.
    if (used == QUARVO_SENT || !tableNode) {
      if (Q_TrimitQuery(Statements::SelectAll(clicked->text(0)).constData()) == QUARVO_REFUSED) NoteRefusal();
    }
    const int32_t rows = Q_fnNrRows();
    const int32_t columns = Q_fnNrFields();
    ClearGrid();
    if (tableNode) LoadGrid(rows, columns, TableCellWidth);
    Q_FreeMe();
  });
}
