// The validators of whole transactions: each knows which fields of its
// transactions carry the price, quantity, value, REPO value and rate and the
// discounts, and checks each against the security's rule through the
// validation manager. They are registered by exact transaction name in one
// list for the whole program (TValidationManager::Register), which owns each
// object once however many names it serves; this layer registers its own at
// load time and the edition may add more. The validators here run in batch
// mode only (packet execution); an interactive check runs only validators
// registered for it elsewhere.
// User-interface thread only.
#pragma once

#include <QString>
#include <cstdint>
#include <initializer_list>

#include "marketdata/description/security_math.h"
#include "table/enum_set.h"
#include "table/table_fwd.h"
#include "transactions/validation_manager.h"

namespace transactions {

using TTransactionValidatorModes = table::TEnumSet<TTransactionValidatorMode, uint8_t>;

class TTransactionValidator {
public:
  explicit TTransactionValidator(TTransactionValidatorModes aModes) : fModes(aModes) {}
  virtual ~TTransactionValidator() = default;
  TTransactionValidator(const TTransactionValidator&) = delete;
  TTransactionValidator& operator=(const TTransactionValidator&) = delete;

  TTransactionValidatorModes Modes() const { return fModes; }
  TTransactionValidatorMode CurrentMode() const { return fCurrentMode; }
  // The base remembers the mode and the security of the set, and answers 6;
  // every validator calls it before its checks.
  virtual int Validate(TValidationManager* Manager, const QString& Transaction, table::TVyxParams* Params,
                       TTransactionValidatorMode Mode);

  // One check of a validator's list: field F as parameter P, the quantity, or
  // the order's value; a check with a switch runs only while it is on.
  struct TCheck {
    enum TKind : uint8_t { ckField, ckQuantity, ckOrderValue } Kind;
    const char16_t* Field = nullptr;
    const char16_t* Parameter = nullptr;
    const bool* Switch = nullptr;
    marketdata::TValueCalculationRule Rule = marketdata::vcrIncludePrice;
  };

protected:
  // The checks in order while they answer 6; the last answer.
  int RunChecks(TValidationManager* Manager, const QString& Transaction, table::TVyxParams* Params,
                std::initializer_list<TCheck> Checks);
  // Field F of the set against the rules of parameter P; 6 without a set or
  // for a null field. A field that cannot be read is a breach put to the user.
  int CheckField(TValidationManager* Manager, const QString& Transaction, table::TVyxParams* Params,
                 const QString& Field, const QString& Parameter);
  // QUANTITY (plus HIDDEN) as QTY, then that times the lot size as AMOUNT.
  int CheckQuantity(TValidationManager* Manager, const QString& Transaction, table::TVyxParams* Params);
  // The order's value as VALUE.
  int CheckOrderValue(TValidationManager* Manager, const QString& Transaction, table::TVyxParams* Params,
                      marketdata::TValueCalculationRule Rule);

private:
  int CheckValue(TValidationManager* Manager, const QString& Transaction, table::TVyxParams* Params,
                 const QString& Parameter, const table::TFixed& Value);
  int Unreadable(TValidationManager* Manager, const QString& Transaction, const QString& Parameter);

  TTransactionValidatorModes fModes;
  TTransactionValidatorMode fCurrentMode = tvmInteractive;
  // The set's board, code, side and security for the current call: each
  // check of a packet row needs them, and finding them once per row keeps
  // a packet's validation near the cost of its rule lookups.
  QString fSecBoard, fSecCode;
  QChar fSide;
  table::TVyxRecord* fSecurity = nullptr;
};

class TBatchTransactionValidator : public TTransactionValidator {
public:
  TBatchTransactionValidator() : TTransactionValidator(TTransactionValidatorModes{tvmBatch}) {}
};

class TOrderValidator : public TBatchTransactionValidator {
public:
  explicit TOrderValidator(marketdata::TValueCalculationRule CalculationRule) : fCalculationRule(CalculationRule) {}
  int Validate(TValidationManager* Manager, const QString& Transaction, table::TVyxParams* Params,
               TTransactionValidatorMode Mode) override;

private:
  marketdata::TValueCalculationRule fCalculationRule;
};

// One class per transaction family; each differs only in its checks.
#define VYX_DECLARE_VALIDATOR(Name)                                                                      \
  class Name : public TBatchTransactionValidator {                                                       \
  public:                                                                                                \
    int Validate(TValidationManager* Manager, const QString& Transaction, table::TVyxParams* Params,    \
                 TTransactionValidatorMode Mode) override;                                               \
  };
VYX_DECLARE_VALIDATOR(TNegdealValidator)
VYX_DECLARE_VALIDATOR(TRepoNegdealValidator)
VYX_DECLARE_VALIDATOR(TExtRepoNegdealValidator)
VYX_DECLARE_VALIDATOR(TTransferTradeValidator)
VYX_DECLARE_VALIDATOR(TExtTradeValidator)
VYX_DECLARE_VALIDATOR(TCcpRepoOrderValidator)
VYX_DECLARE_VALIDATOR(TCcpRepoNegdealValidator)
VYX_DECLARE_VALIDATOR(TBktRepoNegdealValidator)
#undef VYX_DECLARE_VALIDATOR

}  // namespace transactions
