// The display templates of table windows, "template.xml", shared by every user:
// grouped by a kind element (named by the caller) with the table or window
// "Code", each "Template" with a "Name" and whether it is the "Default".
#pragma once

#include "foundation/settings/settings_storage.h"

namespace foundation {

class StringList;

class TZarelTemplates : public TSettingsStorage {
public:
  TZarelTemplates(const QString& AFileName, bool AMustExist);
  ~TZarelTemplates() override;

  // Writes the built-in default when MustExist and the file is missing, then reads.
  void Load() override;

  bool MustExist() const { return fMustExist; }
  void SetMustExist(bool Value) { fMustExist = Value; }

  // The sorted names of the kind's templates for ACode, and in Default the
  // index of the one marked default (-1 when none is).
  void Enum(const QString& AKind, const QString& ACode, StringList& List, int& Default);
  // The default template (Default set or AName empty) or the one named AName;
  // appended when missing and Force, null otherwise.
  rtl::XmlNode Find(const QString& AKind, const QString& ACode, const QString& AName, bool Default, bool Force);
  // Removes every template of that name (letter case ignored).
  void Drop(const QString& AKind, const QString& ACode, const QString& AName);

private:
  rtl::XmlNode KindElement(const QString& AKind, const QString& ACode, bool Force);

  bool fMustExist = false;
};

}  // namespace foundation
