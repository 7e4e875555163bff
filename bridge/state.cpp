#include "state.h"

#include <climits>
#include <cstring>

#include "quarvo.h"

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
  state.lastWhole = {"", 0};
  state.lastKind = QUARVO_KIND_NONE;
}

void putSized(Text text, char *out, int32_t size) {
  if (out && size > 0) {
    size_t n = text.size < static_cast<size_t>(size) ? text.size : static_cast<size_t>(size) - 1;
    if (n) std::memcpy(out, text.data, n);
    out[n] = '\0';
  }
  clearUpperVectorState();
}

// glibc's AVX-512 memcpy and memchr return with the upper halves of the
// vector registers in use (compiled code clears them before it returns).
// The next legacy SSE instruction, in whatever the caller runs next, then
// stalls: a grid fill of a million rows lost 0.4 s and more to that, in its
// progress bar's code, once a row.
void clearUpperVectorState() {
#if defined(__x86_64__)
  static const bool hasAvx = __builtin_cpu_supports("avx");
  if (hasAvx) asm volatile("vzeroupper");
#endif
}

int32_t lengthOf(Text text) { return text.size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(text.size); }

}  // namespace quarvo
