// Pending window events: one pass of them, and the wait for a new window
// to be shown.
#pragma once

class QWidget;

namespace toolkit {

// Lets the pending window events run once, then returns. User input
// (keys, clicks) waits in its queue until the caller's work is over.
void DoEvents();

// Waits, at most `limitMs` milliseconds, until the window system shows the
// top-level `window` that was just shown, so that what it draws from then
// on reaches the screen. Meanwhile user input stays queued and timers
// wait; window-system and posted events run. True once shown.
bool WaitUntilExposed(QWidget *window, int limitMs);

}  // namespace toolkit
