#include "frmQuery.h"

frmQuery *frmQuery::showForm() { return nullptr; }
frmQuery *frmQuery::loaded() { return nullptr; }
frmQuery::frmQuery() = default;
frmQuery::~frmQuery() = default;
void frmQuery::ResultQuery(QString &) {}
void frmQuery::CmdSend_Click() {}
void frmQuery::Combo1_Click() {}
