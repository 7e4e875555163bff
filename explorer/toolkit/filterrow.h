// The grid's filter row: a box under each column's header (FilterHeader,
// the report view's header) and a bar with the box for any column, how
// many rows are shown and a close button (FilterRow). The boxes are read
// by the grid engine's filter (gridfilter.h): after a pause in typing, or
// at once on Enter.
#pragma once

#include <QHeaderView>
#include <QTimer>
#include <QWidget>
#include <vector>

#include "grid/gridfilter.h"

class QLabel;
class QLineEdit;

namespace toolkit {

class GridModel;

// A header with room under its sections for a box each, which follow the
// sections as they are resized and as the view scrolls.
class FilterHeader : public QHeaderView {
  Q_OBJECT
public:
  explicit FilterHeader(QWidget *parent = nullptr);
  // The boxes under sections 0, 1, …; none: no room under the sections.
  void setBoxes(const std::vector<QLineEdit *> &boxes);
  QSize sizeHint() const override;
  // Puts the boxes under their sections.
  void placeBoxes();

protected:
  void updateGeometries() override;

private:
  int boxHeight() const;
  std::vector<QLineEdit *> boxes_;
};

class FilterRow : public QWidget {
  Q_OBJECT
public:
  // How long typing pauses before the boxes are applied.
  static constexpr int PauseMs = 300;

  FilterRow(GridModel &model, FilterHeader *header, QWidget *parent = nullptr);

  bool isOpen() const { return isVisible(); }
  // Shows the row with a box for each of the model's columns (kept when
  // open) and puts the focus in the box of `column` (AnyColumn, or a column
  // without a box: the box for any column).
  void open(int column);
  // Empties the boxes and hides the row; every row is shown again.
  void close();
  // Fills the box of `column` with `text` and applies the boxes at once.
  void setCondition(int column, const QString &text);
  // Reads the boxes and shows the rows that meet them; marks a box whose
  // condition does not read (a style of its own, the reason in its tooltip).
  void apply();

  // The box of a column (AnyColumn: the one for any column); nullptr when
  // there is none.
  QLineEdit *box(int column) const;
  // "N of M rows".
  QString countText() const;
  // The box after (or before) `box` in the columns' order on screen, the
  // box for any column last, round again from the end.
  QLineEdit *nextBox(QLineEdit *box, bool backward) const;

signals:
  // The user's requests, which the grid runs through the gate: apply the
  // boxes (a pause in typing, Enter), close the row (Escape, the close
  // button), move the focus to another box (Tab, Shift+Tab).
  void applyRequested();
  void closeRequested();
  void focusRequested(QLineEdit *box);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  QLineEdit *makeBox(int column);
  void showCount();
  void mark(QLineEdit *box, const QString &problem);

  GridModel &model_;
  FilterHeader *header_;
  GridFilter filter_;
  std::vector<QLineEdit *> columnBoxes_;
  QLineEdit *anyBox_;
  QLabel *count_;
  QTimer pause_;
};

}  // namespace toolkit
