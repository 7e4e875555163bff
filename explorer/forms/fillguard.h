// While a grid fill runs, its one pass of pending events could let the
// user click a table, send a statement, log on or off: each would send a
// statement and release the result the fill is reading. Such actions go
// through whenNotFilling, which runs them at once when no fill runs and
// otherwise holds them back until the fill is over.
#pragma once

#include <QObject>
#include <functional>

void whenNotFilling(QObject *context, std::function<void()> action);

// True while a fill runs (a FillScope lives).
bool isFilling();

// Marks a fill as running for as long as it lives.
struct FillScope {
  FillScope();
  ~FillScope();
  FillScope(const FillScope &) = delete;
  FillScope &operator=(const FillScope &) = delete;
};
