// The validators of whole transactions: which fields they check against
// which rules, in which order, when they stop, and how they are registered.
#include "transactions/transaction_validators.h"

#include <gtest/gtest.h>

#include "forms/base_form.h"
#include "marketdata/description/market_types.h"
#include "table/fixed/fixed_text.h"
#include "table/params.h"
#include "transactions/validation_market.h"

namespace transaction_validators_test {

using table::StrToFixed;
using transactions::TTransactionValidator;
using transactions::TValidationManager;
using transactions::TValidationWarningInfo;

namespace {

// Runs validators against a small market with one board and one security of 100 units a lot. Each
// test adds its own limits with Rule, fills params and calls Batch. Every warning is stored in
// warnings and answered with Answer, so a test controls whether checking goes on after a breach.
class TransactionValidatorsTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The supported market types are a global, so the old value is kept here and put back in
    // TearDown for other tests.
    previousMarkets = marketdata::SupportedMarketTypes;
    // A build with derivatives checks no price without a rule, so only the
    // tests' own rules speak.
    marketdata::SupportedMarketTypes = {table::mktEquities, table::mktFO};
    market.AddBoard(QStringLiteral("SMST"), 0x3);
    security = market.AddSecurity(QStringLiteral("SMST"), QStringLiteral("SIMA"), 2,
                                  {{"LOTSIZE", 100}, {"FACEVALUE", rtl::Variant(StrToFixed("1"))}});
    manager.SetMarket(market.iface.get());
    // The handler reads Answer at the time of the warning, so a test can change it between two
    // calls.
    manager.SetOnWarning([this](TValidationManager*, TValidationWarningInfo& Info) {
      warnings.push_back(Info);
      return Answer;
    });
    params.Put(QStringLiteral("SECBOARD"), QStringLiteral("SMST"));
    params.Put(QStringLiteral("SECCODE"), QStringLiteral("SIMA"));
    params.Put(QStringLiteral("BUYSELL"), QStringLiteral("B"));
  }
  void TearDown() override { marketdata::SupportedMarketTypes = previousMarkets; }

  void Rule(const char* Parameter, const char* Kind, valtest::TValues Values) {
    market.AddRule(QStringLiteral("SMST"), QStringLiteral("SIMA"), QString::fromLatin1(Parameter),
                   QString::fromLatin1(Kind), Values);
  }
  // Returns the modal result of the whole run, which is mrYes when no check objects or each
  // warning is answered with yes.
  int Batch(const char* Transaction) {
    return manager.ValidateTransaction(nullptr, QString::fromLatin1(Transaction), &params, transactions::tvmBatch, true);
  }
  // Lists the warnings in the order they were raised, as "PRICE=2", so a comparison covers rule,
  // value and sequence at once.
  QStringList Warned() const {
    QStringList names;
    for (const auto& w : warnings) names << w.ParamName + u'=' + table::FixedToStr(w.ParamValue);
    return names;
  }

  table::TVyxMarketTypes previousMarkets;
  valtest::ValidationMarket market;
  // Built from the store of market, so it has to stay declared after it.
  TValidationManager manager{market.store.get()};
  table::TVyxRecord* security = nullptr;
  table::TVyxParams params;
  std::vector<TValidationWarningInfo> warnings;
  int Answer = forms::mrYes;
};


TEST_F(TransactionValidatorsTest, QuantityCountsLotsAndThenSecurities) {
  Rule("QTY", "MAX", {{"MAXIMUM", 10.0}});
  Rule("AMOUNT", "MAX", {{"MAXIMUM", 999.0}});
  Answer = forms::mrNo;
  params.Put(QStringLiteral("QUANTITY"), 11);
  EXPECT_EQ(Batch("ORDER"), forms::mrNo);
  params.Put(QStringLiteral("QUANTITY"), 10);
  EXPECT_EQ(Batch("ORDER"), forms::mrNo);
  // Hidden lots count with the shown ones.
  params.Put(QStringLiteral("QUANTITY"), 5);
  params.Put(QStringLiteral("HIDDEN"), 6);
  EXPECT_EQ(Batch("ORDER"), forms::mrNo);
  // 11 lots break the first limit, and the answer no ends the run before AMOUNT. 10 lots equal the
  // maximum and pass, but 10 × 100 = 1000 securities exceed 999. The last run adds 5 shown and 6
  // hidden lots to 11.
  EXPECT_EQ(Warned(), (QStringList{"QTY=11", "AMOUNT=1000", "QTY=11"}));
}

TEST_F(TransactionValidatorsTest, OrderValueNeedsAPriceUnlessThePriceIsLeftOut) {
  Rule("VALUE", "MAX", {{"MAXIMUM", 1.0}});
  params.Put(QStringLiteral("QUANTITY"), 1);
  EXPECT_EQ(Batch("ORDER"), forms::mrYes);  // a market order: no value
  EXPECT_TRUE(warnings.empty());
  params.Put(QStringLiteral("PRICE"), rtl::Variant(StrToFixed("2.5")));
  EXPECT_EQ(Batch("ORDER"), forms::mrYes);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].ParamName, QStringLiteral("VALUE"));
  // One lot of 100 at a price of 2.5 gives 250.
  EXPECT_EQ(warnings[0].ParamValue, StrToFixed("250"));
  params.Delete(QStringLiteral("PRICE"));
  // Here a missing price does not suppress the value check, so the same parameters that passed
  // silently as a market order bring a second warning.
  EXPECT_EQ(Batch("DEPOSIT"), forms::mrYes);
  EXPECT_EQ(warnings.size(), 2u);
}

TEST_F(TransactionValidatorsTest, AnAnswerOtherThanYesStopsTheRemainingChecks) {
  Rule("PRICE", "MAX", {{"MAXIMUM", 1.0}});
  Rule("QTY", "MAX", {{"MAXIMUM", 1.0}});
  params.Put(QStringLiteral("PRICE"), 2);
  params.Put(QStringLiteral("QUANTITY"), 2);
  Answer = forms::mrAbort;
  EXPECT_EQ(Batch("ORDER"), forms::mrAbort);
  // Both fields exceed their limit, yet only the price is reported: it is checked first and
  // mrAbort ends the run before the quantity.
  EXPECT_EQ(Warned(), QStringList{"PRICE=2"});
  EXPECT_EQ(warnings[0].Buttons, (QList<int>{forms::mrYes, forms::mrNo, forms::mrAbort}));

  // A validator registered after the first under the same name is not asked either.
  struct Counting : transactions::TBatchTransactionValidator {
    int Validate(TValidationManager* M, const QString& T, table::TVyxParams* P,
                 transactions::TTransactionValidatorMode Mode) override {
      ++Calls;
      return TBatchTransactionValidator::Validate(M, T, P, Mode);
    }
    int Calls = 0;
  };
  auto counting = std::make_unique<Counting>();
  // Register takes ownership of the validator, so a plain pointer is kept to read the counter
  // afterwards.
  Counting* probe = counting.get();
  TValidationManager::Register(QStringLiteral("TEST_STOPS"), std::make_unique<transactions::TOrderValidator>(marketdata::vcrIncludePrice));
  TValidationManager::Register(QStringLiteral("TEST_STOPS"), std::move(counting));
  EXPECT_EQ(Batch("TEST_STOPS"), forms::mrAbort);
  EXPECT_EQ(probe->Calls, 0);
  Answer = forms::mrYes;
  // With yes as the answer the first validator's warnings no longer stop the chain, and the second
  // one is reached.
  EXPECT_EQ(Batch("TEST_STOPS"), forms::mrYes);
  EXPECT_EQ(probe->Calls, 1);
}

TEST_F(TransactionValidatorsTest, InteractiveCallsRunNoBatchValidator) {
  Rule("PRICE", "MAX", {{"MAXIMUM", 1.0}});
  params.Put(QStringLiteral("PRICE"), 2);
  // The same order would raise a price warning in batch mode. With no validator taking part, the
  // result is mrYes.
  EXPECT_EQ(manager.ValidateTransaction(nullptr, QStringLiteral("ORDER"), &params, transactions::tvmInteractive, false),
            forms::mrYes);
  EXPECT_TRUE(warnings.empty());
  // Names are exact: "order" has no validators.
  EXPECT_EQ(manager.ValidateTransaction(nullptr, QStringLiteral("order"), &params, transactions::tvmBatch, true),
            forms::mrYes);
  EXPECT_TRUE(warnings.empty());
}

TEST_F(TransactionValidatorsTest, UnreadableFieldIsPutToTheUser) {
  Rule("PRICE", "MAX", {{"MAXIMUM", 10.0}});
  params.Put(QStringLiteral("PRICE"), QStringLiteral("ten"));
  Answer = forms::mrNo;
  // Text that is no number is not skipped or read as zero: it raises a warning that still quotes
  // the limit of the rule.
  EXPECT_EQ(Batch("ORDER"), forms::mrNo);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].ParamName, QStringLiteral("PRICE"));
  EXPECT_TRUE(warnings[0].Description.contains(QStringLiteral("(maximum 10.00)")));
}

TEST_F(TransactionValidatorsTest, FieldsOfEachFamilyGoToTheirRules) {
  // Each limit is 1 and each field value below is at least 2, so a field that reaches its rule is
  // certain to warn.
  for (const char* p : {"PRICE", "QTY", "REPOVALUE", "REPORATE", "DISCOUNT"})
    Rule(p, "MAX", {{"MAXIMUM", 1.0}});
  const struct {
    // A factory, because Register takes over the validator and the constant table could not give
    // one away.
    std::function<std::unique_ptr<TTransactionValidator>()> Make;
    valtest::TValues Fields;
    QStringList Warned;
  } cases[] = {
      {[] { return std::make_unique<transactions::TExtTradeValidator>(); }, {{"LPRICE", 2}, {"LQTY", 3}},
       {"PRICE=2", "QTY=3"}},
      {[] { return std::make_unique<transactions::TRepoNegdealValidator>(); }, {{"PRICE", 2}, {"REPORATE", 4}},
       {"PRICE=2", "REPORATE=4"}},
      {[] { return std::make_unique<transactions::TExtRepoNegdealValidator>(); },
       {{"REPOORDERVALUE", 5}, {"STARTDISCOUNT", 6}, {"UPPERDISCOUNT", 7}},
       {"REPOVALUE=5", "DISCOUNT=6", "DISCOUNT=7"}},
      {[] { return std::make_unique<transactions::TCcpRepoOrderValidator>(); }, {{"ORDERVALUE", 8}, {"PRICE", 9}},
       {"REPOVALUE=8", "REPORATE=9"}},
      {[] { return std::make_unique<transactions::TBktRepoNegdealValidator>(); }, {{"REPOORDERVALUE", 2}, {"REPORATE", 3}},
       {"REPOVALUE=2", "REPORATE=3"}},
  };
  int n = 0;
  for (const auto& c : cases) {
    // Validators under one name add up, so each case gets a name of its own.
    const QString name = QStringLiteral("TEST_FAMILY_%1").arg(++n);
    TValidationManager::Register(name, c.Make());
    table::TVyxParams set;
    // Starts from a copy of the common parameters, so the fields of one case do not reach the
    // next.
    set.Assign(&params);
    for (const auto& [field, value] : c.Fields) set.Put(QString::fromLatin1(field), value);
    warnings.clear();
    EXPECT_EQ(manager.ValidateTransaction(nullptr, name, &set, transactions::tvmBatch, true), forms::mrYes);
    EXPECT_EQ(Warned(), c.Warned) << n;
  }
}

TEST_F(TransactionValidatorsTest, TransfersCheckWhatTheSwitchesTurnOn) {
  Rule("QTY", "MAX", {{"MAXIMUM", 1.0}});
  Rule("VALUE", "MAX", {{"MAXIMUM", 1.0}});
  params.Put(QStringLiteral("QUANTITY"), 2);
  params.Put(QStringLiteral("VALUE"), 5);
  // The switches are globals and are restored at the end. The checks in between are non-fatal
  // EXPECTs; a fatal ASSERT would return early and leave the changed values to later tests.
  const bool quantity = transactions::ValidateTransferQuantity, value = transactions::ValidateTransferValue;
  // Relies on the initial settings, with the quantity check on and the value check off.
  EXPECT_EQ(Batch("COMPLEX_TRANSFER"), forms::mrYes);
  EXPECT_EQ(Warned(), QStringList{"QTY=2"});
  transactions::ValidateTransferQuantity = false;
  transactions::ValidateTransferValue = true;
  warnings.clear();
  EXPECT_EQ(Batch("COMPLEX_TRANSFER"), forms::mrYes);
  EXPECT_EQ(Warned(), QStringList{"VALUE=5"});
  transactions::ValidateTransferQuantity = quantity;
  transactions::ValidateTransferValue = value;
}

TEST_F(TransactionValidatorsTest, RegistrationSplitsNamesAndKeepsOneEntryPerValidator) {
  auto validator = std::make_unique<transactions::TNegdealValidator>();
  TTransactionValidator* object = validator.get();
  TValidationManager::Register(QStringLiteral("TEST_A,TEST_B;TEST_C"), std::move(validator));
  // Passes the object already handed over above. TEST_A is named a second time but keeps a single
  // entry, while TEST_D is added.
  TValidationManager::Register(QStringList{"TEST_A", "TEST_D"}, object);
  for (const char* name : {"TEST_A", "TEST_B", "TEST_C", "TEST_D"})
    EXPECT_EQ(TValidationManager::Validators(QString::fromLatin1(name)), QList<TTransactionValidator*>{object}) << name;
  // Lists are split when registering, not when looking up.
  EXPECT_TRUE(TValidationManager::Validators(QStringLiteral("TEST_A,TEST_B")).isEmpty());
  // The shared layer's own registrations.
  for (const char* name : {"ORDER", "AUCTION_ORDER", "ORDER_SWAP", "DEPOSIT", "NEGDEAL", "DEPOSIT_NEGDEAL",
                           "NEGDEAL_SWAP", "EXT_REPO_NEGDEAL", "COMPLEX_TRANSFER", "EXT_TRADE"})
    EXPECT_EQ(TValidationManager::Validators(QString::fromLatin1(name)).size(), 1) << name;
  // Both names lead to the same validator object, whereas DEPOSIT has a different one.
  EXPECT_EQ(TValidationManager::Validators(QStringLiteral("ORDER")), TValidationManager::Validators(QStringLiteral("ORDER_SWAP")));
  EXPECT_NE(TValidationManager::Validators(QStringLiteral("ORDER")), TValidationManager::Validators(QStringLiteral("DEPOSIT")));
}

}  // namespace

}  // namespace transaction_validators_test
