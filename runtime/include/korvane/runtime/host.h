// Hosting a component control in a window: the calls a host makes.
//
// A host window creates the control by class id (or programmatic id) as a
// child of its site's widget, sends the notifications, places it in twips
// and then talks to it by dispatch member id:
//
//   #include "korvane/runtime/host.h"
//   namespace rt = korvane::rt;
//
//   rt::Site site(popup);               // subclass it to receive events and
//                                       // property-changed notifications
//   rt::ControlInstance bar;
//   constexpr rt::Guid kProgressBar2 = rt::guid("{B7389307-3B91-11D2-A76D-D06B47C10101}");
//   if (rt::failed(bar.create(kProgressBar2, site))) { ... not registered ... }
//   bar.onCreate();
//   rt::MemoryPropertyBag saved;        // empty: every property takes its default
//   bar.loadProperties(saved);
//   bar.place(75, 150, 6765, 390);      // left, top, width, height in twips;
//                                       // shows the widget, sends onResize
//   bar.put(0x68030001, std::int16_t(42));   // Percent = 42, drawn before it returns
//
// A host that resizes the widget itself (not through place) sends
// control()->onResize() after it. The control's events and property-changed
// notifications arrive at the Site's virtual functions; so does its message
// box, which by default is a modal QMessageBox over the site's widget.
//
// The instance is released (its widget deleted) by reset() or when the
// ControlInstance goes away; keep the Site alive until then. Every call runs
// on the GUI thread. Creation needs the class registered in the per-user
// registry (registry.h); the build registers the project's own controls.
#pragma once

#include <string_view>

#include "korvane/runtime/control.h"
#include "korvane/runtime/registry.h"
#include "korvane/runtime/typeinfo.h"

namespace korvane::rt {

class ControlInstance {
public:
  ControlInstance() = default;
  ControlInstance(const ControlInstance &) = delete;
  ControlInstance &operator=(const ControlInstance &) = delete;
  ~ControlInstance() { reset(); }

  // A new instance of a registered control class, sited on `site`.
  Status create(const Guid &clsid, Site &site);
  Status create(std::string_view progId, Site &site);
  void reset();

  Control *control() const { return control_.get(); }
  Dispatch *dispatch() const { return dispatch_.get(); }
  QWidget *widget() const;

  Status onCreate() { return control_ ? control_->onCreate() : E_UNEXPECTED; }
  Status initNew() { return control_ ? control_->onInitNew() : E_UNEXPECTED; }
  Status loadProperties(PropertyBag &bag) { return control_ ? control_->onLoadProperties(bag) : E_UNEXPECTED; }
  Status saveProperties(PropertyBag &bag) { return control_ ? control_->onSaveProperties(bag) : E_UNEXPECTED; }
  // Moves and sizes the control's widget (twips), shows it and sends onResize.
  Status place(float left, float top, float width, float height);

  // Dispatch calls by member id.
  Status put(MemberId id, Variant value);
  Status get(MemberId id, Variant &value);
  Status call(MemberId id);

private:
  Ref<Control> control_;
  Ref<Dispatch> dispatch_;
};

}  // namespace korvane::rt
