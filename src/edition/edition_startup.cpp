#include "edition/edition_startup.h"

#include <QCoreApplication>
#include <map>

#include "admin/netting_dialog.h"
#include "admin/settlement_dialogs.h"
#include "admin/sma_limits_module.h"
#include "admin/view_report.h"
#include "connection/session/firm_type_mask.h"
#include "edition/accept_packets.h"
#include "edition/auction_packet.h"
#include "edition/admin_modules.h"
#include "edition/calculators_risk_change.h"
#include "edition/calculators_withdraw.h"
#include "edition/planned_ops.h"
#include "edition/planned_collateral.h"
#include "edition/ccp_deposit_limits.h"
#include "edition/ccp_deposit_order.h"
#include "edition/ccp_repo_info.h"
#include "edition/ccp_repo_list_order.h"
#include "edition/ccp_repo_order.h"
#include "edition/confirmation_kv.h"
#include "edition/edition_books.h"
#include "edition/cp_firm_frame.h"
#include "edition/edition_main.h"
#include "edition/edition_texts.h"
#include "edition/exchange_packet.h"
#include "edition/ccp_repo_negdeal.h"
#include "edition/ccp_deposit_negdeal.h"
#include "edition/ext_repo_negdeal.h"
#include "edition/ext_trade_dialog.h"
#include "edition/fk_order_limits.h"
#include "edition/price_limit_dialogs.h"
#include "edition/primary_dist.h"
#include "edition/inaccurate_bond.h"
#include "edition/mm_stats.h"
#include "edition/order_dialog.h"
#include "edition/order_frames.h"
#include "edition/positions_module.h"
#include "edition/quote_dialogs.h"
#include "edition/complex_negdeal.h"
#include "edition/rps_negdeal.h"
#include "edition/record_date.h"
#include "edition/repo2_frames.h"
#include "edition/reports_kv.h"
#include "edition/swap_credit_deals.h"
#include "edition/transfer_dialogs.h"
#include "edition/withdraw_condition.h"
#include "edition/setup_kv.h"
#include "forms/base_form.h"
#include "foundation/settings/user_documents.h"
#include "foundation/telemetry/version_info.h"
#include "foundation/text/translator.h"
#include "marketdata/config/config_resources.h"
#include "marketdata/description/market_types.h"
#include "marketdata/description/security_math.h"
#include "shell/main_window.h"
#include "quotes/rfq_dialogs.h"
#include "transactions/transaction_dialog.h"
#include "transactions/transaction_validators.h"
#include "transactions/validation_manager.h"
#include "windows/alerts.h"

// The edition's further language sources. The resource initialiser is
// called by name from the global namespace, where rcc defines it.
static void InitStartupLanguages() { Q_INIT_RESOURCE(edition_startup); }

namespace edition {

QString CentralCounterpartyFirmID;
QString CentralCounterpartyAccount;
TFormClass mdlReportsClass;

namespace {

using transactions::TTransactionValidator;
using TValidatorFactory = std::function<std::unique_ptr<TTransactionValidator>()>;

QStringList Names(std::initializer_list<const char*> List) {
  QStringList names;
  for (const char* name : List) names << QString::fromLatin1(name);
  return names;
}

// The base's answer, Yes, is the stand-in's.
class TStandInValidator : public TTransactionValidator {
public:
  explicit TStandInValidator(QString aClassName)
      : TTransactionValidator({transactions::tvmInteractive, transactions::tvmBatch}), fClassName(std::move(aClassName)) {}
  const QString& ClassName() const { return fClassName; }

private:
  QString fClassName;
};

std::map<QString, TValidatorFactory>& ValidatorClasses() {
  static std::map<QString, TValidatorFactory> classes;
  return classes;
}

// A validator of the class: the one its unit registered, else the stand-in.
std::unique_ptr<TTransactionValidator> MakeValidator(const QString& Class) {
  const auto found = ValidatorClasses().find(Class);
  if (found != ValidatorClasses().end()) return found->second();
  return std::make_unique<TStandInValidator>(Class);
}

template <class T, class... A>
TValidatorFactory Shared(A... Args) {
  return [Args...] { return std::unique_ptr<TTransactionValidator>(new T(Args...)); };
}

TValidatorFactory Edition(const char* Class) {
  const QString name = QString::fromLatin1(Class);
  return [name] { return MakeValidator(name); };
}

struct TCreatableEntry {
  QString Name;
  TCreatableClass Create;
};

std::vector<TCreatableEntry>& Creatables() {
  static std::vector<TCreatableEntry> list;
  return list;
}

TCreatableEntry* FindCreatable(const QString& ClassName) {
  for (TCreatableEntry& entry : Creatables())
    if (entry.Name.compare(ClassName, Qt::CaseInsensitive) == 0) return &entry;
  return nullptr;
}

std::map<QString, TFormFactory>& FormClasses() {
  static std::map<QString, TFormFactory> classes;
  return classes;
}

std::vector<TProgramForm>& Forms() {
  static std::vector<TProgramForm> forms;
  return forms;
}

class TProgramRegistries : public IStartupRegistries {
public:
  void RegisterHBConfiguration(const QString& Name) override {
    // The documents lie in the store's resource folder, made available when
    // the main window's base document was registered before them.
    marketdata::RegisterHBConfiguration(QString::fromLatin1(marketdata::kConfigResourceFolder), Name);
  }
  void AddLanguageResource(const QString& Name) override {
    static const bool initialised = [] {
      InitStartupLanguages();
      return true;
    }();
    (void)initialised;
    // The edition's texts list their English source when the program loads,
    // before the first translator reads the list; it is not listed twice.
    for (const foundation::TTranslateSource& source : foundation::TZarelResourceTranslator::Resources())
      if (source.Name == Name) return;
    foundation::TZarelResourceTranslator::AddResource(QString::fromLatin1(kLanguageFolder), Name);
  }
  void RegisterClasses(const QStringList& ClassNames) override {
    for (const QString& name : ClassNames)
      if (!FindCreatable(name)) Creatables().push_back({name, {}});
  }
  void RegisterNonModalDialogs(const QStringList& ClassNames) override {
    for (const QString& name : ClassNames) transactions::RegisterNonModalDialogs({name});
  }
  void RegisterValidator(const QStringList& Transactions, const QString&,
                         std::unique_ptr<TTransactionValidator> Validator) override {
    transactions::TValidationManager::Register(Transactions, std::move(Validator));
  }

  static constexpr const char* kLanguageFolder = ":/languages/edition";
};

}  // namespace

IStartupRegistries& ProgramRegistries() {
  static TProgramRegistries registries;
  return registries;
}

// ---- The lists ----

const QStringList& ConfigurationResources() {
  static const QStringList list = Names({"HBConfiguration05", "HBConfiguration10", "UserRoles", "UserRolesKV"});
  return list;
}

const QStringList& LanguageResources() {
  static const QStringList list = Names({"English_RKKV_lng", "Russian_RKKV_lng", "Ukrainian_RKKV_lng",
                                         "English_Repo_lng", "Russian_Repo_lng", "Ukrainian_Repo_lng"});
  return list;
}

const QStringList& CreatableClasses() {
  static const QStringList list = Names(
      {"TdlgTransSetFirmLimitInternal", "TdlgTransSetUserLimit", "TdlgTransSetFirmLimitExternalSec",
       "TdlgTransQuoteAccept", "TdlgTransRfqAcceptCcpRepo", "TdlgTransRfqAcceptExtRepo", "TdlgTransRfqAcceptCredit",
       "TdlgTransRfqAcceptCcpDeposit", "TfrmTransElemRepo2Float", "TfrmTransElemRepo2Open",
       "TfrmTransElemRepo2PercentPeriod", "TfrmTransElemCcpRepoInfoWide", "TfrmTransElemDepositValueC"});
  return list;
}

const QStringList& NonModalDialogs() {
  static const QStringList list = Names(
      {"TdlgTransOrderA", "TdlgTransRpsNegdealA", "TdlgTransSwapNegdeal", "TdlgTransRpsNegdealComplexA",
       "TdlgTransRpsNegdealComplexCP", "TdlgTransExtRepoNegdealA", "TdlgTransExtRepoNegdealComplexA",
       "TdlgTransExtRepoNegdealComplexCP", "TdlgTransSecTransferA", "TdlgTransSecTransferComplexA",
       "TdlgTransExtTradeA", "TdlgTransRpsQuoteA", "TdlgTransExtRepoQuoteA", "TdlgTransWdOrdersA",
       "TdlgTransWdNegdealsA", "TdlgTransRejectNegdealsA", "TdlgTransWdQuotesA", "TdlgTransSecTransferChpoA",
       "TdlgTransMoneyTransferA", "TdlgTransSecTransferChpoComplex", "TdlgTransMoneyTransferComplex",
       "TdlgTransPrimaryDistA", "TdlgTransPrimaryDistCompetitiveA", "TdlgTransPrimaryDistNonCompetitiveA",
       "TdlgTransPrimaryDistAgentA", "TdlgTransCcpRepoOrder", "TdlgTransCcpRepoListOrder",
       "TdlgTransCcpRepoNegdeal", "TdlgTransCcpRepoNegdealComplex", "TdlgTransCcpRepoNegdealComplexCP",
       "TdlgTransCcpDepositOrder", "TdlgTransCcpDepositNegdeal", "TdlgCcpDepositLimits", "TdlgPlannedOpsEx",
       "TdlgTransBktRepoNegdeal", "TdlgWdAssetsSingleCurr", "TdlgWdAssetsMultipleCurrs", "TdlgRiskChangeProvision",
       "TdlgDisplayUTL", "TdlgFkOrderLimits", "TdlgTransCreditNegdeal"});
  return list;
}

const std::vector<TValidatorRegistration>& ValidatorRegistrations() {
  using namespace transactions;
  static const std::vector<TValidatorRegistration> list = {
      {Names({"OPR_ORDER"}), "TOrderValidator", Shared<TOrderValidator>(marketdata::vcrIncludePrice)},
      {Names({"CCP_REPO_ORDER", "OPR_CCP_REPO_ORDER"}), "TCcpRepoOrderValidator", Shared<TCcpRepoOrderValidator>()},
      {Names({"OPR_NEGDEAL"}), "TNegdealValidator", Shared<TNegdealValidator>()},
      {Names({"OPR_EXT_REPO_NEGDEAL", "EXT_REPO_COMPLEX_NEGDEAL", "CREDIT_NEGDEAL", "OPR_CREDIT_NEGDEAL"}),
       "TExtRepoNegdealValidator", Shared<TExtRepoNegdealValidator>()},
      {Names({"EXT_REPO_NEGDEAL", "OPR_EXT_REPO_NEGDEAL", "EXT_REPO_COMPLEX_NEGDEAL"}),
       "TExtRepoNegdealRateValidator", Edition("TExtRepoNegdealRateValidator")},
      {Names({"CCP_REPO_ORDER", "CCP_REPO_COMPLEX_NEGDEAL", "CCP_REPO_NEGDEAL", "EXT_REPO_COMPLEX_NEGDEAL",
              "EXT_REPO_NEGDEAL", "OPR_CCP_REPO_ORDER", "OPR_CCP_REPO_NEGDEAL", "OPR_EXT_REPO_NEGDEAL"}),
       "TRepoRecordDateValidator", Edition("TRepoRecordDateValidator")},
      {Names({"CCP_REPO_NEGDEAL", "OPR_CCP_REPO_NEGDEAL"}), "TCcpRepoNegdealValidator",
       Shared<TCcpRepoNegdealValidator>()},
      {Names({"OPR_COMPLEX_TRANSFER", "COMPLEX_CASHTRANSFER", "OPR_COMPLEX_CASHTRANSFER"}), "TTransferTradeValidator",
       Shared<TTransferTradeValidator>()},
      {Names({"BKT_REPO_NEGDEAL", "OPR_BKT_REPO_NEGDEAL"}), "TBktRepoNegdealValidator",
       Shared<TBktRepoNegdealValidator>()},
      {Names({"AUCTION_ORDER", "BKT_REPO_NEGDEAL", "CCP_REPO_COMPLEX_NEGDEAL", "CCP_REPO_NEGDEAL", "CCP_REPO_ORDER",
              "COMPLEX_NEGDEAL", "EXT_REPO_COMPLEX_NEGDEAL", "EXT_REPO_NEGDEAL", "EXT_REPO_QUOTE", "NEGDEAL",
              "OPR_AUCTION_ORDER", "OPR_CCP_REPO_NEGDEAL", "OPR_CCP_REPO_ORDER", "OPR_EXT_REPO_NEGDEAL", "OPR_NEGDEAL",
              "OPR_ORDER", "ORDER", "QUOTE"}),
       "TInaccurateBondValidator", Shared<TInaccurateBondValidator>()},
      {Names({"CCP_REPO_ORDER", "OPR_CCP_REPO_ORDER", "CCP_REPO_NEGDEAL", "OPR_CCP_REPO_NEGDEAL"}),
       "TCcpDepositLimitValidator", Edition("TCcpDepositLimitValidator")},
      {Names({"ORDER", "CCP_REPO_ORDER"}), "TFkOrderLimitValidator", Edition("TFkOrderLimitValidator")},
      {Names({"CCP_REPO_ORDER"}), "TIcebergOrderLimitValidator", Edition("TIcebergOrderLimitValidator")},
  };
  return list;
}

void SetValidatorClass(const QString& ValidatorClass, TValidatorFactory Create) {
  ValidatorClasses()[ValidatorClass] = std::move(Create);
}

QString StandInValidatorClass(const TTransactionValidator* Validator) {
  const auto* standIn = dynamic_cast<const TStandInValidator*>(Validator);
  return standIn ? standIn->ClassName() : QString();
}

// ---- Classes found by name ----

void SetCreatableClass(const QString& ClassName, TCreatableClass Create) {
  if (TCreatableEntry* entry = FindCreatable(ClassName))
    entry->Create = std::move(Create);
  else
    Creatables().push_back({ClassName, std::move(Create)});
}

bool IsCreatableClass(const QString& ClassName) { return FindCreatable(ClassName) != nullptr; }

TCreatableClass FindCreatableClass(const QString& ClassName) {
  const TCreatableEntry* entry = FindCreatable(ClassName);
  return entry ? entry->Create : TCreatableClass();
}

// ---- The edition's start-up ----

void TfmMain::UnitInitialization() { UnitInitialization(ProgramRegistries()); }

void TfmMain::UnitInitialization(IStartupRegistries& Registries) {
  // 1. The interfaces' versions.
  shell::InterfaceVersion = kInterfaceVersion;
  shell::RiskIfaceVersion = kRiskIfaceVersion;
  shell::PrevInterfaceVersion = kPrevInterfaceVersion;
  shell::PrevRiskIfaceVersion = kPrevRiskIfaceVersion;
  // 2. Values are not rounded between steps; the alerts may switch on.
  marketdata::ValueIntermediateRounding = false;
  windows::SetAlertsSupported(true);
  // The edition's message texts in the shared catalogue, before any window shows one.
  InitEditionTexts();
  // 3. The version data and the default documents are the program's own.
  foundation::SetVersionInfoModule(0);
  foundation::MainBplInstance = &foundation::FoundationResources();
  // 4, 5. The markets of the trading interface's name, and those recognised.
  marketdata::SetEditionMarketTypes(shell::InterfaceID);
  // 6. The counterparty firm filter.
  connection::DefaultCpFirmTypeMask = kCpFirmTypeMask;
  connection::DefaultCpFirmTypeNotMask = kCpFirmTypeNotMask;
  // 7. The edition's reports module.
  RegisterReportsKV();
  mdlReportsClass = {QStringLiteral("TmdlReportsKV"), FindFormClass(QStringLiteral("TmdlReportsKV"))};
  // The administration modules replace their stand-ins.
  RegisterAdminModules();
  RegisterFormClass(QStringLiteral("TmdlSMALimits"), [](QObject* Owner) -> QObject* {
    auto* module = new admin::TmdlSMALimits(Owner);  // owned by Owner
    module->CompleteCreation();
    return module;
  });
  // The calculators of withdrawable assets and of a risk-parameters change.
  RegisterWdAssetsDialogs();
  RegisterRiskChangeProvisionDialog();
  RegisterPlannedOpsDialog();
  RegisterPlannedCollateral();
  // 8. The central counterparty of liquidation netting.
  CentralCounterpartyFirmID = QString::fromLatin1(kCentralCounterpartyFirmID);
  CentralCounterpartyAccount = QString::fromLatin1(kCentralCounterpartyAccount);
  admin::TdlgLiquidationNetting::NettingUserFirmId = CentralCounterpartyFirmID;
  admin::TdlgLiquidationNetting::NettingAccount = CentralCounterpartyAccount;
  // 9, 10. The configuration documents, then the language sources.
  for (const QString& name : ConfigurationResources()) Registries.RegisterHBConfiguration(name);
  for (const QString& name : LanguageResources()) Registries.AddLanguageResource(name);
  // 11, 12. Classes found by name, and the dialogs shown non-modally.
  Registries.RegisterClasses(CreatableClasses());
  Registries.RegisterNonModalDialogs(NonModalDialogs());
  // The edition's dialogs built so far, by the names the main window opens.
  RegisterOrderDialog();
  // The main window's options dialog is the edition's.
  InstallSetupKV();
  // The edition's book windows for the main window's browse actions.
  RegisterEditionBooks();
  // The reports module opens the settlement dialogs by class name, and shows
  // the trades of a report in the viewer.
  admin::RegisterSettlementDialogs();
  admin::RegisterReportViewer();
  // The edition's frames that other layers make by class name.
  RegisterOrderFrames();
  // 13. Every validation switch on.
  transactions::ValidateNegdealValue = true;
  transactions::ValidateTransferQuantity = true;
  transactions::ValidateTransferValue = true;
  // The edition's own validators and frames take their names' places.
  RegisterRepoRecordDateValidator();
  RegisterFkOrderLimitValidator();
  RegisterCcpDepositLimitValidator();
  RegisterCcpRepoInfoFrames();
  RegisterRepo2Frames();
  // The request-for-quote dialogs sit below the edition and make its frames by name.
  quotes::SetFrameClassFinder([](const QString& Name) -> quotes::TFrameFactory { return FindCreatableClass(Name); });
  quotes::RegisterRfqDialogs();
  RegisterFkOrderLimitsDialog();
  RegisterCcpDepositLimitsDialog();
  RegisterTransferDialogs();
  RegisterQuoteDialogs();
  RegisterWdConditionDialogs();
  // Every confirmation the framework shows is the edition's.
  InstallConfirmationDialogKV();
  RegisterPriceLimitDialogs();
  RegisterCcpRepoOrderDialog();
  RegisterCcpDepositOrderDialog();
  RegisterExtRepoNegdealDialogs();
  RegisterCcpRepoNegdealDialogs();
  RegisterCcpDepositNegdealDialogs();
  // The accept-packet dialogs the packet kinds name.
  RegisterAcceptPacketDialogs();
  RegisterAuctionPacketDialog();
  RegisterPrimaryDistDialogs();
  RegisterCcpRepoListOrderDialogs();
  RegisterExchangePacketDialog();
  // The deal dialogs' counterparty chooser.
  RegisterCpFirmFrame();
  // The swap, credit and basket REPO deals and the over-the-counter trade.
  RegisterSwapCreditDeals();
  RegisterExtTradeDialog();
  // The RPS negotiated deals: the deal, the quote accept and the complex deals.
  RegisterRpsNegdealDialogs();
  RegisterRpsNegdealComplexDialogs();
  // 14. One validator object per row, shared by all its transactions.
  for (const TValidatorRegistration& row : ValidatorRegistrations())
    Registries.RegisterValidator(row.Transactions, row.ValidatorClass, row.Create());
}

// ---- The data modules and the main window ----

TmdlStandIn::TmdlStandIn(const QString& ClassName, const QString& InstanceName, QObject* Owner)
    : TDataModule(Owner), fClassName(ClassName) {
  setObjectName(InstanceName);
}

void RegisterFormClass(const QString& ClassName, TFormFactory Create) { FormClasses()[ClassName] = std::move(Create); }

TFormFactory FindFormClass(const QString& ClassName) {
  const auto found = FormClasses().find(ClassName);
  if (found != FormClasses().end()) return found->second;
  if (ClassName == QLatin1String("TmdlPositions"))
    return [](QObject* Owner) -> QObject* {
      auto* module = new TmdlPositions(Owner);  // owned by Owner
      module->CompleteCreation();
      return module;
    };
  // The market-maker statistics name their six windows as the module's own,
  // which the Table menu offers to the roles that may open them.
  if (ClassName == QLatin1String("TmdlMMStats"))
    return [](QObject* Owner) -> QObject* {
      auto* module = new TmdlMMStats(Owner);  // owned by Owner
      module->CompleteCreation();
      module->SetBrowsers(module->StatisticsWindows());
      return module;
    };
  // The shell's start-up made the alerts module already, for its edit dialog
  // and viewer to bind to; that one is the program's.
  if (ClassName == QLatin1String("TmdlAlerts"))
    return [](QObject* Owner) -> QObject* {
      for (foundation::TDataModule* module : foundation::DataModules())
        if (auto* alerts = dynamic_cast<windows::TmdlAlerts*>(module)) return alerts;
      return windows::CreateAlertsModule(Owner);
    };
  return TFormFactory();
}

const std::vector<TProgramForm>& ProgramForms() { return Forms(); }

QObject* ProgramForm(const QString& Instance) {
  for (const TProgramForm& form : Forms())
    if (form.Instance == Instance) return form.Object;
  return nullptr;
}

void SetInterfaceNames() {
  shell::InterfaceID = QString::fromLatin1(kInterfaceID);
  shell::RiskIfaceID = QString::fromLatin1(kRiskIfaceID);
  shell::SoftwareID = QString::fromLatin1(kSoftwareID);
}

void RunProgramBlock(QObject* Owner, IStartupRegistries& Registries, const std::function<void()>& Initialize,
                     const std::function<QObject*()>& MakeMainWindow) {
  // The market types read the interface name, so the names come first.
  SetInterfaceNames();
  TfmMain::UnitInitialization(Registries);
  if (Initialize) Initialize();
  QCoreApplication::setApplicationName(QString::fromLatin1(kApplicationTitle));

  // The reports module's class is read only now, after the start-up chose it.
  const TFormClass modules[] = {
      {QStringLiteral("TmdlBaseMainFormImages"), FindFormClass(QStringLiteral("TmdlBaseMainFormImages"))},
      {QStringLiteral("TmdlPositions"), FindFormClass(QStringLiteral("TmdlPositions"))},
      mdlReportsClass,
      {QStringLiteral("TmdlSMALimits"), FindFormClass(QStringLiteral("TmdlSMALimits"))},
      {QStringLiteral("TmdlAdministration"), FindFormClass(QStringLiteral("TmdlAdministration"))},
      {QStringLiteral("TmdlFirmAdmin"), FindFormClass(QStringLiteral("TmdlFirmAdmin"))},
      {QStringLiteral("TmdlRiskParams"), FindFormClass(QStringLiteral("TmdlRiskParams"))},
      {QStringLiteral("TmdlMMStats"), FindFormClass(QStringLiteral("TmdlMMStats"))},
      {QStringLiteral("TmdlAlerts"), FindFormClass(QStringLiteral("TmdlAlerts"))},
  };
  const char* const instances[] = {"mdlBaseMainFormImages", "mdlPositions",   "mdlReports",
                                   "mdlSMALimits",          "mdlAdministration", "mdlFirmAdmin",
                                   "mdlRiskParams",         "mdlMMStats",     "mdlAlerts"};
  Forms().clear();
  for (size_t i = 0; i < std::size(modules); ++i) {
    const QString instance = QString::fromLatin1(instances[i]);
    QObject* made = modules[i].Create ? modules[i].Create(Owner) : nullptr;
    const bool standIn = made == nullptr;
    if (standIn) {
      auto* module = new TmdlStandIn(modules[i].ClassName, instance, Owner);  // owned by Owner
      module->CompleteCreation();
      made = module;
    }
    Forms().push_back({modules[i].ClassName, instance, made, standIn});
  }
  // Every data module exists before the main window, whose bus registers them.
  Forms().push_back({QStringLiteral("TfmMain"), QStringLiteral("fmMain"), MakeMainWindow(), false});
}

}  // namespace edition
