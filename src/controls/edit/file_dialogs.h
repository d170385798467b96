// The file dialogs of the terminal over QFileDialog: filters written as
// "description|pattern|description|pattern", a one-based filter index, a
// popup parent made the active window while the dialog runs, and for saving
// the chosen filter's extension added to a bare file name.
// User-interface thread only.
#pragma once

#include "rtl/enum_set.h"

#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdint>

class QWidget;

namespace controls {

enum TOpenOption : uint8_t {
  ofReadOnly,
  ofOverwritePrompt,
  ofHideReadOnly,
  ofNoChangeDir,
  ofAllowMultiSelect,
  ofPathMustExist,
  ofFileMustExist,
  ofCreatePrompt,
  ofEnableSizing,
  ofForceShowHidden,
};
using TOpenOptions = rtl::EnumSet<TOpenOption, uint16_t>;

class TZarelFileDialog {
public:
  virtual ~TZarelFileDialog() = default;

  QString Filter;
  QString DefaultExt;
  QString FileName;
  QStringList Files;
  QString InitialDir;
  QString Title;
  TOpenOptions Options;
  QWidget* PopupParent = nullptr;

  int FilterIndex() const { return fFilterIndex + 1; }
  void SetFilterIndex(int Value) { fFilterIndex = std::max(0, Value - 1); }

  // Runs the dialog; True when the user confirmed. Every "*.*" of Filter
  // becomes "*" first. The active window is restored afterwards, also when
  // running raises.
  bool Execute();

  // Qt's name filters for a "description|pattern|..." filter.
  static QStringList NameFilters(const QString& Filter);

protected:
  explicit TZarelFileDialog(TOpenOptions Defaults) : Options(Defaults) {}
  virtual bool IsSave() const = 0;
  // Shows the dialog: on confirmation fills FileName, Files and the zero-based
  // filter index. Tests stand in for the user here.
  virtual bool Run(QWidget* Parent);
  virtual void AfterRun() {}
  int ZeroBasedFilterIndex() const { return fFilterIndex; }
  void SetZeroBasedFilterIndex(int Value) { fFilterIndex = Value; }

private:
  int fFilterIndex = 0;
};

class TZarelOpenDialog : public TZarelFileDialog {
public:
  TZarelOpenDialog() : TZarelFileDialog({ofHideReadOnly, ofFileMustExist, ofEnableSizing}) {}

protected:
  bool IsSave() const override { return false; }
};

class TZarelSaveDialog : public TZarelFileDialog {
public:
  TZarelSaveDialog() : TZarelFileDialog({ofOverwritePrompt, ofHideReadOnly, ofPathMustExist, ofEnableSizing}) {}

  // The name with the extension of the chosen filter (or DefaultExt) when it
  // has none of its own.
  static QString WithFilterExtension(const QString& FileName, const QString& Filter, int ZeroBasedIndex,
                                     const QString& DefaultExt);

protected:
  bool IsSave() const override { return true; }
  void AfterRun() override;
};

}  // namespace controls
