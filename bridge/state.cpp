#include "state.h"

namespace quarvo {

State state;

void releaseResult() {
  if (state.storedResult) mysql_free_result(state.storedResult);
  state.storedResult = nullptr;
  state.currentRow = nullptr;
  state.currentLengths = nullptr;
  state.currentField = nullptr;
  state.lastText = {"", 0};
}

}  // namespace quarvo
