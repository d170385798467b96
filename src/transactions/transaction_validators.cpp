/*
 * Checks a transaction's parameters against the limit rules of its security. ValidateTransaction
 * finds the validators registered under the transaction's name and runs them in order until one
 * answers other than mrYes. Each validator first has the base Validate load board, code, side,
 * security and mode into its fields, then hands RunChecks a list of checks that read those fields.
 * One object can serve several names, so this state belongs to the current run, and a nested run
 * on the same object would overwrite it. Absent parameters pass unchecked.
 */
#include "transactions/transaction_validators.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "forms/base_form.h"
#include "marketdata/description/iface.h"
#include "marketdata/reference/accessors.h"
#include "rtl/exceptions.h"
#include "rtl/scope_guard.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"

namespace transactions {

namespace {

using table::TFixed;
using table::TVyxRecord;

// The program's validators by transaction name (letter case counts), each
// object owned once however many names it serves.
struct TValidatorList {
  std::map<QString, QList<TTransactionValidator*>> Names;
  std::vector<std::unique_ptr<TTransactionValidator>> fUniqObjects;

  TValidatorList();
  void Add(const QStringList& Names, TTransactionValidator* Validator);
};

TValidatorList& ValidatorList() {
  // Made on the first call, so the built-in validators stand ahead of any that Register adds under
  // the same name.
  static TValidatorList list;
  return list;
}

void TValidatorList::Add(const QStringList& aNames, TTransactionValidator* Validator) {
  for (const QString& name : aNames) {
    QList<TTransactionValidator*>& list = Names[name];
    // A validator registered twice under one name would otherwise run its checks twice for each
    // transaction.
    if (!list.contains(Validator)) list.append(Validator);
  }
  // Registering the same pointer again under further names must not give it a second unique_ptr,
  // since both would delete it at program end. The object is taken over even when aNames is empty.
  const bool owned = std::any_of(fUniqObjects.begin(), fUniqObjects.end(),
                                 [Validator](const auto& Owned) { return Owned.get() == Validator; });
  if (!owned) fUniqObjects.emplace_back(Validator);
}

// This layer's own validators, registered when the list is first made.
TValidatorList::TValidatorList() {
  using namespace marketdata;
  // The constructor has to call Add and not Register, because Register goes through
  // ValidatorList(), whose static object is still being initialised at this point.
  Add({QStringLiteral("ORDER"), QStringLiteral("AUCTION_ORDER"), QStringLiteral("ORDER_SWAP")},
      std::make_unique<TOrderValidator>(vcrIncludePrice).release());
  // With vcrExcludePrice the value check runs with a price of 0 instead of being skipped for want
  // of a price.
  Add({QStringLiteral("DEPOSIT")}, std::make_unique<TOrderValidator>(vcrExcludePrice).release());
  Add({QStringLiteral("NEGDEAL"), QStringLiteral("DEPOSIT_NEGDEAL"), QStringLiteral("NEGDEAL_SWAP")},
      std::make_unique<TNegdealValidator>().release());
  Add({QStringLiteral("EXT_REPO_NEGDEAL")}, std::make_unique<TExtRepoNegdealValidator>().release());
  Add({QStringLiteral("COMPLEX_TRANSFER")}, std::make_unique<TTransferTradeValidator>().release());
  Add({QStringLiteral("EXT_TRADE")}, std::make_unique<TExtTradeValidator>().release());
}

QString TextParam(table::TVyxParams* Params, const char* Name) {
  const rtl::Variant value = Params->Get(QString::fromLatin1(Name));
  return value.IsNull() || value.IsEmpty() ? QString() : value.ToString();
}

bool Present(const rtl::Variant& Value) { return !Value.IsNull() && !Value.IsEmpty(); }

// Only the first character of BUYSELL counts; without the parameter the side is a null QChar.
QChar SideOf(table::TVyxParams* Params) {
  const QString side = TextParam(Params, "BUYSELL");
  return side.isEmpty() ? QChar() : side[0];
}

// The securities table is preferred; if the manager has none, or it does not exist, the record's
// own LOTSIZE field is read.
TFixed LotSizeOf(TValidationManager* Manager, TVyxRecord* Security) {
  if (marketdata::TSecuritiesTable* secs = Manager->Securities(); secs && secs->Exists()) return secs->LotSize(Security);
  return TFixed(table::AsInt64(Security, QStringLiteral("LOTSIZE"), 1));
}

}  // namespace

// ---- registration and the run over a transaction ----

void TValidationManager::Register(const QStringList& Names, TTransactionValidator* Validator) {
  // Ownership of a non-null Validator passes to the list, so it must come from new and the caller
  // must not delete it. Null is ignored.
  if (Validator) ValidatorList().Add(Names, Validator);
}

void TValidationManager::Register(const QStringList& Names, std::unique_ptr<TTransactionValidator> Validator) {
  Register(Names, Validator.release());
}

void TValidationManager::Register(const QString& Names, std::unique_ptr<TTransactionValidator> Validator) {
  // For "ORDER, DEPOSIT" the split yields an empty part between the comma and the space, which
  // SkipEmptyParts drops, leaving two names.
  static const QRegularExpression separators(QStringLiteral("[,; ]"));
  Register(Names.split(separators, Qt::SkipEmptyParts), Validator.release());
}

// The list is returned as a copy, so a registration made during a run does not disturb the loop in
// ValidateTransaction. An unknown name gives an empty list, and the transaction then passes with
// mrYes.
QList<TTransactionValidator*> TValidationManager::Validators(const QString& Name) {
  const auto& names = ValidatorList().Names;
  const auto found = names.find(Name);
  return found == names.end() ? QList<TTransactionValidator*>{} : found->second;
}

int TValidationManager::ValidateTransaction(QWidget* APopupParent, const QString& Name, table::TVyxParams* Params,
                                            TTransactionValidatorMode Mode, bool AllowAbort) {
  fPopupParent = APopupParent;
  // The guard clears the pointer even when a validator throws, so it does not outlast the call.
  rtl::ScopeGuard clear([this] { fPopupParent = nullptr; });
  int answer = forms::mrYes;
  for (TTransactionValidator* validator : Validators(Name)) {
    // Mode only selects which validators take part; how they run is decided by AllowAbort, which
    // hands them tvmBatch or tvmInteractive.
    if (!validator->Modes().Contains(Mode)) continue;
    answer = validator->Validate(this, Name, Params, AllowAbort ? tvmBatch : tvmInteractive);
    if (answer != forms::mrYes) break;
  }
  return answer;
}

// ---- the checks ----

int TTransactionValidator::Validate(TValidationManager* Manager, const QString&, table::TVyxParams* Params,
                                    TTransactionValidatorMode Mode) {
  // Descendants call this before their checks and ignore its answer, which is always mrYes. Every
  // field is set again, also when Params is null, so nothing from an earlier run survives.
  fCurrentMode = Mode;
  fSecBoard = Params ? TextParam(Params, "SECBOARD") : QString();
  fSecCode = Params ? TextParam(Params, "SECCODE") : QString();
  fSide = Params ? SideOf(Params) : QChar();
  fSecurity = Params && Manager ? Manager->FindSecurity(fSecBoard, fSecCode) : nullptr;
  return forms::mrYes;
}

int TTransactionValidator::CheckValue(TValidationManager* Manager, const QString& Transaction,
                                      table::TVyxParams* Params, const QString& Parameter, const TFixed& Value) {
  // The rule is looked up by board, security code and rule name, so Parameter may differ from the
  // field the value came from. Manager must not be null here.
  return Manager->CheckParameter(Transaction, Parameter, Value, fSide, Manager->FindRule(fSecBoard, fSecCode, Parameter),
                                 fSecurity, fCurrentMode == tvmBatch, Params);
}

int TTransactionValidator::Unreadable(TValidationManager* Manager, const QString& Transaction,
                                      const QString& Parameter) {
  // A value that cannot be read or computed is never passed silently: the
  // user is shown the rule's bounds and decides.
  if (!fSecurity) return forms::mrYes;
  return Manager->UnreadableParameter(Transaction, Parameter, fSide, Manager->FindRule(fSecBoard, fSecCode, Parameter),
                                      fSecurity, fCurrentMode == tvmBatch);
}

int TTransactionValidator::CheckField(TValidationManager* Manager, const QString& Transaction,
                                      table::TVyxParams* Params, const QString& Field, const QString& Parameter) {
  if (!Params) return forms::mrYes;
  const rtl::Variant value = Params->Get(Field);
  if (!Present(value)) return forms::mrYes;
  TFixed fixed;
  // Only the conversion is guarded: an exception from CheckValue itself goes on to the caller and
  // is not mistaken for an unreadable value.
  try {
    fixed = TFixed(value);
  } catch (const std::exception&) {
    return Unreadable(Manager, Transaction, Parameter);
  }
  return CheckValue(Manager, Transaction, Params, Parameter, fixed);
}

int TTransactionValidator::CheckQuantity(TValidationManager* Manager, const QString& Transaction,
                                         table::TVyxParams* Params) {
  if (!Params) return forms::mrYes;
  const rtl::Variant quantity = Params->Get(QStringLiteral("QUANTITY"));
  if (!Present(quantity)) return forms::mrYes;
  TFixed qty;
  try {
    qty = TFixed(quantity);
    const rtl::Variant hidden = Params->Get(QStringLiteral("HIDDEN"));
    // The rule sees the sum of the open and hidden parts: a QUANTITY of 10 with 5 in HIDDEN is
    // checked as 15.
    if (Present(hidden)) qty = qty + TFixed(hidden);
  } catch (const std::exception&) {
    return Unreadable(Manager, Transaction, QStringLiteral("QTY"));
  }
  int answer = CheckValue(Manager, Transaction, Params, QStringLiteral("QTY"), qty);
  if (answer != forms::mrYes || !fSecurity) return answer;
  // QTY rules count lots, AMOUNT rules count securities.
  TFixed amount;
  try {
    // Reached only once QTY was accepted and a security is known. The 15 lots at a lot size of 100
    // are checked as an AMOUNT of 1500.
    amount = qty * LotSizeOf(Manager, fSecurity);
  } catch (const std::exception&) {
    return Unreadable(Manager, Transaction, QStringLiteral("AMOUNT"));
  }
  return CheckValue(Manager, Transaction, Params, QStringLiteral("AMOUNT"), amount);
}

int TTransactionValidator::CheckOrderValue(TValidationManager* Manager, const QString& Transaction,
                                           table::TVyxParams* Params, marketdata::TValueCalculationRule Rule) {
  if (!Params) return forms::mrYes;
  const rtl::Variant quantity = Params->Get(QStringLiteral("QUANTITY"));
  if (!fSecurity || !Present(quantity)) return forms::mrYes;
  TFixed value;
  try {
    const rtl::Variant hiddenValue = Params->Get(QStringLiteral("HIDDEN"));
    const int64_t hidden = Present(hiddenValue) ? hiddenValue.ToInt64() : 0;
    double price = 0;
    // With vcrExcludePrice the price stays 0 and neither PRICE nor BASEPRICE is read, so bad text
    // in them cannot make this check fail.
    if (Rule != marketdata::vcrExcludePrice) {
      const rtl::Variant priceValue = Params->Get(QStringLiteral("PRICE"));
      price = Present(priceValue) ? priceValue.ToDouble() : 0;
      // For types beginning with W the base price is added, from the parameters if given there,
      // otherwise from the security: a PRICE of 2.5 with a base of 100 gives 102.5. This comes
      // before the zero test below, so such an order without a PRICE is still checked when its
      // base price is not 0.
      if (table::AsString(fSecurity, QStringLiteral("INSTRTYPE")).startsWith(u'W')) {
        const rtl::Variant base = Params->Get(QStringLiteral("BASEPRICE"));
        price += Present(base) ? base.ToDouble() : table::AsDouble(fSecurity, QStringLiteral("BASEPRICE"));
      }
    }
    // A market order has no price and so no value to check.
    if (Rule != marketdata::vcrExcludePrice && price == 0) return forms::mrYes;
    marketdata::TZarelIface* market = Manager->Market();
    // Throwing inside the try sends a missing calculator down the same path as an unreadable
    // value, so the order is not passed unchecked.
    if (!market || !market->SecurityArithmetic()) throw rtl::Exception(QStringLiteral("No security arithmetic"));
    value = TFixed(market->SecurityArithmetic()->QuantityToValue(fSecurity, quantity.ToInt64() + hidden, price,
                                                                 TextParam(Params, "SETTLECODE"), Rule, 0));
  } catch (const std::exception&) {
    return Unreadable(Manager, Transaction, QStringLiteral("VALUE"));
  }
  return CheckValue(Manager, Transaction, Params, QStringLiteral("VALUE"), value);
}

// ---- the validators ----

int TTransactionValidator::RunChecks(TValidationManager* Manager, const QString& Transaction,
                                     table::TVyxParams* Params, std::initializer_list<TCheck> Checks) {
  int answer = forms::mrYes;
  for (const TCheck& check : Checks) {
    // Switch points at a setting instead of holding its value, so a change takes effect at the
    // next run. With a null pointer the check always takes part.
    if (check.Switch && !*check.Switch) continue;
    switch (check.Kind) {
      case TCheck::ckField:
        answer = CheckField(Manager, Transaction, Params, QString::fromUtf16(check.Field),
                            QString::fromUtf16(check.Parameter));
        break;
      case TCheck::ckQuantity: answer = CheckQuantity(Manager, Transaction, Params); break;
      case TCheck::ckOrderValue: answer = CheckOrderValue(Manager, Transaction, Params, check.Rule); break;
    }
    if (answer != forms::mrYes) break;
  }
  return answer;
}

namespace {

using TCheck = TTransactionValidator::TCheck;
constexpr TCheck Field(const char16_t* F, const char16_t* P) { return {TCheck::ckField, F, P}; }
constexpr TCheck kQuantity{TCheck::ckQuantity};

}  // namespace

int TOrderValidator::Validate(TValidationManager* Manager, const QString& Transaction, table::TVyxParams* Params,
                              TTransactionValidatorMode Mode) {
  TTransactionValidator::Validate(Manager, Transaction, Params, Mode);
  // The value check has a null switch, so it is always on, and it takes the rule the object was
  // built with. Price and quantity come first, so a refusal there spares the value calculation.
  return RunChecks(Manager, Transaction, Params,
                   {Field(u"PRICE", u"PRICE"), kQuantity, {TCheck::ckOrderValue, nullptr, nullptr, nullptr, fCalculationRule}});
}

int TNegdealValidator::Validate(TValidationManager* Manager, const QString& Transaction, table::TVyxParams* Params,
                                TTransactionValidatorMode Mode) {
  TTransactionValidator::Validate(Manager, Transaction, Params, Mode);
  return RunChecks(Manager, Transaction, Params,
                   {Field(u"PRICE", u"PRICE"), kQuantity,
                    {TCheck::ckOrderValue, nullptr, nullptr, &ValidateNegdealValue, marketdata::vcrIncludePrice}});
}

int TRepoNegdealValidator::Validate(TValidationManager* Manager, const QString& Transaction,
                                    table::TVyxParams* Params, TTransactionValidatorMode Mode) {
  TTransactionValidator::Validate(Manager, Transaction, Params, Mode);
  return RunChecks(Manager, Transaction, Params, {Field(u"PRICE", u"PRICE"), kQuantity, Field(u"REPORATE", u"REPORATE")});
}

int TExtRepoNegdealValidator::Validate(TValidationManager* Manager, const QString& Transaction,
                                       table::TVyxParams* Params, TTransactionValidatorMode Mode) {
  TTransactionValidator::Validate(Manager, Transaction, Params, Mode);
  // The three discounts share the DISCOUNT rule and are checked one by one; if STARTDISCOUNT is
  // not accepted, the other two are not looked at.
  return RunChecks(Manager, Transaction, Params,
                   {Field(u"REPOORDERVALUE", u"REPOVALUE"), kQuantity, Field(u"REPORATE", u"REPORATE"),
                    Field(u"STARTDISCOUNT", u"DISCOUNT"), Field(u"LOWERDISCOUNT", u"DISCOUNT"),
                    Field(u"UPPERDISCOUNT", u"DISCOUNT")});
}

int TTransferTradeValidator::Validate(TValidationManager* Manager, const QString& Transaction,
                                      table::TVyxParams* Params, TTransactionValidatorMode Mode) {
  TTransactionValidator::Validate(Manager, Transaction, Params, Mode);
  // Each check hangs on its own switch, and with both off the answer is mrYes. VALUE is the figure
  // given in the parameters, not one computed from price and quantity.
  return RunChecks(Manager, Transaction, Params,
                   {{TCheck::ckQuantity, nullptr, nullptr, &ValidateTransferQuantity},
                    {TCheck::ckField, u"VALUE", u"VALUE", &ValidateTransferValue}});
}

int TExtTradeValidator::Validate(TValidationManager* Manager, const QString& Transaction, table::TVyxParams* Params,
                                 TTransactionValidatorMode Mode) {
  TTransactionValidator::Validate(Manager, Transaction, Params, Mode);
  // LQTY goes through CheckField, so unlike with kQuantity no HIDDEN part is added and no AMOUNT
  // check follows.
  return RunChecks(Manager, Transaction, Params, {Field(u"LPRICE", u"PRICE"), Field(u"LQTY", u"QTY")});
}

int TCcpRepoOrderValidator::Validate(TValidationManager* Manager, const QString& Transaction,
                                     table::TVyxParams* Params, TTransactionValidatorMode Mode) {
  TTransactionValidator::Validate(Manager, Transaction, Params, Mode);
  // PRICE is held against the REPORATE rule here, not the PRICE rule, so a PRICE limit has no
  // effect on this validator.
  return RunChecks(Manager, Transaction, Params,
                   {Field(u"ORDERVALUE", u"REPOVALUE"), kQuantity, Field(u"PRICE", u"REPORATE")});
}

int TCcpRepoNegdealValidator::Validate(TValidationManager* Manager, const QString& Transaction,
                                       table::TVyxParams* Params, TTransactionValidatorMode Mode) {
  TTransactionValidator::Validate(Manager, Transaction, Params, Mode);
  return RunChecks(Manager, Transaction, Params,
                   {Field(u"REPOORDERVALUE", u"REPOVALUE"), kQuantity, Field(u"REPORATE", u"REPORATE"),
                    Field(u"DISCOUNT", u"DISCOUNT")});
}

int TBktRepoNegdealValidator::Validate(TValidationManager* Manager, const QString& Transaction,
                                       table::TVyxParams* Params, TTransactionValidatorMode Mode) {
  TTransactionValidator::Validate(Manager, Transaction, Params, Mode);
  // There is no quantity check, so QTY and AMOUNT rules have no effect here; only the repo value
  // and the rate are limited.
  return RunChecks(Manager, Transaction, Params, {Field(u"REPOORDERVALUE", u"REPOVALUE"), Field(u"REPORATE", u"REPORATE")});
}

}  // namespace transactions
