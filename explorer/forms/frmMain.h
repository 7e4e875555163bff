// The main window: menus, the database tree, the result grid, the title
// strip, the splitter and the status bar. Its placement and the grid's
// display mode are kept in the settings store between runs.
#pragma once

#include <QMainWindow>
#include <cstdint>
#include <memory>

class QLabel;
class frmPercent;
class QListWidget;
class QMenu;
class QAction;
class QStatusBar;
class QTreeWidgetItem;

namespace toolkit {
class ListViewControl;
class TreeViewControl;
}  // namespace toolkit

// Every repaint of the window's own surface re-applies the stored view
// mode to the grid (applyStoredViewMode, from paintEvent). So every widget
// on the window is opaque (autoFillBackground): the menu bar, the title
// strip, the tree, the grid, the grey drag bar and the status bar paint
// their own backgrounds, and their repaints (a hover, the clock, a fill)
// stay theirs; List1 is never shown. The one transparent widget is
// imgSplitter, which shows the window's surface between the tree and the
// grid. A new transparent widget makes each of its repaints one of the
// window's, and with it a re-read of the stored view mode: make it opaque
// (opaque() in frmMain.cpp) unless that is what is meant.
class frmMain : public QMainWindow {
  Q_OBJECT
public:
  explicit frmMain(QWidget *parent = nullptr);
  ~frmMain() override;

  // The one main window of the program (nullptr before it is created).
  static frmMain *instance();

private:
  // ---- Controls ----------------------------------------------------------
  // The window's own; the tests and the benchmarks read them through
  // frmMainControls (frmMain_controls.h).
  friend struct frmMainControls;
  QMenu *mnumnuLogon = nullptr;
  QAction *mnumnuLogonmnuConnect = nullptr;
  QAction *mnuDisconnect = nullptr;
  QAction *mnuExit = nullptr;
  QMenu *mnuQuery = nullptr;
  QAction *mnuSndQuery = nullptr;
  QAction *mnuRefreshTree = nullptr;  // the tree's context menu and F5
  // The tree's context menu on a table node (forms/structureview.h).
  QAction *mnuShowStructure = nullptr;
  QAction *mnuShowCreateTable = nullptr;
  QAction *mnuReconnect = nullptr;    // the tree's context menu and Ctrl+R
  QWidget *picTitles = nullptr;
  QLabel *lblTitle[2] = {nullptr, nullptr};
  toolkit::TreeViewControl *Tree = nullptr;
  QWidget *imgSplitter = nullptr;
  QWidget *picSplitter = nullptr;
  toolkit::ListViewControl *ListView = nullptr;
  QStatusBar *sbStatusBar = nullptr;
  QListWidget *List1 = nullptr;  // key list of the database nodes, never shown

public:
  // ---- Layout (frmMain_layout.cpp) --------------------------------------
  // Clamps the splitter position `x` (twips) into its range and lays out
  // the controls for it.
  void SizeControls(float &x);
  // Geometry of the window in twips: outer (frame included) and inner.
  float outerLeft() const;
  float outerTop() const;
  float outerWidth() const;
  float outerHeight() const;
  float innerHeight() const;

  // ---- Database tree (frmMain_tree.cpp) ---------------------------------
  // Sends "show databases;" and loads the tree from its result; a refusal
  // or a broken link is told in a message box. Logon and refresh.
  void ReadDatabases();
  // Reads the databases and their tables again (F5 on the tree, or
  // "Refresh" in its context menu), keeping the expanded nodes expanded and
  // the selected node selected where their names still exist.
  void Tree_Refresh();
  void LoadTree(const int32_t &NrR, const int32_t &NrC);
  // True while the tree's root node is marked: the session found the link
  // gone after a refusal (its own look, and a tooltip with the reason and
  // Ctrl+R). A new tree, Reconnect and Disconnect clear it.
  bool linkMarkedLost() const;
  // After Disconnect the root node is marked as not connected: a look of
  // its own (struck out and greyed, no warning sign) and a tooltip that
  // says so and that Logon > Connect logs on. The next logon's new tree
  // goes without it.
  bool markedDisconnected() const;
  void LoadTables(const QString &Operator, const QString &Grupa, const QString &Root);

  // ---- Result grid (frmMain_grid.cpp) -----------------------------------
  void ClearGrid();
  // Pours the session's current result into the grid under the progress
  // pop-up (the loop itself: PourResult, state/gridfill.h). `cellWidth` is
  // the width of the cell buffer.
  void LoadGrid(int32_t rows, int32_t columns, int cellWidth);
  // Tells that a result did not fit in memory and how many of its rows
  // were read (`rows` -1: the client library refused it, none read).
  // Shown once the result is released, so that the box has room.
  static void ReportResultTooLarge(int32_t read, int32_t rows);
  // A long task of the grid (a save) shows its progress in the pop-up.
  void ListView_LongTaskStarted();
  void ListView_LongTaskProgress(int percent);
  void ListView_LongTaskFinished();
  // The status bar's first panel after a fill: the rows and columns the
  // grid holds (and how many a filter shows), how long the server and the
  // fill took; "Status" again when the grid is emptied.
  void showGridStatus();
  void Tree_ShowTable(void (*show)(QWidget *, const QString &, const QString &));
  QString statusText() const;

  // ---- Handlers ------------------------------------------------------------
  void mnuConnect_Click();                     // frmMain_session.cpp
  void mnuDisconnect_Click();                  // frmMain_session.cpp
  // Ctrl+R, or "Reconnect" in the tree's menu: closes the connection held
  // and logs on again with the last accepted logon's host, user and
  // password, then reads the tree again as F5 does. Nothing while not
  // logged on (never, or disconnected since); a refusal shows the logon's
  // own box with the server's reason.
  void mnuReconnect_Click();                   // frmMain_session.cpp
  void mnuExit_Click();                        // frmMain_session.cpp
  void mnuSndQuery_Click();                    // frmMain.cpp
  void Tree_NodeClick(QTreeWidgetItem *node);  // frmMain_browser.cpp (table browser)

protected:
  void paintEvent(QPaintEvent *event) override;                // applyStoredViewMode()
  void resizeEvent(QResizeEvent *event) override;              // frmMain_layout.cpp
  void changeEvent(QEvent *event) override;                    // frmMain_layout.cpp: state changes resize too
  void showEvent(QShowEvent *event) override;                  // frmMain_layout.cpp: the frame becomes known,
  void moveEvent(QMoveEvent *event) override;                  // at the show or at the window manager's move
  void closeEvent(QCloseEvent *event) override;                // Unload
  bool eventFilter(QObject *watched, QEvent *event) override;  // splitter mouse events

private:
  // Reads the databases and tables again, keeping what was expanded and
  // selected (the refresh's and the reconnect's reread).
  void readTreeKeepingState();
  // The session's linkLost: the root node marked with the reason.
  void markLinkLost(const QString &reason);
  void clearLinkMark();  // either mark of the root
  void markDisconnected();
  // The session's statementGaveResult: the query dialog's result shown.
  void showStatementResult(int32_t rows, int32_t columns, int cellWidth);
  void Reconnect();
  // Sets the grid's display mode to the one in the settings store, read
  // leniently (a number's leading part; out of range is clamped).
  void applyStoredViewMode();
  void Form_Load();
  void Form_Unload();
  void Form_Resize();
  void imgSplitter_MouseDown();
  void imgSplitter_MouseMove(float x);
  void imgSplitter_MouseUp();

  bool SplitterMoving = false;
  double serverSeconds_ = -1, fillSeconds_ = -1;  // of the grid's last fill; -1: none shown
  // Outer size asked for at load, applied again once the frame is known.
  void fitLoadSizeToFrame();
  float loadWidth_ = 0, loadHeight_ = 0;
  bool framePending_ = true;
  std::unique_ptr<frmPercent> taskPopup_;  // while a long task of the grid runs
};
