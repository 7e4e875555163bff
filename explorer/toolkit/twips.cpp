// The exact twips last set are kept on the widget, so that 1000 reads back
// as 1000 and not as the 1005 of the pixel it landed on.
#include "toolkit/twips.h"

#include <QRectF>
#include <QVariant>
#include <algorithm>

#include "toolkit/skipsteps.h"

namespace toolkit {
namespace {
const char *const kTwipsProperty = "_korvane_twips";

enum Edge { Left, Top, Width, Height };

// One edge of a rectangle: pixels (QRect) or twips (QRectF).
template <class Rect>
auto edgeOf(const Rect &r, Edge e) {
  switch (e) {
    case Left:
      return r.x();
    case Top:
      return r.y();
    case Width:
      return r.width();
    case Height:
      return r.height();
  }
  return decltype(r.x())();
}

// Sets one edge; a new left or top moves the rectangle and keeps its size.
template <class Rect, class Value>
void setEdgeOf(Rect &r, Edge e, Value v) {
  switch (e) {
    case Left:
      r.moveLeft(v);
      break;
    case Top:
      r.moveTop(v);
      break;
    case Width:
      r.setWidth(v);
      break;
    case Height:
      r.setHeight(v);
      break;
  }
}

int pixelOf(const QWidget *w, Edge e) { return edgeOf(w->isWindow() ? w->frameGeometry() : w->geometry(), e); }

float remembered(const QWidget *w, Edge e) {
  const QVariant v = w->property(kTwipsProperty);
  if (v.isValid()) {
    const float tw = float(edgeOf(v.toRectF(), e));
    if (twipsToPixels(tw) == pixelOf(w, e)) return tw;
  }
  return pixelsToTwips(pixelOf(w, e));
}

void remember(QWidget *w, Edge e, float tw) {
  QRectF r = w->property(kTwipsProperty).toRectF();
  setEdgeOf(r, e, tw);
  w->setProperty(kTwipsProperty, r);
}

void setEdge(QWidget *w, Edge e, float tw) {
  if (w->window()->isMinimized()) throw StepFailed();
  if ((e == Width || e == Height) && tw < 0) throw StepFailed();
  if (w->isWindow() && w->isMaximized()) throw StepFailed();
  if (!(std::fabs(tw) <= MaxTwips)) throw StepFailed();
  const int px = twipsToPixels(tw);
  if (w->isWindow()) {
    // Outer bounds: move() places the frame; resize() sizes the client.
    const QRect outer = w->frameGeometry();
    const int frameW = outer.width() - w->width(), frameH = outer.height() - w->height();
    switch (e) {
      case Left:
        w->move(px, outer.y());
        break;
      case Top:
        w->move(outer.x(), px);
        break;
      case Width:
        w->resize(std::max(0, px - frameW), w->height());
        break;
      case Height:
        w->resize(w->width(), std::max(0, px - frameH));
        break;
    }
  } else {
    QRect g = w->geometry();
    setEdgeOf(g, e, px);
    w->setGeometry(g);
  }
  remember(w, e, tw);
}
}  // namespace

float leftTw(const QWidget *w) { return remembered(w, Left); }
float topTw(const QWidget *w) { return remembered(w, Top); }
float widthTw(const QWidget *w) { return remembered(w, Width); }
float heightTw(const QWidget *w) { return remembered(w, Height); }
void setLeftTw(QWidget *w, float v) { setEdge(w, Left, v); }
void setTopTw(QWidget *w, float v) { setEdge(w, Top, v); }
void setWidthTw(QWidget *w, float v) { setEdge(w, Width, v); }
void setHeightTw(QWidget *w, float v) { setEdge(w, Height, v); }

void moveTw(QWidget *w, float left, float top, float width, float height) {
  setEdge(w, Left, left);
  setEdge(w, Top, top);
  setEdge(w, Width, width);
  setEdge(w, Height, height);
}

}  // namespace toolkit
