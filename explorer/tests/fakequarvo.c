/* A stand-in libQuarvo.so that lacks the one export named by OMIT_<name>:
 * the program must refuse to start with it. */
#include "quarvo.h"

/* Stubs with fixed or trivial results and no database behind them, enough for a loader to find the
   names. Defining OMIT_ plus a function's name leaves that one out of the build; functions without
   such a guard are always exported. The attribute keeps them visible even when the library is
   compiled with hidden visibility. */
#define API __attribute__((visibility("default")))

#ifndef OMIT_Q_fnConecteaza
API int32_t Q_fnConecteaza(const char *h, const char *u, const char *p, int32_t port) {
  (void)h, (void)u, (void)p, (void)port;
  return 0;
}
#endif
#ifndef OMIT_Q_TrimitQuery
API int32_t Q_TrimitQuery(const char *q) {
  (void)q;
  return -2;
}
#endif
#ifndef OMIT_Q_FreeMe
API void Q_FreeMe(void) {}
#endif
#ifndef OMIT_Q_fnClose
API int32_t Q_fnClose(void) { return 1; }
#endif
#ifndef OMIT_Q_MyPing
API int32_t Q_MyPing(void) { return -1; }
#endif
API int32_t Q_AffectedRows(void) { return 0; }
#ifndef OMIT_Q_fnNrRows
API int32_t Q_fnNrRows(void) { return 0; }
#endif
#ifndef OMIT_Q_fnNrFields
API int32_t Q_fnNrFields(void) { return 0; }
#endif
#ifndef OMIT_Q_fnCounter
/* Both arguments count, so r = 1, c = 1 gives 0. */
API int32_t Q_fnCounter(int32_t r, int32_t c) { return r + c - 2; }
#endif
#ifndef OMIT_Q_fnFetchRow
API void Q_fnFetchRow(char *out) { out[0] = 0; }
#endif
#ifndef OMIT_Q_fnFetchField
API void Q_fnFetchField(char *out) { out[0] = 0; }
#endif
/* Writes an empty string only if there is room for its terminator; with size 0 the buffer isn't
   touched. */
API int32_t Q_fnFetchRowN(char *out, int32_t size) {
  if (size > 0) out[0] = 0;
  return 0;
}
API int32_t Q_fnFetchFieldN(char *out, int32_t size) {
  if (size > 0) out[0] = 0;
  return 0;
}
API int32_t Q_fnLastText(char *out, int32_t size) {
  if (size > 0) out[0] = 0;
  return 0;
}
API int32_t Q_fnLastError(char *out, int32_t size) {
  if (size > 0) out[0] = 0;
  return 0;
}
API int32_t Q_fnLastErrorCode(void) { return 0; }
API int32_t Q_fnCancel(void) { return QUARVO_CANCEL_NOTHING; }
API int32_t Q_fnLastKind(void) { return QUARVO_KIND_NONE; }
API int32_t Q_fnLastValue(char *out, int32_t size) {
  if (size > 0) out[0] = 0;
  return 0;
}
API int32_t Q_fnLastCut(void) { return 0; }
/* Gives -1 for every column while still using the parameter: c = 7 gives 0 - 1. */
API int32_t Q_fnFieldType(int32_t c) { return c * 0 - 1; }
API int32_t Q_fnFieldFlags(int32_t c) { return c * 0 - 1; }
API int32_t Q_fnFieldCharset(int32_t c) { return c * 0 - 1; }
