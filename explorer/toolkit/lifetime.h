// What runs when, and when windows go.
//
// Everything runs on the one user-interface thread, and a pass of pending
// events (a fill's one pass, the wait for the pop-up's exposure, a modal
// box's own loop) can run any handler. A handler that sent a statement
// there would release the result a fill is reading; one that destroyed a
// window or a menu would pull it from under its own code, still on the
// stack below.
//
// So every user action -- a menu or context-menu item, a shortcut, a
// header click, a key of the find bar or the grid, a tree click or key, a
// dialog's button, a close through the frame -- enters through one gate,
// userAction. An action never runs inside the handler that received its
// input: it runs once the delivery of that input event has returned to
// the event loop (Application::notify, application.h), so no menu, view or
// dialog has code of its own on the stack below it. While the program is
// busy (one of its actions, a fill or a modal box runs: a BusyScope lives)
// actions wait in a queue, and then run one at a time, in the order the
// user made them. Actions, and the input that follows them, keep the
// user's order: the queue is run at the end of each input event's
// delivery, before the next input event is delivered.
//
// Input that the window system withholds from a window blocked by a modal
// box (a click on the main window while a box is up, a close through its
// frame) never reaches the program: it is dropped, as on every desktop,
// and is no action; so does input made while a box is up. Input made
// before a box appears keeps its place: the box first lets it reach the
// windows (Gate::deliverInputMadeSoFar), and its actions run after the box.
// A window that is unloaded leaves the loaded-window list at once and goes
// with deleteLater once the code that unloaded it has returned.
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

// True when nothing is busy and no action waits.
bool isIdle();

// The gate (gate.h). Runs the user's `action` after the event delivery
// under way has returned and what waits before it has run; called outside
// any event delivery (a test's own code), the gate runs it now. The action
// is dropped when `context` is destroyed or unloaded first.
void userAction(QObject *context, std::function<void()> action);

// Runs the waiting actions, one after another, while nothing is busy; not
// inside a delivery, and never inside itself. Application::notify runs it
// when an event's delivery returns to the event loop.
void runWaitingActions();

// For a window's closeEvent: a close through the frame (the window
// system's close request) is the user's action: the event is ignored and
// the close runs through the gate. So is a close of the program's code
// asked for while it is busy. True when the close was deferred. Closes the
// program makes itself (unloadWindow, closeByProgram) are never deferred.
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
// asks for goes through the gate (holdBackClose); otherwise the close is
// accepted, the window leaves the loaded-window list at once, its
// held-back actions are dropped, and it is destroyed from the event loop
// when nothing runs. The next show makes a fresh one.
void unloadOnClose(QWidget *window, QCloseEvent *event);

// Destroys at once the windows that wait to be destroyed: at the end of
// the program, or when a test starts afresh, when no code of theirs can be
// running.
void destroyUnloadedWindows();

}  // namespace toolkit
