// The tree view in the terms the windows use: nodes numbered 1, 2, 3 ...
// in the order they were added, optional unique keys, a parent by key.
#pragma once

#include <QHash>
#include <QTreeWidget>
#include <vector>

namespace toolkit {

class TreeViewControl : public QTreeWidget {
  Q_OBJECT
public:
  explicit TreeViewControl(QWidget *parent = nullptr);

  // Removes every node; numbering starts again at 1.
  void clearNodes();
  // Adds a node as the last child of the node with `relativeKey` (a
  // top-level node when it is empty), with `key` (none when empty) and
  // `text`. Returns nullptr, adding nothing, when the key is taken or the
  // relative key does not exist.
  QTreeWidgetItem *addNode(const QString &relativeKey, const QString &key, const QString &text);
  bool hasKey(const QString &key) const { return byKey_.contains(key); }

  int nodeCount() const { return int(nodes_.size()); }
  // The node with 1-based insertion index `index`, or nullptr.
  QTreeWidgetItem *node(int index) const;
  // 1-based insertion index of `item`, 0 when it is not a node of this tree.
  int indexOf(const QTreeWidgetItem *item) const;

  // A node named by its texts below the first node (the root): a database
  // node by its name, a table node by its database's and its own. An
  // empty path names the root. pathOf gives the path of `item`; nodeAt the
  // node of `path`, or nullptr when no node has it (any more).
  QStringList pathOf(const QTreeWidgetItem *item) const;
  QTreeWidgetItem *nodeAt(const QStringList &path) const;

  // Expands the node's collapsed ancestors and scrolls it into view.
  void ensureVisible(QTreeWidgetItem *item);

signals:
  // A node was clicked, or chosen with the keyboard.
  void NodeClick(QTreeWidgetItem *node);
  // F5 pressed on the tree (also when no shortcut of the window took it).
  void RefreshRequested();

protected:
  void keyPressEvent(QKeyEvent *event) override;

private:
  std::vector<QTreeWidgetItem *> nodes_;
  QHash<QString, QTreeWidgetItem *> byKey_;
};

}  // namespace toolkit
