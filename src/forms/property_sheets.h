// The two interfaces by which setup dialogs and the pages of other subsystems
// meet: a dialog that takes pages offers IZarelPropertySheets; a page that
// loads and stores itself when the dialog does offers IZarelPropertySheet.
// A page's frame stays its creator's: the dialog only places it.
#pragma once

#include <QString>

class QWidget;

namespace forms {

class IZarelPropertySheets {
public:
  static constexpr const char* IID = "{0FD8FF89-8927-4B98-B94E-BEFD653EB2C3}";
  // A new page Name captioned Caption, holding Frame aligned to fill it,
  // translated.
  virtual void AddSheet(const QString& Name, const QString& Caption, QWidget* Frame) = 0;
  // A page's setting changed: the dialog now has something to apply.
  virtual void SheetModified() = 0;

protected:
  ~IZarelPropertySheets() = default;
};

class IZarelPropertySheet {
public:
  static constexpr const char* IID = "{704450E2-45B2-45F1-9950-9C6B7BC568A9}";
  virtual void LoadSheet() = 0;
  virtual void SaveSheet() = 0;

protected:
  ~IZarelPropertySheet() = default;
};

}  // namespace forms
