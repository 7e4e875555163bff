#include "frmMain.h"

void frmMain::ClearGrid() {}
void frmMain::LoadGrid(int32_t, int32_t, int) {}
bool frmMain::isFilling() { return false; }
void frmMain::Tree_NodeClick(QTreeWidgetItem *) {}
