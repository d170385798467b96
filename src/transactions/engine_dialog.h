// The trading-engine dialog (TdlgBaseHB) and the base of its element frames
// (TfrmBaseTransElem). The dialog submits through the trading-system facade
// and completes when the job reports back, applies the lot-size warning and
// the client-side validation, builds amend and counterparty-edit
// transactions, takes its options from the user's trading profile, and tells
// its frames of the board, security, value sets and direction chosen (codes
// 21 to 25). Every frame placed on such a dialog is a TfrmBaseTransElem.
// User-interface thread only; completions arrive there through the facade's
// client. A dialog closed while its job is in flight is never called back.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

#include "connection/library/jobs.h"
#include "foundation/style/color_text.h"
#include "marketdata/valuesets/value_sets.h"
#include "transactions/transaction_frame.h"

namespace connection {
class TIvraManager;
}  // namespace connection

namespace controls {
class TCustomZarelNumberEdit;
}  // namespace controls

namespace foundation {
class TZarelColorsCollection;
}  // namespace foundation

namespace table {
class TVyxColumn;
class TVyxView;
}  // namespace table

namespace transactions {

class TfrmBaseTransElem;
class TdlgBaseHB;

namespace detail {
class TEngineJobRelay;
}  // namespace detail

// The notification codes of the trading-engine layer.
enum TEngineFrameCode : int {
  fcSecurityChanged = 21,
  fcValueSetChanged = 22,
  fcBoardChanged = 23,
  fcSecurityModified = 24,
  fcBuySellChanged = 25,
};

// The dialog options the user's trading profile sets.
TTransactionDialogOptions HBProfileOptions();

// The descriptor of a trading-engine dialog class: its options and blending
// come from the user's trading profile, and its market type counts only when
// the installation supports two or more.
class THBDialogClass : public TTransactionDialogClass {
public:
  using TTransactionDialogClass::TTransactionDialogClass;

  table::TVyxMarketType GetMarketType() const override;
  int BlendingValue() const override;
  TTransactionDialogOptions Options() const override { return HBProfileOptions(); }
};

// Registers a trading-engine dialog class T under ClassName.
template <class T>
const TTransactionDialogClass* RegisterHBDialog(const QString& ClassName) {
  return RegisterTransactionDialogClass(std::make_unique<THBDialogClass>(
      ClassName, [](const TTransactionDialogArgs& Args) { return std::make_unique<T>(Args); }));
}

// Registers T under its kClassName unless the name is taken. Asked again at
// every start-up: a stand-in registered under the name and withdrawn later
// leaves the name free.
template <class T>
void RegisterHBDialogOnce() {
  const QString name = QString::fromLatin1(T::kClassName);
  if (!FindTransactionDialogClass(name)) RegisterHBDialog<T>(name);
}

// An open copy of the class's kind when one serves, else a new dialog bound
// to Manager and ValueSets (the facade's and its market's when null).
TdlgBaseHB* CreateHBDialog(const QString& ClassName, QObject* Owner, connection::TIvraManager* Manager,
                           table::TVyxStore* Store, marketdata::TValueSets* ValueSets, TDialogMode Mode,
                           table::TVyxMarketType Market = table::mktAnything);

// Creates a dialog of the class over Store on the facade's session, lets
// Prepare set it up, shows Params in it and shows it modally; a dialog that
// refuses its parameters is freed and the error passed on.
int ExecuteHBDialog(const QString& ClassName, table::TVyxStore* Store, table::TVyxParams* Params,
                    const std::function<void(TdlgBaseHB* Dialog)>& Prepare = {});

class TdlgBaseHB : public TdlgBaseTransaction, public marketdata::IValueSetObserver {
  Q_OBJECT

public:
  explicit TdlgBaseHB(const TTransactionDialogArgs& Args);
  ~TdlgBaseHB() override;

  connection::TIvraManager* Manager() const { return fManager; }
  marketdata::TValueSets* ValueSets() const { return fValueSets; }
  // The interface description of the trading session: the facade's, or
  // without one the installed facade's.
  marketdata::TZarelIface* Market() const;
  const QString& CurrentBoard() const { return fCurrentBoard; }
  const QString& CurrentSec() const { return fCurrentSec; }
  table::TVyxRecord* CurrentBoardRow() const { return fCurrentBoardRow; }
  table::TVyxRecord* CurrentSecRow() const { return fCurrentSecRow; }
  uint32_t CurrentOrderMethods() const { return fCurrentOrderMethods; }
  uint32_t CurrentOrderMethods2() const { return fCurrentOrderMethods2; }
  marketdata::TValueSetTypes ChangedSets() const { return fChangedSets; }
  // The direction last announced to the frames; 0 before any.
  char16_t AnnouncedBuySell() const { return fBuySell; }

  // ---- Overrides of the transaction dialog
  QString PlacementKey() const override;
  table::TVyxMarketType GetMarketType() const override;
  int BlendingValue() const override;
  TTransactionDialogOptions Options() const override { return HBProfileOptions(); }
  QString DialogKey() const override;
  QString WindowMenuCaption() override;
  bool CanClose() override;
  void NotifyFrame(TfrmBaseTransaction* Frame, int Code, const TNotifyValue& Value, bool& Result) override;
  bool NotifyFrames(QWidget* Parent, int Code, const TNotifyValue& Value = {}) override;
  void Validate(table::TVyxParams* Params, bool& Ok) override;
  void PreValidate(table::TVyxParams* Params, bool& Ok) override;
  bool ShowConfirmation(const QString& Prompt, const QString& TransName, table::TVyxParams* Params,
                        TConfirmFlags Flags) override;
  void SubmitTransaction(const QString& TransName, table::TVyxParams* Params, bool MoreFollow) override;
  rtl::Variant TransactionKeyValue(table::TVyxParams* Params) override;
  QString PrepareAmend(table::TVyxParams* Params) override;
  QString PrepareCpEdit(table::TVyxParams* Params) override;

  // ---- New virtual operations
  virtual void TransactionCompleted(QObject* Sender, connection::TZarelJob* Job);
  void ValueSetChanged(bool SetsUsed, marketdata::TValueSetTypes ChangedSets) override;
  virtual bool HasBuySell();
  virtual bool CanToggleBuySell();
  virtual void ToggleBuySell();
  virtual void BoardChanged(table::TVyxRecord* BoardRow);
  virtual void SecurityChanged(table::TVyxRecord* SecRow);
  virtual void SecurityModified();
  virtual table::TVyxRecord* EffectiveSecRow() { return fCurrentSecRow; }
  // The container a frame lays itself out in when the dialog puts its frames
  // somewhere of its own; nullptr: the frame's parent.
  virtual QWidget* FrameLayoutParent(const QWidget* Frame) const { return nullptr; }

  // The completion of a transaction that others follow.
  void PendingStepDone(QObject* Sender, connection::TZarelJob* Job);

  bool ConfirmTransactions() const { return Options().Contains(tdoConfirmTransactions); }
  bool ValueSetsUsed() const;
  QString EffectiveBoard();
  QString EffectiveSec();
  bool HasTransactionField(const QString& FieldName) const;
  // The client-side rules for one entered value; true when they answer Yes.
  bool ValidateParameter(const QString& AName, const rtl::Variant& AValue, table::TVyxParams* Params);
  // Value-set editing from a lookup; nothing unless the storage is writable,
  // value sets are used, a set is given and a board is chosen.
  void EditValueSet(marketdata::TValueSet* ValueSet);
  void EditValueSets(marketdata::TValueSet* ValueSet);

protected:
  // Whether the user's value-set storage may be written.
  bool ValueSetStorageWritable() const;

private:
  friend class detail::TEngineJobRelay;
  // Whether the facade's trading connection is up.
  bool Connected() const;
  void ShowJobOutcome(connection::TZarelJob* Job);
  void SameBoardFilter(table::TVyxView* Sender, table::TVyxRecord* Row, bool& Accept);

  connection::TIvraManager* fManager;
  marketdata::TValueSets* fValueSets;
  QString fCurrentBoard;
  QString fCurrentSec;
  marketdata::TValueSetTypes fChangedSets;
  table::TVyxColumn* fSecBoardColumn = nullptr;
  table::TVyxRecord* fCurrentBoardRow = nullptr;
  table::TVyxRecord* fCurrentSecRow = nullptr;
  uint32_t fCurrentOrderMethods = 0;
  uint32_t fCurrentOrderMethods2 = 0;
  char16_t fBuySell = 0;
  // Outlives the dialog while a job is in flight.
  detail::TEngineJobRelay* fRelay;
};

class TfrmBaseTransElem : public TfrmBaseTransaction {
  Q_OBJECT

public:
  explicit TfrmBaseTransElem(QWidget* Parent = nullptr);
  ~TfrmBaseTransElem() override;

  // The owning trading-engine dialog; the frame error of the base without a
  // dialog, an invalid-cast error when the dialog is of another kind.
  TdlgBaseHB* Dialog() const;
  QWidget* LayoutParent() const override;

  marketdata::TValueSet* ValueSet = nullptr;
  marketdata::TValueList* ValueList = nullptr;
  table::TVyxColumn* ValueSetColumn = nullptr;

  // ---- New virtual operations, with the code that calls each
  virtual void FilterRecord(QObject* Sender, table::TVyxRecord* Row, bool& Accept);
  virtual bool UseMinStep() { return true; }
  virtual void BoardChanged(table::TVyxRecord* BoardRow);                         // 23
  virtual void SecurityChanged(table::TVyxRecord* SecRow, uint32_t OrderMethods);  // 21
  virtual void SecurityModified() {}                                               // 24
  virtual void ValueSetChanged(bool SetsUsed, marketdata::TValueSetTypes ChangedSets);  // 22
  virtual void BuySellChanged(char16_t Direction) {}                                    // 25

  // The default text of price hints: one value with the security's display
  // decimals, two as a range.
  QString FormatPrices(QObject* Sender, table::TVyxRecord* SecRow, const std::vector<double>& Values, bool High);
  // Display decimals of a security's prices: -1 without a row.
  int GetPriceFormat(table::TVyxRecord* SecRow, double& Step, int& Decimals);
};

// The colour of info labels: the scheme's entry "Info" when it sets one
// (Entries may be null), else dark grey.
foundation::TAlphaColor InfoLabelColor(const foundation::TZarelColorsCollection* Entries = nullptr);
// A number edit still at its default length of 18 digits takes 16 on a
// market of big prices, else 9.
void ApplyPriceEditDecimals(controls::TCustomZarelNumberEdit* Edit, marketdata::TZarelIface* Market);
// The minimum-price-step check: true when the price is on the security's
// step (counted from the edit's IncrementBase) or the user accepts it.
bool CheckPriceStep(TdlgBaseHB* Dialog, controls::TCustomZarelNumberEdit* Edit, table::TVyxRecord* SecRow,
                    bool Official);

}  // namespace transactions
