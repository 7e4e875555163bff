// The database tree: the server as root, its databases, their tables.
#include <quarvo.h>

#include <QListWidget>

#include "forms/frmMain.h"
#include "state/module1.h"
#include "toolkit/treeview.h"

using namespace Module1;

namespace {

// A database key is its name and the running count; "db1" read first and
// an eleventh "db" would both give "db11". The later one gets a suffix
// that makes it unique, so the tree and the key list stay in step.
QString uniqueKey(const toolkit::TreeViewControl *tree, const QString &key) {
  if (!tree->hasKey(key)) return key;
  for (int n = 2;; ++n) {
    const QString candidate = key + u'~' + QString::number(n);
    if (!tree->hasKey(candidate)) return candidate;
  }
}

}  // namespace

void frmMain::LoadTree(const int32_t &NrR, const int32_t &NrC) {
  Tree->clearNodes();
  List1->clear();
  QTreeWidgetItem *current = Tree->addNode({}, QStringLiteral("R"), CurrentHost);

  FixedWidthBuffer names(DatabaseNameWidth);
  QString previous;
  QString lastKey;
  int32_t count = 0;
  const int32_t rows = NrR;
  for (int32_t j = 1; j <= rows; ++j) {
    for (int32_t k = 1; k <= NrC; ++k) {
      Q_fnCounter(j, k);
      const QString value = names.fetchRow();
      if (value.compare(previous, Qt::CaseInsensitive) != 0) {
        previous = value;
        ++count;
        lastKey = uniqueKey(Tree, value + QString::number(count));
        List1->addItem(lastKey);
        current = Tree->addNode(QStringLiteral("R"), lastKey, value);
      }
      Tree->ensureVisible(current);
    }
  }
  LoadTables(lastKey, previous, QStringLiteral("R"));
}

void frmMain::LoadTables(const QString &, const QString &, const QString &) {
  const int nodes = Tree->nodeCount();
  for (int n = 2; n <= nodes; ++n) {
    const QString database = TrimAtNul(Tree->node(n)->text(0));
    const QString parentKey = List1->item(n - 2)->text();
    // A refused USE leaves another database current, whose tables must not
    // appear under this one: such a database gets no children.
    if (Q_TrimitQuery(Statements::Use(database).constData()) != QUARVO_SENT) continue;
    Q_TrimitQuery(Statements::ShowTables);
    const int32_t rows = Q_fnNrRows();
    FixedWidthBuffer tableNames(TableNameWidth);
    for (int32_t i = 0; i < rows; ++i) Tree->addNode(parentKey, {}, tableNames.fetchRow());
  }
}
