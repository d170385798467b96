/*
 * Supplies the edition's settings: default endpoints, signal items, profile options and connection
 * profiles. InstallEditionSettings registers the endpoint defaults and then installs the settings
 * manager, which EditionSettings and EditionProfile later fetch and cast back to the edition's
 * type. The profile moves its Boolean options to and from XML through one table, so reading and
 * writing share keys and order, and it creates the signal settings that its typed accessor
 * expects. Connection profiles load one by one from XML, and their risk side can be filled in from
 * the Ivra side.
 */
#include "edition/edition_settings.h"

#include <QDateTime>

#include "foundation/settings/settings_xml.h"
#include "foundation/text/translator.h"
#include "rtl/exceptions.h"
#include "rtl/scope_guard.h"
#include "shell/startup.h"

namespace edition {
namespace {

// Time attributes in the form the settings storage keeps date-times.
QString DateTimeAttributeText(rtl::TDateTime Value) { return rtl::ToQDateTime(Value).toString(Qt::ISODate); }

// Reads back what DateTimeAttributeText writes, so both must keep Qt::ISODate. An absent, blank or
// unparsable attribute yields Default instead of an error.
rtl::TDateTime ReadDateTimeAttribute(rtl::XmlNode Node, const QString& Name, rtl::TDateTime Default) {
  const QDateTime value = QDateTime::fromString(Node.Attribute(Name).trimmed(), Qt::ISODate);
  return value.isValid() ? rtl::FromQDateTime(value) : Default;
}

// The signal's name is the translation key within the "Signals" section, and Default is the
// English text passed along with it. The constructor below calls this once per item, so a caption
// is fixed when the settings object is built.
QString SignalCaption(const char* Name, const char* Default) {
  return foundation::Translator().Translate(QStringLiteral("Signals"), QString::fromLatin1(Name),
                                            QString::fromLatin1(Default));
}

// The production and internet-gateway addresses of the deployment.
const QString kProductionBroadcast = QStringLiteral("10.61.0.255,10.62.0.255");
const QString kInternetGatewayList = QStringLiteral("inet-gw1.drun.local,inet-gw2.drun.local");
const QString kBridgeHost = QStringLiteral("bridge.drun.local:15004");

// The loop sets what the HB and RE tags have in common; the lines after it set what differs
// between them: Quvo servers and services, and the production bridge server.
void RegisterDefaultEndpoints() {
  using foundation::TDefaultHBConfigManager;
  const QString hb = QStringLiteral("HB"), re = QStringLiteral("RE");
  for (const QString& tag : {hb, re}) {
    foundation::QuvoBroadcastManager().SetDefaultBroadcastProd(tag, kProductionBroadcast);
    foundation::QuvoBroadcastManager().SetDefaultBroadcastTest(tag, kInternetGatewayList);
    foundation::BridgeHostsManager().SetDefaultHostsProd(tag, kBridgeHost);
    foundation::BridgeHostsManager().SetDefaultHostsTest(tag, QString());
    TDefaultHBConfigManager::BridgeDefaultServerTest().SetItem(tag, QString());
  }
  TDefaultHBConfigManager::QuvoDefaultServerProd().SetItem(hb, QStringLiteral("GATEWAY"));
  TDefaultHBConfigManager::QuvoDefaultServerProd().SetItem(re, QStringLiteral("RISKGATEWAY"));
  TDefaultHBConfigManager::QuvoDefaultServiceProd().SetItem(hb, QStringLiteral("8011/8012"));
  TDefaultHBConfigManager::QuvoDefaultServiceProd().SetItem(re, QStringLiteral("8071/8072"));
  TDefaultHBConfigManager::QuvoDefaultServerTest().SetItem(hb, QStringLiteral("INET_GATEWAY"));
  TDefaultHBConfigManager::QuvoDefaultServerTest().SetItem(re, QStringLiteral("INET_RISKGATEWAY"));
  TDefaultHBConfigManager::QuvoDefaultServiceTest().SetItem(hb, QStringLiteral("18011/18012"));
  TDefaultHBConfigManager::QuvoDefaultServiceTest().SetItem(re, QStringLiteral("27111/27112"));
  TDefaultHBConfigManager::BridgeDefaultServerProd().SetItem(hb, QStringLiteral("EQ"));
  TDefaultHBConfigManager::BridgeDefaultServerProd().SetItem(re, QStringLiteral("EQ_RISK"));
}

}  // namespace

// ---- Signal item kinds -----------------------------------------------------------

TRepeatSignalItemSettings::TRepeatSignalItemSettings(const QString& AName, const QString& ACaption,
                                                     const QString& AHint)
    : TSignalItemSettings(AName, ACaption, AHint) {
  // The base constructor ran the base's defaults.
  SetDefaults();
}

void TRepeatSignalItemSettings::SetDefaults() {
  // The base goes first; called last, it could overwrite the two values set below.
  TSignalItemSettings::SetDefaults();
  Remind = true;
  Startup = rtl::EncodeTime(17, 0, 0, 0);
}

TSimpleSignalItemSettings::TSimpleSignalItemSettings(const QString& AName, const QString& ACaption,
                                                     const QString& AHint)
    : TSignalItemSettings(AName, ACaption, AHint) {
  // Assigned after the base constructor has finished, so it replaces whatever option bits that
  // constructor left.
  Options = 0;
}

TOffByDefaultSignalItemSettings::TOffByDefaultSignalItemSettings(const QString& AName, const QString& ACaption,
                                                                 const QString& AHint)
    : TSimpleSignalItemSettings(AName, ACaption, AHint) {
  // While a base constructor runs, a virtual call cannot reach this class's override, so the
  // defaults are applied again here. Without this call the signal would keep the inherited Enabled
  // value.
  SetDefaults();
}

void TOffByDefaultSignalItemSettings::SetDefaults() {
  TSimpleSignalItemSettings::SetDefaults();
  Enabled = false;
}

// ---- Signals ---------------------------------------------------------------------

TKVSignalSettings::TKVSignalSettings() {
  // Puts the item in the Signals list and returns the same pointer for the named member. List and
  // member therefore share one object, and a change made through either shows in both.
  auto add = [this](foundation::TSignalItemSettings* Item) {
    Signals.Add(Item);
    return Item;
  };
  using foundation::TSignalItemSettings;
  const QString noHint;
  // The string serves as item name, as translation key and, in PublishedProperties, as property
  // name, so the literals of an entry must be changed together.
  SignalNegdeals = add(new TSignalItemSettings(QStringLiteral("SignalNegdeals"),
                                               SignalCaption("SignalNegdeals", "Received negdeals"), noHint));
  SignalReports = add(new TSignalItemSettings(QStringLiteral("SignalReports"),
                                              SignalCaption("SignalReports", "Received reports"), noHint));
  // The repeating kind is used for the three "pending" signals, whose defaults turn Remind on and
  // set Startup to 17:00.
  SignalUsTrades = add(new TRepeatSignalItemSettings(
      QStringLiteral("SignalUsTrades"), SignalCaption("SignalUsTrades", "Pending unsettled trades"), noHint));
  SignalMgnCalls = add(new TRepeatSignalItemSettings(
      QStringLiteral("SignalMgnCalls"), SignalCaption("SignalMgnCalls", "Pending margin calls"), noHint));
  SignalMMStats = add(new TSignalItemSettings(
      QStringLiteral("SignalMMStats"), SignalCaption("SignalMMStats", "Break of Market maker's liabilities"), noHint));
  SignalMMStatsExt = add(new TSignalItemSettings(
      QStringLiteral("SignalMMStatsExt"),
      SignalCaption("SignalMMStatsExt", "Break of Market maker's liabilities (extended)"), noHint));
  SignalNonConf = add(new TRepeatSignalItemSettings(
      QStringLiteral("SignalNonConf"), SignalCaption("SignalNonConf", "Pending trades to confirm"), noHint));
  SignalDPAucts = add(new TSimpleSignalItemSettings(
      QStringLiteral("SignalDPAucts"), SignalCaption("SignalDPAucts", "Dark pool auction start (Bonds)"), noHint));
  SignalMMAucts = add(new TSimpleSignalItemSettings(
      QStringLiteral("SignalMMAucts"), SignalCaption("SignalMMAucts", "Money market auction start"), noHint));
  SignalSystemTrades = add(new TOffByDefaultSignalItemSettings(
      QStringLiteral("SignalSystemTrades"), SignalCaption("SignalSystemTrades", "Conclusion of market trades"),
      noHint));
  SignalNegdealTrades = add(new TOffByDefaultSignalItemSettings(
      QStringLiteral("SignalNegdealTrades"),
      SignalCaption("SignalNegdealTrades", "Conclusion of negotiated trades"), noHint));
}

// Appends one property per signal, under the item's own name, after the inherited ones. A new
// signal must be added here as well as in the constructor, or it will not be published.
QList<foundation::TPublishedProperty> TKVSignalSettings::PublishedProperties() {
  QList<foundation::TPublishedProperty> properties = TSignalSettings::PublishedProperties();
  for (foundation::TSignalItemSettings* item :
       {SignalNegdeals, SignalReports, SignalMMStats, SignalMMStatsExt, SignalUsTrades, SignalMgnCalls, SignalNonConf,
        SignalDPAucts, SignalMMAucts, SignalSystemTrades, SignalNegdealTrades})
    properties.append({item->Name, {}, {}, item});
  return properties;
}

// ---- The profile -----------------------------------------------------------------

namespace {

// Element and attribute names shared by Load and Save. Renaming one makes the value in already
// stored profiles unreadable, and it falls back to its default.
const QString kFkOrderLimits = QStringLiteral("FkOrderLimits");
const QString kCheckActivationTime = QStringLiteral("CheckActivationTime");
const QString kActivationTimeFrom = QStringLiteral("ActivationTimeFrom");
const QString kActivationTimeTo = QStringLiteral("ActivationTimeTo");

// The edition's Boolean options in the order they are read and written.
struct TFlagOption {
  const char* Key;
  // A pointer to member lets a single loop read or write every flag on whichever profile it runs
  // for.
  bool TKVProfile::*Field;
  bool Default;
  // Leaves the option out of the XML while it is false. Such a row needs Default false: with a
  // true default, a saved "off" would come back as "on".
  bool OnlyWhenOn;
};
// A row here is all that reading and writing a further flag needs. Default matters only when the
// option is not stored: ShowWdAll then reads as true, MarketMakerFlag as false.
constexpr TFlagOption kFlagOptions[] = {
    {"UrgentUsTrades", &TKVProfile::UrgentUsTrades, true, false},
    {"CheckUsTradeDates", &TKVProfile::CheckUsTradeDates, true, false},
    {"MarketMakerFlag", &TKVProfile::MarketMakerFlag, false, false},
    {"ShowWdAll", &TKVProfile::ShowWdAll, true, false},
    {"DoNotHideRecvNegdeals", &TKVProfile::DoNotHideRecvNegdeals, false, false},
    {"RepoValueAsQuantity", &TKVProfile::RepoValueAsQuantity, false, false},
    {"SeparateNegdeals", &TKVProfile::SeparateNegdeals, false, false},
    {"LoadAllPositions", &TKVProfile::LoadAllPositions, true, false},
    {"DPAuctsSignalFired", &TKVProfile::DPAuctsSignalFired, false, true},
    {"MMAuctsSignalFired", &TKVProfile::MMAuctsSignalFired, false, true},
};

}  // namespace

void TKVProfile::TFkOrderLimits::Reset() {
  CheckActivationTime = false;
  ActivationTimeFrom = 0;
  ActivationTimeTo = 0;
}

void TKVProfile::TFkOrderLimits::Load(rtl::XmlNode Options) {
  // A profile written while the check was off holds no element: reading it
  // must switch off a check that an earlier read left on.
  Reset();
  // A null Options gives a null node, so it takes the same early return as a missing element and
  // leaves the values Reset made.
  const rtl::XmlNode node = Options ? Options.FirstChild(kFkOrderLimits) : rtl::XmlNode();
  if (!node) return;
  CheckActivationTime = node.BoolAttribute(kCheckActivationTime, false);
  ActivationTimeFrom = ReadDateTimeAttribute(node, kActivationTimeFrom, 0);
  ActivationTimeTo = ReadDateTimeAttribute(node, kActivationTimeTo, 0);
}

// With the check off nothing is written, the two times included, so they are not kept: the next
// Load from such a profile returns them as 0.
void TKVProfile::TFkOrderLimits::Save(rtl::XmlNode Options) const {
  if (!CheckActivationTime) return;
  const rtl::XmlNode node = Options.EnsureElement(kFkOrderLimits);
  node.SetBoolAttribute(kCheckActivationTime, CheckActivationTime);
  node.SetAttribute(kActivationTimeFrom, DateTimeAttributeText(ActivationTimeFrom));
  node.SetAttribute(kActivationTimeTo, DateTimeAttributeText(ActivationTimeTo));
}

TKVProfile::TKVProfile() { FkOrderLimits.Reset(); }

void TKVProfile::ReadOptions(rtl::XmlNode Options) {
  THBProfile::ReadOptions(Options);
  for (const TFlagOption& option : kFlagOptions)
    this->*option.Field = foundation::ReadBooleanOption(Options, QString::fromLatin1(option.Key), option.Default);
  FkOrderLimits.Load(Options);
  TurboDealCpFirmID = foundation::ReadTextOption(Options, QStringLiteral("TurboDealCpFirmID"),
                                                 QString::fromLatin1(kDefaultTurboDealCpFirmID));
}

// Mirrors ReadOptions, except that the inherited options are written last, whereas they are read
// first.
void TKVProfile::WriteOptions(rtl::XmlNode Options) {
  for (const TFlagOption& option : kFlagOptions) {
    const bool value = this->*option.Field;
    // For example, DPAuctsSignalFired at false is skipped and later read as its false default,
    // while MarketMakerFlag at false is written out.
    if (option.OnlyWhenOn && !value) continue;
    foundation::WriteBooleanOption(Options, QString::fromLatin1(option.Key), value);
  }
  FkOrderLimits.Save(Options);
  // The default firm is not stored, so a profile left at the default follows the constant if it
  // changes.
  if (TurboDealCpFirmID != QLatin1String(kDefaultTurboDealCpFirmID))
    foundation::WriteTextOption(Options, QStringLiteral("TurboDealCpFirmID"), TurboDealCpFirmID);
  THBProfile::WriteOptions(Options);
}

// SignalSettings below casts to exactly this type or one derived from it, so returning another
// class here would make that accessor throw.
std::unique_ptr<foundation::TSignalSettings> TKVProfile::CreateSignalSettings() {
  return std::make_unique<TKVSignalSettings>();
}

TKVSignalSettings& TKVProfile::SignalSettings() {
  auto* typed = dynamic_cast<TKVSignalSettings*>(&THBProfile::SignalSettings());
  if (!typed) throw rtl::Exception(QStringLiteral("Invalid class typecast"));
  return *typed;
}

// ---- Connection profiles ---------------------------------------------------------

void TKVConnection::DeriveRiskConfigFromIvra() {
  // The base derives first. A risk router or bridge it has configured is then left alone by the
  // Configured checks below, as is one set up by the user.
  THBConnection::DeriveRiskConfigFromIvra();
  foundation::TZarelQuvoConfig* ivraRouter = Ivra()->QUVO();
  foundation::TZarelQuvoConfig* riskRouter = Risk()->QUVO();
  if (ivraRouter->Configured() && !riskRouter->Configured()) {
    QString server = ivraRouter->Server();
    // Only the first occurrence of each, case-sensitively: "_GATEWAY" before "_ENGINE".
    for (const auto& [from, to] : {std::pair{QStringLiteral("_GATEWAY"), QStringLiteral("_RISKGATEWAY")},
                                   std::pair{QStringLiteral("_ENGINE"), QStringLiteral("_RISKENGINE")}}) {
      // "INET_GATEWAY" becomes "INET_RISKGATEWAY", the pair registered as test defaults above.
      // Plain "GATEWAY" has no underscore, so it stays as it is.
      const qsizetype at = server.indexOf(from, 0, Qt::CaseSensitive);
      if (at >= 0) server.replace(at, from.size(), to);
    }
    // An unchanged name means neither pattern was found; the risk server is then not set rather
    // than pointed at the Ivra server.
    if (server != ivraRouter->Server()) riskRouter->SetServer(server);
    // Needs an exact match of the whole service text and a test version; it does not depend on the
    // server name having changed. Any other service is not carried over.
    if (foundation::IsTestVersion() && ivraRouter->Service() == QLatin1String("16411/16412"))
      riskRouter->SetService(QStringLiteral("26411/26412"));
  }
  foundation::TZarelBridgeConfig* ivraBridge = Ivra()->Bridge();
  foundation::TZarelBridgeConfig* riskBridge = Risk()->Bridge();
  if (ivraBridge->Configured() && !riskBridge->Configured()) riskBridge->SetHosts(ivraBridge->Hosts());
}

void TKVConnections::Load(rtl::XmlNode Source) {
  // Stays 0, the first profile, when no loaded element is marked active.
  int active = 0;
  // The guards run in reverse order: the default profile is added to an
  // empty list before the active index is set.
  const rtl::ScopeGuard activate([&] { SetActive(active); });
  // Declared between the two guards, so the bracket closes after the fallback has filled an empty
  // list and before SetActive runs. Moving any of the three declarations changes that order.
  const rtl::UpdateBracket update(*this);
  const rtl::ScopeGuard fallback([&] {
    if (Count() == 0) AddDefault();
  });
  Clear();
  // The guards still run on this return, so a null Source leaves the default profile alone in the
  // list and active.
  if (!Source) return;
  for (const rtl::XmlNode& network : Source.Elements(QStringLiteral("network"))) {
    foundation::TZarelConnection* item = Add();
    try {
      item->Load(network);
    } catch (const rtl::Exception&) {
      // A broken element costs its own profile only; the others still load.
      Remove(item);
      // Also skips the active mark, so a broken profile cannot be chosen as the active one.
      continue;
    }
    // Uses the item's index in the list, not the element's position in the XML: if the second of
    // three elements is broken and the third is active, the index is 1, not 2. With several marked
    // active, the last one wins.
    if (network.BoolAttribute(QStringLiteral("active"), false)) active = item->Index();
  }
}

// ---- Access and start-up ---------------------------------------------------------

TKVSettingsManager* EditionSettings() {
  // For callers that cannot work without the edition's manager: a missing manager or one of
  // another type trips the assertion.
  auto* manager = dynamic_cast<TKVSettingsManager*>(foundation::SettingsManager());
  VYX_ASSERT(manager != nullptr, "Type Cast Error: Incompatible Settings Generics");
  return manager;
}

// The tolerant counterpart of EditionSettings: returns null when the manager is missing or of
// another type, so callers must check the result.
TKVProfile* EditionProfile() {
  auto* manager = dynamic_cast<TKVSettingsManager*>(foundation::SettingsManager());
  return manager ? manager->TypedProfile() : nullptr;
}

void InstallEditionSettings() {
  // Registered before the manager is installed, so that the defaults are in place for whatever it
  // reads from then on.
  RegisterDefaultEndpoints();
  shell::InstallSettingsManager<TKVSettingsManager>();
}

}  // namespace edition
