// The global settings "config.xml", shared by every user of the installation:
// the last user, the language, confirmations, the telemetry identity and the
// list of connection profiles, which can be brought in line with the file
// before it is written or shown. The trading-engine layer derives the
// connection profile with its content and the typed lists.
#pragma once

#include <QString>
#include <memory>

#include "foundation/settings/settings_storage.h"
#include "rtl/collection.h"
#include "rtl/xml_document.h"

namespace foundation {

// True while profiles re-read from the file are copied onto those in memory.
extern bool ReloadingZarelConnections;
// The terminal keeps a clearing connection beside the trading one.
extern bool MultiConnectSupport;
// Set and read by the connection layer to compare the build with the system.
extern bool TestVersionSystem;

// One connection profile; the trading-engine layer gives it its content.
class TZarelConnection : public rtl::TCollectionItem {
public:
  const QString& Name() const { return fName; }
  void SetName(const QString& Value) { fName = Value; }

  // Copies Name into another connection profile; any other target is refused.
  void AssignTo(rtl::TPersistent* Dest) const override;
  virtual void Load(rtl::XmlNode Source) = 0;
  virtual void Save(rtl::XmlNode Target) = 0;
  virtual void SetUser(const QString& UserId);

private:
  QString fName;
};

// The list of connection profiles of the global settings. Active is the index
// of the current profile; deleting outside an update keeps it on the same
// profile and refuses to delete the current one.
class TZarelConnections : public rtl::TOwnedCollection {
public:
  // Starts with the default profile, which is current.
  TZarelConnections(rtl::TPersistent* AOwner, ItemFactory AItemClass);

  // A new empty list of the same class, with its constructor's content.
  virtual std::unique_ptr<TZarelConnections> Create() const = 0;
  // Appends a profile named DefaultName; the only profile becomes current.
  virtual void AddDefault();
  virtual void Load(rtl::XmlNode Source) = 0;
  virtual void Save(rtl::XmlNode Target) = 0;
  virtual QString DefaultName() const;
  virtual void SetActive(int Index);

  int Active() const { return fActive; }
  TSettingsStorage* Storage() const { return fStorage; }
  void SetStorage(TSettingsStorage* Value) { fStorage = Value; }

  TZarelConnection* Add() { return static_cast<TZarelConnection*>(rtl::TOwnedCollection::Add()); }
  TZarelConnection* GetItem(int Index) const { return static_cast<TZarelConnection*>(Items(Index)); }
  // The first profile whose name equals Name exactly, or nullptr.
  TZarelConnection* Find(const QString& Name) const;
  void Remove(TZarelConnection* Connection);
  // Value must be in the list ("Invalid current item").
  void InitCurrent(TZarelConnection* Value);
  TZarelConnection* Current() const;
  // A new list of the same class over the same storage, for an editor to fill.
  std::unique_ptr<TZarelConnections> EditingCopy() const;
  // The items, then the source's Active.
  void Assign(const rtl::TPersistent* Source) override;

  // Writes the profiles straight into the storage's file, leaving the document
  // in memory alone; errors are ignored.
  void StoreConnections();
  // Brings the list in line with the storage's file: profiles gone from the
  // file are deleted, the others updated or appended in the file's order, and
  // the current profile kept by name, else by index. Errors are ignored.
  void MergeConnections();

protected:
  void Notify(rtl::TCollectionItem* Item, rtl::TCollectionNotification Action) override;

private:
  int fActive = 0;
  TSettingsStorage* fStorage = nullptr;
};

class TZarelGlobals : public TSettingsStorage {
public:
  TZarelGlobals();
  ~TZarelGlobals() override;

  // "resetconfig" or a missing file first copies the "config.xml" beside the
  // program; a file that cannot be read is replaced by that copy and read again;
  // then the options.
  void Load() override;
  void Save() override;
  virtual void ReadOptions(rtl::XmlNode Node);
  virtual void WriteOptions(rtl::XmlNode Node);
  virtual bool KeepConfigOnReset() const;
  virtual TZarelConnections* GetConnections() const = 0;

  // "config.xml" with the root "config", shared by all users.
  void InitFileName(const QString& AFileName);
  // The language is "English" (ASCII letter case ignored).
  bool IsLatin() const;

  bool AutoLogon() const { return fAutoLogon; }
  void SetAutoLogon(bool Value) { fAutoLogon = Value; }
  const QString& LastUser() const { return fLastUser; }
  void SetLastUser(const QString& Value) { fLastUser = Value; }
  const QString& Language() const { return fLanguage; }
  void SetLanguage(const QString& Value) { fLanguage = Value; }
  bool ConfirmQuit() const { return fConfirmQuit; }
  void SetConfirmQuit(bool Value) { fConfirmQuit = Value; }
  const QString& AnalyticsID() const { return fAnalyticsID; }
  void SetAnalyticsID(const QString& Value) { fAnalyticsID = Value; }
  // On only when the stored switch is on and this is a test build.
  bool AnalyticsEnabled() const;
  void SetAnalyticsEnabled(bool Value) { fAnalyticsEnabled = Value; }
  TZarelConnections* Connections() const { return GetConnections(); }

private:
  bool fAutoLogon = true;
  QString fLastUser;
  QString fLanguage;
  bool fConfirmQuit = true;
  QString fAnalyticsID;
  bool fAnalyticsEnabled = true;
};

// Global settings of class TGlobals over a connection list class: the list is
// owned, refers to these settings as its storage, is read after the options
// and written, in line with the file, before the file is saved.
template <class TGlobals, class TConnections>
class GlobalsWithConnections : public TGlobals {
public:
  GlobalsWithConnections() : fConnections(std::make_unique<TConnections>(this)) { fConnections->SetStorage(this); }
  // Detach while the list exists, so that the last save writes it.
  ~GlobalsWithConnections() override { this->SetManager(nullptr); }

  TZarelConnections* GetConnections() const override { return fConnections.get(); }
  TConnections* TypedConnections() const { return fConnections.get(); }

  void Load() override {
    TGlobals::Load();
    fConnections->Load(this->Document().DocumentElement());
  }
  void Save() override {
    rtl::XmlNode options = this->Document().DocumentElement().EnsureElement(QStringLiteral("options"));
    options.Clear();
    this->WriteOptions(options);
    fConnections->MergeConnections();
    fConnections->Save(this->Document().DocumentElement());
    TGlobals::Save();
  }

private:
  std::unique_ptr<TConnections> fConnections;
};

template <class TConnections>
class TZarelGlobalsOf : public GlobalsWithConnections<TZarelGlobals, TConnections> {};

// A new GUID in its text form with braces, upper case.
QString NewGuidText();
// "{" 8-4-4-4-12 hexadecimal digits "}".
bool IsGuidText(const QString& Text);

}  // namespace foundation
