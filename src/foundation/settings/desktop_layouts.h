// The saved desktops of a user, "layout.xml": the session desktop and the
// named ones, each a "Layout" element whose content the desktop shell owns.
// With a Mode set, only the layouts of that mode are seen.
#pragma once

#include "foundation/settings/settings_storage.h"

namespace foundation {

class StringList;

class TZarelLayouts : public TSettingsStorage {
public:
  explicit TZarelLayouts(const QString& AFileName);
  ~TZarelLayouts() override;

  const QString& Mode() const { return fMode; }
  void SetMode(const QString& Value) { fMode = Value; }

  // The number of named desktops.
  int Count();
  // Clears List and adds the name of every named desktop in file order.
  void Enum(StringList& List);
  // The named desktop AName, or the session desktop for an empty name; null
  // when absent unless Force, which appends it.
  rtl::XmlNode Find(const QString& AName, bool Force);
  // Removes the first named desktop of that name.
  void Drop(const QString& AName);

private:
  QList<rtl::XmlNode> Visible();

  QString fMode;
};

}  // namespace foundation
