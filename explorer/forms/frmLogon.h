// The logon dialog: what it is given is logged on with by the session.
#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

class frmLogon : public QWidget {
  Q_OBJECT
public:
  // Shows the dialog modeless, owned by `owner` (the main window: the
  // dialog stays above it, and it stays usable): loaded afresh when it is
  // not loaded, only brought forward when it is.
  static frmLogon *showForm(QWidget *owner = nullptr);
  // The loaded dialog, or nullptr.
  static frmLogon *loaded();

  QLabel *Label1 = nullptr;
  QLineEdit *txtHost = nullptr;
  QLabel *Label2 = nullptr;
  QLineEdit *txtUser = nullptr;
  QLabel *Label3 = nullptr;
  QLineEdit *txtPasswd = nullptr;
  QPushButton *CmdConnect = nullptr;
  QPushButton *CmdCancel = nullptr;

  void CmdConnect_Click();
  void CmdCancel_Click();

  ~frmLogon() override;

protected:
  void closeEvent(QCloseEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;  // Enter presses Connect, Escape closes

private:
  explicit frmLogon(QWidget *owner);
};

// The deployment setting that fills the password box; empty when unset.
QString DefaultLogonPassword();
