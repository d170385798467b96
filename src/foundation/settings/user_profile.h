// The user profile "profile.xml", one per user: interface options, the
// elements of the main window's caption, the highlight duration, the signal
// settings and a free parameter set other layers keep there. The
// trading-engine layer derives its own profile with further options.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/settings/settings_storage.h"
#include "foundation/settings/settings_xml.h"
#include "rtl/collection.h"
#include "rtl/date_time.h"

namespace foundation {

// ---- Highlight duration ---------------------------------------------------------

class TShaderSettings : public rtl::TPersistent, public IPublishedObject {
public:
  TShaderSettings() { SetDefaults(); }
  void SetDefaults() { fLifeTime = 2000; }
  void Load(rtl::XmlNode Node);
  void Save(rtl::XmlNode Node);

  uint32_t LifeTime() const { return fLifeTime; }
  void SetLifeTime(uint32_t Value) { fLifeTime = Value; }
  QList<TPublishedProperty> PublishedProperties() override;

private:
  uint32_t fLifeTime = 2000;
};

// ---- Signals --------------------------------------------------------------------

enum TSignalItemOption { sioEditable };
using TSignalItemOptions = uint8_t;  // bit per TSignalItemOption
inline constexpr TSignalItemOptions SignalItemOption(TSignalItemOption Option) { return TSignalItemOptions(1u << Option); }

// The settings of one signal: an event the terminal signals to the user. In
// the file it is the element named after it: its text is Enabled, "Remind"
// an attribute, and "Startup" (time of day) and "Interval" follow when Remind is on.
class TSignalItemSettings : public rtl::TPersistent, public IPublishedObject {
public:
  TSignalItemSettings(const QString& AName, const QString& ACaption, const QString& AHint);

  virtual void SetDefaults();
  virtual void Load(rtl::XmlNode Node);
  virtual void Save(rtl::XmlNode Node);
  // Copies everything but the name, caption and hint.
  void AssignTo(rtl::TPersistent* Dest) const override;
  // None: the item is carried by its own element.
  QList<TPublishedProperty> PublishedProperties() override { return {}; }

  bool Visible = true;
  bool Enabled = true;
  bool Remind = false;
  rtl::TDateTime Startup = 0;
  int Interval = 900;
  QString Name;
  QString Caption;
  QString Hint;
  TSignalItemOptions Options = 0;
};

class TSignalItemList {
public:
  // Takes ownership.
  void Add(TSignalItemSettings* Item) { fItems.emplace_back(Item); }
  int Count() const { return int(fItems.size()); }
  TSignalItemSettings* GetItem(int AIndex) const { return fItems.at(size_t(AIndex)).get(); }

private:
  std::vector<std::unique_ptr<TSignalItemSettings>> fItems;
};

class TSignalSettings : public rtl::TPersistent, public IPublishedObject {
public:
  TSignalSettings();
  ~TSignalSettings() override;

  // Errors while loading are ignored; what was read before them stays.
  virtual void Load(rtl::XmlNode Node);
  virtual void Save(rtl::XmlNode Node);
  virtual void SetDefaults();
  QList<TPublishedProperty> PublishedProperties() override;

  bool SoundOn = true;
  bool FlashOn = true;
  TSettingsParams Params;
  bool Replay = false;
  QString SoundWav;
  TSignalItemList Signals;
  // Also the first item of Signals.
  TSignalItemSettings* SignalBCMsgs = nullptr;
};

// ---- Caption elements -----------------------------------------------------------

// An element that may appear in the main window's caption.
class TAppTitleKind : public rtl::TCollectionItem {
public:
  void AssignTo(rtl::TPersistent* Dest) const override;

  QString Key;
  QString DefaultCaption;
  bool DefaultVisible = false;
};

// The elements an edition offers. Made through MakeAppTitleKinds, which runs
// the class's AddKinds once the object is complete.
class TAppTitleKinds : public rtl::TOwnedCollection {
public:
  explicit TAppTitleKinds(rtl::TPersistent* AOwner = nullptr);
  // "UserId" and "ProfileName", both visible.
  virtual void AddKinds();
  // Nothing for an empty key.
  void AddKind(const QString& Key, const QString& Caption, bool Visible);
  // The last kind with that key (exact comparison), or nullptr.
  TAppTitleKind* Kind(const QString& Key) const;
  TAppTitleKind* GetItem(int Index) const { return static_cast<TAppTitleKind*>(Items(Index)); }
};

template <class T>
std::unique_ptr<TAppTitleKinds> MakeAppTitleKinds() {
  std::unique_ptr<TAppTitleKinds> kinds = std::make_unique<T>();
  kinds->AddKinds();
  return kinds;
}

using TAppTitleKindsClass = std::unique_ptr<TAppTitleKinds> (*)();
// Set by the trading-engine layer before the first use of AppTitleKinds.
extern TAppTitleKindsClass AppTitleKindsClass;
// The one object, made on first use; it lives to the end of the run.
TAppTitleKinds& AppTitleKinds();

// One element of the user's caption: an owned copy of its kind and whether it shows.
class TAppTitleConstant : public rtl::TCollectionItem {
public:
  void AssignTo(rtl::TPersistent* Dest) const override;
  void InitKind(const TAppTitleKind* AKind);

  const TAppTitleKind* Kind() const { return fKind.get(); }
  QString Key() const { return fKind ? fKind->Key : QString(); }
  // The translated caption (section "AppTitleConsts"), the kind's default caption by default.
  QString Name() const;
  bool Visible = false;

private:
  std::unique_ptr<TAppTitleKind> fKind;
};

// The user's caption elements in caption order: one per offered kind at first.
class TAppTitleConstants : public rtl::TOwnedCollection {
public:
  explicit TAppTitleConstants(rtl::TPersistent* AOwner = nullptr);

  TAppTitleConstant* Add() { return static_cast<TAppTitleConstant*>(rtl::TOwnedCollection::Add()); }
  TAppTitleConstant* Find(const QString& AKindKey) const;
  TAppTitleConstant* GetItem(int Index) const { return static_cast<TAppTitleConstant*>(Items(Index)); }
  // The "const" children in order, dropping keys no kind offers, then every
  // offered kind still missing at the end with its default visibility.
  void Load(rtl::XmlNode Node);
  void Save(rtl::XmlNode Node);

private:
  void AddMissingKinds();
};

// ---- The profile ----------------------------------------------------------------

class TZarelProfile : public TSettingsStorage {
public:
  TZarelProfile();
  ~TZarelProfile() override;

  void Load() override;
  void Save() override;
  virtual void ReadOptions(rtl::XmlNode Options);
  virtual void ReadSections(rtl::XmlNode Root);
  virtual void WriteOptions(rtl::XmlNode Options);
  virtual void WriteSections(rtl::XmlNode Root);
  virtual std::unique_ptr<TSignalSettings> CreateSignalSettings();

  // "profile.xml" with the root "profile", per user.
  void InitFileName(const QString& AFileName);

  bool ShowUrgentMessages = true;
  TShaderSettings& ShaderSettings() { return fShaderSettings; }
  TAppTitleConstants& AppTitleConstants() { return fAppTitleConstants; }
  bool ModalDialogs = false;
  QString SecsSortOrder;
  TSettingsParams& AdditionalParams() { return fAdditionalParams; }
  bool ChartsTouched = false;
  bool ShowLayerCaptions = true;
  bool ShowLayerPreviews = true;
  bool PrettyColumnNames = true;
  // Made by CreateSignalSettings on first use.
  TSignalSettings& SignalSettings();

private:
  bool LayoutShowsLayerCaptions();

  TShaderSettings fShaderSettings;
  TAppTitleConstants fAppTitleConstants;
  TSettingsParams fAdditionalParams;
  std::unique_ptr<TSignalSettings> fSignalSettings;
};

}  // namespace foundation
