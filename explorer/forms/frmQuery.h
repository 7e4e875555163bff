// The query dialog: sends any statement and keeps a history of the
// accepted ones.
#pragma once

#include <QWidget>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

class frmQuery : public QWidget {
  Q_OBJECT
public:
  // Shows the dialog modeless, owned by `owner` (the main window, which it
  // stays above): created when it is not loaded, otherwise shown again
  // with its history.
  static frmQuery *showForm(QWidget *owner = nullptr);
  static frmQuery *loaded();

  QLineEdit *txtQuery = nullptr;
  QPushButton *CmdSend = nullptr;
  QGroupBox *Frame1 = nullptr;
  QComboBox *Combo1 = nullptr;

  void ResultQuery(QString &MQuery);
  void CmdSend_Click();
  void Combo1_Click();

  ~frmQuery() override;

protected:
  void closeEvent(QCloseEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;  // Escape closes

private:
  explicit frmQuery(QWidget *owner);
  // Sends `statement` through ResultQuery, then empties the query box.
  void Send(QString statement);
};
