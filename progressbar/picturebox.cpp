#include "picturebox.h"

#include <qdrawutil.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace tondra {
namespace {

constexpr int kFrame = 2;  // sunken two-pixel frame
constexpr QRgb kBackground = qRgb(192, 192, 192);

std::int16_t shiftMask(Qt::KeyboardModifiers m) {
  return static_cast<std::int16_t>((m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) |
                                   (m & Qt::AltModifier ? 4 : 0));
}

std::int16_t buttonMask(Qt::MouseButtons b) {
  return static_cast<std::int16_t>((b & Qt::LeftButton ? 1 : 0) | (b & Qt::RightButton ? 2 : 0) |
                                   (b & Qt::MiddleButton ? 4 : 0));
}

// The virtual-key number of a key; 0 for keys without one here.
std::int16_t virtualKey(int key) {
  if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9) || key == Qt::Key_Space)
    return static_cast<std::int16_t>(key);  // same numbers
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return static_cast<std::int16_t>(0x70 + key - Qt::Key_F1);
  static constexpr struct {
    int qt;
    std::int16_t vk;
  } kKeys[] = {{Qt::Key_Backspace, 0x08}, {Qt::Key_Tab, 0x09},      {Qt::Key_Backtab, 0x09},   {Qt::Key_Return, 0x0D},
               {Qt::Key_Enter, 0x0D},     {Qt::Key_Shift, 0x10},    {Qt::Key_Control, 0x11},   {Qt::Key_Alt, 0x12},
               {Qt::Key_Pause, 0x13},     {Qt::Key_CapsLock, 0x14}, {Qt::Key_Escape, 0x1B},    {Qt::Key_PageUp, 0x21},
               {Qt::Key_PageDown, 0x22},  {Qt::Key_End, 0x23},      {Qt::Key_Home, 0x24},      {Qt::Key_Left, 0x25},
               {Qt::Key_Up, 0x26},        {Qt::Key_Right, 0x27},    {Qt::Key_Down, 0x28},      {Qt::Key_Insert, 0x2D},
               {Qt::Key_Delete, 0x2E},    {Qt::Key_NumLock, 0x90},  {Qt::Key_ScrollLock, 0x91}};
  for (const auto &k : kKeys)
    if (k.qt == key) return k.vk;
  return 0;
}

}  // namespace

PictureBox::PictureBox(QWidget *parent) : QWidget(parent) {
  setContentsMargins(kFrame, kFrame, kFrame, kFrame);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);  // MouseMove with no button held too
  textFont_ = font();
  textFont_.setStyleStrategy(QFont::NoAntialias);
}

void PictureBox::cls() {
  fitImage();  // the widget may be sized while hidden, before its resize event
  showsImage_ = false;
  image_.fill(kBackground);
  currentX_ = currentY_ = 0;
}

void PictureBox::print(const QString &text) {
  if (image_.isNull()) return;
  showsImage_ = false;
  QPainter p(&image_);
  p.setFont(textFont_);
  p.setPen(rt::toQColor(foreColour_));
  const int x = rt::twipsToPixels(currentX_), y = rt::twipsToPixels(currentY_);
  p.drawText(QPoint(x, y + QFontMetrics(textFont_).ascent()), text);
}

void PictureBox::filledBox(double x1, double y1, double x2, double y2, rt::OleColour colour) {
  // Pixel edges, held within one pixel of the image so that any length fits an int.
  auto edge = [](double twips, int limit) { return std::clamp(rt::twipsToPixels(twips), -1, limit + 1); };
  const int left = edge(std::min(x1, x2), image_.width()), right = edge(std::max(x1, x2), image_.width());
  const int top = edge(std::min(y1, y2), image_.height()), bottom = edge(std::max(y1, y2), image_.height());
  const QRect box = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)) & image_.rect();
  if (box.isEmpty()) return;  // also an empty surface
  showsImage_ = false;
  QPainter p(&image_);
  if (drawMode_ == DrawMode::MergePenNot) p.setCompositionMode(QPainter::RasterOp_SourceOrNotDestination);
  p.fillRect(box, rt::toQColor(colour));
}

bool PictureBox::event(QEvent *e) {
  ++eventDepth_;
  const bool handled = QWidget::event(e);
  --eventDepth_;
  return handled;
}

void PictureBox::paintEvent(QPaintEvent *e) {
  QPainter p(this);
  p.drawImage(contentsRect().topLeft(), image_);
  // The same frame whether the control is enabled or not: disabling only
  // stops input, it does not change the look.
  QPalette frame = palette();
  frame.setCurrentColorGroup(QPalette::Active);
  qDrawWinPanel(&p, rect(), frame, /*sunken=*/true);
  if (e->rect().contains(contentsRect())) showsImage_ = true;
}

void PictureBox::resizeEvent(QResizeEvent *) { fitImage(); }

void PictureBox::fitImage() {
  const QSize size = contentsRect().size().expandedTo(QSize(0, 0));
  if (image_.size() == size) return;
  // The retained drawing keeps what fits; new parts start as background.
  QImage fitted(size, QImage::Format_RGB32);
  fitted.fill(kBackground);
  if (!image_.isNull() && !fitted.isNull()) QPainter(&fitted).drawImage(0, 0, image_);
  image_ = std::move(fitted);
  showsImage_ = false;
}

void PictureBox::changeEvent(QEvent *e) {
  if (e->type() == QEvent::FontChange) {
    textFont_ = font();
    textFont_.setStyleStrategy(QFont::NoAntialias);
  }
  QWidget::changeEvent(e);
}

PictureBox::EventArgs PictureBox::mouseArgs(const QMouseEvent *e, Qt::MouseButtons buttons) const {
  EventArgs a;
  a.button = buttonMask(buttons);
  a.shift = shiftMask(e->modifiers());
  const QPointF at = e->position() - contentsRect().topLeft();
  a.x = static_cast<float>(at.x() * rt::kTwipsPerPixel);
  a.y = static_cast<float>(at.y() * rt::kTwipsPerPixel);
  return a;
}

void PictureBox::mousePressEvent(QMouseEvent *e) {
  pressed_ = true;
  afterDoubleClick_ = false;
  EventArgs a = mouseArgs(e, e->button());
  raise(Event::MouseDown, a);
}

void PictureBox::mouseReleaseEvent(QMouseEvent *e) {
  EventArgs a = mouseArgs(e, e->button());
  raise(Event::MouseUp, a);
  // A click is a press and a release over the surface; the release that
  // ends a double click is not another click.
  const bool click = pressed_ && !afterDoubleClick_ && rect().contains(e->position().toPoint());
  pressed_ = afterDoubleClick_ = false;
  if (click) {
    EventArgs none;
    raise(Event::Click, none);
  }
}

void PictureBox::mouseDoubleClickEvent(QMouseEvent *) {
  // Not QWidget's default, which would make it another press.
  pressed_ = true;
  afterDoubleClick_ = true;
  EventArgs none;
  raise(Event::DblClick, none);
}

void PictureBox::mouseMoveEvent(QMouseEvent *e) {
  EventArgs a = mouseArgs(e, e->buttons());
  raise(Event::MouseMove, a);
}

void PictureBox::keyPressEvent(QKeyEvent *e) {
  EventArgs a;
  a.keyCode = virtualKey(e->key());
  a.shift = shiftMask(e->modifiers());
  raise(Event::KeyDown, a);
  e->ignore();  // keys go on to the container unless a handler cancels them
  const QString text = e->text();
  if (text.size() == 1 && text[0].unicode() < 256) {
    a.keyAscii = static_cast<std::int16_t>(text[0].unicode());
    raise(Event::KeyPress, a);
    if (a.keyAscii == 0) e->accept();  // KeyAscii 0 cancels the key
  }
}

void PictureBox::keyReleaseEvent(QKeyEvent *e) {
  e->ignore();
  if (e->isAutoRepeat()) return;
  EventArgs a;
  a.keyCode = virtualKey(e->key());
  a.shift = shiftMask(e->modifiers());
  raise(Event::KeyUp, a);
}

}  // namespace tondra
