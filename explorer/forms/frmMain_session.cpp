// The main window's "Logon" menu: Connect, which shows the logon dialog;
// Disconnect; and Exit, which ends the program too.
#include <quarvo.h>

#include "forms/frmLogon.h"
#include "forms/frmMain.h"
#include "state/module1.h"
#include "toolkit/toolkit.h"

using namespace Module1;
using toolkit::MsgBox;
using toolkit::MsgButtons;
using toolkit::MsgIcon;

void frmMain::mnuConnect_Click() {
  toolkit::userAction(this, [] { frmLogon::showForm(); });
}

void frmMain::mnuDisconnect_Click() {
  toolkit::userAction(this, [] {
    Q_FreeMe();
    Q_fnClose();
    IsConnected = false;
  });
}

void frmMain::mnuExit_Click() {
  toolkit::userAction(this, [] {
    if (IsConnected) {
      const auto answer = MsgBox(QStringLiteral("You are connected to ") + CurrentHost + QStringLiteral(" !\r") +
                                     QStringLiteral("Are you sure to exit ?"),
                                 MsgButtons::YesNo, MsgIcon::Information);
      if (answer != toolkit::MsgResult::Yes) return;
    }
    Q_FreeMe();
    Q_fnClose();
    toolkit::EndProgram();
  });
}
