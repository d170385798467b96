// The securities edition's settings: its profile options and order-limit
// window, its eleven signals, its connection profile with the derived clearing
// session, the settings manager over these classes, and EditionSettings, the
// one way every edition class reaches them (none keeps a copy).
// User-interface thread only, like the foundation's settings.
#pragma once

#include <QString>

#include "foundation/settings/connection_profiles.h"
#include "foundation/settings/engine_settings.h"
#include "foundation/settings/user_profile.h"
#include "rtl/date_time.h"

namespace edition {

// ---- Signal item kinds -----------------------------------------------------------

// Reminds from the start: something stays pending until it is dealt with.
class TRepeatSignalItemSettings : public foundation::TSignalItemSettings {
public:
  TRepeatSignalItemSettings(const QString& AName, const QString& ACaption, const QString& AHint);
  void SetDefaults() override;
};

// Given once; its reminder cannot be edited.
class TSimpleSignalItemSettings : public foundation::TSignalItemSettings {
public:
  TSimpleSignalItemSettings(const QString& AName, const QString& ACaption, const QString& AHint);
};

// A simple signal the user switches on himself.
class TOffByDefaultSignalItemSettings : public TSimpleSignalItemSettings {
public:
  TOffByDefaultSignalItemSettings(const QString& AName, const QString& ACaption, const QString& AHint);
  void SetDefaults() override;
};

// ---- Signals ---------------------------------------------------------------------

// The base's "SignalBCMsgs" first, then the edition's items in the order the
// signal setup lists them. The list owns the items; the fields borrow them.
class TKVSignalSettings : public foundation::TSignalSettings {
public:
  TKVSignalSettings();
  QList<foundation::TPublishedProperty> PublishedProperties() override;

  foundation::TSignalItemSettings* SignalNegdeals = nullptr;
  foundation::TSignalItemSettings* SignalReports = nullptr;
  foundation::TSignalItemSettings* SignalMMStats = nullptr;
  foundation::TSignalItemSettings* SignalMMStatsExt = nullptr;
  foundation::TSignalItemSettings* SignalUsTrades = nullptr;
  foundation::TSignalItemSettings* SignalMgnCalls = nullptr;
  foundation::TSignalItemSettings* SignalNonConf = nullptr;
  foundation::TSignalItemSettings* SignalDPAucts = nullptr;
  foundation::TSignalItemSettings* SignalMMAucts = nullptr;
  foundation::TSignalItemSettings* SignalSystemTrades = nullptr;
  foundation::TSignalItemSettings* SignalNegdealTrades = nullptr;
};

// ---- The profile -----------------------------------------------------------------

class TKVProfile : public foundation::THBProfile {
public:
  // The window in which treasury orders may be activated; kept as the
  // attributes of "Options/FkOrderLimits", written only while the check is on.
  struct TFkOrderLimits {
    bool CheckActivationTime = false;
    rtl::TDateTime ActivationTimeFrom = 0;
    rtl::TDateTime ActivationTimeTo = 0;

    void Reset();
    // A missing element reads as Reset.
    void Load(rtl::XmlNode Options);
    void Save(rtl::XmlNode Options) const;
  };

  TKVProfile();

  // The profile storage's "Options" element, read and written; the base
  // profile's values are read first and written last.
  void ReadOptions(rtl::XmlNode Options) override;
  void WriteOptions(rtl::XmlNode Options) override;
  std::unique_ptr<foundation::TSignalSettings> CreateSignalSettings() override;

  // Raises rtl::Exception when the signals are not the edition's.
  TKVSignalSettings& SignalSettings();

  bool UrgentUsTrades = true;
  bool CheckUsTradeDates = true;
  bool MarketMakerFlag = false;
  bool ShowWdAll = true;
  bool DoNotHideRecvNegdeals = false;
  bool RepoValueAsQuantity = false;
  bool SeparateNegdeals = false;
  bool LoadAllPositions = true;
  // The counterparty firm a one-click deal is addressed to on a negotiated-deal
  // board; option "TurboDealCpFirmID", written only when changed.
  static constexpr const char* kDefaultTurboDealCpFirmID = "MC0002000000";
  QString TurboDealCpFirmID = QString::fromLatin1(kDefaultTurboDealCpFirmID);
  // Set and cleared by the main window, so that an auction start is signalled once.
  bool DPAuctsSignalFired = false;
  bool MMAuctsSignalFired = false;
  TFkOrderLimits FkOrderLimits;
};

// ---- Connection profiles ---------------------------------------------------------

class TKVConnection : public foundation::THBConnection {
public:
  // The clearing engine's router and bridge parts, while not configured
  // themselves, follow the trading engine's.
  void DeriveRiskConfigFromIvra() override;
};

class TKVConnections : public foundation::THBConnections<TKVConnection> {
public:
  using foundation::THBConnections<TKVConnection>::THBConnections;
  std::unique_ptr<foundation::TZarelConnections> Create() const override { return std::make_unique<TKVConnections>(); }
  // As the engine's list, except that a "network" element that fails to
  // load loses only its own profile.
  void Load(rtl::XmlNode Source) override;
};

using TKVGlobals = foundation::THBGlobalsOf<TKVConnection, TKVConnections>;
using TKVSettingsManager = foundation::THBSettingsManagerOf<TKVGlobals, TKVProfile>;

// ---- Access and start-up ---------------------------------------------------------

// The application's settings manager as the edition's; the assertion "Type
// Cast Error: Incompatible Settings Generics" fails for a manager of another kind.
TKVSettingsManager* EditionSettings();
// The edition's profile; none while another settings manager is installed.
TKVProfile* EditionProfile();

// Makes OnGetSettings yield the edition's one manager (made on the first call,
// in the roaming application-data folder, freed with the application) and
// fills the default endpoints of the trading ("HB") and clearing ("RE") engines.
void InstallEditionSettings();

}  // namespace edition
