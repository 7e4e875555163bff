// The grid's find bar: a line for the text, a status, a close button. It
// asks for the next or the previous match; the grid finds them.
#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;

namespace toolkit {

class FindBar : public QWidget {
  Q_OBJECT
public:
  explicit FindBar(QWidget *parent = nullptr);

  QString text() const;
  // Shows the bar with its text selected, ready to type over.
  void open();
  // What the last search found: "" or "no match".
  void setStatus(const QString &status);
  QString status() const;
  QLineEdit *lineEdit() const { return edit_; }

signals:
  // Enter asks for the next match, Shift+Enter for the previous; the grid
  // adds F3 and Shift+F3.
  void findNext();
  void findPrevious();
  // Escape or the close button: the grid hides the bar.
  void closeRequested();

protected:
  void keyPressEvent(QKeyEvent *event) override;

private:
  QLineEdit *edit_;
  QLabel *status_;
};

}  // namespace toolkit
