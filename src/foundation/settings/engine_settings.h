// The trading engine's settings: the per-user profile "profile.xml" with the
// engine's options and sections, the order-packet settings, the global
// settings "config.xml" with the connection profiles, the caption elements
// the engine offers, and HBSettings, the typed way every layer above reaches them.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "foundation/settings/global_settings.h"
#include "foundation/settings/connection_profiles.h"
#include "foundation/settings/settings_manager.h"
#include "foundation/settings/settings_xml.h"
#include "foundation/text/small_lists.h"
#include "foundation/text/sorted_string_list.h"
#include "foundation/settings/user_profile.h"

namespace foundation {

enum TRefKeyMode { kmName = 0, kmCode = 1, kmBoth = 2 };

// How the packet dialog executes an order packet.
class TOrderPacketSettings : public rtl::TPersistent, public IPublishedObject {
public:
  TOrderPacketSettings() { SetDefaults(); }
  void SetDefaults();
  void AssignTo(rtl::TPersistent* Dest) const override;
  QList<TPublishedProperty> PublishedProperties() override;

  bool DeleteExecuted = true;
  bool ExecuteAgain = true;
  bool AskConfirmation = true;
  bool ShowSuccess = false;
  bool CloseDone = false;
  bool ValidateParams = true;
};

// The versions the legacy-compatible export layout offers; set by the export
// layer. Unset or empty: any stored version is kept.
extern std::function<QStringList()> OnGetQelCompatibilityVersions;

class THBProfile : public TZarelProfile {
public:
  THBProfile();
  ~THBProfile() override;

  void ReadOptions(rtl::XmlNode Options) override;
  void ReadSections(rtl::XmlNode Root) override;
  void WriteOptions(rtl::XmlNode Options) override;
  void WriteSections(rtl::XmlNode Root) override;

  // The boards of BoardList ("," or ";" between them) not selected once
  // before, in their order; with Forget they count as selected from now on.
  QStringList SelectBoardsOnce(const QString& BoardList, bool Forget);

  TSortedStringList& SelectedBoards() { return *fSelectedBoards; }
  TSortedStringList& UnavailableBoards() { return *fUnavailableBoards; }
  TSortedStringList& ClientAccounts() { return *fClientAccounts; }
  // Sorted.
  TEnabledStringList& FirmFilterList() { return *fFirmFilterList; }
  TOrderPacketSettings& OrderPacketSettings() { return *fOrderPacketSettings; }
  const QString& TransValidationFile() const { return fTransValidationFile; }
  void SetTransValidationFile(const QString& Value) { fTransValidationFile = Value; }
  // Set by an administrator's file that the user must not change; such a
  // value is not written back.
  bool TransValidationFileReadOnly() const { return fTransValidationFileReadOnly; }
  void SetTransValidationFileReadOnly(bool Value) { fTransValidationFileReadOnly = Value; }

  bool AsyncTransactions = false;
  double RefreshInterval = 1.0;
  bool ConfirmTransactions = true;
  bool ConfirmLongMessages = true;
  bool UseValueSets = true;
  bool NamesInsteadOfIds = true;
  TRefKeyMode ReferenceKeyMode = kmName;
  bool FieldsFromWindow = false;
  bool EnableDDEServer = true;
  bool BestSumAsQuantity = false;
  QString QelCompatibility = QStringLiteral("3.20");
  bool SimpleTablesMenu = false;
  bool GrayPlusAddsPrice = true;
  bool SpaceTogglesBuySell = false;
  bool MultipleOrderDialog = false;
  bool BlendInactiveOrders = false;
  int BlendingValue = 111;
  bool ShowCtxActions = true;
  bool CacheTables = true;
  bool SlashInBrokerRef = true;
  bool CheckGWSlowdown = false;
  bool ThousandSeparators = true;
  bool ShortFirmID = false;
  QString OnceSelectedBoards;
  bool MyOrderbookPerUser = false;

private:
  // Declared in the reverse of the order in which they are freed.
  std::unique_ptr<TOrderPacketSettings> fOrderPacketSettings;
  std::unique_ptr<TSortedStringList> fSelectedBoards;
  std::unique_ptr<TSortedStringList> fUnavailableBoards;
  std::unique_ptr<TSortedStringList> fClientAccounts;
  std::unique_ptr<TEnabledStringList> fFirmFilterList;
  QString fTransValidationFile;
  bool fTransValidationFileReadOnly = false;
};

// The engine's global settings; THBGlobalsOf adds the typed connection list.
class THBGlobals : public TZarelGlobals {
public:
  THBGlobals();
  ~THBGlobals() override;

  void ReadOptions(rtl::XmlNode Node) override;
  void WriteOptions(rtl::XmlNode Node) override;

  bool IsReminderOff(int SessionID) const;
  // Keeps the last ten sessions turned off, the most recent last.
  void TurnOffReminder(int SessionID);

  bool SyncHBTime = false;
  QString OfflineDir;
  // The PEM file of the public key that update lists must be signed with;
  // without one nothing offered for update is installed.
  QString UpdatePublicKeyFile;
  StringList& ReminderOff() { return fReminderOff; }

private:
  StringList fReminderOff;
};

// The engine's global settings over a connection class and its list.
template <class TConnection, class TConnections>
class THBGlobalsOf : public GlobalsWithConnections<THBGlobals, TConnections> {};

// The caption elements the engine offers, in place of the base ones.
class THBAppTitleKinds : public TAppTitleKinds {
public:
  using TAppTitleKinds::TAppTitleKinds;
  void AddKinds() override;
};

// What every instantiation of the engine's settings manager answers, whatever
// its profile and connection classes.
class THBSettingsManager {
public:
  virtual THBGlobals* GetHBGlobals() = 0;
  virtual THBProfile* GetHBProfile() = 0;
  THBGlobals* Globals() { return GetHBGlobals(); }
  THBProfile* Profile() { return GetHBProfile(); }

protected:
  ~THBSettingsManager() = default;
};

template <class TGlobals, class TProfile>
class THBSettingsManagerOf : public TZarelSettingsManagerOf<TGlobals, TProfile>, public THBSettingsManager {
public:
  explicit THBSettingsManagerOf(bool ARelativeAware) : TZarelSettingsManagerOf<TGlobals, TProfile>(ARelativeAware) {}
  THBGlobals* GetHBGlobals() override { return this->TypedGlobals(); }
  THBProfile* GetHBProfile() override { return this->TypedProfile(); }
};

using THBDefaultGlobals = THBGlobalsOf<THBConnection, THBConnections<THBConnection>>;
using THBDefaultSettingsManager = THBSettingsManagerOf<THBDefaultGlobals, THBProfile>;

// The application's settings manager as the engine's; an assertion fails when
// the edition installed a manager of another kind.
THBSettingsManager* HBSettings();

// Makes the engine's caption elements the ones offered; the edition calls it
// at start-up, before the first profile is read.
void RegisterHBSettings();

}  // namespace foundation
