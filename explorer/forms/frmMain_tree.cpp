// The database tree: the server as root, its databases, their tables; read
// at logon and again on a refresh.
#include <QFontMetrics>
#include <QIcon>
#include <QListWidget>
#include <QSet>
#include <QStyle>
#include <optional>

#include "forms/frmMain.h"
#include "state/module1.h"
#include "state/session.h"
#include "toolkit/toolkit.h"
#include "toolkit/treeview.h"

using namespace Module1;
using toolkit::MsgBox;
using toolkit::MsgButtons;
using toolkit::MsgIcon;

namespace {

// The root node's mark: the link known to be gone, or disconnected.
constexpr int RootMarkRole = Qt::UserRole + 10;
enum RootMark { LinkLostMark = 1, DisconnectedMark = 2 };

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

// What a refresh keeps of the tree, by name: the expanded nodes and the
// selected one. A path is the database's name, then the table's.
struct TreeState {
  bool rootExpanded = false;
  QSet<QString> expandedDatabases;
  std::optional<QStringList> selected;  // none: nothing selected; empty: the root
};

// The root's font while the link is known to be gone.
QFont lostLinkFont(QFont font) {
  font.setItalic(true);
  return font;
}

TreeState rememberTree(const toolkit::TreeViewControl *tree) {
  TreeState state;
  QTreeWidgetItem *root = tree->node(1);
  if (!root) return state;
  state.rootExpanded = root->isExpanded();
  for (int i = 0; i < root->childCount(); ++i)
    if (root->child(i)->isExpanded()) state.expandedDatabases.insert(root->child(i)->text(0));
  if (QTreeWidgetItem *item = tree->currentItem(); item && item->isSelected()) state.selected = tree->pathOf(item);
  return state;
}

void restoreTree(toolkit::TreeViewControl *tree, const TreeState &state) {
  QTreeWidgetItem *root = tree->node(1);
  if (!root) return;
  root->setExpanded(state.rootExpanded);
  for (int i = 0; i < root->childCount(); ++i)
    root->child(i)->setExpanded(state.expandedDatabases.contains(root->child(i)->text(0)));
  if (!state.selected) return;
  QTreeWidgetItem *item = tree->nodeAt(*state.selected);
  if (!item) return;  // gone since
  tree->setCurrentItem(item);
  tree->scrollToItem(item);
}

}  // namespace

void frmMain::ReadDatabases() {
  Session &session = Session::instance();
  const Session::Sent sent = session.send(Statements::ShowDatabases);
  if (sent == Session::Sent::Refused) session.checkLink();
  if (sent == Session::Sent::Accepted) {
    const int32_t rows = session.rowCount();
    const int32_t columns = session.columnCount();
    LoadTree(rows, columns);
  } else if (sent == Session::Sent::Refused) {
    MsgBox(QStringLiteral("Your Query is not send successful !"), MsgButtons::OK, MsgIcon::None, {},
           session.serverMessage());
  } else {
    MsgBox(QStringLiteral("Hello... Hello... Operator ?...the link has broken with ") + toolkit::BoxEcho(CurrentHost), MsgButtons::OK,
           MsgIcon::Critical, QStringLiteral("Server ") + toolkit::BoxEcho(CurrentHost) + QStringLiteral(" nu mai raspunde !"));
  }
}

void frmMain::Tree_Refresh() {
  toolkit::userAction(this, [this] {
    if (Session::instance().isConnected()) readTreeKeepingState();  // else nothing to read from
  });
}

void frmMain::readTreeKeepingState() {
  const TreeState kept = rememberTree(Tree);
  ReadDatabases();
  restoreTree(Tree, kept);
}

// The root's look and tooltip while the link is known to be gone.
void frmMain::markLinkLost(const QString &reason) {
  QTreeWidgetItem *root = Tree->node(1);
  if (!root) return;
  root->setFont(0, lostLinkFont(root->font(0)));
  root->setForeground(0, Tree->palette().brush(QPalette::Disabled, QPalette::Text));
  root->setIcon(0, Tree->style()->standardIcon(QStyle::SP_MessageBoxWarning));
  root->setToolTip(0, QStringLiteral("The connection to %1 was lost: %2\nCtrl+R reconnects.")
                          .arg(TrimSpaces(CurrentHost), reason));
  root->setData(0, RootMarkRole, LinkLostMark);
}

bool frmMain::linkMarkedLost() const {
  const QTreeWidgetItem *root = Tree->node(1);
  return root && root->data(0, RootMarkRole).toInt() == LinkLostMark;
}

bool frmMain::markedDisconnected() const {
  const QTreeWidgetItem *root = Tree->node(1);
  return root && root->data(0, RootMarkRole).toInt() == DisconnectedMark;
}

// The root's look and tooltip after Disconnect: not the lost link's
// (italic, a warning sign), since nothing went wrong.
void frmMain::markDisconnected() {
  clearLinkMark();
  QTreeWidgetItem *root = Tree->node(1);
  if (!root) return;
  QFont font = Tree->font();
  font.setStrikeOut(true);
  root->setFont(0, font);
  root->setForeground(0, Tree->palette().brush(QPalette::Disabled, QPalette::Text));
  root->setToolTip(0, QStringLiteral("Not connected to %1: disconnected.\nLogon \u203a Connect logs on.")
                          .arg(TrimSpaces(CurrentHost)));
  root->setData(0, RootMarkRole, DisconnectedMark);
}

void frmMain::clearLinkMark() {
  QTreeWidgetItem *root = Tree->node(1);
  if (!root || !root->data(0, RootMarkRole).isValid()) return;
  root->setFont(0, Tree->font());
  root->setData(0, Qt::ForegroundRole, QVariant());
  root->setIcon(0, QIcon());
  root->setToolTip(0, QString());
  root->setData(0, RootMarkRole, QVariant());
}

void frmMain::LoadTree(const int32_t &NrR, const int32_t &NrC) {
  Tree->clearNodes();
  List1->clear();
  QTreeWidgetItem *current = Tree->addNode({}, QStringLiteral("R"), CurrentHost);
  // The lost link's italic loaded now: its first use loads a font, which
  // would hold up the window just when a Cancel has given up the link.
  (void)QFontMetrics(lostLinkFont(current->font(0))).height();

  QString previous;
  QString lastKey;
  int32_t count = 0;
  for (const QString &value : Session::instance().cells(NrR, NrC, DatabaseNameWidth)) {
    // Exactly, letter case included: on a server that tells a0Case from
    // a0case (lower_case_table_names=0, the Linux default) they are two
    // databases, and a server that does not lists only one of them.
    if (value != previous) {
      previous = value;
      ++count;
      lastKey = uniqueKey(Tree, value + QString::number(count));
      List1->addItem(lastKey);
      current = Tree->addNode(QStringLiteral("R"), lastKey, value);
    }
    Tree->ensureVisible(current);
  }
  LoadTables(lastKey, previous, QStringLiteral("R"));
}

void frmMain::LoadTables(const QString &, const QString &, const QString &) {
  Session &session = Session::instance();
  const int nodes = Tree->nodeCount();
  for (int n = 2; n <= nodes; ++n) {
    const QString database = TrimAtNul(Tree->node(n)->text(0));
    const QString parentKey = List1->item(n - 2)->text();
    // A refused USE leaves another database current, whose tables must not
    // appear under this one: such a database gets no children.
    if (session.send(Statements::Use(database)) != Session::Sent::Accepted) {
      session.checkLink();
      continue;
    }
    if (session.send(Statements::ShowTables) != Session::Sent::Accepted) session.checkLink();
    for (const QString &table : session.nextValues(session.rowCount(), TableNameWidth))
      Tree->addNode(parentKey, {}, table);
  }
}
