// A call that can wait long (on the network), run off the user-interface
// thread while that thread waits for it.
//
// The work runs on a worker thread of its own; the user-interface thread
// waits. A call that ends within kWaitBoxDelayMs looks as any other call:
// nothing else runs meanwhile. Once the call has taken that long, a modal
// box owned by the main window opens and stays until the call ends: what
// runs, the seconds elapsed, and Cancel (Escape presses it, and so does a
// close through its frame). Under it window events run as under any modal
// box of the program, so the windows repaint, and the program is busy
// (BusyScope, lifetime.h): the gate holds every user action until the call
// is over, and the input made on the other windows (Gate::holdInputBeside). One call at a time: the work is the only code that runs beside
// the user-interface thread, so what it touches is touched by one thread
// at a time.
#pragma once

#include <QString>
#include <functional>

class QDialog;

namespace toolkit {

inline constexpr int kWaitBoxDelayMs = 500;

// What Cancel's request made of the work.
enum class CancelAnswer {
  NotYet,  // nothing to stop yet (the work is between two steps): ask again shortly
  Ending,  // the work ends soon: keep waiting for it
  LetGo,   // the work was given up: stop waiting; it ends on its own later
};

struct WaitingCall {
  QString what;               // what the box says runs
  std::function<void()> work;  // runs on the worker thread
  // Asks the work to end; runs on a thread of its own, beside the work,
  // and may block (a second or so). Work that is let go owns everything it
  // touches from then on.
  std::function<CancelAnswer()> cancel;
};

struct WaitResult {
  bool cancelled = false;  // Cancel was pressed
  bool letGo = false;      // ... and the work was given up: it has not ended
};

// Runs `call` as above and returns once its work has ended, or once it was
// let go. Only from the user-interface thread, and never while another
// call runs.
WaitResult RunWhileWaiting(const WaitingCall &call);

// Makes every thread of the process allocate from the one heap of the
// main thread (one malloc arena). A call run off the window's thread then
// takes its memory where it took it on that thread: what a result costs,
// and where memory runs out, stay as they were. (A thread's own arena
// reserves address space of 64 MiB at a time.) For the start of main(),
// before any thread starts; RunWhileWaiting asks for it too.
void UseOneHeap();

// The box while it is open, else nullptr (for tests).
QDialog *openWaitBox();

}  // namespace toolkit
