// What runs when, and when windows go.
//
// Everything runs on the one user-interface thread, and a pass of pending
// events (a fill's one pass, the wait for the pop-up's exposure, a modal
// box's own loop) can run any handler. A handler that sent a statement
// there would release the result a fill is reading; one that destroyed a
// window would pull it from under its own code, still on the stack below.
//
// So the program is "busy" while one of its actions, a fill or a modal box
// runs (a BusyScope lives). The user's actions go through whenIdle: they
// run at once when nothing runs, otherwise they wait in a queue and run
// one at a time, in the order the user made them, each from the event
// loop once the one before has returned and no modal box is open. A close
// that the user asks for meanwhile (the frame's close box) waits in the
// same queue. A window that is unloaded leaves the loaded-window list at
// once and is destroyed later, from the event loop, when nothing runs.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class QCloseEvent;
class QWidget;

namespace toolkit {

// ---- Busy, and the held-back actions ---------------------------------------
// Marks the program busy for as long as it lives: an action, a fill, a
// modal box. When the last one ends, what waits runs from the event loop.
struct BusyScope {
  BusyScope();
  ~BusyScope();
  BusyScope(const BusyScope &) = delete;
  BusyScope &operator=(const BusyScope &) = delete;
};

// True when an action would run at once: nothing is busy and nothing is
// waiting before it.
bool isIdle();

// Runs `action` now when idle, otherwise after what waits before it. The
// action is dropped when `context` is destroyed or unloaded first.
void whenIdle(QObject *context, std::function<void()> action);

// For a window's closeEvent: a close that the user asks for while the
// program is busy is held back until it is idle, and the event ignored.
// True when the close was held back. Closes the program makes itself
// (unloadWindow, closeByProgram) are never held back.
bool holdBackClose(QWidget *window, QCloseEvent *event);

// Closes `window` as a step of the program's own: its close steps run now.
// False when the window refused to close.
bool closeByProgram(QWidget *window);

// ---- Loaded windows, in load order (index 0: the main window) --------------
// A window registers itself when created; it leaves when it is unloaded or
// destroyed.
void registerLoadedWindow(QWidget *window);
int loadedWindowCount();
QWidget *loadedWindow(int index);  // nullptr outside 0..count-1
bool isLoaded(const QWidget *window);

// The one loaded instance of a dialog class: get() is it, or nullptr when
// none is loaded (never loaded, or unloaded since); getOrMake() makes a
// fresh one with `make` when none is loaded.
template <class Dialog>
class LoadedInstance {
public:
  Dialog *get() const { return isLoaded(dialog_) ? dialog_.data() : nullptr; }
  template <class Make>
  Dialog *getOrMake(Make make) {
    if (!get()) dialog_ = make();
    return dialog_;
  }

private:
  QPointer<Dialog> dialog_;
};

// Unloads a window: its close steps run now (closeByProgram); unless it
// refuses to close, it leaves the list and is destroyed when idle.
void unloadWindow(QWidget *window);

// The closeEvent of a dialog that unloads when closed: a close the user
// asks for while busy is held back (holdBackClose); otherwise the close is
// accepted, the window leaves the loaded-window list at once, its
// held-back actions are dropped, and it is destroyed from the event loop
// when nothing runs. The next show makes a fresh one.
void unloadOnClose(QWidget *window, QCloseEvent *event);

// Destroys at once the windows that wait to be destroyed: at the end of
// the program, when no code of theirs can be running.
void destroyUnloadedWindows();

}  // namespace toolkit
