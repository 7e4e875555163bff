// The settings store: text values per user, application "Korvane".
#pragma once

#include <QString>

namespace toolkit {

// Read a text value, or `defaultValue` when the key is missing.
QString GetSetting(const QString &section, const QString &key, const QString &defaultValue);
void SaveSetting(const QString &section, const QString &key, const QString &value);

}  // namespace toolkit
