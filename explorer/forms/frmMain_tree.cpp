#include "frmMain.h"

void frmMain::LoadTree(const int32_t &, const int32_t &) {}
void frmMain::LoadTables(const QString &, const QString &, const QString &) {}
