#include "toolkit/waitbox.h"

#include <malloc.h>
#include <pthread.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "toolkit/application.h"
#include "toolkit/dialogframe.h"
#include "toolkit/gate.h"
#include "toolkit/lifetime.h"

namespace toolkit {

namespace {

// What the user-interface thread shares with the worker and the canceller.
// Each thread holds it for as long as it runs, so work that is let go
// still finds it.
struct Shared {
  std::mutex mutex;
  std::condition_variable changed;
  bool workDone = false;
  bool cancelDone = false;
  CancelAnswer answer = CancelAnswer::NotYet;
  // The box's loop while it runs: quit (from any thread, queued) whenever
  // something changes, so that the user-interface thread looks again.
  QEventLoop *loop = nullptr;

  void tell() {  // under the mutex
    changed.notify_all();
    if (loop) QMetaObject::invokeMethod(loop, &QEventLoop::quit, Qt::QueuedConnection);
  }
};

QPointer<QDialog> &theBox() {
  static QPointer<QDialog> box;
  return box;
}

// The box: what runs, the seconds elapsed, Cancel. Escape and a close
// through the frame press Cancel; the box closes only when the call ends.
class WaitBox : public QDialog {
public:
  WaitBox(const QString &what, QWidget *owner, std::function<void()> onCancel)
      : QDialog(owner, FixedDialogFlags), onCancel_(std::move(onCancel)) {
    setObjectName(QStringLiteral("waitBox"));
    setWindowTitle(ApplicationTitle);
    // Modal by the gate, not by Qt: Qt would drop what the user does on
    // the other windows meanwhile; the gate holds it until the call is
    // over (Gate::holdInputBeside).
    auto *layout = new QVBoxLayout(this);
    auto *whatLabel = new QLabel(what, this);
    whatLabel->setObjectName(QStringLiteral("waitWhat"));
    whatLabel->setTextFormat(Qt::PlainText);
    layout->addWidget(whatLabel);
    seconds_ = new QLabel(this);
    seconds_->setObjectName(QStringLiteral("waitSeconds"));
    layout->addWidget(seconds_);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("waitCancel"));
    cancel_->setAutoDefault(false);
    buttons->addWidget(cancel_);
    layout->addLayout(buttons);
    connect(cancel_, &QPushButton::clicked, this, [this] { pressCancel(); });
  }

  void showSeconds(qint64 ms) { seconds_->setText(QStringLiteral("%1 s").arg(ms / 1000)); }

  void reject() override { pressCancel(); }

protected:
  void closeEvent(QCloseEvent *event) override {
    event->ignore();
    pressCancel();
  }

private:
  void pressCancel() {
    if (!cancel_->isEnabled()) return;
    cancel_->setEnabled(false);
    onCancel_();
  }

  std::function<void()> onCancel_;
  QLabel *seconds_;
  QPushButton *cancel_;
};

// Starts `run` on a thread of its own that nobody joins. Its stack is
// small: the work is a bridge call.
void startDetached(std::function<void()> run) {
  UseOneHeap();
  auto *task = new std::function<void()>(std::move(run));
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, size_t(1) << 20);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  pthread_t thread;
  const int failed = pthread_create(
      &thread, &attr,
      [](void *arg) -> void * {
        std::unique_ptr<std::function<void()>> task(static_cast<std::function<void()> *>(arg));
        (*task)();
        return nullptr;
      },
      task);
  pthread_attr_destroy(&attr);
  if (failed) {  // no thread to be had: the call runs here, as calls did before
    std::unique_ptr<std::function<void()>> own(task);
    (*own)();
  }
}

QWidget *owningWindow() {
  if (QWidget *main = loadedWindow(0)) return main;
  return QApplication::activeWindow();
}

// On a thread of its own: asks the work to end until it has an answer or
// the work has ended by itself.
void runCancel(std::shared_ptr<Shared> shared, std::function<CancelAnswer()> cancel) {
  for (;;) {
    const CancelAnswer answer = cancel ? cancel() : CancelAnswer::Ending;
    std::unique_lock lock(shared->mutex);
    if (answer != CancelAnswer::NotYet || shared->workDone) {
      shared->cancelDone = true;
      shared->answer = answer;
      shared->tell();
      return;
    }
    shared->changed.wait_for(lock, std::chrono::milliseconds(20));
  }
}

}  // namespace

void UseOneHeap() {
  static const bool once = mallopt(M_ARENA_MAX, 1) == 1;
  (void)once;
}

QDialog *openWaitBox() { return theBox(); }

WaitResult RunWhileWaiting(const WaitingCall &call) {
  QElapsedTimer clock;
  clock.start();
  auto shared = std::make_shared<Shared>();
  startDetached([shared, work = call.work] {
    work();
    const std::lock_guard lock(shared->mutex);
    shared->workDone = true;
    shared->tell();
  });

  std::unique_lock lock(shared->mutex);
  if (shared->changed.wait_for(lock, std::chrono::milliseconds(kWaitBoxDelayMs), [&] { return shared->workDone; }))
    return {};

  // The box, until the call ends.
  const BusyScope busy;
  WaitResult result;
  QEventLoop loop;
  shared->loop = &loop;
  lock.unlock();
  WaitBox box(call.what, owningWindow(), [&] {
    result.cancelled = true;
    startDetached([shared, cancel = call.cancel] { runCancel(shared, cancel); });
  });
  theBox() = &box;
  Gate::instance().holdInputBeside(&box);
  box.showSeconds(clock.elapsed());
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, &box, [&] { box.showSeconds(clock.elapsed()); });
  tick.start(200);
  box.show();
  box.activateWindow();
  for (;;) {
    lock.lock();
    const bool letGo = shared->cancelDone && shared->answer == CancelAnswer::LetGo;
    // A cancel still asking waits to be answered: it must not reach the next call.
    const bool over = letGo || (shared->workDone && (!result.cancelled || shared->cancelDone));
    if (over) {
      result.letGo = letGo && !shared->workDone;
      shared->loop = nullptr;
      lock.unlock();
      break;
    }
    lock.unlock();
    loop.exec();
  }
  Gate::instance().holdInputBeside(nullptr);
  theBox() = nullptr;
  return result;
}

}  // namespace toolkit
