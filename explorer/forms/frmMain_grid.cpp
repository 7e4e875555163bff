// The result grid: emptying it, pouring the bridge's current result into it
// under the progress pop-up, and the pop-up for the grid's own long tasks.
#include <QElapsedTimer>
#include <memory>

#include "forms/frmMain.h"
#include "forms/frmPercent.h"
#include "state/module1.h"
#include "state/session.h"
#include "toolkit/listview.h"
#include "toolkit/toolkit.h"

using namespace Module1;

namespace {

// How long a fill waits for its pop-up to be shown before it goes on.
constexpr int PopupExposeLimitMs = 300;

// Says once a run why the pop-up has no progress bar; the fill goes on.
void reportMissingProgressBar(const frmPercent &popup) {
  static bool reported = false;
  if (popup.hasProgressBar() || reported) return;
  reported = true;
  toolkit::MsgBox(popup.creationFailure(), toolkit::MsgButtons::OK, toolkit::MsgIcon::Critical);
}

// The progress pop-up of a fill or a long task, shown. Until the window
// system has exposed it, Qt drops its repaints: without the wait the work
// that follows would keep it blank. Input and timers wait meanwhile; a
// close request of the window system, or an action held back, waits too
// while the work is busy.
std::unique_ptr<frmPercent> showProgressPopup(frmMain *owner) {
  auto popup = std::make_unique<frmPercent>(owner);
  reportMissingProgressBar(*popup);
  popup->show();
  toolkit::WaitUntilExposed(popup.get(), PopupExposeLimitMs);
  return popup;
}

}  // namespace

void frmMain::ClearGrid() {
  ListView->clearColumnHeaders();
  ListView->clearItems();
  fillSeconds_ = serverSeconds_ = -1;
  showGridStatus();
}

void frmMain::LoadGrid(int32_t rows, int32_t columns, int cellWidth) {
  // The passes of pending events below may run any handler: the user's
  // actions wait until the fill is over.
  const toolkit::BusyScope busy;
  QElapsedTimer fill;
  fill.start();

  Session &session = Session::instance();
  for (const QString &header : session.columnNames(columns))
    ListView->addColumnHeader(header, ListView->widthTwips() / 8.0f);

  ListView->setView(toolkit::ListViewControl::Report);
  ListView->setFullRowSelect(true);
  ListView->setGridLines(true);

  toolkit::DoEvents();

  auto popup = showProgressPopup(this);
  session.readResultInto(*ListView->model(), rows, columns, cellWidth,
                         [&](int32_t r) { popup->setPercent(frmPercent::percentLoaded(r, rows)); });
  popup.reset();
  serverSeconds_ = session.lastSendSeconds();
  fillSeconds_ = double(fill.nsecsElapsed()) / 1e9;
  showGridStatus();
}

void frmMain::ReportResultTooLarge(int32_t read, int32_t rows) {
  const QString what = rows < 0 ? QStringLiteral("The result did not fit in memory: none of its rows were read.")
                                : QStringLiteral("The result did not fit in memory: %L1 of its %L2 rows were read.")
                                      .arg(read)
                                      .arg(rows);
  toolkit::MsgBox(what, toolkit::MsgButtons::OK, toolkit::MsgIcon::Critical);
}

void frmMain::showStatementResult(int32_t rows, int32_t columns, int cellWidth) {
  ClearGrid();
  if (!TrimSpaces(CurrentHost).isEmpty()) LoadGrid(rows, columns, cellWidth);
}

void frmMain::ListView_LongTaskStarted() {
  taskPopup_.reset();
  taskPopup_ = showProgressPopup(this);
}

void frmMain::ListView_LongTaskProgress(int percent) {
  if (taskPopup_) taskPopup_->setPercent(int16_t(percent));
}

void frmMain::ListView_LongTaskFinished() { taskPopup_.reset(); }
