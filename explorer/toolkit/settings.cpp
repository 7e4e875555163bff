// An INI file per user ($XDG_CONFIG_HOME/Korvane/Korvane.ini); the section
// is the group. A fresh QSettings per call keeps every write on disk at once.
#include "toolkit/settings.h"

#include <QSettings>
#include <QStringList>
#include <QVariant>

#include "toolkit/application.h"

namespace toolkit {

QString GetSetting(const QString &section, const QString &key, const QString &defaultValue) {
  QSettings s(QSettings::IniFormat, QSettings::UserScope, ApplicationTitle, ApplicationTitle);
  s.beginGroup(section);
  const QVariant v = s.value(key);
  if (!v.isValid()) return defaultValue;
  // The INI format reads a hand-written value with a comma in it as a
  // list; its text is the items joined again.
  if (v.typeId() == QMetaType::QStringList) return v.toStringList().join(u',');
  return v.toString();
}

void SaveSetting(const QString &section, const QString &key, const QString &value) {
  QSettings s(QSettings::IniFormat, QSettings::UserScope, ApplicationTitle, ApplicationTitle);
  s.beginGroup(section);
  s.setValue(key, value);
}

}  // namespace toolkit
