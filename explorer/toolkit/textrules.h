// How the windows read numbers from texts and write them back.
#pragma once

#include <QString>

namespace toolkit {

// Leading blanks skipped, the longest leading numeric part taken (none: 0),
// rounded to the nearest whole number, halves to even.
int lenientToInt(const QString &text);
// A strict number, or `fallback` when the text is not one.
float strictToFloat(const QString &text, float fallback);
// Decimal text of a single-precision value; a whole number has no point.
QString floatToText(float value);

}  // namespace toolkit
