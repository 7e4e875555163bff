#include "forms/frmMain.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QLocale>
#include <QMenuBar>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QTime>
#include <QTimer>
#include <cmath>

#include "forms/frmPercent.h"
#include "forms/frmQuery.h"
#include "forms/structureview.h"
#include "state/module1.h"
#include "state/session.h"
#include "toolkit/listview.h"
#include "toolkit/toolkit.h"
#include "toolkit/treeview.h"

using namespace toolkit;

namespace {

frmMain *theMain = nullptr;
const QString Settings = QStringLiteral("Settings");

// The status bar: "Status", then the date and the time, which the bar
// keeps current by itself.
class StatusBar : public QStatusBar {
public:
  explicit StatusBar(QWidget *parent) : QStatusBar(parent) {
    setAutoFillBackground(true);  // opaque: its clock's repaints stay its own
    const int minWidth = twipsToPixels(1440);
    for (QLabel *&panel : panels_) {
      panel = new QLabel(this);
      panel->setMinimumWidth(minWidth);
    }
    panels_[0]->setText(QStringLiteral("Status"));
    addWidget(panels_[0], 1);
    addPermanentWidget(panels_[1]);
    addPermanentWidget(panels_[2]);
    tick();
    connect(&clock_, &QTimer::timeout, this, [this] { tick(); });
    clock_.start(1000);
  }

  QLabel *panel(int i) const { return panels_[i]; }

private:
  void tick() {
    const QLocale locale;
    panels_[1]->setText(locale.toString(QDate::currentDate(), QLocale::ShortFormat));
    panels_[2]->setText(locale.toString(QTime::currentTime(), QLocale::ShortFormat));
  }

  QLabel *panels_[3];
  QTimer clock_;
};

}  // namespace

// The current node's table (when it is a table node) shown by `show`, as
// a user action: the node is looked at when the action runs.
void frmMain::Tree_ShowTable(void (*show)(QWidget *, const QString &, const QString &)) {
  toolkit::userAction(this, [this, show] {
    const QTreeWidgetItem *node = Tree->currentItem();
    if (!node || !node->parent() || !node->parent()->parent()) return;
    if (!Session::instance().isConnected()) return;
    show(this, node->parent()->text(0), node->text(0));
  });
}

QString frmMain::statusText() const { return static_cast<StatusBar *>(sbStatusBar)->panel(0)->text(); }

void frmMain::showGridStatus() {
  QLabel *panel = static_cast<StatusBar *>(sbStatusBar)->panel(0);
  const toolkit::GridModel *grid = ListView->model();
  if (fillSeconds_ < 0 || grid->columnCount() == 0) return panel->setText(QStringLiteral("Status"));
  QString rows = QStringLiteral("%1 rows").arg(grid->storedRowCount());
  if (grid->filtered()) rows += QStringLiteral(" (%1 shown)").arg(grid->rowCount());
  panel->setText(QStringLiteral("%1, %2 columns; server %3 s, fill %4 s")
                     .arg(rows)
                     .arg(grid->columnCount())
                     .arg(serverSeconds_, 0, 'f', 3)
                     .arg(fillSeconds_, 0, 'f', 3));
}

namespace {

// The menu bar's keys as on the desktops of this platform: Alt pressed and
// released alone moves the focus to the menu bar, its first title marked;
// the arrows and Enter go on from there. The title that has the keyboard's
// focus is drawn as the open one is (some styles draw no mark for it).
class MenuBarKeysStyle : public QProxyStyle {
public:
  int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                QStyleHintReturn *returnData) const override {
    if (hint == SH_MenuBar_AltKeyNavigation) return true;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
  void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                   const QWidget *widget) const override {
    if (element == CE_MenuBarItem && widget && widget->hasFocus() && (option->state & State_Selected)) {
      if (const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option)) {
        QStyleOptionMenuItem marked = *item;
        marked.state |= State_Sunken;
        return QProxyStyle::drawControl(element, &marked, painter, widget);
      }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
  }
};

QWidget *opaque(QWidget *w) {
  w->setAutoFillBackground(true);
  return w;
}

}  // namespace

frmMain *frmMain::instance() { return theMain; }

frmMain::frmMain(QWidget *parent) : QMainWindow(parent) {
  theMain = this;
  setWindowTitle(QStringLiteral("Project1"));

  // Menus. The menu bar is opaque so that its hover repaints are not
  // repaints of the window.
  // Alt alone moves the focus to it (MenuBarKeysStyle): the bar takes
  // its style before it joins the window, where it looks at that hint.
  auto *bar = new QMenuBar;
  auto *menuKeys = new MenuBarKeysStyle;
  menuKeys->setParent(bar);
  bar->setStyle(menuKeys);
  setMenuBar(bar);
  opaque(menuBar());
  mnumnuLogon = menuBar()->addMenu(QStringLiteral("Logon"));
  mnumnuLogonmnuConnect = mnumnuLogon->addAction(QStringLiteral("Connect"));
  mnuDisconnect = mnumnuLogon->addAction(QStringLiteral("Disconnect"));
  mnuExit = mnumnuLogon->addAction(QStringLiteral("Exit"));
  mnuQuery = menuBar()->addMenu(QStringLiteral("Querys"));
  mnuSndQuery = mnuQuery->addAction(QStringLiteral("Send Query"));
  mnuSndQuery->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  connect(mnumnuLogonmnuConnect, &QAction::triggered, this, &frmMain::mnuConnect_Click);
  connect(mnuDisconnect, &QAction::triggered, this, &frmMain::mnuDisconnect_Click);
  connect(mnuExit, &QAction::triggered, this, &frmMain::mnuExit_Click);
  connect(mnuSndQuery, &QAction::triggered, this, &frmMain::mnuSndQuery_Click);
  // F10 anywhere in the window opens the menu bar's first menu, as the
  // desktops' own programs do; Down then marks its first item, Enter
  // chooses it.
  auto *f10 = new QShortcut(QKeySequence(Qt::Key_F10), this);
  connect(f10, &QShortcut::activated, this, [this] {
    userAction(this, [this] {
      if (!QApplication::activePopupWidget()) menuBar()->setActiveAction(mnumnuLogon->menuAction());
    });
  });

  // The client area below the menu bar. Its own background is the
  // window's surface; the controls on it are opaque (see frmMain.h).
  auto *client = new QWidget(this);
  setCentralWidget(client);

  picTitles = opaque(new QWidget(client));
  for (int i = 0; i < 2; ++i) {
    lblTitle[i] = new QLabel(i == 0 ? QStringLiteral(" TreeView:") : QStringLiteral(" ListView:"), picTitles);
    lblTitle[i]->setFrameStyle(QFrame::Box | QFrame::Plain);
    lblTitle[i]->setLineWidth(1);
  }
  Tree = new toolkit::TreeViewControl(client);
  opaque(Tree);
  connect(Tree, &toolkit::TreeViewControl::NodeClick, this, &frmMain::Tree_NodeClick);
  mnuRefreshTree = new QAction(QStringLiteral("Refresh"), Tree);
  mnuRefreshTree->setShortcut(QKeySequence(Qt::Key_F5));
  mnuRefreshTree->setShortcutContext(Qt::WidgetShortcut);
  Tree->addAction(mnuRefreshTree);
  Tree->setContextMenuPolicy(Qt::ActionsContextMenu);
  connect(mnuRefreshTree, &QAction::triggered, this, &frmMain::Tree_Refresh);
  connect(Tree, &toolkit::TreeViewControl::RefreshRequested, this, &frmMain::Tree_Refresh);
  mnuReconnect = new QAction(QStringLiteral("Reconnect"), Tree);
  mnuReconnect->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
  mnuReconnect->setShortcutContext(Qt::WindowShortcut);  // anywhere in the main window
  Tree->addAction(mnuReconnect);
  connect(mnuReconnect, &QAction::triggered, this, &frmMain::mnuReconnect_Click);
  // A table's own structure, from its node in the tree.
  auto *structureSeparator = new QAction(Tree);
  structureSeparator->setSeparator(true);
  Tree->addAction(structureSeparator);
  mnuShowStructure = new QAction(QStringLiteral("Show structure"), Tree);
  mnuShowCreateTable = new QAction(QStringLiteral("Show CREATE TABLE"), Tree);
  for (QAction *a : {mnuShowStructure, mnuShowCreateTable}) {
    a->setEnabled(false);
    Tree->addAction(a);
  }
  connect(Tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *node) {
    const bool table = node && node->parent() && node->parent()->parent();
    mnuShowStructure->setEnabled(table);
    mnuShowCreateTable->setEnabled(table);
  });
  connect(mnuShowStructure, &QAction::triggered, this, [this] { Tree_ShowTable(ShowStructure); });
  connect(mnuShowCreateTable, &QAction::triggered, this, [this] { Tree_ShowTable(ShowCreateTable); });

  imgSplitter = new QWidget(client);  // transparent: it shows the window's surface
  imgSplitter->setCursor(Qt::SizeHorCursor);
  imgSplitter->setMouseTracking(true);
  imgSplitter->installEventFilter(this);

  ListView = new toolkit::ListViewControl(client);
  ListView->setFindShortcutContext(Qt::WindowShortcut);  // Ctrl+F from anywhere in the window
  // A filter's change of the rows shown is told in the status bar.
  connect(ListView->model(), &QAbstractItemModel::layoutChanged, this, &frmMain::showGridStatus);
  connect(ListView->model(), &QAbstractItemModel::modelReset, this, &frmMain::showGridStatus);
  connect(ListView->model(), &QAbstractItemModel::rowsInserted, this, &frmMain::showGridStatus);
  connect(ListView->model(), &QAbstractItemModel::rowsRemoved, this, &frmMain::showGridStatus);

  // A display mode chosen in the grid's View menu is stored at once: the
  // next repaint of the window applies the stored mode, and keeps it.
  connect(ListView, &toolkit::ListViewControl::viewModeChosen, this,
          [](int mode) { SaveSetting(Settings, QStringLiteral("ViewMode"), QString::number(mode)); });
  connect(ListView, &toolkit::ListViewControl::longTaskStarted, this, &frmMain::ListView_LongTaskStarted);
  connect(ListView, &toolkit::ListViewControl::longTaskProgress, this, &frmMain::ListView_LongTaskProgress);
  connect(ListView, &toolkit::ListViewControl::longTaskFinished, this, &frmMain::ListView_LongTaskFinished);

  picSplitter = opaque(new QWidget(client));
  QPalette grey = picSplitter->palette();
  grey.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
  picSplitter->setPalette(grey);
  picSplitter->hide();

  List1 = new QListWidget(client);
  List1->hide();

  sbStatusBar = new StatusBar(this);
  setStatusBar(sbStatusBar);

  // Design geometry. The tree, the splitter and the list view start at the
  // title strip's bottom (300), so that they end at the status bar's top.
  resize(twipsToPixels(6585), twipsToPixels(5715));
  moveTw(picTitles, 0, 0, 6585, 300);
  moveTw(lblTitle[0], 0, 15, 2535, 270);
  moveTw(lblTitle[1], 2850, 15, 3210, 270);
  moveTw(Tree, 0, 300, 2535, 4800);
  moveTw(imgSplitter, 2625, 300, 150, 4785);
  moveTw(picSplitter, 6300, 675, 72, 4800);
  moveTw(ListView, 2880, 300, 3210, 4800);
  moveTw(List1, 5775, 150, 840, 450);

  // The window has no minimum size of its own: the layout code enforces
  // the minimum width, and panels that do not fit are cut off.
  layout()->setSizeConstraint(QLayout::SetNoConstraint);

  // What the session and the dialogs tell, shown here.
  Session &session = Session::instance();
  connect(&session, &Session::linkLost, this, &frmMain::markLinkLost);
  connect(&session, &Session::loggedOn, this, &frmMain::ReadDatabases);
  connect(&session, &Session::statementGaveResult, this, &frmMain::showStatementResult);
  connect(&session, &Session::resultDidNotFit, this, &frmMain::ReportResultTooLarge);

  registerLoadedWindow(this);
  Form_Load();
}

frmMain::~frmMain() {
  if (theMain == this) theMain = nullptr;
}

void frmMain::Form_Load() {
  // A stored value that is not a number, or lies beyond any screen, counts
  // as missing.
  auto placement = [](const char *key, float fallback) {
    const float v = strictToFloat(GetSetting(Settings, QString::fromLatin1(key), floatToText(fallback)), fallback);
    return std::fabs(v) <= MaxTwips ? v : fallback;
  };
  float left = placement("MainLeft", 1000);
  float top = placement("MainTop", 1000);
  const float width = placement("MainWidth", 6500);
  const float height = placement("MainHeight", 6500);

  // A placement that no screen shows any more (a monitor since unplugged)
  // moves onto the primary screen, keeping its size.
  const QRect wanted(twipsToPixels(left), twipsToPixels(top), std::max(1, twipsToPixels(width)),
                     std::max(1, twipsToPixels(height)));
  bool onScreen = false;
  for (const QScreen *s : QGuiApplication::screens()) onScreen |= s->geometry().intersects(wanted);
  if (!onScreen && QGuiApplication::primaryScreen()) {
    const QRect home = QGuiApplication::primaryScreen()->availableGeometry();
    left = pixelsToTwips(home.x());
    top = pixelsToTwips(home.y());
  }

  // A size the window refuses (a negative one) leaves the design size.
  runSkippingFailures({[&] { setLeftTw(this, left); }, [&] { setTopTw(this, top); }, [&] { setWidthTw(this, width); },
                       [&] { setHeightTw(this, height); }});
  loadWidth_ = width;
  loadHeight_ = height;
}

void frmMain::paintEvent(QPaintEvent *event) {
  QMainWindow::paintEvent(event);
  applyStoredViewMode();
}

void frmMain::applyStoredViewMode() {
  ListView->setView(lenientToInt(GetSetting(Settings, QStringLiteral("ViewMode"), QStringLiteral("0"))));
}

void frmMain::closeEvent(QCloseEvent *event) {
  // A close through the frame is a user action: it runs through the gate,
  // never while another action, whose dialog it would unload, runs.
  if (holdBackClose(this, event)) return;
  if (!programEnding()) {
    Form_Unload();
    // The server sees the client quit, as after Exit.
    Session::instance().disconnect();
  }
  event->accept();
}

void frmMain::Form_Unload() {
  // The other windows go first, the last opened first.
  const int n = loadedWindowCount() - 1;
  for (int i = n; i >= 1; --i)
    if (QWidget *w = loadedWindow(i)) unloadWindow(w);

  if (!isMinimized()) {
    SaveSetting(Settings, QStringLiteral("MainLeft"), floatToText(outerLeft()));
    SaveSetting(Settings, QStringLiteral("MainTop"), floatToText(outerTop()));
    SaveSetting(Settings, QStringLiteral("MainWidth"), floatToText(outerWidth()));
    SaveSetting(Settings, QStringLiteral("MainHeight"), floatToText(outerHeight()));
  }
  SaveSetting(Settings, QStringLiteral("ViewMode"), QString::number(ListView->View()));
}

void frmMain::mnuSndQuery_Click() {
  userAction(this, [this] { frmQuery::showForm(this); });
}
