// The main window's "Logon" menu: Connect, which shows the logon dialog;
// Disconnect; and Exit, which ends the program too. The connection itself
// is the session's (state/session.h).
#include "forms/frmLogon.h"
#include "forms/frmMain.h"
#include "state/module1.h"
#include "state/session.h"
#include "toolkit/toolkit.h"

using namespace Module1;
using toolkit::MsgBox;
using toolkit::MsgButtons;
using toolkit::MsgIcon;

void frmMain::mnuConnect_Click() {
  toolkit::userAction(this, [this] { frmLogon::showForm(this); });
}

void frmMain::mnuDisconnect_Click() {
  toolkit::userAction(this, [this] {
    Session::instance().disconnect();
    markDisconnected();
  });
}

void frmMain::mnuReconnect_Click() {
  toolkit::userAction(this, [this] { Reconnect(); });
}

void frmMain::Reconnect() {
  Session &session = Session::instance();
  if (!session.canReconnect()) return;  // not logged on
  if (!session.reconnect()) {
    if (session.logonGivenUp()) {
      MsgBox(session.logonGivenUpText(), MsgButtons::OK, MsgIcon::Information);
      return;
    }
    MsgBox(QStringLiteral("ERROR: You can't connect to ") + toolkit::BoxEcho(TrimSpaces(session.host())), MsgButtons::OK,
           MsgIcon::Critical, QStringLiteral("FSsss!Nu merge ..."), session.serverMessage());
    return;
  }
  clearLinkMark();
  readTreeKeepingState();
}

void frmMain::mnuExit_Click() {
  toolkit::userAction(this, [] {
    Session &session = Session::instance();
    if (session.isConnected()) {
      const auto answer = MsgBox(QStringLiteral("You are connected to ") + toolkit::BoxEcho(session.host()) + QStringLiteral(" !\r") +
                                     QStringLiteral("Are you sure to exit ?"),
                                 MsgButtons::YesNo, MsgIcon::Information);
      if (answer != toolkit::MsgResult::Yes) return;
    }
    session.closeForExit();
    toolkit::EndProgram();
  });
}
