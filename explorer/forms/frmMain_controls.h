// The main window's controls, for the tests and the benchmarks, which
// drive and inspect them as a user would. The program's own code reaches
// the main window through its public operations only; nothing of
// the program includes this header.
#pragma once

#include "forms/frmMain.h"

struct frmMainControls {
  explicit frmMainControls(const frmMain &w)
      : mnumnuLogon(w.mnumnuLogon),
        mnumnuLogonmnuConnect(w.mnumnuLogonmnuConnect),
        mnuDisconnect(w.mnuDisconnect),
        mnuExit(w.mnuExit),
        mnuQuery(w.mnuQuery),
        mnuSndQuery(w.mnuSndQuery),
        mnuRefreshTree(w.mnuRefreshTree),
        mnuShowStructure(w.mnuShowStructure),
        mnuShowCreateTable(w.mnuShowCreateTable),
        mnuReconnect(w.mnuReconnect),
        picTitles(w.picTitles),
        lblTitle(w.lblTitle),
        Tree(w.Tree),
        imgSplitter(w.imgSplitter),
        picSplitter(w.picSplitter),
        ListView(w.ListView),
        sbStatusBar(w.sbStatusBar),
        List1(w.List1) {}

  // The window's own pointers, read where they are.
  QMenu *const &mnumnuLogon;
  QAction *const &mnumnuLogonmnuConnect;
  QAction *const &mnuDisconnect;
  QAction *const &mnuExit;
  QMenu *const &mnuQuery;
  QAction *const &mnuSndQuery;
  QAction *const &mnuRefreshTree;
  QAction *const &mnuShowStructure;
  QAction *const &mnuShowCreateTable;
  QAction *const &mnuReconnect;
  QWidget *const &picTitles;
  QLabel *const (&lblTitle)[2];
  toolkit::TreeViewControl *const &Tree;
  QWidget *const &imgSplitter;
  QWidget *const &picSplitter;
  toolkit::ListViewControl *const &ListView;
  QStatusBar *const &sbStatusBar;
  QListWidget *const &List1;
};

inline frmMainControls controls(const frmMain &w) { return frmMainControls(w); }
