// frmMain's layout: the minimum width, the fitting of the controls to the
// window (the numbers: mainlayout::plan) and the splitter between the tree
// and the list view. Every step runs with failures skipped: a size that a
// control or a minimized window refuses leaves that control as it was.
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QStatusBar>
#include <cmath>

#include "forms/frmMain.h"
#include "forms/mainlayout.h"
#include "toolkit/listview.h"
#include "toolkit/toolkit.h"
#include "toolkit/treeview.h"

using namespace toolkit;

float frmMain::outerLeft() const { return leftTw(this); }
float frmMain::outerTop() const { return topTw(this); }
float frmMain::outerWidth() const { return widthTw(this); }
float frmMain::outerHeight() const { return heightTw(this); }

float frmMain::innerHeight() const {
  // The client area below the menu bar (none when the desktop shows the
  // menus elsewhere). It goes below zero in a window shorter than its menu bar.
  const QWidget *menu = menuWidget();
  return pixelsToTwips(height() - (menu && !menu->isHidden() ? menu->height() : 0));
}

void frmMain::resizeEvent(QResizeEvent *event) {
  QMainWindow::resizeEvent(event);
  fitLoadSizeToFrame();
  Form_Resize();
}

void frmMain::changeEvent(QEvent *event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange) Form_Resize();
}

void frmMain::showEvent(QShowEvent *event) {
  QMainWindow::showEvent(event);
  fitLoadSizeToFrame();
}

void frmMain::moveEvent(QMoveEvent *event) {
  QMainWindow::moveEvent(event);
  fitLoadSizeToFrame();
}

// Until the window is shown and framed by the window manager, Qt knows no
// frame, and the outer size set at load went to the client area alone.
// Once the frame is known (the window manager's move of the client into
// its frame, or a later configure), the loaded outer size is applied
// again, so that the frame makes the window no larger than its stored
// outer size. Without a window manager the frame stays empty and the size
// set at load is already the outer one.
void frmMain::fitLoadSizeToFrame() {
  if (!framePending_ || !isVisible() || frameGeometry().size() == size()) return;
  framePending_ = false;
  runSkippingFailures({[&] {
                         if (outerWidth() != loadWidth_) setWidthTw(this, loadWidth_);
                       },
                       [&] {
                         if (outerHeight() != loadHeight_) setHeightTw(this, loadHeight_);
                       }});
}

void frmMain::Form_Resize() {
  // picTitles is docked to the top edge and spans the client width.
  picTitles->resize(width(), picTitles->height());
  runSkippingFailures({[&] {
    if (outerWidth() < mainlayout::MinOuterWidth) setWidthTw(this, mainlayout::MinOuterWidth);  // no minimum height
  }});
  float x = leftTw(imgSplitter);
  SizeControls(x);
}

void frmMain::SizeControls(float &x) {
  const mainlayout::Plan p = mainlayout::plan({
      x,
      outerWidth(),
      innerHeight(),
      topTw(picTitles) + heightTw(picTitles),
      sbStatusBar->isHidden() ? 0.0f : heightTw(sbStatusBar),
      topTw(Tree),
      widthTw(Tree),
      heightTw(Tree),
      widthTw(ListView),
  });
  x = p.x;
  runSkippingFailures({
      [&] { setWidthTw(Tree, p.treeWidth); },
      [&] { setLeftTw(imgSplitter, p.splitterLeft); },
      [&] { setLeftTw(ListView, p.listViewLeft); },
      [&] { setWidthTw(ListView, p.listViewWidth); },
      [&] { setWidthTw(lblTitle[0], p.caption0Width); },
      [&] { setLeftTw(lblTitle[1], p.caption1Left); },
      [&] { setWidthTw(lblTitle[1], p.caption1Width); },
      [&] { setTopTw(ListView, p.listViewTop); },
      [&] { setHeightTw(Tree, p.treeHeight); },
      [&] { setHeightTw(ListView, p.listViewHeight); },
      [&] { setTopTw(imgSplitter, p.splitterTop); },
      [&] { setHeightTw(imgSplitter, p.splitterHeight); },
  });
}

namespace mainlayout {

Plan plan(const Input &in) {
  // A size the control refuses leaves the value it holds.
  auto held = [](float wanted, float now) { return wanted < 0 ? now : wanted; };
  Plan p{};
  p.x = in.x;
  if (p.x < MinSplit) p.x = MinSplit;
  if (p.x > in.outerWidth - MinSplit) p.x = in.outerWidth - MinSplit;  // wins over the lower bound
  p.treeWidth = p.x;
  p.splitterLeft = p.x;
  p.listViewLeft = p.x + 40;
  const float treeWidth = held(p.treeWidth, in.treeWidth);
  p.listViewWidth = in.outerWidth - (treeWidth + 140);
  const float listViewWidth = held(p.listViewWidth, in.listViewWidth);
  p.caption0Width = treeWidth;
  p.caption1Left = p.listViewLeft + 20;
  p.caption1Width = listViewWidth - 40;
  p.listViewTop = in.treeTop;
  p.treeHeight = in.innerHeight - (in.statusBarHeight + in.titlesBottom);
  const float treeHeight = held(p.treeHeight, in.treeHeight);
  p.listViewHeight = treeHeight;
  p.splitterTop = in.treeTop;
  p.splitterHeight = treeHeight;
  return p;
}

}  // namespace mainlayout

// ---- Splitter ---------------------------------------------------------------
// While the button is held on imgSplitter the grey bar follows the pointer;
// the release lays the controls out at the bar. Qt keeps sending the moves
// and the release to imgSplitter once it was pressed.

bool frmMain::eventFilter(QObject *watched, QEvent *event) {
  // The drag is the user's action as any other: each step through the gate.
  if (watched == imgSplitter) {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
        userAction(this, [this] { imgSplitter_MouseDown(); });
        return true;
      case QEvent::MouseMove: {
        const float x = float(static_cast<QMouseEvent *>(event)->position().x()) * TwipsPerPixel;
        userAction(this, [this, x] { imgSplitter_MouseMove(x); });
        return true;
      }
      case QEvent::MouseButtonRelease:
        userAction(this, [this] { imgSplitter_MouseUp(); });
        return true;
      default:
        break;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void frmMain::imgSplitter_MouseDown() {
  runSkippingFailures({
      [&] {
        const float barWidth = float(int(std::nearbyint(widthTw(imgSplitter))) / 2);
        moveTw(picSplitter, leftTw(imgSplitter), topTw(imgSplitter), barWidth, heightTw(imgSplitter) - 20);
      },
      [&] {
        picSplitter->raise();
        picSplitter->show();
      },
      [&] { SplitterMoving = true; },
  });
}

void frmMain::imgSplitter_MouseMove(float x) {
  if (!SplitterMoving) return;
  runSkippingFailures({[&] {
    const float p = leftTw(imgSplitter) + x;
    if (p < 500) setLeftTw(picSplitter, 500);
    else if (p > outerWidth() - 500) setLeftTw(picSplitter, outerWidth() - 500);
    else setLeftTw(picSplitter, p);
  }});
}

void frmMain::imgSplitter_MouseUp() {
  float x = leftTw(picSplitter);
  SizeControls(x);
  picSplitter->hide();
  SplitterMoving = false;
}
