#include "state.h"

namespace quarvo {

State state;

void storeResult(MYSQL_RES *result) {
  state.storedResult = result;
  state.resultFields = result ? mysql_fetch_fields(result) : nullptr;
  state.resultFieldCount = result ? mysql_num_fields(result) : 0;
}

void releaseResult() {
  if (state.storedResult) mysql_free_result(state.storedResult);
  state.storedResult = nullptr;
  state.currentRow = nullptr;
  state.currentLengths = nullptr;
  state.currentField = nullptr;
  state.resultFields = nullptr;
  state.resultFieldCount = 0;
  state.lastText = {"", 0};
}

}  // namespace quarvo
