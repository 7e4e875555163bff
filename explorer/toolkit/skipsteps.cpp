#include "toolkit/skipsteps.h"

namespace toolkit {

void runSkippingFailures(std::initializer_list<std::function<void()>> steps) {
  for (const auto &step : steps) {
    try {
      step();
    } catch (const std::exception &) {
      // skipped without a message
    }
  }
}

}  // namespace toolkit
