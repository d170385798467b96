/*
 * Turns the letters in a bond's REMARKS into a classification, a warning text and a flag value.
 * Classify is the shared core: it points the one static cache at the row's own table, then tests
 * the quote basis and the letters. Validate finds the security from the transaction's parameters
 * and hands it to the dialog step, which asks only when there is text to show; the cell hint shows
 * the same text. Cached columns and texts are used after Classify or Fill has run, an order a new
 * caller must keep.
 */
#include "edition/inaccurate_bond.h"

#include <array>

#include "forms/base_form.h"
#include "forms/task_dialog.h"
#include "foundation/text/message_catalogue.h"
#include "rtl/format.h"
#include "table/error.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "transactions/validation_manager.h"

namespace edition {

using table::TVyxColumn;
using table::TVyxRecord;

namespace {

// The letter is matched case-sensitively; the key names its sentence in the message catalogue.
struct TMark {
  char16_t Letter;
  const char* Key;
};
// A mark's position here is also its index in TBondCache::Texts. The order does not affect the
// warning, which follows REMARKS.
constexpr std::array<TMark, 8> kMarks = {{{u'A', "InaccurateBondBadAccrued"},
                                          {u'C', "InaccurateBondNoCoupon"},
                                          {u'F', "InaccurateBondBadFaceValue"},
                                          {u'G', "InaccurateBondCouponChange"},
                                          {u'M', "InaccurateBondMeeting"},
                                          {u'N', "InaccurateBondNoFaceValue"},
                                          {u'S', "InaccurateBondNoAccrued"},
                                          {u'D', "InaccurateBondBadFixDate"}}};

// The securities table's columns and the texts, read on first use. The sexton
// marks them stale when the table goes, so the next store's table is read.
struct TBondCache : table::IVyxSexton {
  bool Valid = false;
  // Also records where this sexton is appended, so that Fill can withdraw it before moving to
  // another table.
  table::TVyxTable* Table = nullptr;
  // After a successful Fill QuoteBasis is set, while Remarks and Flag stay null if the table lacks
  // them.
  TVyxColumn *QuoteBasis = nullptr, *Remarks = nullptr, *Flag = nullptr;
  std::array<QString, kMarks.size()> Texts;
  QString Title, Marks;

  // The sender is compared so that another table's end leaves the cache alone. Clearing Table
  // keeps the next Fill from calling RemoveSexton on a destroyed object.
  void SubjectDestroyed(void* Sender) override {
    if (Sender == Table) {
      Valid = false;
      Table = nullptr;
    }
  }
  // The cache is a static object, so references to it are not counted and releasing one must not
  // delete it.
  void AddRef() const noexcept override {}
  void Release() const noexcept override {}

  void Fill(table::TVyxTable* Secs) {
    if (Valid && Secs == Table) return;
    if (Table && Table != Secs) Table->RemoveSexton(rtl::Ref<table::IVyxSexton>(this));
    table::TVyxTableColumnList* columns = Secs->Columns();
    QuoteBasis = columns->Find(QStringLiteral("QUOTEBASIS"));
    // Without the quote basis no row can be classified, so its absence raises an error; the other
    // two columns are optional.
    if (!QuoteBasis) table::RaiseVyxErrorFmt(QStringLiteral("NameNotFound"), QStringLiteral("QUOTEBASIS"));
    Remarks = columns->Find(QStringLiteral("REMARKS"));
    Flag = columns->Find(QStringLiteral("INACCURATEBOND"));
    for (size_t i = 0; i < kMarks.size(); ++i) Texts[i] = foundation::ConstText(QString::fromLatin1(kMarks[i].Key));
    Title = foundation::ConstText(QStringLiteral("InaccurateBondTitle"));
    Marks = foundation::ConstText(QStringLiteral("InaccurateBondMarks"));
    if (Table != Secs) Secs->AppendSexton(rtl::Ref<table::IVyxSexton>(this));
    Table = Secs;
    // Set last, so that a first Fill that raised is tried again by the next call.
    Valid = true;
  }
};

TBondCache& Cache() {
  static TBondCache cache;
  return cache;
}

int MarkIndex(QChar Letter) {
  for (size_t i = 0; i < kMarks.size(); ++i)
    if (kMarks[i].Letter == Letter.unicode()) return int(i);
  return -1;
}

// The classification and, for an inaccurate bond, its remarks.
TInaccurateBond Classify(TVyxRecord* SecRow, QString& Remarks) {
  if (!SecRow) return ibNotABond;
  TBondCache& cache = Cache();
  cache.Fill(SecRow->Table());
  // Only the exact quote basis "F" counts as a bond. A table without REMARKS gives the same answer
  // for each of its rows.
  if (!cache.Remarks || table::AsString(SecRow, cache.QuoteBasis) != QLatin1String("F")) return ibNotABond;
  if (SecRow->GetIsNullC(cache.Remarks)) return ibAccurate;
  Remarks = table::AsString(SecRow, cache.Remarks);
  // One known letter is enough and unknown ones are passed over: in "XM" the X gives -1, the M
  // gives 4, and the bond is inaccurate.
  for (QChar c : Remarks)
    if (MarkIndex(c) >= 0) return ibInaccurate;
  return ibAccurate;
}

}  // namespace

TInaccurateBondValidator::TInaccurateBondValidator()
    : TTransactionValidator(transactions::TTransactionValidatorModes{transactions::tvmInteractive,
                                                                     transactions::tvmBatch}) {}

int TInaccurateBondValidator::Validate(transactions::TValidationManager* Manager, const QString& Transaction,
                                       table::TVyxParams* Params, transactions::TTransactionValidatorMode Mode) {
  TTransactionValidator::Validate(Manager, Transaction, Params, Mode);
  // With no manager or parameters there is nothing to look up, and the transaction passes.
  if (!Manager || !Params) return forms::mrYes;
  TVyxRecord* sec = Manager->FindSecurity(rtl::VarToStr(Params->Get(QStringLiteral("SECBOARD"))),
                                          rtl::VarToStr(Params->Get(QStringLiteral("SECCODE"))));
  // A null record is classed as no bond and passes without a question. Only batch mode offers the
  // abort button.
  return EnsureBondHasNoInaccurateParams(Manager->PopupParent(), sec, Mode == transactions::tvmBatch);
}

TInaccurateBond TInaccurateBondValidator::BondHasInaccurateParams(TVyxRecord* SecRow) {
  QString remarks;
  return Classify(SecRow, remarks);
}

QString TInaccurateBondValidator::GetBondInaccurateParams(TVyxRecord* SecRow) {
  QString remarks;
  if (Classify(SecRow, remarks) != ibInaccurate) return QString();
  QString lines;
  // Lines follow the letters of REMARKS, repeats included: "MA" lists the meeting before the
  // accrued interest, and "MM" lists the meeting twice.
  for (QChar c : remarks)
    if (const int i = MarkIndex(c); i >= 0) lines += rtl::Format(QStringLiteral("\r\n\t\u2022 %s"), Cache().Texts[size_t(i)]);
  return lines.isEmpty() ? QString() : Cache().Marks + QStringLiteral("\r\n") + lines;
}

int TInaccurateBondValidator::EnsureBondHasNoInaccurateParams(QWidget* APopupParent, TVyxRecord* SecRow,
                                                              bool AllowAbort) {
  const QString message = GetBondInaccurateParams(SecRow);
  if (message.isEmpty()) return forms::mrYes;
  QList<int> buttons{forms::mrYes, forms::mrNo};
  if (AllowAbort) buttons << forms::mrAbort;
  bool forAll = false;
  // The address of forAll is passed only in a batch, so a single transaction cannot return one of
  // the two to-all results.
  int result = forms::ExecuteTaskDialog(APopupParent, Cache().Title, message, buttons, {}, nullptr, nullptr,
                                        QString(), QString(), forms::mtWarning, AllowAbort ? &forAll : nullptr, 0,
                                        forms::mrNo, nullptr);
  // Narrowed before the to-all tests, so an unexpected result with forAll set becomes mrNoToAll.
  // An abort is returned as it is.
  if (result != forms::mrYes && result != forms::mrAbort) result = forms::mrNo;
  if (forAll && result == forms::mrYes) return forms::mrYesToAll;
  if (forAll && result == forms::mrNo) return forms::mrNoToAll;
  return result;
}

void TInaccurateBondValidator::FillInaccurateBondFlag(TVyxRecord* SecRow) {
  if (!SecRow) return;
  TBondCache& cache = Cache();
  cache.Fill(SecRow->Table());
  if (!cache.Flag) return;
  const TInaccurateBond kind = BondHasInaccurateParams(SecRow);
  // An accurate bond is written as false, which clears a flag left from earlier remarks.
  if (kind != ibNotABond) SecRow->SetDataC(cache.Flag, rtl::Variant(kind == ibInaccurate));
}

QString TInaccurateBondValidator::THinter::GetHint(TVyxColumn*, TVyxRecord* Row) {
  return GetBondInaccurateParams(Row);
}

void RegisterInaccurateBondValidator() {
  transactions::TValidationManager::Register(
      QStringList{"AUCTION_ORDER", "BKT_REPO_NEGDEAL", "CCP_REPO_COMPLEX_NEGDEAL", "CCP_REPO_NEGDEAL",
                  "CCP_REPO_ORDER", "COMPLEX_NEGDEAL", "EXT_REPO_COMPLEX_NEGDEAL", "EXT_REPO_NEGDEAL",
                  "EXT_REPO_QUOTE", "NEGDEAL", "OPR_AUCTION_ORDER", "OPR_CCP_REPO_NEGDEAL", "OPR_CCP_REPO_ORDER",
                  "OPR_EXT_REPO_NEGDEAL", "OPR_NEGDEAL", "OPR_ORDER", "ORDER", "QUOTE"},
      std::make_unique<TInaccurateBondValidator>());
  RegisterInaccurateBondHint();
}

void RegisterInaccurateBondHint() {
  marketdata::RegisterRenderer(QStringLiteral("InaccurateBond"),
                               rtl::Ref<rtl::IInterface>(new TInaccurateBondValidator::THinter()));
}

}  // namespace edition
