/*
 * Hosts one control: creates it from the registry, ties it to a site, places its widget and
 * forwards late-bound calls. The control and its dispatch interface are set together after every
 * creation step succeeds, and are dropped together by reset. Until then, calls return
 * E_UNEXPECTED.
 */
#include "korvane/runtime/host.h"

#include <QWidget>

namespace korvane::rt {

Status ControlInstance::create(const Guid &clsid, Site &site) {
  // The old control goes first, so a failed creation leaves the instance empty.
  reset();
  Ref<Control> control;
  if (Status s = createInstance(clsid, IID_Control, control.put()); failed(s)) return s;
  Ref<Dispatch> dispatch;
  if (Status s = control->queryInterface(IID_Dispatch, dispatch.put()); failed(s)) return s;
  if (Status s = control->setSite(&site); failed(s)) return s;
  control_ = std::move(control);
  dispatch_ = std::move(dispatch);
  return S_OK;
}

Status ControlInstance::create(std::string_view progId, Site &site) {
  Guid clsid;
  if (Status s = clsidFromProgId(progId, clsid); failed(s)) return s;
  return create(clsid, site);
}

void ControlInstance::reset() {
  // Detaching comes before the release, because a control still referenced elsewhere would outlive
  // this link to the site.
  if (control_) control_->setSite(nullptr);
  dispatch_.reset();
  control_.reset();
}

QWidget *ControlInstance::widget() const { return control_ ? control_->widget() : nullptr; }

Status ControlInstance::place(float left, float top, float width, float height) {
  QWidget *w = widget();
  if (!w) return E_UNEXPECTED;
  w->setGeometry(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height));
  w->show();
  // Runs after setGeometry, so the control can read its new size.
  return control_->onResize();
}

Status ControlInstance::put(MemberId id, Variant value) {
  if (!dispatch_) return E_UNEXPECTED;
  return dispatch_->invoke(id, InvokeKind::Set, std::span(&value, 1), nullptr);
}

Status ControlInstance::get(MemberId id, Variant &value) {
  if (!dispatch_) return E_UNEXPECTED;
  return dispatch_->invoke(id, InvokeKind::Get, {}, &value);
}

Status ControlInstance::call(MemberId id) {
  if (!dispatch_) return E_UNEXPECTED;
  return dispatch_->invoke(id, InvokeKind::Method, {}, nullptr);
}

}  // namespace korvane::rt
