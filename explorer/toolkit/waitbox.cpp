#include "toolkit/waitbox.h"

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
#include <thread>

#include "toolkit/application.h"
#include "toolkit/dialogframe.h"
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
    setWindowModality(Qt::ApplicationModal);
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

QDialog *openWaitBox() { return theBox(); }

WaitResult RunWhileWaiting(const WaitingCall &call) {
  QElapsedTimer clock;
  clock.start();
  auto shared = std::make_shared<Shared>();
  std::thread([shared, work = call.work] {
    work();
    const std::lock_guard lock(shared->mutex);
    shared->workDone = true;
    shared->tell();
  }).detach();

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
    std::thread(runCancel, shared, call.cancel).detach();
  });
  theBox() = &box;
  box.showSeconds(clock.elapsed());
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, &box, [&] { box.showSeconds(clock.elapsed()); });
  tick.start(200);
  box.show();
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
  theBox() = nullptr;
  return result;
}

}  // namespace toolkit
