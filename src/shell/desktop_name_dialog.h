// The desktop-name dialog (TdlgDesktopName): the user's named desktops, to
// save the current one under a name or to load, rename or delete one, with
// the import, export and samples commands. In load mode the session desktop
// leads the list as "<Previous session>": it cannot be renamed or deleted,
// and loading it passes an empty name. The storage operations are the
// caller's handlers. Made per command, modal, freed by its caller.
// User-interface thread only.
#pragma once

#include <QString>
#include <functional>

#include "windows/named_presets.h"

class QPushButton;

namespace foundation {
class TZarelLayouts;
}  // namespace foundation

namespace shell {

class TdlgDesktopName : public windows::TdlgBasePresets {
  Q_OBJECT

public:
  using TNotifyEvent = std::function<void(QObject* Sender)>;

  TdlgDesktopName();
  ~TdlgDesktopName() override;

  bool HasSession() const { return fHasSession; }
  const QString& LastKnown() const { return fLastKnown; }
  void SetLastKnown(const QString& Value) { fLastKnown = Value; }
  void SetOnExport(TNotifyEvent Value) { fOnExport = std::move(Value); }
  // Sender and the folder the file dialog starts in.
  void SetOnImport(windows::TPresetSimpleEvent Value) { fOnImport = std::move(Value); }

  QPushButton* Export;
  QPushButton* Import;
  QPushButton* Samples;

  void ExportClick();
  void ImportClick();
  void SamplesClick();

protected:
  bool CanRemove(int Index) override;
  bool CanRename(int Index) override;
  bool CanAppend(int Index) override;
  void LoadPresets(foundation::StringList& List) override;
  void SortPresets(foundation::StringList& List) override;
  void DoRename(const QString& OldName, const QString& NewName) override;
  void DoSelect(const QString& Name) override;
  void FormShow() override;
  // The user's desktops; the settings manager's.
  virtual foundation::TZarelLayouts* Storage();

private:
  bool fHasSession = false;
  QString fLastKnown;
  TNotifyEvent fOnExport;
  windows::TPresetSimpleEvent fOnImport;
};

}  // namespace shell
