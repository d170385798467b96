// One settings file: its name, the name of its document element, whether it
// belongs to the logged-on user, and the loading and saving of its XML
// document. Storages attach to a settings manager, which finds their folder,
// owns them while attached and loads or saves them together.
#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "rtl/collection.h"
#include "rtl/xml_document.h"

namespace foundation {

class IPublishedObject;
class TSettingsManager;

// Asked when a settings file cannot be written, with the message and the cause
// as details; true to try again (Retry, or the dialog closed another way),
// false to give up (Close). Until the task dialog exists the main window
// installs it; without one a failed write is given up at once.
using TSettingsSaveErrorHandler = std::function<bool(const QString& Message, const QString& Details)>;
extern TSettingsSaveErrorHandler OnSettingsSaveError;

// Set while the application shuts down: failed writes then end quietly.
bool ApplicationTerminating();
void SetApplicationTerminating(bool Value);

class TSettingsStorage : public rtl::TPersistent {
public:
  // A detached storage; no file is touched. Only the part of AFileName after
  // the last "/" is kept.
  TSettingsStorage(const QString& AFileName, const QString& ARootName, bool ARelative);
  // Detaches (which saves when the folder exists). A class that overrides Save
  // detaches in its own destructor, so that its own Save still runs.
  ~TSettingsStorage() override;

  void InitStorage(const QString& AFileName, const QString& ARootName, bool ARelative);

  // The folder of the file, ending with "/": the user's folder for a per-user
  // storage, else the manager's base folder.
  virtual QString GetFilePath() const;
  // Per user, and the manager keeps per-user folders. Asserts a manager.
  virtual bool GetRelative() const;
  virtual bool Exists(bool ARelativeOnly) const;
  virtual bool HasDocument(bool ARelativeOnly);
  // A silent read of the file.
  virtual void Load();
  // Writes the document in UTF-8 with a byte-order mark through a temporary
  // file; a failure asks OnSettingsSaveError and never reaches the caller.
  virtual void Save();

  QString FilePath() const { return GetFilePath(); }
  bool Relative() const { return GetRelative(); }
  const QString& FileName() const { return fFileName; }
  const QString& RootName() const { return fRootName; }
  TSettingsManager* Manager() const { return fManager; }

  // The document, made on first use as an empty one with the root name.
  rtl::XmlDocument& Document();

  bool FolderAvailable() const;
  // True when the file was read and its document element has the root name
  // (ASCII letter case ignored). Otherwise the storage starts from an empty
  // document, and a non-silent load raises "SettingsLoadError" with the cause.
  bool LoadFromFile(bool Silent);
  // Attaches to a manager (which then owns the storage) or detaches (nullptr):
  // saves first when the folder exists, then loads from the new place.
  void SetManager(TSettingsManager* AManager);
  // Copies the file of this name from AFolder over ours; failures are ignored.
  void CopyFromFolder(const QString& AFolder, bool AKeepExisting);

  // Published properties of Obj in the child Path of the document element;
  // Props is a comma-separated list of names, empty for all.
  void LoadComponent(IPublishedObject* Obj, const QString& Props, const QString& Path);
  void SaveComponent(IPublishedObject* Obj, const QString& Props, const QString& Path);

protected:
  // An empty document with the root name, as a failed load leaves it.
  rtl::XmlDocument NewDocument() const;

private:
  std::unique_ptr<rtl::XmlDocument> fDocument;
  QString fFileName;
  bool fRelative = false;
  QString fRootName;
  TSettingsManager* fManager = nullptr;
};

}  // namespace foundation
