// Client-side validation of a transaction's numbers before it leaves the
// terminal: each value (price, quantity, amount, value, REPO value and rate,
// discount) is checked against the user's rule for the security in
// SYS_VALIDATION, and a price without a rule against the exchange's warning
// band; a breach is put to the user, who may send anyway unless the rule
// prohibits it. The manager also writes the short description of each
// security's price rule into the securities' SYS_VALIDATION column.
// The facade creates it through the registered validation class; the
// validators per transaction live in transaction_validators.h, the rules
// file's loader in validation_rules.h.
// User-interface thread only. The warning is a modal task dialog unless
// OnWarning answers it; PopupParent holds a window only inside a check.
#pragma once

#include <QChar>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

#include "connection/session/facade.h"
#include "marketdata/import/text_import.h"
#include "rtl/ref.h"
#include "table/fixed/fixed.h"
#include "table/table_fwd.h"
#include "table_actions/market_type.h"

namespace marketdata {
class TSecuritiesTable;
class TZarelIface;
}  // namespace marketdata

namespace transactions {

class TValidationManager;

// The rule switches of the program: set once at start-up (the edition turns
// all three on) and read by the checks and the acceptance rules.
extern bool ValidateNegdealValue;
extern bool ValidateTransferQuantity;
extern bool ValidateTransferValue;

// What a warning shows and offers; OnWarning receives it.
struct TValidationWarningInfo {
  QString Reason;
  QString Description;
  bool Urgent = false;
  bool AllowAbort = false;
  bool ProhibitBreach = false;
  QString Transaction;
  QString ParamName;
  table::TFixed ParamValue{0, -32768};
  QChar OrderTypes = u'A';
  table::TVyxRecord* SecRow = nullptr;
  QList<int> Buttons;
  bool* pDontShowAgain = nullptr;
};

// Answers a warning with a modal result; 0 leaves it to the manager's dialog.
using TValidationWarningEvent = std::function<int(TValidationManager* Sender, TValidationWarningInfo& Info)>;

enum TTransactionValidatorMode : uint8_t { tvmInteractive, tvmBatch };

class TTransactionValidator;

// The loader of a rules file (validation_rules.h).
class IValidationLoader : public virtual rtl::IInterface {
public:
  virtual marketdata::TVyxImportResult Load(QWidget* APopupParent, const QString& FileName,
                                            marketdata::TVyxImportMode ImportMode,
                                            marketdata::TVyxImportOptions Options) = 0;
};

class TValidationManager : public connection::IIvraValidator {
public:
  enum TValidationArgument : uint8_t { vaValue, vaPercent, vaMinimum, vaMaximum };

  // The validation kinds: the position of a rule's VALIDATION text in this list.
  enum TValidationKind : int {
    vkZarelParam,
    vkWAPrice,
    vkPrevWAPrice,
    vkLast,
    vkMarketPrice,
    vkValue,
    vkExchangeValue,
    vkRange,
    vkMin,
    vkMax,
    vkBidOffer,
    vkNone = -1,
  };
  // The kind of a VALIDATION text, letter case ignored; vkNone when not listed.
  static TValidationKind KindOf(const QString& Validation);

  // Keeps the store (borrowed; it outlives the manager) and loads the texts.
  explicit TValidationManager(table::TVyxStore* aStore);
  ~TValidationManager() override;
  TValidationManager(const TValidationManager&) = delete;
  TValidationManager& operator=(const TValidationManager&) = delete;

  // The most recently created manager; nullptr after it is destroyed.
  static TValidationManager* Instance();

  table::TVyxStore* Store() const { return fStore; }
  marketdata::TZarelIface* Market() const { return fMarket; }
  // Binds the market, finds SEC_SETTLECODE_STATS and attaches the lot-size
  // warning to the facade and the store.
  void SetMarket(marketdata::TZarelIface* Value) override;
  QWidget* PopupParent() const { return fPopupParent; }
  void SetPopupParent(QWidget* Value) { fPopupParent = Value; }
  const TValidationWarningEvent& OnWarning() const { return fOnWarning; }
  void SetOnWarning(TValidationWarningEvent Value) { fOnWarning = std::move(Value); }

  // One value against its rule (or the exchange band); a modal result.
  int ValidateParameter(QWidget* APopupParent, const QString& ATransaction, const QString& AName, table::TFixed AValue,
                        QChar ABuySell, table::TVyxRecord* ValidationRow, table::TVyxRecord* SecRow,
                        bool AllowAbort, table::TVyxParams* Params);
  // The check itself, with the PopupParent as it stands (the validators call it).
  int CheckParameter(const QString& ATransaction, const QString& AName, table::TFixed AValue, QChar ABuySell,
                     table::TVyxRecord* ValidationRow, table::TVyxRecord* SecRow, bool AllowAbort,
                     table::TVyxParams* Params);
  // A value that could not be read: a breach with no bounds, put to the user.
  int UnreadableParameter(const QString& ATransaction, const QString& AName, QChar ABuySell,
                          table::TVyxRecord* ValidationRow, table::TVyxRecord* SecRow, bool AllowAbort);

  // The validators registered for Name, in their order, until one objects.
  int ValidateTransaction(QWidget* APopupParent, const QString& Name, table::TVyxParams* Params,
                          TTransactionValidatorMode Mode, bool AllowAbort);
  // Registers a validator under each name; the program-wide list owns it.
  static void Register(const QStringList& Names, std::unique_ptr<TTransactionValidator> Validator);
  // The same object under several names (it must be registered already or
  // is taken over now); a text of names split at ",", ";" and blanks.
  static void Register(const QString& Names, std::unique_ptr<TTransactionValidator> Validator);
  static void Register(const QStringList& Names, TTransactionValidator* Validator);
  // The validators of a name; empty when none.
  static QList<TTransactionValidator*> Validators(const QString& Name);

  void UpdateSecsValidationFlag(table::TVyxRecord* SecRow, table::TVyxRecord* ValidationRow,
                                bool ValidationRowDeleted) override;
  // The price rule's description of a security (empty for none).
  QString RuleDescription(table::TVyxRecord* SecRow, table::TVyxRecord* ValidationRow);

  // The rules file (validation_rules.h).
  marketdata::TVyxImportResult LoadParams(QWidget* APopupParent, const QString& aFileName,
                                          marketdata::TVyxImportMode aImportMode,
                                          marketdata::TVyxImportOptions aOptions);
  rtl::Ref<marketdata::IVyxTextImporter> CreateParamLoader();
  // The table cache loaded SYS_VALIDATION: hides the rules of boards not
  // chosen, recomputes the value-set flag, loads the profile's rules file
  // over the cached copy when one is named, and brings every security's
  // rule text up to date.
  void CachedRulesLoaded(marketdata::TZarelMessage* Table);
  // The session opened SYS_VALIDATION: when the cache gave no copy, the
  // profile's rules file is loaded now.
  void SessionRulesOpened();

  virtual bool AcceptParameter(const QString& Parameter, uint32_t OrderMethods, const QString& SecBoard);
  virtual bool AcceptCondition(const QString& Parameter, const QString& Condition);
  virtual bool AcceptArgument(const QString& Condition, TValidationArgument Argument);
  virtual int ParameterDecimals(const QString& Parameter, table::TVyxRecord* SecRow);

  // IIvraValidator.
  int ValidateTransaction(QWidget* APopupParent, const QString& Name, table::TVyxParams* Params, int Mode,
                          bool AllowAbort) override;
  int ValidateParameter(QWidget* APopupParent, marketdata::TZarelMessage* Transaction, const QString& Name,
                        const rtl::Variant& Value, const QString& BuySell, table::TVyxRecord* ValidationRow,
                        table::TVyxRecord* SecRow, bool AllowAbort, table::TVyxParams* Params) override;

  // The SYS_VALIDATION table of the store and its rule of a security, or nullptr.
  table::TVyxTable* RulesTable() const;
  table::TVyxRecord* FindRule(const QString& SecBoard, const QString& SecCode, const QString& Parameter) const;
  marketdata::TSecuritiesTable* Securities() const;
  table::TVyxRecord* FindSecurity(const QString& SecBoard, const QString& SecCode) const;
  // The order methods of a board, 0 when unknown.
  uint32_t BoardOrderMethods(const QString& SecBoard) const;

private:
  struct TBand;
  void ComputeBand(TBand& Band, table::TVyxRecord* ValidationRow, table::TVyxRecord* SecRow, const QString& AName,
                   QChar ABuySell, table::TVyxParams* Params);
  int Warn(const TBand& Band, const QString& ATransaction, const QString& AName, const table::TFixed* AValue,
           table::TVyxRecord* SecRow, bool AllowAbort);
  table::TVyxRecord* BidOfferRow(table::TVyxRecord* SecRow, table::TVyxParams* Params);
  QString ParameterCaption(const QString& AName) const;
  void LoadRulesFile(bool AtSessionStart);

  table::TVyxStore* fStore;
  marketdata::TZarelIface* fMarket = nullptr;
  table::TVyxTable* fBestNegdeals = nullptr;
  QPointer<QWidget> fPopupParent;
  TValidationWarningEvent fOnWarning;
  QString fWarnPriceExternal, fWarnPriceInternal, fWarnPriceWa, fWarnPricePrevWa, fWarnPriceLast, fWarnPriceMarket,
      fWarnPriceValue, fWarnPriceRange, fWarnPriceBadRange, fWarnPriceMin, fWarnPriceMax, fWarnPriceBidOffer,
      fWarnPriceNoCheck, fWarnPriceError, fWarnPriceFailure, fWarnPriceAgainstRules;
  // Whether the cache gave SYS_VALIDATION a copy in this session.
  bool fCachedCopyLoaded = false;
};

// Registers TValidationManager as the facade's validation class.
void RegisterValidationManager();

}  // namespace transactions
