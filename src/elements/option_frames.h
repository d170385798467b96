// Element frames for order options that are not prices: the liability trade
// type of a central-counterparty deal (TfrmTransElemCcpTradeType), the
// risk-check flags of a transfer (TfrmTransElemRmCheckTransfer), a date
// (TfrmTransElemDate), an order lifetime in seconds edited as a time of day
// (TfrmTransElemLifeTime), the buy/sell choice read as credit and debit
// (TfrmTransElemCreditDebit), and a key chosen from any table by name
// (TfrmTransElemLookup). User-interface thread only.
#pragma once

#include <QString>

#include "elements/time_frames.h"
#include "rtl/variant.h"
#include "table/table.h"
#include "transactions/engine_dialog.h"
#include "transactions/order_type_frames.h"

class QCheckBox;
class QDateEdit;
class QLabel;

namespace controls {
class TVyxLookupCombo;
}

namespace elements {

class TfrmTransElemMember;

class TfrmTransElemCcpTradeType : public transactions::TfrmBaseTransElem {
  Q_OBJECT

public:
  // The user type that may choose a liability trade type.
  static constexpr int64_t kCcpUserType = 0x2000000;

  explicit TfrmTransElemCcpTradeType(QWidget* Parent = nullptr);
  ~TfrmTransElemCcpTradeType() override;

  QLabel* Text;
  controls::TVyxLookupCombo* lcList;

  // Whether the dialog's transaction has the field CCPTRADETYPE.
  bool Supported() const;

  void InitializeControls() override;
  void FinalizeControls() override;
  void UpdateEnabledState(bool Enabled) override;
  void FrameChanged(transactions::TfrmBaseTransaction* Frame, QObject* Control) override;
  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;
  bool InputAccepted() override;

private:
  TfrmTransElemMember* fMemberFrame = nullptr;
  table::TVyxTable* fTable = nullptr;
  table::VyxPtr<table::TVyxView> fView;
};

class TfrmTransElemRmCheckTransfer : public transactions::TfrmBaseTransElem {
  Q_OBJECT

public:
  explicit TfrmTransElemRmCheckTransfer(QWidget* Parent = nullptr);
  ~TfrmTransElemRmCheckTransfer() override;

  QCheckBox* DontCheckSL;
  QCheckBox* DontCheckAll;

  // The stored name, or the dialog's transaction while none is stored.
  QString TransactionName() const;
  void SetTransactionName(const QString& Value) { fTransactionName = Value; }

  void InitializeControls() override;
  void UpdateEnabledState(bool Enabled) override;
  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;

  // A tick on one box takes the other's away: at most one stays ticked.
  void DontCheckAllClick(QObject* Sender);

private:
  bool fChecking = false;
  QString fTransactionName;
};

enum TDateLabelStyle : uint8_t { dlsCheck, dlsLabel };

class TfrmTransElemDate : public transactions::TfrmBaseTransElem {
  Q_OBJECT

public:
  explicit TfrmTransElemDate(QWidget* Parent = nullptr);
  ~TfrmTransElemDate() override;

  QCheckBox* Check;
  QDateEdit* dtDate;

  const QString& ParamName() const { return fParamName; }
  void SetParamName(const QString& Value) { fParamName = Value; }
  // dlsCheck: the box decides whether the date is sent; dlsLabel: a plain
  // label, and the date is always sent. Read when the controls are
  // initialised.
  TDateLabelStyle DateLabelStyle = dlsCheck;
  QLabel* DateLabel() const { return fDateLabel; }

  void InitializeControls() override;
  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;

  // ---- New virtual operations
  // The date shown, without a time, as a date Variant.
  virtual rtl::Variant GetDate();
  // Shows the date of Value; the conversion error for a value that is no date.
  virtual void SetDate(const rtl::Variant& Value);

  void CheckClick(QObject* Sender);

private:
  // The trading system's date, today's without one.
  rtl::TDateTime DefaultDate() const;

  QString fParamName;
  QLabel* fDateLabel;
};

class TfrmTransElemLifeTime : public TfrmTransElemTime {
  Q_OBJECT

public:
  // The longest lifetime the time edit can show: one second short of a day.
  static constexpr int64_t kMaxLifeTime = 86399;

  explicit TfrmTransElemLifeTime(QWidget* Parent = nullptr);
  ~TfrmTransElemLifeTime() override;

  void DisplayParams(table::TVyxParams* Params) override;
  // Refuses a shown lifetime the edit could not hold, with a message, until
  // the user enters another.
  bool Validate(table::TVyxParams* Params) override;

  // Seconds: h * 3600 + m * 60 + s of the edited time.
  rtl::Variant TimeToValue() override;
  // The seconds as h:m:s; 00:00:00 for a value that is no number or that
  // the edit cannot show.
  void ValueToTime(const rtl::Variant& Value) override;

  // The lifetime shown that the edit could not hold; unassigned when none.
  const rtl::Variant& RefusedValue() const { return fRefused; }

private:
  rtl::Variant fRefused;
};

// The message that refuses a lifetime of a day or more.
QString LifeTimeRefusedText(const rtl::Variant& Value);

class TfrmTransElemCreditDebit : public transactions::TfrmTransElemBuySell {
  Q_OBJECT

public:
  explicit TfrmTransElemCreditDebit(QWidget* Parent = nullptr);
  ~TfrmTransElemCreditDebit() override;
};

class TfrmTransElemLookup : public transactions::TfrmBaseTransElem {
  Q_OBJECT

public:
  explicit TfrmTransElemLookup(QWidget* Parent = nullptr);
  ~TfrmTransElemLookup() override;

  QLabel* Text;
  controls::TVyxLookupCombo* lcList;

  const QString& TableName() const { return fTableName; }
  // Binds the table of that name; "NameNotFound" when the store has none.
  void SetTableName(const QString& Value);
  const QString& ParamName() const { return fParamName; }
  void SetParamName(const QString& Value) { fParamName = Value; }
  table::TVyxTable* Table() const { return fTable; }
  // Filters the records the list shows; all without one.
  table::TVyxAcceptRecordProc LookupAccept;

  void InitializeControls() override;
  void FinalizeControls() override;
  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;
  bool InputAccepted() override;

  // ---- New virtual operation
  virtual void AcceptRecord(table::TVyxView* Sender, table::TVyxRecord* Record, bool& Accept);

private:
  void BindTable();

  QString fTableName;
  QString fParamName;
  table::TVyxTable* fTable = nullptr;
  bool fInitialized = false;
  table::VyxPtr<table::TVyxView> fView;
};

}  // namespace elements
