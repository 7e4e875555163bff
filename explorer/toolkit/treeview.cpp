/*
 * Keeps a tree whose nodes can be found by insertion number, by key or by a path of texts. addNode
 * records each item in nodes_ and, if it has a key, in byKey_; the tree widget owns the items and
 * both containers hold plain pointers. An item deleted other than through clearNodes would
 * therefore leave them dangling. Mouse and keyboard selection both end in NodeClick.
 */
#include "toolkit/treeview.h"

#include <QKeyEvent>

#include "toolkit/itemdelegate.h"

namespace toolkit {
namespace {
// Each item carries its insertion index, so a click maps back to a number.
constexpr int IndexRole = Qt::UserRole + 1;
constexpr int KeyRole = Qt::UserRole + 2;
}  // namespace

TreeViewControl::TreeViewControl(QWidget *parent) : QTreeWidget(parent) {
  setHeaderHidden(true);
  setColumnCount(1);
  setUniformRowHeights(true);
  setItemDelegate(new WholeTextDelegate(this));
  connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item, int) { emit NodeClick(item); });
}

void TreeViewControl::keyPressEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_F5 && event->modifiers() == Qt::NoModifier) {
    emit RefreshRequested();
    return;
  }
  // Moving to another node with the keys chooses it, as a click would.
  QTreeWidgetItem *before = currentItem();
  QTreeWidget::keyPressEvent(event);
  // Compared after the base class has handled the key, so a key that leaves the current node
  // unchanged emits nothing.
  if (QTreeWidgetItem *now = currentItem(); now && now != before) emit NodeClick(now);
}

void TreeViewControl::clearNodes() {
  clear();
  nodes_.clear();
  byKey_.clear();
}

QTreeWidgetItem *TreeViewControl::addNode(const QString &relativeKey, const QString &key, const QString &text) {
  // Both refusals come before the item is created, so a failed call leaves no trace in the
  // numbering.
  if (!key.isEmpty() && byKey_.contains(key)) return nullptr;
  QTreeWidgetItem *parent = nullptr;
  if (!relativeKey.isEmpty()) {
    parent = byKey_.value(relativeKey);
    if (!parent) return nullptr;
  }
  auto *item = new QTreeWidgetItem(QStringList{text});
  nodes_.push_back(item);
  // Taken after the push, so the first node gets 1 and sits at nodes_[0].
  item->setData(0, IndexRole, int(nodes_.size()));
  if (!key.isEmpty()) {
    item->setData(0, KeyRole, key);
    byKey_.insert(key, item);
  }
  if (parent) parent->addChild(item);
  else addTopLevelItem(item);
  return item;
}

QTreeWidgetItem *TreeViewControl::node(int index) const {
  return index >= 1 && index <= int(nodes_.size()) ? nodes_[size_t(index - 1)] : nullptr;
}

int TreeViewControl::indexOf(const QTreeWidgetItem *item) const {
  if (!item || item->treeWidget() != this) return 0;
  return item->data(0, IndexRole).toInt();
}

void TreeViewControl::ensureVisible(QTreeWidgetItem *item) {
  if (!item) return;
  for (QTreeWidgetItem *p = item->parent(); p; p = p->parent()) p->setExpanded(true);
  scrollToItem(item);
}

// Climbs from the item, prepending texts, and stops before the root; a null item also gives an
// empty path, which nodeAt resolves to the root.
QStringList TreeViewControl::pathOf(const QTreeWidgetItem *item) const {
  QStringList path;
  const QTreeWidgetItem *root = node(1);
  for (; item && item != root; item = item->parent()) path.prepend(item->text(0));
  return path;
}

QTreeWidgetItem *TreeViewControl::nodeAt(const QStringList &path) const {
  QTreeWidgetItem *item = node(1);
  for (const QString &name : path) {
    QTreeWidgetItem *child = nullptr;
    // The first child with a matching text wins; once a name fails, item stays null through the
    // remaining names.
    for (int i = 0; item && i < item->childCount() && !child; ++i)
      if (item->child(i)->text(0) == name) child = item->child(i);
    item = child;
  }
  return item;
}

}  // namespace toolkit
