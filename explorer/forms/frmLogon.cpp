#include "frmLogon.h"

#include "frmMain.h"

frmLogon *frmLogon::showForm() { return nullptr; }
frmLogon *frmLogon::loaded() { return nullptr; }
frmLogon::frmLogon() = default;
frmLogon::~frmLogon() = default;
void frmLogon::CmdConnect_Click() {}
void frmLogon::CmdCancel_Click() {}
QString DefaultLogonPassword() { return {}; }
void frmMain::mnuDisconnect_Click() {}
void frmMain::mnuExit_Click() {}
