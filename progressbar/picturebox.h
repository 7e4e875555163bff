// A picture surface: a framed widget that draws into a retained RGB32
// image (coordinates in twips from the top-left of its drawing area) and
// repaints itself from that image. It reports its mouse and keyboard
// events with by-reference arguments through one handler.
#pragma once

#include <QFont>
#include <QImage>
#include <QWidget>
#include <functional>

#include "korvane/runtime/control.h"

namespace tondra {

namespace rt = korvane::rt;

// Raster operations of line and box output.
enum class DrawMode { CopyPen = 13, MergePenNot = 14 };

class PictureBox final : public QWidget {
public:
  enum class Event { Click, DblClick, KeyDown, KeyPress, KeyUp, MouseDown, MouseMove, MouseUp };
  // Event arguments, in automation form: KeyCode is a virtual-key number,
  // Shift 1 Shift + 2 Ctrl + 4 Alt, Button 1 left + 2 right + 4 middle,
  // X and Y twips. What the handler leaves in them is what the surface
  // goes on with.
  struct EventArgs {
    std::int16_t keyCode = 0, shift = 0, keyAscii = 0, button = 0;
    float x = 0, y = 0;
  };
  using Handler = std::function<void(Event, EventArgs &)>;

  explicit PictureBox(QWidget *parent);
  void setEventHandler(Handler h) { handler_ = std::move(h); }
  // An event is being delivered to the surface (its handler may be running).
  bool inEvent() const { return eventDepth_ > 0; }

  // Outer size (the frame included), in twips.
  float outerWidth() const { return rt::pixelsToTwips(width()); }
  float outerHeight() const { return rt::pixelsToTwips(height()); }

  // Fills the drawing area with the background colour; the position goes to (0, 0).
  void cls();
  void setCurrentX(float x) { currentX_ = x; }
  void setCurrentY(float y) { currentY_ = y; }
  void setDrawMode(DrawMode mode) { drawMode_ = mode; }
  void setForeColour(rt::OleColour c) { foreColour_ = c; }
  // Draws text in the fore colour with its top-left at the current position
  // (not subject to the draw mode).
  void print(const QString &text);
  // A filled box with corners (x1, y1) and (x2, y2), under the draw mode;
  // the pixel row and column at the far corner are not included.
  void filledBox(double x1, double y1, double x2, double y2, rt::OleColour colour);
  // Copies the retained image to the screen before returning (the drawing
  // area only: the frame never changes).
  void repaintNow() { repaint(contentsRect()); }
  // The screen shows the retained image as it is now: painted since the
  // last drawing and not hidden since.
  bool showsImage() const { return showsImage_; }

  const QImage &image() const { return image_; }

protected:
  bool event(QEvent *) override;
  void paintEvent(QPaintEvent *) override;
  void hideEvent(QHideEvent *) override { showsImage_ = false; }
  void resizeEvent(QResizeEvent *) override;
  void changeEvent(QEvent *) override;
  void mousePressEvent(QMouseEvent *) override;
  void mouseReleaseEvent(QMouseEvent *) override;
  void mouseDoubleClickEvent(QMouseEvent *) override;
  void mouseMoveEvent(QMouseEvent *) override;
  void keyPressEvent(QKeyEvent *) override;
  void keyReleaseEvent(QKeyEvent *) override;

private:
  void raise(Event e, EventArgs &a) {
    if (!handler_) return;
    const Handler running = handler_;  // the handler may replace handler_ meanwhile
    running(e, a);
  }
  EventArgs mouseArgs(const QMouseEvent *e, Qt::MouseButtons buttons) const;
  // Sizes the retained image to the drawing area.
  void fitImage();

  QImage image_;
  QFont textFont_;  // the widget's font, drawn without antialiasing: two-colour text
  float currentX_ = 0, currentY_ = 0;
  DrawMode drawMode_ = DrawMode::CopyPen;
  rt::OleColour foreColour_{0};
  bool showsImage_ = false;
  bool pressed_ = false, afterDoubleClick_ = false;
  int eventDepth_ = 0;
  Handler handler_;
};

}  // namespace tondra
