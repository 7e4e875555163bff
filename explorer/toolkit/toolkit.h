// The thin seam between the windows and Qt: message boxes, the settings
// store, twips, the loaded-window list and what runs when (lifetime.h),
// one pass of pending events, the end of the program, and the
// skip-failing-steps mode of the layout.
// Tests stand in for a person through the hooks below.
#pragma once

#include <QString>
#include <QWidget>
#include <cmath>
#include <exception>
#include <functional>
#include <initializer_list>

#include "toolkit/lifetime.h"

namespace toolkit {

inline const QString ApplicationTitle = QStringLiteral("Korvane");

// ---- Message boxes --------------------------------------------------------
enum class MsgButtons { OK, YesNo };
enum class MsgIcon { None, Information, Critical };
enum class MsgResult { OK, Yes, No };

struct MsgBoxRequest {
  QString prompt;  // as the caller gave it (a CR still a CR)
  MsgButtons buttons;
  MsgIcon icon;
  QString title;   // the title shown: ApplicationTitle when none was given
  QString detail;  // the box's details, under "Show Details..."; empty: none
};

// Shows a modal message box and returns the button pressed. An empty
// title shows the application title; a carriage return in the prompt
// starts a new line. A detail that is not empty is the box's detailed
// text, which the box shows under its prompt on request.
MsgResult MsgBox(const QString &prompt, MsgButtons buttons = MsgButtons::OK, MsgIcon icon = MsgIcon::None,
                 const QString &title = {}, const QString &detail = {});

// Tests answer message boxes here instead of a person. Returns the
// previous responder; an empty function restores the real box.
using MsgBoxResponder = std::function<MsgResult(const MsgBoxRequest &)>;
MsgBoxResponder setMsgBoxResponder(MsgBoxResponder responder);

// ---- Settings store (per user, application "Korvane") --------------------
// Read a text value, or `defaultValue` when the key is missing.
QString GetSetting(const QString &section, const QString &key, const QString &defaultValue);
void SaveSetting(const QString &section, const QString &key, const QString &value);

// ---- Twips ----------------------------------------------------------------
inline constexpr float TwipsPerPixel = 15.0f;
// The largest distance from the origin a window or control is placed at.
inline constexpr float MaxTwips = 1e9f;
// Rounds to the nearest pixel. Beyond MaxTwips the result is held at
// MaxTwips, so that the conversion to int is always defined; not a number
// gives 0.
inline int twipsToPixels(float twips) {
  if (!(std::fabs(twips) <= MaxTwips)) twips = std::isnan(twips) ? 0.0f : std::copysign(MaxTwips, twips);
  return int(twips / TwipsPerPixel + (twips < 0 ? -0.5f : 0.5f));
}
inline float pixelsToTwips(int pixels) { return float(pixels) * TwipsPerPixel; }

// Geometry in twips. For a control: its place in the parent and its size.
// For a window: its outer bounds, frame included. A value that was set is
// read back exactly as long as the widget still sits on the pixel it was
// rounded to; otherwise the pixel value is read. The setters throw
// StepFailed for a negative width or height and while the widget's window
// is minimized; a window also refuses to be moved or sized while maximized.
float leftTw(const QWidget *w);
float topTw(const QWidget *w);
float widthTw(const QWidget *w);
float heightTw(const QWidget *w);
void setLeftTw(QWidget *w, float left);
void setTopTw(QWidget *w, float top);
void setWidthTw(QWidget *w, float width);
void setHeightTw(QWidget *w, float height);
void moveTw(QWidget *w, float left, float top, float width, float height);

// ---- Dialog windows -----------------------------------------------------------
// A fixed-size dialog frame with a close box and no minimize or maximize box.
inline constexpr Qt::WindowFlags FixedDialogFlags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                                    Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;
// Shows a window modeless and brings it forward.
void showForward(QWidget *window);

// ---- Pending events -------------------------------------------------------
// Lets the pending window events run once, then returns.
void DoEvents();

// Waits, at most `limitMs` milliseconds, until the window system shows the
// top-level `window` that was just shown, so that what it draws from then
// on reaches the screen. Meanwhile user input stays queued and timers
// wait; window-system and posted events run. True once shown.
bool WaitUntilExposed(QWidget *window, int limitMs);

// ---- End of the program ---------------------------------------------------
// Ends the program at once: no window's closing steps run. Tests replace
// it to observe the end without leaving the test program.
void EndProgram();
// True once the default EndProgram has run: the event loop is leaving and
// no window may run its closing steps any more.
bool programEnding();
using EndProgramHook = std::function<void()>;
EndProgramHook setEndProgramHook(EndProgramHook hook);

// ---- Skip failing steps ---------------------------------------------------
// A step that fails throws StepFailed (or any std::exception); the runner
// skips it silently and goes on with the next.
struct StepFailed : std::exception {
  const char *what() const noexcept override { return "step failed"; }
};
void runSkippingFailures(std::initializer_list<std::function<void()>> steps);

// ---- Text services ---------------------------------------------------------
// Leading blanks skipped, the longest leading numeric part taken (none: 0),
// rounded to the nearest whole number, halves to even.
int lenientToInt(const QString &text);
// A strict number, or `fallback` when the text is not one.
float strictToFloat(const QString &text, float fallback);
// Decimal text of a single-precision value; a whole number has no point.
QString floatToText(float value);

}  // namespace toolkit
