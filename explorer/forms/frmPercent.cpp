#include "forms/frmPercent.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

#include "korvane/runtime/host.h"
#include "tondra.h"
#include "toolkit/toolkit.h"

namespace rt = korvane::rt;

namespace {

// How often a fill puts the whole pop-up on the screen again.
constexpr qint64 RepaintEveryMs = 100;

frmPercent::PercentObserver &percentObserver() {
  static frmPercent::PercentObserver observer;
  return observer;
}

}  // namespace

// The pop-up's side of the control: its site, and the instance itself.
struct frmPercent::Hosted : rt::Site {
  explicit Hosted(QWidget *popup) : rt::Site(popup) {}

  void propertyChanged(std::string_view name) override {
    if (!percentObserver() || name != "Percent") return;
    rt::Variant value;
    std::int16_t percent = 0;
    if (rt::succeeded(bar.get(tondra::member::Percent, value)) && rt::succeeded(value.toInt16(percent)))
      percentObserver()(percent);
  }

  // The control's messages go through the program's one message box.
  void showMessage(const QString &prompt, const QString &title, rt::MessageIcon icon) override {
    toolkit::MsgBox(prompt, toolkit::MsgButtons::OK,
                    icon == rt::MessageIcon::Information ? toolkit::MsgIcon::Information : toolkit::MsgIcon::None,
                    title);
  }

  rt::ControlInstance bar;
  bool created = false;
  std::string whyNotCreated;
};

frmPercent::frmPercent(QWidget *owner) : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint) {
  setWindowTitle(QStringLiteral("Form1"));
  setFixedSize(toolkit::twipsToPixels(6930), toolkit::twipsToPixels(720));
  if (QScreen *screen = QGuiApplication::primaryScreen()) {
    QRect frame = geometry();
    frame.moveCenter(screen->geometry().center());
    move(frame.topLeft());
  }

  hosted_ = std::make_unique<Hosted>(this);
  Hosted &h = *hosted_;
  const rt::Status status = h.bar.create(tondra::CLSID_ProgressBar2, h);
  h.created = rt::succeeded(status);
  if (h.created) {
    h.bar.onCreate();
    rt::MemoryPropertyBag formData;  // the pop-up stores none of the control's keys
    h.bar.loadProperties(formData);
    h.bar.place(75, 150, 6765, 390);
  } else {
    h.whyNotCreated = rt::lastCreationError();
    if (h.whyNotCreated.empty()) h.whyNotCreated = rt::statusText(status);
  }
  sinceRepaint_.start();
}

frmPercent::~frmPercent() {
  // The instance goes before its site.
  hosted_->bar.reset();
}

bool frmPercent::hasProgressBar() const { return hosted_->created; }

QString frmPercent::creationFailure() const {
  if (hosted_->created) return {};
  return QStringLiteral("The progress bar %1 could not be created: %2\nRows are loaded without it.")
      .arg(QLatin1String(tondra::kProgId), QString::fromStdString(hosted_->whyNotCreated));
}

void frmPercent::setPercent(int16_t percent) {
  if (hosted_->created) hosted_->bar.put(tondra::member::Percent, rt::Variant(percent));
  // During a fill no window event is handled, so when another window
  // uncovers the pop-up nobody hears of it: the uncovered part would stay
  // blank, the control's frame and the pop-up's margins until the end of
  // the fill, the bar until its next change. So the whole pop-up goes to
  // the screen again from its retained images now and then. Qt leaves
  // opaque children out of their parent's repaint: they are marked first.
  // The clock is read at every 256th percentage only: a reading costs a
  // tenth of what a row's fill does.
  if ((++setCount_ & 0xFF) == 0 && sinceRepaint_.hasExpired(RepaintEveryMs)) {
    for (QWidget *child : findChildren<QWidget *>()) child->update();
    repaint();
    sinceRepaint_.restart();
  }
}

// The share is defined by the double quotient. Integers give the same
// answer wherever the exact share is not a half, since the quotient's
// rounding error is far smaller than the share's distance from a half; at
// an exact half the double quotient decides. (Integers keep the row loop
// free of floating-point work: see clearUpperVectorState in the bridge.)
int16_t frmPercent::percentLoaded(int32_t row, int32_t rows) {
  if (row >= 0 && rows > 0) {
    const int64_t hundredfold = int64_t(row) * 100;
    const int64_t whole = hundredfold / rows, twiceRest = hundredfold % rows * 2;
    if (twiceRest < rows) return int16_t(whole);
    if (twiceRest > rows) return int16_t(whole + 1);
  }
  return int16_t(std::nearbyint(double(row) / double(rows) * 100.0));
}

void frmPercent::setPercentObserver(PercentObserver observer) { percentObserver() = std::move(observer); }
