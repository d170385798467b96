// The edition's start-up against recording registries: every list it
// registers and its order, one validator object under several names, the
// market types of the interface name, the counterparty mask, the values the
// other layers read, and the names still waiting for their classes.
#include "edition/edition_startup.h"
#include "foundation/text/message_catalogue.h"

#include <gtest/gtest.h>

#include <map>

#include "connection/session/firm_type_mask.h"
#include "edition/edition_main.h"
#include "edition/ext_repo_negdeal.h"
#include "edition/fk_order_limits.h"
#include "edition/order_frames.h"
#include "edition/record_date.h"
#include "forms/forms_test_helpers.h"
#include "marketdata/description/market_types.h"
#include "marketdata/description/security_math.h"
#include "quotes/rfq_dialogs.h"
#include "shell/main_window.h"
#include "shell/utl_display.h"
#include "transactions/transaction_dialog.h"
#include "transactions/transaction_validators.h"
#include "transactions/validation_manager.h"
#include "windows/alerts.h"

namespace edition {
namespace edition_startup_test {

// Builds the expected lists from plain literals. The order of the arguments is kept, so comparing
// with a recorded list checks the order of registration as well as the names.
QStringList L(std::initializer_list<const char*> Names) {
  QStringList list;
  for (const char* name : Names) list << QString::fromLatin1(name);
  return list;
}

// Keeps every call; the validators are owned here.
class RecordingRegistries : public IStartupRegistries {
public:
  void RegisterHBConfiguration(const QString& Name) override { Configurations << Name; }
  void AddLanguageResource(const QString& Name) override { Languages << Name; }
  // Appending one string list to another adds its elements, not the list as a unit. Several calls
  // therefore end up as one flat list: the order of the names survives, but where one call ended
  // and the next began does not.
  void RegisterClasses(const QStringList& ClassNames) override { Classes << ClassNames; }
  void RegisterNonModalDialogs(const QStringList& ClassNames) override { NonModal << ClassNames; }
  // Files one validator in three indexes by its raw address and then takes ownership. The indexes
  // only borrow the pointer; they stay usable because Owned keeps the object for as long as this
  // registry lives.
  void RegisterValidator(const QStringList& Transactions, const QString& ValidatorClass,
                         std::unique_ptr<transactions::TTransactionValidator> Validator) override {
    // A row with several names puts the same address under each of them, which lets the tests tell
    // a shared object from two objects of the same class by comparing pointers.
    for (const QString& name : Transactions) ByName[name].push_back(Validator.get());
    // The address can serve as the key because no recorded validator is destroyed while the
    // registry lives, so a later one cannot reuse its address.
    Class[Validator.get()] = ValidatorClass;
    Rows.push_back({Transactions, ValidatorClass, Validator.get()});
    // This has to stay the last step: the move leaves Validator null, and a get() after it would
    // record a null pointer in the indexes.
    Owned.push_back(std::move(Validator));
  }
  // The class names of a transaction's validators, in registration order.
  QStringList ClassesOf(const char* Transaction) const {
    QStringList names;
    // Looked up with find, so a transaction nobody registered gives an empty list. A test that
    // expects names then fails on the comparison and shows the difference, where at() would have
    // thrown.
    const auto found = ByName.find(QString::fromLatin1(Transaction));
    if (found != ByName.end())
      for (auto* validator : found->second) names << Class.at(validator);
    // The at() above cannot miss, since RegisterValidator writes ByName and Class for the same
    // pointer in one call.
    return names;
  }

  // One RegisterValidator call as it was made, before it is spread over the names. The pointer is
  // borrowed from Owned.
  struct Row {
    QStringList Transactions;
    QString ValidatorClass;
    transactions::TTransactionValidator* Validator;
  };
  QStringList Configurations, Languages, Classes, NonModal;
  // The vector under a name grows in registration order, and the tests pick validators from it by
  // position: [0] is the first one registered for that name.
  std::map<QString, std::vector<transactions::TTransactionValidator*>> ByName;
  std::map<const transactions::TTransactionValidator*, QString> Class;
  std::vector<Row> Rows;
  std::vector<std::unique_ptr<transactions::TTransactionValidator>> Owned;
};

// The globals the start-up writes, put back after each test.
class EditionStartup : public ::testing::Test {
protected:
  // Runs after a failed assertion too, so a broken test does not leak its settings into the next.
  // The names, versions and market types go back to fixed unset values, while the firm masks and
  // validation flags go back to what they were before the test.
  void TearDown() override {
    shell::InterfaceID.clear();
    shell::RiskIfaceID.clear();
    shell::SoftwareID.clear();
    shell::InterfaceVersion = shell::RiskIfaceVersion = shell::PrevInterfaceVersion = shell::PrevRiskIfaceVersion = -1;
    marketdata::SupportedMarketTypes = {};
    marketdata::KnownMarketTypes = {};
    connection::DefaultCpFirmTypeMask = fMask;
    connection::DefaultCpFirmTypeNotMask = fNotMask;
    transactions::ValidateNegdealValue = fNegdealValue;
    transactions::ValidateTransferQuantity = fTransferQuantity;
    transactions::ValidateTransferValue = fTransferValue;
    windows::SetAlertsSupported(false);
  }

  // The framework builds a new fixture for each test, so the lists start empty and the counts
  // below are those of a single start-up.
  RecordingRegistries registries;

private:
  // These initializers run while the fixture is constructed, before the test body calls the
  // start-up, so they hold the values from before it. Read any later, they would save the
  // start-up's own values and TearDown would restore nothing.
  uint32_t fMask = connection::DefaultCpFirmTypeMask, fNotMask = connection::DefaultCpFirmTypeNotMask;
  bool fNegdealValue = transactions::ValidateNegdealValue;
  bool fTransferQuantity = transactions::ValidateTransferQuantity;
  bool fTransferValue = transactions::ValidateTransferValue;
};

// The two start-up calls keep this order in the tests here: the names are set first because
// UnitInitialization reads the interface name to choose the supported market types.
TEST_F(EditionStartup, RegistersResourcesClassesAndDialogsInOrder) {
  SetInterfaceNames();
  TfmMain::UnitInitialization(registries);

  EXPECT_EQ(registries.Configurations, L({"HBConfiguration05", "HBConfiguration10", "UserRoles", "UserRolesKV"}));
  EXPECT_EQ(registries.Languages, L({"English_RKKV_lng", "Russian_RKKV_lng", "Ukrainian_RKKV_lng", "English_Repo_lng",
                                     "Russian_Repo_lng", "Ukrainian_Repo_lng"}));
  EXPECT_EQ(registries.Classes,
            L({"TdlgTransSetFirmLimitInternal", "TdlgTransSetUserLimit", "TdlgTransSetFirmLimitExternalSec",
               "TdlgTransQuoteAccept", "TdlgTransRfqAcceptCcpRepo", "TdlgTransRfqAcceptExtRepo",
               "TdlgTransRfqAcceptCredit", "TdlgTransRfqAcceptCcpDeposit", "TfrmTransElemRepo2Float",
               "TfrmTransElemRepo2Open", "TfrmTransElemRepo2PercentPeriod", "TfrmTransElemCcpRepoInfoWide",
               "TfrmTransElemDepositValueC"}));
  EXPECT_EQ(registries.NonModal,
            L({"TdlgTransOrderA", "TdlgTransRpsNegdealA", "TdlgTransSwapNegdeal", "TdlgTransRpsNegdealComplexA",
               "TdlgTransRpsNegdealComplexCP", "TdlgTransExtRepoNegdealA", "TdlgTransExtRepoNegdealComplexA",
               "TdlgTransExtRepoNegdealComplexCP", "TdlgTransSecTransferA", "TdlgTransSecTransferComplexA",
               "TdlgTransExtTradeA", "TdlgTransRpsQuoteA", "TdlgTransExtRepoQuoteA", "TdlgTransWdOrdersA",
               "TdlgTransWdNegdealsA", "TdlgTransRejectNegdealsA", "TdlgTransWdQuotesA", "TdlgTransSecTransferChpoA",
               "TdlgTransMoneyTransferA", "TdlgTransSecTransferChpoComplex", "TdlgTransMoneyTransferComplex",
               "TdlgTransPrimaryDistA", "TdlgTransPrimaryDistCompetitiveA", "TdlgTransPrimaryDistNonCompetitiveA",
               "TdlgTransPrimaryDistAgentA", "TdlgTransCcpRepoOrder", "TdlgTransCcpRepoListOrder",
               "TdlgTransCcpRepoNegdeal", "TdlgTransCcpRepoNegdealComplex", "TdlgTransCcpRepoNegdealComplexCP",
               "TdlgTransCcpDepositOrder", "TdlgTransCcpDepositNegdeal", "TdlgCcpDepositLimits", "TdlgPlannedOpsEx",
               "TdlgTransBktRepoNegdeal", "TdlgWdAssetsSingleCurr", "TdlgWdAssetsMultipleCurrs",
               "TdlgRiskChangeProvision", "TdlgDisplayUTL", "TdlgFkOrderLimits", "TdlgTransCreditNegdeal"}));
  // Pins the length on its own, so a change that edits the start-up's list and the expected list
  // together still has to be confirmed here.
  EXPECT_EQ(registries.NonModal.size(), 41);
}

// Checks the rows from three sides: the order of the calls, the validators each transaction ends
// up with, and which transactions share an object.
TEST_F(EditionStartup, ThirteenValidatorRowsOneObjectPerRow) {
  SetInterfaceNames();
  TfmMain::UnitInitialization(registries);

  QStringList classes;
  for (const auto& row : registries.Rows) classes << row.ValidatorClass;
  EXPECT_EQ(classes, L({"TOrderValidator", "TCcpRepoOrderValidator", "TNegdealValidator", "TExtRepoNegdealValidator",
                        "TExtRepoNegdealRateValidator", "TRepoRecordDateValidator", "TCcpRepoNegdealValidator",
                        "TTransferTradeValidator", "TBktRepoNegdealValidator", "TInaccurateBondValidator",
                        "TCcpDepositLimitValidator", "TFkOrderLimitValidator", "TIcebergOrderLimitValidator"}));
  // The edition's six on CCP REPO orders, in order, and its two on orders.
  EXPECT_EQ(registries.ClassesOf("CCP_REPO_ORDER"),
            L({"TCcpRepoOrderValidator", "TRepoRecordDateValidator", "TInaccurateBondValidator",
               "TCcpDepositLimitValidator", "TFkOrderLimitValidator", "TIcebergOrderLimitValidator"}));
  EXPECT_EQ(registries.ClassesOf("ORDER"), L({"TInaccurateBondValidator", "TFkOrderLimitValidator"}));
  // One object of a row serves all its names; rows never share one.
  const auto& byName = registries.ByName;
  // A position counts only the validators filed under that name, so the same object can be second
  // for one transaction and first for another.
  EXPECT_EQ(byName.at("EXT_REPO_NEGDEAL")[1], byName.at("OPR_CCP_REPO_NEGDEAL")[0]);
  // ORDER's first validator is the TInaccurateBondValidator checked above, so this also says that
  // QUOTE starts with that very object and not with a second one of the class.
  EXPECT_EQ(byName.at("ORDER")[0], byName.at("QUOTE")[0]);
  // Two rows name this transaction, and each brought its own object. The index [1] relies on both
  // being there, as a vector does not check it.
  EXPECT_NE(byName.at("OPR_EXT_REPO_NEGDEAL")[0], byName.at("OPR_EXT_REPO_NEGDEAL")[1]);
  // Counts objects, not names: thirteen rows give thirteen validators, however many transactions
  // each one serves.
  EXPECT_EQ(registries.Owned.size(), 13u);
  // The shared layer's validators are the real ones, and so is the
  // edition's rate check: without a rate it lets the transaction go on.
  transactions::TTransactionValidator* rate = byName.at("EXT_REPO_NEGDEAL")[0];
  EXPECT_EQ(StandInValidatorClass(rate), QString());
  EXPECT_TRUE(dynamic_cast<TExtRepoNegdealRateValidator*>(rate));
  EXPECT_EQ(StandInValidatorClass(byName.at("OPR_ORDER")[0]), QString());
  EXPECT_TRUE(dynamic_cast<transactions::TOrderValidator*>(byName.at("OPR_ORDER")[0]));
  // Both pointer arguments are null, so there is nothing to read a rate from, and the check has to
  // return its go-on result without touching either of them.
  EXPECT_EQ(rate->Validate(nullptr, QStringLiteral("EXT_REPO_NEGDEAL"), nullptr, transactions::tvmInteractive), 6);
  EXPECT_TRUE(rate->Modes().Contains(transactions::tvmInteractive) && rate->Modes().Contains(transactions::tvmBatch));
  // The edition's own classes take their names' places, in both modes.
  transactions::TTransactionValidator* recordDate = byName.at("CCP_REPO_ORDER")[1];
  // The positions follow from the lists compared above: index 1 is TRepoRecordDateValidator for
  // CCP_REPO_ORDER and TFkOrderLimitValidator for ORDER. A new row placed before them would shift
  // these indexes.
  transactions::TTransactionValidator* treasury = byName.at("ORDER")[1];
  EXPECT_TRUE(dynamic_cast<TRepoRecordDateValidator*>(recordDate));
  EXPECT_TRUE(dynamic_cast<TFkOrderLimitValidator*>(treasury));
  for (transactions::TTransactionValidator* own : {recordDate, treasury})
    EXPECT_TRUE(own->Modes().Contains(transactions::tvmInteractive) && own->Modes().Contains(transactions::tvmBatch));
}

TEST_F(EditionStartup, ValuesTheOtherLayersRead) {
  SetInterfaceNames();
  TfmMain::UnitInitialization(registries);

  // The stored name keeps its XX, and the version is held apart in InterfaceVersion. The two are
  // joined only when the logon identifier is built: IFC_TradeXX with 56 gives IFC_Trade56.
  EXPECT_EQ(shell::InterfaceID, QStringLiteral("IFC_TradeXX"));
  // The trailing R stays behind the version, so with 56 this name becomes IFC_Trade56R. That
  // letter also selects the other market type when the name is used as the interface name.
  EXPECT_EQ(shell::RiskIfaceID, QStringLiteral("IFC_TradeXXR"));
  EXPECT_EQ(shell::SoftwareID, QStringLiteral("11"));
  EXPECT_EQ(shell::InterfaceVersion, 56);
  EXPECT_EQ(shell::RiskIfaceVersion, 56);
  EXPECT_EQ(shell::PrevInterfaceVersion, 55);
  EXPECT_EQ(shell::PrevRiskIfaceVersion, 55);
  EXPECT_FALSE(marketdata::ValueIntermediateRounding);
  EXPECT_EQ(marketdata::BASE_CURR, QStringLiteral("SUR"));
  EXPECT_TRUE(windows::AlertsSupported());
  EXPECT_EQ(mdlReportsClass.ClassName, QStringLiteral("TmdlReportsKV"));
  // Only the length is pinned here, not the identifier itself.
  EXPECT_EQ(CentralCounterpartyFirmID.size(), 12);
  EXPECT_EQ(CentralCounterpartyAccount, QStringLiteral("S02+00000F00"));
  EXPECT_TRUE(transactions::ValidateNegdealValue);
  EXPECT_TRUE(transactions::ValidateTransferQuantity);
  EXPECT_TRUE(transactions::ValidateTransferValue);
  // 0x0204 is 0x0004 and 0x0200 together, the two values SupportedMarketTypes can take in the test
  // of the interface names. The known types cover both whichever name is in use.
  EXPECT_EQ(marketdata::KnownMarketTypes.ToBits(), 0x0204);
  // The edition's messages are in the shared catalogue before any window shows one.
  EXPECT_EQ(foundation::ConstText(QStringLiteral("OneNegdealFailedMsg")), QStringLiteral("Can't get info for negdeal #%s"));

  // Bit 0 or bit 7 makes a counterparty; no type is excluded.
  const struct {
    // The rows try each bit alone, both together (0x81), and bit 0 among unrelated high bits
    // (0x6001), which must not spoil the match. 0x02 has only a neighbouring bit, and 0 has none,
    // so neither counts.
    uint32_t type;
    bool counterparty;
  } firms[] = {{0x01, true}, {0x80, true}, {0x81, true}, {0x6001, true}, {0x02, false}, {0, false}};
  for (const auto& f : firms) EXPECT_EQ(connection::IsCpFirmType(f.type), f.counterparty) << f.type;
}

// The last row shows that the letter is compared with its case: a final R gives 0x0200, while a
// final r is treated like the plain trading name and gives 0x0004.
TEST_F(EditionStartup, SupportedMarketByTheInterfaceNamesLastLetter) {
  const struct {
    const char* name;
    uint16_t bits;
  } cases[] = {{"IFC_TradeXX", 0x0004}, {"IFC_TradeXXR", 0x0200}, {"IFC_TradeXXr", 0x0004}};
  for (const auto& c : cases) {
    // Set directly in place of SetInterfaceNames, which would put the edition's own name back and
    // make every row test the same case.
    shell::InterfaceID = QString::fromLatin1(c.name);
    // A new registry for each row, so its validators go away with the row and the fixture's lists
    // stay untouched.
    RecordingRegistries fresh;
    TfmMain::UnitInitialization(fresh);
    // The rows share one global, so this also proves that each start-up replaces the value. If the
    // bits were added up, the third row would find 0x0204 and not 0x0004.
    EXPECT_EQ(marketdata::SupportedMarketTypes.ToBits(), c.bits) << c.name;
    EXPECT_EQ(marketdata::KnownMarketTypes.ToBits(), 0x0204) << c.name;
  }
}

// The program's own registries: the edition's validators join those the
// shared layer registered itself, after them.
TEST_F(EditionStartup, ProgramValidatorsFollowTheSharedLayers) {
  // The program keeps the validators for the run, so their addresses name them.
  static std::map<const transactions::TTransactionValidator*, QString> made;
  // Only the validators are passed on to the program's registries; the other registrations are
  // still just recorded by the base class. The map above has to be static for this struct to use
  // it, as a local class cannot reach the function's automatic variables.
  struct Forwarding : RecordingRegistries {
    void RegisterValidator(const QStringList& Transactions, const QString& ValidatorClass,
                           std::unique_ptr<transactions::TTransactionValidator> Validator) override {
      // Noted before the validator is moved on in the next line, after which its address could no
      // longer be read here.
      made[Validator.get()] = ValidatorClass;
      // Ownership goes to the program, so the base class's Owned, Rows and ByName stay empty and
      // the checks below ask the validation manager.
      ProgramRegistries().RegisterValidator(Transactions, ValidatorClass, std::move(Validator));
    }
  } forwarding;
  SetInterfaceNames();
  TfmMain::UnitInitialization(forwarding);

  // Other tests of this program may have registered validators of their
  // own; the start-up's come after the shared layer's, in their order.
  const auto classesOf = [](const char* Name) {
    QStringList names;
    // Validators not in the map were registered by someone else and are skipped. What remains are
    // the start-up's own, in the manager's order.
    for (const auto* v : transactions::TValidationManager::Validators(QString::fromLatin1(Name)))
      if (made.count(v)) names << made[v];
    return names;
  };
  const auto order = transactions::TValidationManager::Validators(QStringLiteral("ORDER"));
  // Stops the test here if the list is empty, because first() below needs at least one element.
  ASSERT_FALSE(order.isEmpty());
  EXPECT_TRUE(dynamic_cast<transactions::TOrderValidator*>(order.first())) << "the shared layer's first";
  // A count of zero means the start-up did not register this object. Together with the cast above,
  // it shows that the shared layer's validator still comes before the edition's.
  EXPECT_EQ(made.count(order.first()), 0u);
  EXPECT_EQ(classesOf("ORDER"), L({"TInaccurateBondValidator", "TFkOrderLimitValidator"}));
  EXPECT_EQ(classesOf("CCP_REPO_ORDER"),
            L({"TCcpRepoOrderValidator", "TRepoRecordDateValidator", "TInaccurateBondValidator",
               "TCcpDepositLimitValidator", "TFkOrderLimitValidator", "TIcebergOrderLimitValidator"}));
}

// The names whose classes have not landed yet: each issue that builds one
// takes it off this list.
TEST_F(EditionStartup, NamesStillWaitingForTheirClasses) {
  // Puts the unified-limit display's class where the lookup can find it. It has to come before the
  // names are gathered, as the first check on the gathered list expects TdlgDisplayUTL to be
  // found.
  shell::RegisterDisplayUTL();
  SetInterfaceNames();
  TfmMain::UnitInitialization(registries);

  QStringList dialogs;
  // A name is waiting only if neither lookup knows it, neither the transaction dialogs nor the
  // classes created by name. The last condition keeps a name that stands in both lists from being
  // counted twice.
  for (const QString& name : registries.Classes + registries.NonModal)
    if (!transactions::FindTransactionDialogClass(name) && !FindCreatableClass(name) && !dialogs.contains(name))
      dialogs << name;
  QStringList validators;
  for (const auto& row : registries.Rows)
    if (!StandInValidatorClass(row.Validator).isEmpty()) validators << row.ValidatorClass;
  QStringList modules;
  // Modules are looked up among the form classes, a third table apart from the two used for the
  // dialogs and frames.
  for (const char* name : {"TmdlBaseMainFormImages", "TmdlReportsKV", "TmdlSMALimits", "TmdlAdministration",
                           "TmdlFirmAdmin", "TmdlRiskParams"})
    if (!FindFormClass(QString::fromLatin1(name))) modules << QString::fromLatin1(name);

  // Of the dialogs only the unified-limit display and the order dialog are
  // built so far (the main window's tests register stand-ins under some of
  // the others' names); of the frames the deposit value.
  EXPECT_FALSE(dialogs.contains(QStringLiteral("TdlgDisplayUTL")));
  EXPECT_FALSE(dialogs.contains(QStringLiteral("TdlgFkOrderLimits")));
  EXPECT_FALSE(dialogs.contains(QStringLiteral("TdlgCcpDepositLimits")));
  EXPECT_FALSE(dialogs.contains(QStringLiteral("TfrmTransElemCcpRepoInfoWide")));
  EXPECT_FALSE(dialogs.contains(QStringLiteral("TdlgTransOrderA")));
  EXPECT_FALSE(dialogs.contains(QStringLiteral("TfrmTransElemDepositValueC")));
  EXPECT_FALSE(dialogs.contains(QStringLiteral("TdlgTransCcpRepoOrder")));
  EXPECT_FALSE(dialogs.contains(QStringLiteral("TdlgTransCcpDepositOrder")));
  // The name is streamed into the message because the loop shares one check; without it a failure
  // would not say which dialog is waiting.
  for (const char* name : {"TdlgTransPrimaryDistA", "TdlgTransPrimaryDistCompetitiveA",
                           "TdlgTransPrimaryDistNonCompetitiveA", "TdlgTransPrimaryDistAgentA",
                           "TdlgTransCcpRepoListOrder"})
    EXPECT_FALSE(dialogs.contains(QString::fromLatin1(name))) << name;
  for (const char* dialog : {"TdlgTransRpsQuoteA", "TdlgTransExtRepoQuoteA", "TdlgTransWdOrdersA", "TdlgTransWdQuotesA",
                             "TdlgTransWdNegdealsA", "TdlgTransRejectNegdealsA"})
    EXPECT_FALSE(dialogs.contains(QString::fromLatin1(dialog))) << dialog;
  EXPECT_FALSE(dialogs.contains(QStringLiteral("TdlgPlannedOpsEx")));
  // The exchange packet's dialog, which the main window's action opens by name.
  EXPECT_TRUE(transactions::FindTransactionDialogClass(QStringLiteral("TdlgExchangePacket")));
  // The request-for-quote dialogs, which the quotes module opens by name, and
  // the edition's frames they make by name from below the edition.
  for (const char* dialog : {"TdlgTransRfqRequest", "TdlgTransRfqExtRepo", "TdlgTransRfqCredit", "TdlgTransRfqCcpRepo",
                             "TdlgTransRfqCcpDeposit", "TdlgTransRfqCcpDepositWd"})
    EXPECT_TRUE(transactions::FindTransactionDialogClass(QString::fromLatin1(dialog))) << dialog;
  EXPECT_TRUE(quotes::IsFrameClassRegistered(QStringLiteral("TfrmTransElemRepo2PercentPeriod")));
  EXPECT_TRUE(quotes::IsFrameClassRegistered(QStringLiteral("TfrmTransElemCcpRepoInfoWide")));
  // The counter-example to the two checks above: a frame nobody registered answers false, so their
  // true answers mean something.
  EXPECT_FALSE(quotes::IsFrameClassRegistered(QStringLiteral("TfrmTransElemRepo2PML")));
  for (const char* dialog : {"TdlgTransSwapNegdeal", "TdlgTransBktRepoNegdeal", "TdlgTransExtTradeA",
                             "TdlgTransCreditNegdeal", "TdlgTransRfqAcceptCredit"})
    EXPECT_FALSE(dialogs.contains(QString::fromLatin1(dialog))) << dialog;
  for (const char* dialog : {"TdlgTransExtRepoNegdealA", "TdlgTransRfqAcceptExtRepo"})
    EXPECT_FALSE(dialogs.contains(QString::fromLatin1(dialog))) << dialog;
  for (const char* dialog : {"TdlgTransRpsNegdealA", "TdlgTransQuoteAccept", "TdlgTransRpsNegdealComplexA",
                             "TdlgTransRpsNegdealComplexCP"})
    EXPECT_FALSE(dialogs.contains(QString::fromLatin1(dialog))) << dialog;
  for (const char* dialog : {"TdlgTransExtRepoNegdealA", "TdlgTransRfqAcceptExtRepo", "TdlgTransExtRepoNegdealComplexA",
                             "TdlgTransExtRepoNegdealComplexCP"})
    EXPECT_FALSE(dialogs.contains(QString::fromLatin1(dialog))) << dialog;
  for (const char* dialog : {"TdlgTransCcpRepoNegdeal", "TdlgTransRfqAcceptCcpRepo", "TdlgTransCcpRepoNegdealComplex",
                             "TdlgTransCcpRepoNegdealComplexCP"})
    EXPECT_FALSE(dialogs.contains(QString::fromLatin1(dialog))) << dialog;
  for (const char* dialog : {"TdlgTransCcpDepositNegdeal", "TdlgTransRfqAcceptCcpDeposit"})
    EXPECT_FALSE(dialogs.contains(QString::fromLatin1(dialog))) << dialog;
  EXPECT_GE(dialogs.size(), 13 + 41 - 9 - 16 - 5 - 6 - 1 - 5 - 2 - 3 - 4 - 2 - 1 - 4 - 1 - 2) << dialogs.join(u' ').toStdString();
  for (const char* frame : {"TfrmTransElemRepo2Float", "TfrmTransElemRepo2Open", "TfrmTransElemRepo2PercentPeriod"})
    EXPECT_FALSE(dialogs.contains(QString::fromLatin1(frame))) << frame;
  // The deposit value frame is made by name, here and by the deposit dialogs.
  EnsureFormsApplication();
  const TCreatableClass depositValue = FindCreatableClass(QStringLiteral("TfrmTransElemDepositValueC"));
  // The lookup gives an empty callable for an unknown name, and the next line calls it, so the
  // test must stop here if it is empty.
  ASSERT_TRUE(depositValue);
  // Made without a parent, so the unique_ptr is the only owner. The frame needs the application
  // object, which is why that is ensured first.
  std::unique_ptr<QObject> made(depositValue(nullptr));
  EXPECT_NE(dynamic_cast<TfrmTransElemDepositValueC*>(made.get()), nullptr);
  // The quotes layer returns its own base type. The cast below shows that what it made is the
  // edition's class, found by name, and not a plain base frame.
  std::unique_ptr<quotes::TfrmTransElemDepositValue> fromDialogs(quotes::CreateDepositValueFrame(nullptr));
  EXPECT_NE(dynamic_cast<TfrmTransElemDepositValueC*>(fromDialogs.get()), nullptr);
  EXPECT_TRUE(validators.isEmpty()) << validators.join(u' ').toStdString();
  // An exact comparison works both ways: it fails if another module loses its class, and also once
  // this one gains it, which is the sign to shorten the list.
  EXPECT_EQ(modules, L({"TmdlBaseMainFormImages"}));
  EXPECT_TRUE(FindFormClass(QStringLiteral("TmdlSMALimits")));
  EXPECT_TRUE(FindFormClass(QStringLiteral("TmdlReportsKV")));
  // TmdlMMStats is not among the names looped over above, so this line is its only check here.
  EXPECT_TRUE(FindFormClass(QStringLiteral("TmdlMMStats")));
}

}  // namespace edition_startup_test
}  // namespace edition
