#include "progressbar2.h"

#include <QApplication>
#include <QFontMetrics>
#include <cmath>

#include "typelib.h"

namespace tondra {
namespace {

constexpr std::int16_t kNewPercent = 50;
constexpr rt::OleColour kDefaultBarColour{0x800000};  // navy
constexpr float kDesignWidth = 4425, kDesignHeight = 285;

}  // namespace

rt::Status ProgressBar2::create(rt::Module &module, rt::Unknown **out) {
  // Widgets need the application object of the host's GUI thread.
  if (!qobject_cast<QApplication *>(QCoreApplication::instance())) return rt::E_UNEXPECTED;
  *out = static_cast<ProgressBar2Interface *>(new ProgressBar2(module));
  return rt::S_OK;
}

ProgressBar2::ProgressBar2(rt::Module &module) : module_(module) {
  module_.lock();
  userControl_ = new QWidget;  // a child of the host's widget once sited
  userControl_->setObjectName(QStringLiteral("ProgressBar2"));
  userControl_->resize(rt::twipsToPixels(kDesignWidth), rt::twipsToPixels(kDesignHeight));
  picture1_ = new PictureBox(userControl_);
  picture1_->setObjectName(QStringLiteral("Picture1"));
  picture1_->setGeometry(userControl_->rect());
  picture1_->setEventHandler([this](PictureBox::Event e, PictureBox::EventArgs &a) { forwardChildEvent(e, a); });
}

ProgressBar2::~ProgressBar2() {
  if (picture1_ && picture1_->inEvent()) {
    // Released by a handler of one of Picture1's events: Qt still delivers
    // that event to it (and its parents) after the handler, so the widget
    // goes out of sight now and is deleted from the event loop.
    picture1_->setEventHandler({});
    userControl_->hide();
    userControl_->deleteLater();
  } else {
    delete userControl_.data();
  }
  module_.unlock();
}

rt::Status ProgressBar2::queryInterface(const rt::Guid &iid, void **out) {
  if (!out) return rt::E_POINTER;
  if (iid == rt::IID_Unknown || iid == rt::IID_Dispatch || iid == IID_ProgressBar2) {
    *out = static_cast<ProgressBar2Interface *>(this);
  } else if (iid == rt::IID_Control) {
    *out = static_cast<rt::Control *>(this);
  } else {
    *out = nullptr;
    return rt::E_NOINTERFACE;
  }
  addRef();
  return rt::S_OK;
}

std::uint32_t ProgressBar2::release() {
  const std::uint32_t n = --refs_;
  if (n == 0) delete this;
  return n;
}

const rt::InterfaceDesc &ProgressBar2::typeInfo() { return kProgressBar2Interface; }

rt::Status ProgressBar2::memberIdOfName(std::string_view name, rt::MemberId &id) {
  return rt::memberIdOfName(kProgressBar2Interface, name, id);
}

rt::Status ProgressBar2::invoke(rt::MemberId id, rt::InvokeKind kind, std::span<rt::Variant> args,
                                rt::Variant *result) {
  if (rt::Status s = rt::checkCall(kProgressBar2Interface, id, kind, args.size()); rt::failed(s)) return s;
  const bool get = kind == rt::InvokeKind::Get;
  rt::Status s = rt::S_OK;
  switch (id) {
    case member::Enabled: {
      bool v = false;
      if (get) {
        if (rt::succeeded(s = getEnabled(&v)) && result) *result = v;
      } else if (rt::succeeded(s = args[0].toBool(v))) {
        s = putEnabled(v);
      }
      return s;
    }
    case member::Percent: {
      std::int16_t v = 0;
      if (get) {
        if (rt::succeeded(s = getPercent(&v)) && result) *result = v;
      } else if (rt::succeeded(s = args[0].toInt16(v))) {
        s = putPercent(v);
      }
      return s;
    }
    case member::BarColour: {
      rt::OleColour v;
      if (get) {
        if (rt::succeeded(s = getBarColour(&v)) && result) *result = v;
      } else if (rt::succeeded(s = args[0].toColour(v))) {
        s = putBarColour(v);
      }
      return s;
    }
    case member::Refresh:
      return refresh();
  }
  return rt::DISP_E_MEMBERNOTFOUND;
}

rt::Status ProgressBar2::getEnabled(bool *value) {
  if (!value) return rt::E_POINTER;
  if (!userControl_) return rt::E_UNEXPECTED;
  *value = !userControl_->testAttribute(Qt::WA_ForceDisabled);  // its own state, not its parent's
  return rt::S_OK;
}

rt::Status ProgressBar2::putEnabled(bool value) {
  if (!userControl_) return rt::E_UNEXPECTED;
  const KeepAlive alive(this);
  userControl_->setEnabled(value);  // a disabled widget and its children get no input
  propertyChanged("Enabled");
  return rt::S_OK;
}

rt::Status ProgressBar2::refresh() {
  if (!picture1_) return rt::E_UNEXPECTED;
  picture1_->repaintNow();
  return rt::S_OK;
}

rt::Status ProgressBar2::getPercent(std::int16_t *value) {
  if (!value) return rt::E_POINTER;
  *value = currentPercent_;
  return rt::S_OK;
}

rt::Status ProgressBar2::putPercent(std::int16_t value) {
  const KeepAlive alive(this);
  if (value < 0 || value > 100) {
    const QString prompt = QStringLiteral("Please specify a value between 0 and 100 for the Percent Property.");
    const QString title = QStringLiteral("Invalid Information");
    if (site_) site_->showMessage(prompt, title, rt::MessageIcon::Information);
    else rt::showMessageBox(userControl_, prompt, title, rt::MessageIcon::Information);
    return rt::S_OK;
  }
  currentPercent_ = value;
  propertyChanged("Percent");
  return redrawBar();
}

rt::Status ProgressBar2::getBarColour(rt::OleColour *value) {
  if (!value) return rt::E_POINTER;
  *value = currentBarColour_;
  return rt::S_OK;
}

rt::Status ProgressBar2::putBarColour(rt::OleColour value) {
  const KeepAlive alive(this);
  currentBarColour_ = value;
  propertyChanged("BarColour");
  return redrawBar();
}

rt::Status ProgressBar2::setSite(rt::Site *site) {
  site_ = site;
  if (site && site->parentWidget() && userControl_) userControl_->setParent(site->parentWidget());
  return rt::S_OK;
}

rt::Status ProgressBar2::onCreate() {
  currentBarColour_ = kDefaultBarColour;
  return redrawBar();
}

rt::Status ProgressBar2::onInitNew() {
  currentPercent_ = kNewPercent;
  currentBarColour_ = kDefaultBarColour;
  return rt::S_OK;
}

// Each key in turn; a value that does not convert ends the restore there,
// leaving the keys before it restored.
rt::Status ProgressBar2::onLoadProperties(rt::PropertyBag &bag) {
  if (!userControl_) return rt::E_UNEXPECTED;
  const KeepAlive alive(this);
  rt::Variant v;
  rt::Status s;
  bool enabled = true;
  if (rt::failed(s = bag.read("Enabled", v, true)) || rt::failed(s = v.toBool(enabled))) return s;
  userControl_->setEnabled(enabled);
  std::int16_t percent = 0;
  if (rt::failed(s = bag.read("Percent", v, kNewPercent)) || rt::failed(s = v.toInt16(percent))) return s;
  currentPercent_ = percent;  // no range check: a saved value comes back as it was
  std::int32_t colour = 0;
  if (rt::failed(s = bag.read("BarColour", v, static_cast<std::int32_t>(kDefaultBarColour.value))) ||
      rt::failed(s = v.toInt32(colour)))
    return s;
  currentBarColour_ = rt::OleColour{static_cast<std::uint32_t>(colour)};
  return rt::S_OK;
}

rt::Status ProgressBar2::onSaveProperties(rt::PropertyBag &bag) {
  const KeepAlive alive(this);
  bool enabled = true;
  if (rt::Status s = getEnabled(&enabled); rt::failed(s)) return s;
  rt::Status s;
  if (rt::failed(s = bag.write("Enabled", enabled, true))) return s;
  if (rt::failed(s = bag.write("Percent", currentPercent_, kNewPercent))) return s;
  return bag.write("BarColour", static_cast<std::int32_t>(currentBarColour_.value),
                   static_cast<std::int32_t>(kDefaultBarColour.value));
}

rt::Status ProgressBar2::onResize() {
  if (!userControl_ || !picture1_) return rt::E_UNEXPECTED;
  picture1_->setGeometry(userControl_->rect());  // Picture1 fills the control
  return redrawBar();
}

rt::Status ProgressBar2::redrawBar() {
  if (!userControl_ || !picture1_) return rt::E_UNEXPECTED;
  PictureBox &pic = *picture1_;
  // Same inputs, same image: nothing to draw, and nothing to flush once the
  // screen shows it. (A grid load sets the same percentage for many rows.)
  const QRgb colour = rt::toQColor(currentBarColour_).rgb();
  const QFont &font = userControl_->font();
  if (drawn_ && drawn_->same(currentPercent_, colour, pic.size(), font)) {
    if (!pic.showsImage()) pic.repaintNow();
    return rt::S_OK;
  }
  drawn_ = Drawn{currentPercent_, colour, pic.size(), font};

  const QString text = QString::number(currentPercent_) + QStringLiteral(" %");
  // The surface always draws into its retained image, with solid lines.
  pic.cls();
  const QFontMetrics metrics(userControl_->font());  // measured in the control's font
  const float textWidth = rt::pixelsToTwips(metrics.horizontalAdvance(text));
  pic.setCurrentX((pic.outerWidth() - textWidth) / 2);
  const float textHeight = rt::pixelsToTwips(metrics.height());
  pic.setCurrentY((pic.outerHeight() - textHeight) / 2);
  pic.setDrawMode(DrawMode::MergePenNot);
  pic.setForeColour(currentBarColour_);
  pic.print(text);
  // W / 100 x Percent, halves to even. Multiplied first, so that a length
  // of exactly half a twip is one (6765 x 50 / 100 = 3382.5 -> 3382). Kept
  // wide and clipped by the box, so a surface wider than 32767 twips, or a
  // restored percentage far above 100, still gets its bar.
  const double length = std::nearbyint(static_cast<double>(pic.outerWidth()) * currentPercent_ / 100.0);
  pic.filledBox(0, 0, length, pic.outerHeight(), currentBarColour_);
  pic.repaintNow();  // on screen before returning, even while the host stays busy
  return rt::S_OK;
}

void ProgressBar2::propertyChanged(const char *name) {
  if (site_) site_->propertyChanged(name);
}

// Picture1's eight events go to the host under the control's event ids,
// each argument by reference to Picture1's own.
void ProgressBar2::forwardChildEvent(PictureBox::Event e, PictureBox::EventArgs &a) {
  if (!site_) return;
  const KeepAlive alive(this);
  using E = PictureBox::Event;
  using rt::Variant;
  Variant key[] = {Variant::byRef(a.keyCode), Variant::byRef(a.shift)};
  Variant ascii[] = {Variant::byRef(a.keyAscii)};
  Variant mouse[] = {Variant::byRef(a.button), Variant::byRef(a.shift), Variant::byRef(a.x), Variant::byRef(a.y)};
  switch (e) {
    case E::Click:
      site_->raiseEvent(event::Click, {});
      break;
    case E::DblClick:
      site_->raiseEvent(event::DblClick, {});
      break;
    case E::KeyDown:
      site_->raiseEvent(event::KeyDown, key);
      break;
    case E::KeyPress:
      site_->raiseEvent(event::KeyPress, ascii);
      break;
    case E::KeyUp:
      site_->raiseEvent(event::KeyUp, key);
      break;
    case E::MouseDown:
      site_->raiseEvent(event::MouseDown, mouse);
      break;
    case E::MouseMove:
      site_->raiseEvent(event::MouseMove, mouse);
      break;
    case E::MouseUp:
      site_->raiseEvent(event::MouseUp, mouse);
      break;
  }
}

}  // namespace tondra
