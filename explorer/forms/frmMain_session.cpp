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
  toolkit::userAction(this, [this] {
    Q_FreeMe();
    Q_fnClose();
    IsConnected = false;
    // With no logon kept, a later Reconnect returns at its first test.
    LastLogon.clear();
    clearLinkMark();
  });
}

void frmMain::mnuReconnect_Click() {
  toolkit::userAction(this, [this] { Reconnect(); });
}

// Logs on again with the kept logon and rereads the tree. The old link is closed first, so a
// failed attempt leaves none open.
void frmMain::Reconnect() {
  if (!LastLogon.kept()) return;  // not logged on
  Q_FreeMe();
  Q_fnClose();
  CurrentHost = LastLogon.host;
  // The bridge and the error message get the trimmed name; CurrentHost keeps the host as it was
  // kept.
  const QString host = TrimSpaces(CurrentHost);
  ConnectResult = Q_fnConecteaza(BridgeCopy(host).constData(), LastLogon.user.constData(),
                                 LastLogon.password.constData(), 0);
  IsConnected = ConnectResult != 0;
  if (!IsConnected) {
    MsgBox(QStringLiteral("ERROR: You can't connect to ") + host, MsgButtons::OK, MsgIcon::Critical,
           QStringLiteral("FSsss!Nu merge ..."), ServerMessage());
    // LastLogon is still kept here, so Reconnect can be tried again, and a lost-link mark stays on
    // the root.
    return;
  }
  // Must precede the reading: a refusal there marks the root anew through NoteRefusal, and
  // clearing afterwards would wipe that mark.
  clearLinkMark();
  readTreeKeepingState();
}

void frmMain::mnuExit_Click() {
  toolkit::userAction(this, [] {
    if (IsConnected) {
      const auto answer = MsgBox(QStringLiteral("You are connected to ") + CurrentHost + QStringLiteral(" !\r") +
                                     QStringLiteral("Are you sure to exit ?"),
                                 MsgButtons::YesNo, MsgIcon::Information);
      // Any answer but Yes leaves the link and the kept logon untouched.
      if (answer != toolkit::MsgResult::Yes) return;
    }
    Q_FreeMe();
    Q_fnClose();
    LastLogon.clear();
    toolkit::EndProgram();
  });
}
