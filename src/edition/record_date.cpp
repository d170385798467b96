/*
 * Tests whether the two legs of a REPO deal fall on either side of a date of its security, and
 * acts on the answer in two places. CheckRecordDate finds the security, takes the legs from
 * DealDates and tests each date with SpansDate; when something it needs is missing, the deal
 * passes. The frame runs it on the dialog's current parameters after each change that matters and
 * switches its icon. The validator runs it on the parameters to be sent and asks the user. Dates
 * are counted in days, and 0 stands for no date.
 */
#include "edition/record_date.h"

#include <cmath>

#include "controls/edit/lookup_combo.h"
#include "edition/edition_startup.h"
#include "forms/base_form.h"
#include "forms/task_dialog.h"
#include "foundation/text/message_catalogue.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/security_math.h"
#include "marketdata/reference/settle_codes.h"
#include "rtl/format.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "transactions/repo_leg_frame.h"
#include "transactions/settle_code_frame.h"
#include "transactions/validation_manager.h"

namespace edition {

namespace {

using table::TVyxColumn;
using table::TVyxRecord;

// CCP REPO order boards: without settlement-code rows their securities carry
// both legs' dates themselves.
constexpr uint32_t kCcpRepoOrderBoard = 1u << 20;

QString ParamText(table::TVyxParams* Params, const char* Name) {
  return rtl::VarToStr(Params->Get(QLatin1String(Name)));
}

// Null tells the callers that the table has no such column, and they treat this like a date that
// is not set.
TVyxColumn* RecordDateColumn(TVyxRecord* Row, const char* Name) {
  return Row->Table()->Columns()->Find(QLatin1String(Name));
}

// Whole days: record dates are compared by their date part only.
double WholeDay(rtl::TDateTime Value) { return std::trunc(Value); }

double RecordDateIn(TVyxRecord* Row, TVyxColumn* Column) {
  // A missing column and a null value both become 0, which CheckRecordDate reads as no date.
  return Column && !Row->GetIsNullC(Column) ? Row->GetDataC(Column).ToDateTime() : 0;
}

// The first and second legs' settlement dates of the deal; false without them.
bool DealDates(marketdata::TZarelIface* Iface, TVyxRecord* SecRow, table::TVyxParams* Params, double& First,
               double& Second) {
  // Zeroed first, so the caller never reads old values when the answer is false.
  First = Second = 0;
  const rtl::Ref<marketdata::ISecSettleCodes>& codes = Iface->SecSettleCodes();
  if (codes && codes->Available()) {
    if (TVyxRecord* row =
            codes->Find(Params->Get(QStringLiteral("SECBOARD")), Params->Get(QStringLiteral("SECCODE")),
                        Params->Get(QStringLiteral("SETTLECODE")), Params->Get(QStringLiteral("REPOTERM")))) {
      // A row that is found settles the matter. If one of its dates is null it stays 0 and the
      // deal passes later; the security's own columns are not tried instead.
      marketdata::PSSCColumns columns = codes->Columns();
      First = RecordDateIn(row, columns->cSettleDate);
      Second = RecordDateIn(row, columns->cSettleDate2);
      return true;
    }
  }
  marketdata::TSecurityArithmetic* arithmetic = Iface->SecurityArithmetic();
  // Reached without settlement codes or without a matching row. Only a board with bit 20 among its
  // order methods has its securities' own dates read.
  if (!arithmetic || !(arithmetic->GetBoardOrderMethods(ParamText(Params, "SECBOARD"), 0) & kCcpRepoOrderBoard))
    return false;
  First = RecordDateIn(SecRow, RecordDateColumn(SecRow, "SETTLEDATE1"));
  Second = RecordDateIn(SecRow, RecordDateColumn(SecRow, "SETTLEDATE2"));
  return true;
}

bool SpansDate(double First, double Second, double RecordDate) {
  // The record date itself belongs to the first leg's side. For record date 100, legs on 100.5 and
  // 103 span it (100 <= 100, 103 > 100), while legs on 98 and 100.9 do not, since 100.9 counts as
  // day 100.
  return WholeDay(First) <= WholeDay(RecordDate) && WholeDay(Second) > WholeDay(RecordDate);
}

void AppendReason(QString& Message, const QString& Text) {
  if (!Message.isEmpty()) Message += QStringLiteral("\r\n\r\n");
  Message += Text;
}

}  // namespace

bool CheckRecordDate(QWidget*, marketdata::TZarelIface* Iface, const QString&, table::TVyxParams* Params,
                     transactions::TTransactionValidatorMode, QString& Message) {
  // Cleared before any return, so an answer of true always comes with an empty message.
  Message.clear();
  if (!Iface || !Params || !Iface->SecurityArithmetic()) return true;
  TVyxRecord* sec =
      Iface->SecurityArithmetic()->FindSecurity(ParamText(Params, "SECBOARD"), ParamText(Params, "SECCODE"));
  if (!sec) return true;
  TVyxColumn* recordDate = RecordDateColumn(sec, "RECORD_DATE_CALC");
  TVyxColumn* actionDate = RecordDateColumn(sec, "ACTION_DATE_CALC");
  TVyxColumn* dividendDate = RecordDateColumn(sec, "DIVIDENDDATE");
  // The fee test needs both columns but only the record date has to hold a value; an empty action
  // date is shown as n/a.
  const bool feeTest = recordDate && actionDate && !sec->GetIsNullC(recordDate);
  const bool dividendTest = dividendDate && !sec->GetIsNullC(dividendDate);
  if (!feeTest && !dividendTest) return true;
  double first = 0, second = 0;
  // With one leg's date unknown the span cannot be judged, and the deal passes.
  if (!DealDates(Iface, sec, Params, first, second) || first == 0 || second == 0) return true;
  bool answer = true;
  if (feeTest) {
    const double record = RecordDateIn(sec, recordDate);
    if (SpansDate(first, second, record)) {
      const double charging = RecordDateIn(sec, actionDate);
      AppendReason(Message,
                   rtl::Format(foundation::ConstText(QStringLiteral("RepoRecordDateText")), rtl::DateToStr(record),
                               charging == 0 ? QStringLiteral("n/a") : rtl::DateToStr(charging)));
      answer = false;
    }
  }
  // Tested apart from the fee date, not instead of it: a deal that spans both gets both texts.
  if (dividendTest) {
    const double dividend = RecordDateIn(sec, dividendDate);
    if (SpansDate(first, second, dividend)) {
      AppendReason(Message, rtl::Format(foundation::ConstText(QStringLiteral("RepoDividendDateText")),
                                        rtl::DateToStr(dividend)));
      answer = false;
    }
  }
  return answer;
}

// ---- TfrmTransElemRecordDate ----

TfrmTransElemRecordDate::TfrmTransElemRecordDate(QWidget* Parent) : TfrmBaseTransElem(Parent) {
  setObjectName(QStringLiteral("frmTransElemRecordDate"));
  resize(22, 22);
  // The icon is given the address of fWarningOn and not a copy, so the flag is changed first and
  // the icon repainted after.
  WarningIcon = new transactions::TWarningIconBox(this, &fWarningOn);  // owned by the frame
  WarningIcon->setObjectName(QStringLiteral("WarningIcon"));
  WarningIcon->setGeometry(0, 0, 21, 21);
}

TfrmTransElemRecordDate::~TfrmTransElemRecordDate() = default;

void TfrmTransElemRecordDate::SetWarningOn(bool Value) {
  if (fWarningOn == Value) return;
  fWarningOn = Value;
  setVisible(Value);
}

void TfrmTransElemRecordDate::InitializeControls() {
  TfrmBaseTransElem::InitializeControls();
  // fWarningOn starts as false, so SetWarningOn(false) would return at once and leave the frame
  // showing; it is hidden directly.
  hide();
  Dialog()->FindFrame(fSettleCodeFrame);
  Dialog()->FindFrame(fRepo2Frame);
}

void TfrmTransElemRecordDate::FrameChanged(transactions::TfrmBaseTransaction* Frame, QObject* Control) {
  TfrmBaseTransElem::FrameChanged(Frame, Control);
  // Only the settlement code and the term can move the legs' dates from within the dialog. A
  // dialog may lack either frame, hence the null tests.
  const bool settleCode = fSettleCodeFrame && Frame == fSettleCodeFrame && Control == fSettleCodeFrame->lcSettleCode;
  const bool term = fRepo2Frame && Frame == fRepo2Frame && Control == fRepo2Frame->lcTerm;
  if (settleCode || term) Evaluate();
}

void TfrmTransElemRecordDate::SecurityChanged(table::TVyxRecord* SecRow, uint32_t OrderMethods) {
  TfrmBaseTransElem::SecurityChanged(SecRow, OrderMethods);
  Evaluate();
}

void TfrmTransElemRecordDate::SecurityModified() {
  TfrmBaseTransElem::SecurityModified();
  Evaluate();
}

void TfrmTransElemRecordDate::Evaluate() {
  transactions::TdlgBaseHB* dialog = Dialog();
  table::TVyxParams params;
  // The whole dialog is gathered into a temporary set, so the check sees the same fields that
  // would be sent.
  dialog->GatherParams(&params);
  QString message;
  if (CheckRecordDate(dialog, dialog->Market(), dialog->TransactionName(), &params, transactions::tvmInteractive,
                      message)) {
    SetWarningOn(false);
    return;
  }
  // Set on every failing check: SetWarningOn does nothing while the warning is already on, yet the
  // reasons may have changed.
  WarningIcon->setToolTip(message);
  SetWarningOn(true);
  WarningIcon->update();
}

// ---- TRepoRecordDateValidator ----

TRepoRecordDateValidator::TRepoRecordDateValidator()
    : TTransactionValidator(
          transactions::TTransactionValidatorModes{transactions::tvmInteractive, transactions::tvmBatch}) {}

int TRepoRecordDateValidator::Validate(transactions::TValidationManager* Manager, const QString& Transaction,
                                       table::TVyxParams* Params, transactions::TTransactionValidatorMode Mode) {
  TTransactionValidator::Validate(Manager, Transaction, Params, Mode);
  // The market and the parent window both come from the manager; without one nothing can be
  // checked or asked.
  if (!Manager) return forms::mrYes;
  QString message;
  if (CheckRecordDate(Manager->PopupParent(), Manager->Market(), Transaction, Params, Mode, message))
    return forms::mrYes;
  const int answer =
      forms::TaskMessageDlgFor(Manager->PopupParent(), foundation::ConstText(QStringLiteral("RepoRecordDateMain")),
                               forms::mtWarning, {forms::mrYes, forms::mrNo}, 0, forms::mrYes, nullptr, message);
  // Any answer but Yes, such as closing the box, counts as No.
  return answer == forms::mrYes ? forms::mrYes : forms::mrNo;
}

void RegisterRepoRecordDateValidator() {
  SetValidatorClass(QStringLiteral("TRepoRecordDateValidator"),
                    [] { return std::make_unique<TRepoRecordDateValidator>(); });
}

}  // namespace edition
