// What a control and its host say to each other: the host's site, the
// control's notifications, property bags, and the host's drawing units.
#pragma once

#include <QColor>
#include <QString>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "korvane/runtime/com.h"
#include "korvane/runtime/typeinfo.h"
#include "korvane/runtime/variant.h"

class QWidget;

namespace korvane::rt {

// Host geometry is kept in twips (1/1440 inch); the screen has 15 per pixel.
constexpr int kTwipsPerPixel = 15;
// The nearest pixel, a half pixel away from zero: the one rounding rule
// for twips in the program (the explorer's windows use it too). Held
// within the range of int; not a number gives 0.
int twipsToPixels(double twips);
constexpr float pixelsToTwips(int pixels) { return static_cast<float>(pixels * kTwipsPerPixel); }

// The colour an OleColour shows: a plain 0x00BBGGRR value, or, with the top
// bit set, the system colour numbered by the low byte, taken from the
// application palette (black for numbers without a counterpart).
QColor toQColor(OleColour colour);

// Where a property bag's values come from and go to. A host keeps the
// values with its saved form; their layout is the host's business.
class PropertyBag {
public:
  // The stored value of `key`, or `defaultValue` when none is stored.
  virtual Status read(std::string_view key, Variant &value, const Variant &defaultValue) = 0;
  // Stores `value` under `key`; stores nothing (and forgets an earlier value)
  // when `value` equals `defaultValue`.
  virtual Status write(std::string_view key, const Variant &value, const Variant &defaultValue) = 0;

protected:
  ~PropertyBag() = default;
};

// A bag kept in memory: what a host saves or restores a form from.
class MemoryPropertyBag final : public PropertyBag {
public:
  Status read(std::string_view key, Variant &value, const Variant &defaultValue) override;
  Status write(std::string_view key, const Variant &value, const Variant &defaultValue) override;

  // Stores a value as it is, with no default rule (a host restoring saved data).
  void set(std::string_view key, Variant value);
  const std::map<std::string, Variant, std::less<>> &values() const { return values_; }

private:
  std::map<std::string, Variant, std::less<>> values_;
};

enum class MessageIcon { None, Critical, Question, Exclamation, Information };

// A modal message box with one OK button over `parent`; returns when dismissed.
void showMessageBox(QWidget *parent, const QString &prompt, const QString &title, MessageIcon icon);

// The host's side of one placed control. The host outlives the control's
// use of it (the control drops it when released).
class Site {
public:
  explicit Site(QWidget *parent) : parent_(parent) {}
  Site(const Site &) = delete;
  Site &operator=(const Site &) = delete;
  virtual ~Site();

  // The host widget the control's widget lives in.
  QWidget *parentWidget() const { return parent_; }

  // A saved property changed (a designer would mark its form changed).
  virtual void propertyChanged(std::string_view name);
  // The control raised event `id` of its event interface. Arguments are by
  // reference: what the handler assigns goes back to the control.
  virtual void raiseEvent(MemberId id, std::span<Variant> args);
  // A message the control shows to the user; by default showMessageBox over
  // the parent widget. Tests answer it here.
  virtual void showMessage(const QString &prompt, const QString &title, MessageIcon icon);

private:
  QWidget *parent_;
};

// A control's notifications from its host, in the order the host sends
// them: setSite, onCreate, then onInitNew (a new instance) or
// onLoadProperties (a saved one), onResize after each size change, and
// onSaveProperties when the host saves its form.
class Control : public Unknown {
public:
  // Makes the control's widget a child of the site's parent widget.
  virtual Status setSite(Site *site) = 0;
  // The control's own widget; its enabled state is the control's.
  virtual QWidget *widget() = 0;
  virtual Status onCreate() = 0;
  virtual Status onInitNew() = 0;
  virtual Status onLoadProperties(PropertyBag &bag) = 0;
  virtual Status onSaveProperties(PropertyBag &bag) = 0;
  virtual Status onResize() = 0;

protected:
  ~Control() = default;
};
inline constexpr Guid IID_Control = guid("{6BDEB2D4-A9AC-49ED-A59B-C5291370F60D}");

}  // namespace korvane::rt
