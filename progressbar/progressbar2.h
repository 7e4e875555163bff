// ProgressBar2: a bar filled from the left in proportion to Percent, with
// the percentage centred across it, drawn on its child surface Picture1.
#pragma once

#include <QPointer>
#include <optional>

#include "korvane/runtime/control.h"
#include "korvane/runtime/module.h"
#include "picturebox.h"
#include "tondra.h"

namespace tondra {

class ProgressBar2 final : public ProgressBar2Interface, public rt::Control {
public:
  // The class's creation function for its registration record.
  static rt::Status create(rt::Module &module, rt::Unknown **out);

  // Unknown
  rt::Status queryInterface(const rt::Guid &iid, void **out) override;
  std::uint32_t addRef() override { return ++refs_; }
  std::uint32_t release() override;

  // Dispatch
  const rt::InterfaceDesc &typeInfo() override;
  rt::Status memberIdOfName(std::string_view name, rt::MemberId &id) override;
  rt::Status invoke(rt::MemberId id, rt::InvokeKind kind, std::span<rt::Variant> args, rt::Variant *result) override;

  // _ProgressBar2
  rt::Status getEnabled(bool *value) override;
  rt::Status putEnabled(bool value) override;
  rt::Status refresh() override;
  rt::Status getPercent(std::int16_t *value) override;
  rt::Status putPercent(std::int16_t value) override;
  rt::Status getBarColour(rt::OleColour *value) override;
  rt::Status putBarColour(rt::OleColour value) override;

  // Control
  rt::Status setSite(rt::Site *site) override;
  QWidget *widget() override { return userControl_; }
  rt::Status onCreate() override;
  rt::Status onInitNew() override;
  rt::Status onLoadProperties(rt::PropertyBag &bag) override;
  rt::Status onSaveProperties(rt::PropertyBag &bag) override;
  rt::Status onResize() override;

private:
  explicit ProgressBar2(rt::Module &module);
  ~ProgressBar2();

  // Holds the control across a call that runs host code (a handler, a
  // notification, a message box, a property bag): the host may release it
  // in there, and it goes only once that call has returned.
  class KeepAlive {
  public:
    explicit KeepAlive(ProgressBar2 *control) : control_(control) { control_->addRef(); }
    KeepAlive(const KeepAlive &) = delete;
    KeepAlive &operator=(const KeepAlive &) = delete;
    ~KeepAlive() { control_->release(); }

  private:
    ProgressBar2 *control_;
  };

  rt::Status redrawBar();
  void forwardChildEvent(PictureBox::Event e, PictureBox::EventArgs &a);
  void propertyChanged(const char *name);

  rt::Module &module_;
  // A control lives on the user-interface thread with its widgets, so its
  // count is a plain number: a locked update would wait for every pending
  // store of the host's fill loop at each Percent set.
  std::uint32_t refs_ = 1;
  rt::Site *site_ = nullptr;
  QPointer<QWidget> userControl_;  // the host's widget tree may delete it first
  QPointer<PictureBox> picture1_;

  std::int16_t currentPercent_ = 0;
  rt::OleColour currentBarColour_{0x800000};

  // The inputs of the last redraw: a redraw of the same inputs would draw
  // the same image, so it keeps the one there.
  struct Drawn {
    std::int16_t percent;
    QRgb colour;
    QSize size;
    QFont font;
    // Compared in place: a copy of the font would cost two atomic reference
    // count updates on every Percent set of a grid fill.
    bool same(std::int16_t p, QRgb c, QSize s, const QFont &f) const {
      return percent == p && colour == c && size == s && font == f;
    }
  };
  std::optional<Drawn> drawn_;
};

}  // namespace tondra
