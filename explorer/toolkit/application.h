// The program's name, as its windows and its settings store know it.
#pragma once

#include <QString>

namespace toolkit {

inline const QString ApplicationTitle = QStringLiteral("Korvane");

}  // namespace toolkit
