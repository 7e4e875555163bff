#include "forms/fillguard.h"

#include <QTimer>

namespace {

bool filling = false;

}  // namespace

FillScope::FillScope() { filling = true; }
FillScope::~FillScope() { filling = false; }

bool isFilling() { return filling; }

void whenNotFilling(QObject *context, std::function<void()> action) {
  if (!filling) {
    action();
    return;
  }
  // The fill lets pending events run only once; a zero timer fires after
  // that pass, from the event loop, once the fill has returned.
  QTimer::singleShot(0, context,
                     [context, action = std::move(action)]() mutable { whenNotFilling(context, std::move(action)); });
}
