// The skip-failing-steps mode: a step that fails throws StepFailed (or any
// std::exception); the runner skips it silently and goes on with the next.
#pragma once

#include <exception>
#include <functional>
#include <initializer_list>

namespace toolkit {

struct StepFailed : std::exception {
  const char *what() const noexcept override { return "step failed"; }
};
void runSkippingFailures(std::initializer_list<std::function<void()>> steps);

}  // namespace toolkit
