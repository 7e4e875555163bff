// Geometry in twips: 15 to a pixel, as the windows' design numbers are
// written.
#pragma once

#include <korvane/runtime/control.h>

#include <QWidget>
#include <cmath>

namespace toolkit {

inline constexpr float TwipsPerPixel = float(korvane::rt::kTwipsPerPixel);
// The largest distance from the origin a window or control is placed at.
inline constexpr float MaxTwips = 1e9f;
// The nearest pixel, by the one rounding rule of the program (the
// runtime's, which places the hosted controls too). Beyond MaxTwips the
// value is held at MaxTwips; not a number gives 0.
inline int twipsToPixels(float twips) {
  if (!(std::fabs(twips) <= MaxTwips)) twips = std::isnan(twips) ? 0.0f : std::copysign(MaxTwips, twips);
  return korvane::rt::twipsToPixels(twips);
}
inline float pixelsToTwips(int pixels) { return float(pixels) * TwipsPerPixel; }

// Geometry in twips. For a control: its place in the parent and its size.
// For a window: its outer bounds, frame included. A value that was set is
// read back exactly as long as the widget still sits on the pixel it was
// rounded to; otherwise the pixel value is read. The setters throw
// StepFailed (skipsteps.h) for a negative width or height and while the
// widget's window is minimized; a window also refuses to be moved or sized
// while maximized.
float leftTw(const QWidget *w);
float topTw(const QWidget *w);
float widthTw(const QWidget *w);
float heightTw(const QWidget *w);
void setLeftTw(QWidget *w, float left);
void setTopTw(QWidget *w, float top);
void setWidthTw(QWidget *w, float width);
void setHeightTw(QWidget *w, float height);
void moveTw(QWidget *w, float left, float top, float width, float height);

}  // namespace toolkit
