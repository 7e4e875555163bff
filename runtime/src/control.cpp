/*
 * Converts automation units and colours to Qt ones, keeps property values in memory, and supplies
 * a site's default behaviour. The conversions fall back to zero, a limit or black instead of
 * failing. Writing to the bag drops a value equal to its default, so a later read must pass the
 * same default to get that value back. A site's default message goes through the modal box here.
 */
#include "korvane/runtime/control.h"

#include <QApplication>
#include <QMessageBox>
#include <QPalette>
#include <algorithm>
#include <cmath>
#include <limits>

namespace korvane::rt {

int twipsToPixels(double twips) {
  // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. NaN is caught before the clamp,
  // which would let it through, and the clamp keeps the cast to int defined for huge values.
  const double pixels = std::round(twips / kTwipsPerPixel);
  if (std::isnan(pixels)) return 0;
  return static_cast<int>(
      std::clamp(pixels, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

// A plain colour is unpacked from the lowest byte up: 0x00FF8000 gives red 0, green 128, blue 255.
// With the top bit set the low byte picks a table row: 0x80000005 gives the active Base colour.
QColor toQColor(OleColour colour) {
  const std::uint32_t v = colour.value;
  if (!(v & 0x80000000u)) return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
  // System colours by number, mapped to the palette role that plays the part.
  static constexpr struct {
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
  } kSystem[] = {
      {QPalette::Active, QPalette::Mid},                // 0 scroll bars
      {QPalette::Active, QPalette::Window},             // 1 desktop
      {QPalette::Active, QPalette::Highlight},          // 2 active title bar
      {QPalette::Inactive, QPalette::Highlight},        // 3 inactive title bar
      {QPalette::Active, QPalette::Window},             // 4 menu bar
      {QPalette::Active, QPalette::Base},               // 5 window background
      {QPalette::Active, QPalette::Shadow},             // 6 window frame
      {QPalette::Active, QPalette::WindowText},         // 7 menu text
      {QPalette::Active, QPalette::Text},               // 8 window text
      {QPalette::Active, QPalette::HighlightedText},    // 9 active title bar text
      {QPalette::Active, QPalette::Window},             // 10 active border
      {QPalette::Inactive, QPalette::Window},           // 11 inactive border
      {QPalette::Active, QPalette::Dark},               // 12 application workspace
      {QPalette::Active, QPalette::Highlight},          // 13 highlight
      {QPalette::Active, QPalette::HighlightedText},    // 14 highlighted text
      {QPalette::Active, QPalette::Button},             // 15 button face
      {QPalette::Active, QPalette::Dark},               // 16 button shadow
      {QPalette::Disabled, QPalette::Text},             // 17 grey text
      {QPalette::Active, QPalette::ButtonText},         // 18 button text
      {QPalette::Inactive, QPalette::HighlightedText},  // 19 inactive title bar text
      {QPalette::Active, QPalette::Light},              // 20 button highlight
      {QPalette::Active, QPalette::Shadow},             // 21 3D dark shadow
      {QPalette::Active, QPalette::Midlight},           // 22 3D light
      {QPalette::Active, QPalette::ToolTipText},        // 23 tooltip text
      {QPalette::Active, QPalette::ToolTipBase},        // 24 tooltip background
  };
  const std::uint32_t index = v & 0xFF;
  // The row's position is the system colour's number, so rows must keep their order; 25 and above
  // give black.
  if (index >= std::size(kSystem)) return QColor(Qt::black);
  return QApplication::palette().color(kSystem[index].group, kSystem[index].role);
}

Status MemoryPropertyBag::read(std::string_view key, Variant &value, const Variant &defaultValue) {
  auto it = values_.find(key);
  value = it != values_.end() ? it->second : defaultValue.value();
  return S_OK;
}

Status MemoryPropertyBag::write(std::string_view key, const Variant &value, const Variant &defaultValue) {
  auto it = values_.find(key);
  // Numbers compare across types, so an Int16 1 against a Double default of 1.0 is not stored, and
  // a stored entry is erased.
  if (sameValue(value, defaultValue)) {
    if (it != values_.end()) values_.erase(it);
  } else if (it != values_.end()) {
    // value() stores a copy, so the bag never keeps a reference to the caller's variable through
    // this path.
    it->second = value.value();
  } else {
    values_.emplace(std::string(key), value.value());
  }
  return S_OK;
}

// Stores without comparing against a default, so the key is present afterwards whatever the value.
void MemoryPropertyBag::set(std::string_view key, Variant value) {
  auto it = values_.find(key);
  if (it != values_.end()) it->second = std::move(value);
  else values_.emplace(std::string(key), std::move(value));
}

void showMessageBox(QWidget *parent, const QString &prompt, const QString &title, MessageIcon icon) {
  static constexpr QMessageBox::Icon kIcons[] = {QMessageBox::NoIcon, QMessageBox::Critical, QMessageBox::Question,
                                                 QMessageBox::Warning, QMessageBox::Information};
  // The enumerator's number indexes kIcons, so both must keep the same order.
  QMessageBox box(kIcons[static_cast<int>(icon)], title, prompt, QMessageBox::Ok, parent);
  box.exec();
}

Site::~Site() = default;
void Site::propertyChanged(std::string_view) {}
void Site::raiseEvent(MemberId, std::span<Variant>) {}
void Site::showMessage(const QString &prompt, const QString &title, MessageIcon icon) {
  showMessageBox(parent_, prompt, title, icon);
}

}  // namespace korvane::rt
