// The positions module's read-only look-ups: money positions and their tags,
// trading and depository accounts and the pairing of trading and collateral
// accounts, whether a settlement code is cleared centrally or deferred, the
// REPO kind of a board and the currencies of a bank account. They run once
// per what-if order, so rows are found by key or through a view, and the
// settlement-code patterns are compiled once and matched without allocating.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <QSet>
#include <algorithm>
#include <array>

#include "connection/session/facade.h"
#include "edition/positions_module.h"
#include "foundation/text/string_list.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/security_math.h"
#include "marketdata/reference/accessors.h"
#include "risk/risk_consts.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_filter.h"
#include "table/view_storage.h"

namespace edition {
namespace {

using rtl::Variant;
using rtl::VarToStr;
using table::TVyxColumn;
using table::TVyxRecord;

// A cell of a column the table may lack; a missing column reads as null.
Variant Cell(TVyxRecord* Row, TVyxColumn* Column) { return Column ? Row->GetDataC(Column) : Variant::Null(); }
// A column the table lacks counts as 0 and so does a value that falls back to the default, so sums
// and differences need no test of their own. Row itself is not tested: callers pass a row they
// have found.
double NumberOf(TVyxRecord* Row, TVyxColumn* Column) { return Column ? table::AsDouble(Row, Column, 0.0) : 0.0; }
QString TextOf(TVyxRecord* Row, TVyxColumn* Column) { return Column ? table::AsString(Row, Column) : QString(); }
QChar LetterOf(TVyxRecord* Row, TVyxColumn* Column) { return Column ? QChar(table::AsChar(Row, Column)) : QChar(); }
// Unassigned, null and empty text all count as blank. The first two are tested before the
// conversion to text, so VarToStr sees only real values. A text of spaces is not blank.
bool IsBlank(const Variant& Value) { return Value.IsEmpty() || Value.IsNull() || VarToStr(Value).isEmpty(); }

marketdata::TZarelIface* MarketOf(connection::TIvraManager* Manager) { return Manager ? Manager->Market() : nullptr; }

// Null as soon as one link of the chain is absent (manager, market or arithmetic), so callers test
// the result only once.
marketdata::TSecurityArithmetic* ArithmeticOf(connection::TIvraManager* Manager) {
  marketdata::TZarelIface* market = MarketOf(Manager);
  return market ? market->SecurityArithmetic() : nullptr;
}

// Null both for no table and for a column the table lacks, which lets Cell, NumberOf and the other
// readers take the result unchecked. The search by name runs on each call.
TVyxColumn* ColumnOf(table::TVyxTable* Table, const char* Name) {
  return Table ? Table->Columns()->Find(QString::fromLatin1(Name)) : nullptr;
}

// One list of settlement-code patterns, unanchored: a match anywhere in the
// code counts. Compiled (and where the platform can, JIT-compiled) on first
// use; one match block serves every test, the UI thread being the only caller.
class TCodePatterns {
public:
  explicit TCodePatterns(std::initializer_list<const char*> Patterns) {
    for (const char* text : Patterns) {
      int error = 0;
      PCRE2_SIZE offset = 0;
      // The text must be UTF-16 to fit the 16-bit code unit width chosen before the PCRE2 include.
      // The temporary string lives until the call returns, which is long enough because the
      // compiled code keeps no pointer to the pattern.
      pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(QString::fromLatin1(text).utf16()),
                                       PCRE2_ZERO_TERMINATED, 0, &error, &offset, nullptr);
      VYX_ASSERT(code, "Settlement-code pattern does not compile");
      // The JIT's own entry skips the checks of the general one; without a
      // JIT the pattern is interpreted.
      fJit.push_back(pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) == 0);
      fCodes.push_back(code);
      // One pair of offsets is enough, as only the fact of a match is used. The block is made with
      // the first pattern and kept for the rest.
      fMatch = fMatch ? fMatch : pcre2_match_data_create(1, nullptr);
    }
  }
  ~TCodePatterns() {
    pcre2_match_data_free(fMatch);
    for (pcre2_code* code : fCodes) pcre2_code_free(code);
  }
  // The object owns raw PCRE2 handles; a copy would free them a second time.
  TCodePatterns(const TCodePatterns&) = delete;
  TCodePatterns& operator=(const TCodePatterns&) = delete;

  bool Matches(const QString& Code) const {
    const auto subject = reinterpret_cast<PCRE2_SPTR>(Code.utf16());
    // The length counts UTF-16 code units, as PCRE2 expects here, and not characters.
    const auto length = static_cast<PCRE2_SIZE>(Code.size());
    for (size_t i = 0; i < fCodes.size(); ++i) {
      const int rc = fJit[i] ? pcre2_jit_match(fCodes[i], subject, length, 0, 0, fMatch, nullptr)
                             : pcre2_match(fCodes[i], subject, length, 0, 0, fMatch, nullptr);
      // PCRE2 returns a negative number for "no match" and for errors alike, so a failed test
      // reads as no match and the next pattern is tried. The first hit ends the search.
      if (rc >= 0) return true;
    }
    return false;
  }

private:
  std::vector<pcre2_code*> fCodes;
  std::vector<bool> fJit;
  pcre2_match_data* fMatch = nullptr;
};

// The letters are case-sensitive and "\d+" wants at least one digit directly after the letter:
// "T0" and "XB12" match, "T" and "T+1" do not. NotCentral uses this list only when the
// settlement-code table gives no answer.
const TCodePatterns& NotCentralPatterns() {
  static const TCodePatterns patterns{"A\\d+", "B\\d+", "C\\d+", "K\\d+", "T\\d+", "S\\d+", "TRAN", "Rb", "Z\\d+"};
  return patterns;
}

// B, C and S codes stand in both lists, N codes only in this one. A code such as "T2" is therefore
// not central but also not deferred when the patterns decide.
const TCodePatterns& DeferredPatterns() {
  static const TCodePatterns patterns{"B\\d+", "C\\d+", "N\\d+", "S\\d+"};
  return patterns;
}

// The base currency, dollars and euros first; precious metals last.
int CurrencyRank(const QString& Code) {
  // The rank is the first sort key of GetCurrencyList and the code itself the second: GLD, CHF,
  // USD, EUR come out as EUR, USD, CHF, GLD.
  if (Code == marketdata::BASE_CURR || Code == u"USD" || Code == u"EUR") return 1;
  if (Code == u"GLD" || Code == u"SLV" || Code == u"PLD" || Code == u"PLT") return 3;
  return 2;
}

}  // namespace

// ---- positions ----

table::TVyxRecord* TmdlPositions::FindPositionRow(const Variant& aFirm, const Variant& aBankAcc, const QString& aTag,
                                                  const QString& aCurr) {
  // Null means either that there is no position table or that it has no such row. The GetPosition
  // overloads decide whether that is an error or a zero.
  return fPositions && fPositions->Table() ? fPositions->Find(aFirm, aBankAcc, aTag, aCurr) : nullptr;
}

// Does not return. Callers rely on this: two of the GetPosition overloads go on to use the row
// straight after the call.
void TmdlPositions::PositionNotFound(const Variant& aFirm, const Variant& aBankAcc, const QString& aTag,
                                     const QString& aCurr) {
  throw risk::ELackOfData(rtl::Format("Position not found (firm=%s, bankacc=%s, tag=%s, curr=%s)", VarToStr(aFirm),
                                      VarToStr(aBankAcc), aTag, aCurr));
}

// Required concerns the row only. A row that exists but lacks the column gives 0 without an
// exception, even when Required is set.
double TmdlPositions::GetPosition(const Variant& aFirm, const Variant& aBankAcc, const QString& aTag,
                                  const QString& aCurr, TVyxColumn* Column, bool Required) {
  if (TVyxRecord* row = FindPositionRow(aFirm, aBankAcc, aTag, aCurr)) return NumberOf(row, Column);
  if (Required) PositionNotFound(aFirm, aBankAcc, aTag, aCurr);
  return 0;
}

// The row is mandatory here, while a missing column on either side counts as 0. With 500 in Value
// and 200 in MaxLimit the result is 300; without a MaxLimit column it is 500.
double TmdlPositions::GetPosition(const QString& aFirm, const QString& aBankAcc, const QString& aTag,
                                  const QString& aCurr, TVyxColumn* Value, TVyxColumn* MaxLimit) {
  TVyxRecord* row = FindPositionRow(aFirm, aBankAcc, aTag, aCurr);
  if (!row) PositionNotFound(aFirm, aBankAcc, aTag, aCurr);
  return NumberOf(row, Value) - NumberOf(row, MaxLimit);
}

// HasValue also chooses how a missing row is treated: without the pointer it throws, with it the
// result is 0 and the flag false. The flag is false for a null cell or a missing column too, so a
// stored 0 can be told from no value.
double TmdlPositions::GetPosition(const QString& aFirm, const QString& aBankAcc, const QString& aTag,
                                  const QString& aCurr, TVyxColumn* Column, bool* HasValue) {
  TVyxRecord* row = FindPositionRow(aFirm, aBankAcc, aTag, aCurr);
  if (!row) {
    if (!HasValue) PositionNotFound(aFirm, aBankAcc, aTag, aCurr);
    *HasValue = false;
    return 0;
  }
  if (HasValue) *HasValue = Column && !row->GetIsNullC(Column);
  return NumberOf(row, Column);
}

// A missing table is an error, whereas missing key columns or an unknown pair give an empty tag.
// Callers pass that tag on to the position search as it is.
QString TmdlPositions::GetPosnTag(const QString& Asset, const QString& PosnGroup) {
  if (!fPosnTypeTable) throw risk::ELackOfData(QStringLiteral("POSTYPE table not found"));
  if (!ColumnOf(fPosnTypeTable, "CURRCODE") || !ColumnOf(fPosnTypeTable, "POSNGROUP")) return QString();
  // The view is kept between calls and built anew when the table pointer differs from the one it
  // was made for; otherwise the search would run over the rows of the former table.
  if (!fPosnTypeView || fPosnTypeViewTable != fPosnTypeTable) {
    fPosnTypeView.reset(fPosnTypeTable->Select(QStringLiteral("CURRCODE,POSNGROUP"), QString()));
    fPosnTypeViewTable = fPosnTypeTable;
  }
  // The values must follow the order of the view's sort columns, CURRCODE first and POSNGROUP
  // second.
  const int index = fPosnTypeView->Find(table::TVyxRowValues{Asset, PosnGroup});
  return index >= 0 ? TextOf(fPosnTypeView->Records()->GetItem(index), fPosnTypeTag) : QString();
}

// False covers an absent builder or table as well as an absent currency; the caller cannot tell
// these apart.
bool TmdlPositions::HasRmsCurrency(const QString& CurrID) {
  risk::TMarketRiskTable* marketRisk = fDomainBuilder ? fDomainBuilder->MarketRisk() : nullptr;
  return marketRisk && marketRisk->Table() && marketRisk->Find(CurrID, 1) != nullptr;
}

void TmdlPositions::GetCurrencyList(const Variant& aFirm, const Variant& aBankAcc, foundation::StringList* List) {
  VYX_ASSERT(List, "GetCurrencyList needs a list");
  List->Clear();
  // Sorting is switched off before anything is added, since a sorted list would undo the order by
  // rank established below.
  List->SetSorted(false);
  risk::TAssetsTable* assets = fDomainBuilder ? fDomainBuilder->Assets() : nullptr;
  if (!assets || !assets->Table() || !assets->cIsCurr) {
    // Without the assets table or its currency flag nothing says which assets are currencies, so
    // three fixed codes are given. They are not checked against the positions of the bank account.
    for (const QString& code : {QStringLiteral("EUR"), marketdata::BASE_CURR, QStringLiteral("USD")}) List->Add(code);
    return;
  }
  std::vector<QString> codes;
  table::TVyxTableRecordList* rows = assets->Table()->Records();
  for (int i = 0; i < rows->Count(); ++i) {
    TVyxRecord* row = rows->GetRecord(i);
    if (TextOf(row, assets->cIsCurr) != u"Y") continue;
    const QString asset = TextOf(row, assets->cAsset);
    // A currency is listed only when the bank account has a position row under the tag of its "Y"
    // group; the amount in that row does not matter. GetPosnTag throws without its table, and then
    // the list stays empty, having been cleared above.
    if (FindPositionRow(aFirm, aBankAcc, GetPosnTag(asset, QStringLiteral("Y")), asset)) codes.push_back(asset);
  }
  // Equal ranks fall back to a comparison of the codes, so the result does not depend on the order
  // of the rows in the table.
  std::sort(codes.begin(), codes.end(), [](const QString& A, const QString& B) {
    const int a = CurrencyRank(A), b = CurrencyRank(B);
    return a != b ? a < b : QString::compare(A, B, Qt::CaseSensitive) < 0;
  });
  for (const QString& code : codes) List->Add(code);
}

// The discount belongs to the asset named in the security's ASSET cell, not to the security row. A
// result of 0 can mean a discount of zero or that any step of the look-up found nothing.
double TmdlPositions::DefaultCcpRepoDiscount(TVyxRecord* SecRow) {
  risk::TAssetsTable* assets = fDomainBuilder ? fDomainBuilder->Assets() : nullptr;
  if (!SecRow || !assets || !assets->Table()) return 0;
  TVyxRecord* row = assets->Find(Cell(SecRow, ColumnOf(SecRow->Table(), "ASSET")));
  return row ? NumberOf(row, assets->cDiscount) : 0;
}

// Never returns null: a missing table, a blank identifier and an unknown one each throw with their
// own text, so callers may use the row at once.
table::TVyxRecord* TmdlPositions::FindBankAccRow(const Variant& BankAccID) {
  if (!fBankAccs || !fBankAccs->Table()) throw risk::ELackOfData(QStringLiteral("BANKACC table not found"));
  if (IsBlank(BankAccID)) throw risk::ELackOfData(QStringLiteral("Empty BankAccId specified"));
  TVyxRecord* row = fBankAccs->Find(BankAccID);
  if (!row) throw risk::ELackOfData(rtl::Format("BankAccId %s not found", VarToStr(BankAccID)));
  return row;
}

// ---- trading and depository accounts ----

QStringList TDepoAccountList::GetAccounts(const QString& aDepAcc, QChar aFirmUse) const {
  // Both the depository account and the use must agree. Several trading accounts may share such a
  // pair; all of them are returned, in list order.
  QStringList result;
  for (const TDepoAccount& item : *this)
    if (item.DepAcc == aDepAcc && item.FirmUse == aFirmUse) result << item.Account;
  return result;
}

table::TVyxRecord* TmdlPositions::FindTrdAccRow(const Variant& FirmID, const Variant& Account) const {
  return fTrdAccs && fTrdAccs->Table() ? fTrdAccs->Find(FirmID, Account) : nullptr;
}

// An empty result is an error here, unlike in GetDepoAccountList, which simply adds nothing when
// the table or matching rows are absent.
void TmdlPositions::GetAccountList(foundation::StringList* List, const Variant& FirmID, const Variant& BankAccID) {
  VYX_ASSERT(List, "GetAccountList needs a list");
  if (!fTrdAccs || !fTrdAccs->Table()) throw risk::ELackOfData(QStringLiteral("TRDACC table not found"));
  fTrdAccs->GetAccountList(*List, VarToStr(FirmID), VarToStr(BankAccID));
  if (List->Count() == 0)
    throw risk::ELackOfData(rtl::Format("No trading accounts found (bankacc=%s)", VarToStr(BankAccID)));
}

// Appends to List without clearing it, so a reused list keeps its former entries. An empty FirmUse
// lets every use through. The whole account table is scanned on each call.
void TmdlPositions::GetDepoAccountList(TDepoAccountList* List, const QString& FirmID, const QString& BankAccID,
                                       const QList<QChar>& FirmUse) {
  VYX_ASSERT(List, "GetDepoAccountList needs a list");
  if (!fTrdAccs || !fTrdAccs->Table()) return;
  table::TVyxTableRecordList* rows = fTrdAccs->Table()->Records();
  for (int i = 0; i < rows->Count(); ++i) {
    TVyxRecord* row = rows->GetRecord(i);
    if (TextOf(row, fTrdAccs->cFirm) != FirmID || TextOf(row, fTrdAccs->cBankAcc) != BankAccID) continue;
    const QChar use = LetterOf(row, fTrdAccs->cFirmUse);
    if (!FirmUse.isEmpty() && !FirmUse.contains(use)) continue;
    List->push_back({TextOf(row, fTrdAccs->cDepAcc), use, TextOf(row, fTrdAccs->cTrdAcc)});
  }
}

// DepAccs is filled only for holdings kept per depository account, and must not be null then. With
// holdings kept per trading account it is left untouched, and GetAccounts on it has nothing to
// offer.
std::unique_ptr<table::TComplexFilter> TmdlPositions::CreateHoldingsFilters(
    table::TVyxTable* Holdings, const QString& FirmID, const QString& BankAccID, const QList<QChar>& FirmUse,
    TDepoAccountList* DepAccs, const TAddFilterParam& OnAddFilterParam) {
  VYX_ASSERT(Holdings, "CreateHoldingsFilters needs a table");
  auto result = std::make_unique<table::TComplexFilter>();
  // Each member compiles its own parameter set, which is not needed after.
  const auto add = [Holdings](table::TFilterList& Filters, const std::function<void(table::TVyxParams&)>& Fill) {
    table::TVyxParams params;
    Fill(params);
    auto filter = std::make_unique<table::TParamsFilter>(Holdings);
    filter->Setup(&params);
    Filters.Add(std::move(filter));
  };
  if (ColumnOf(Holdings, "BANKACCID") && ColumnOf(Holdings, "ACCOUNT")) {
    // Kept per trading account: the bank account and the uses say it all.
    add(result->AllFilters(), [&](table::TVyxParams& Params) {
      // One use is set as a plain value, several become the items of a single parameter, and none
      // adds no FIRMUSE condition at all.
      if (FirmUse.size() == 1) {
        Params.Add(QStringLiteral("FIRMUSE"), QString(FirmUse.first()));
      } else if (!FirmUse.isEmpty()) {
        table::TVyxParam* param = Params.Add(QStringLiteral("FIRMUSE"), Variant::Null());
        for (QChar use : FirmUse) param->Items()->Add()->SetValue(QString(use));
      }
      Params.Add(QStringLiteral("BANKACCID"), BankAccID);
      if (OnAddFilterParam) OnAddFilterParam(&Params);
    });
    return result;
  }
  // Kept per depository account: the firm's rows on the depository accounts
  // and uses of the bank account's trading accounts.
  add(result->AllFilters(), [&](table::TVyxParams& Params) {
    Params.Add(QStringLiteral("FIRMID"), FirmID);
    if (OnAddFilterParam) OnAddFilterParam(&Params);
  });
  // The list serves twice: it yields the filters below, and the caller uses it afterwards to get
  // from a holdings row back to its trading accounts.
  GetDepoAccountList(DepAccs, FirmID, BankAccID, FirmUse);
  // Each account and use pair gets a filter of its own to keep the two together. With pairs D1/A
  // and D2/B, one filter over both lists would also accept a row of D1 with use B.
  for (const TDepoAccount& item : *DepAccs)
    add(result->AnyFilters(), [&item](table::TVyxParams& Params) {
      Params.Add(QStringLiteral("FIRMUSE"), QString(item.FirmUse));
      Params.Add(QStringLiteral("DEPACCID"), item.DepAcc);
    });
  return result;
}

// Walks the holdings of the bank account, finds the partner account of each row and makes one
// entry per security and account pair, whichever side the row was on. If T1 holds 100 and its
// collateral account C1 holds 40 of a security, T1's row gives the entry 100/40, and C1's row
// leads to the same key and is dropped.
void TmdlPositions::GetCollateralHoldings(TCollateralHoldingsList& List, const Variant& aFirmID,
                                          const Variant& aBankAccID) {
  List.clear();
  risk::THoldingsTable* holdings = fHoldings.get();
  table::TVyxTable* table = holdings ? holdings->Table() : nullptr;
  if (!table) return;
  TDepoAccountList depAccs;
  const std::unique_ptr<table::TComplexFilter> filter =
      CreateHoldingsFilters(table, VarToStr(aFirmID), VarToStr(aBankAccID), {}, &depAccs, {});
  // Sorting by whichever of these columns exist brings rows of the same account together, which
  // the pairing kept between iterations profits from.
  QStringList order;
  for (const char* name : {"DEPACCID", "FIRMUSE"})
    if (ColumnOf(table, name)) order << QString::fromLatin1(name);
  // The callback refers to the filter, which is declared before the view and so outlives it.
  const table::VyxPtr<table::TVyxView> view(
      table->SelectA(order.join(u','), QString(),
                     [&filter](table::TVyxView*, TVyxRecord* Row, bool& Accept) { Accept = filter->Match(Row); }));
  table::TVyxViewRecords* rows = view->Records();
  List.reserve(size_t(rows->Count()));

  QSet<QString> added;
  const auto addEntry = [&](TVyxRecord* TradingRow, const QString& Trading, TVyxRecord* CollateralRow,
                            const QString& Collateral) {
    TCollateralHoldings entry;
    entry.SecCode = TextOf(TradingRow ? TradingRow : CollateralRow, holdings->cSecCode);
    entry.TradingAccount = Trading;
    entry.CollateralAccount = Collateral;
    // The separator keeps the parts apart: without it "AB" with "C" and "A" with "BC" would give
    // the same key.
    const QString key = entry.SecCode + u'\x1f' + Trading + u'\x1f' + Collateral;
    if (added.contains(key)) return;
    added.insert(key);
    // An absent row or planned column counts as 0, so a pair with holdings on one side only still
    // gets an entry.
    const auto planned = [holdings](TVyxRecord* Row) {
      return Row && holdings->cPlanned ? table::AsInt64(Row, holdings->cPlanned, 0) : int64_t(0);
    };
    entry.TradingQty = planned(TradingRow);
    entry.CollateralQty = planned(CollateralRow);
    List.push_back(std::move(entry));
  };

  bool havePrevious = false;
  QString previousAccount;
  Variant previousPartner;
  for (int i = 0; i < rows->Count(); ++i) {
    TVyxRecord* row = rows->GetItem(i);
    // A row is passed over only when both figures are zero; a planned 0 with a settled balance of
    // 10 stays. A skipped row can still appear as the partner of a row that is not empty.
    if (NumberOf(row, holdings->cPlanned) == 0 && NumberOf(row, holdings->cSettleBal) == 0) continue;
    const QString secCode = TextOf(row, holdings->cSecCode);
    const QChar use = LetterOf(row, holdings->cFirmUse);
    // With a depository account instead of a trading account in the row, one row can stand for
    // several trading accounts, and each of them is paired separately.
    const QStringList accounts = holdings->cAccount ? QStringList{TextOf(row, holdings->cAccount)}
                                                    : depAccs.GetAccounts(TextOf(row, holdings->cDepAccID), use);
    const bool collateral = risk::IsClearingFirmUse(use);
    for (const QString& account : accounts) {
      // Rows come ordered by account, so one pairing serves a run of them.
      if (!havePrevious || account != previousAccount) {
        previousPartner =
            collateral ? GetCpTradingAccount(aFirmID, account) : GetCpCollateralAccount(aFirmID, account);
        previousAccount = account;
        havePrevious = true;
      }
      // An account without a partner cannot take part in a transfer and gives no entry.
      if (IsBlank(previousPartner)) continue;
      const QString partner = VarToStr(previousPartner);
      // The partner's row is sought in the table itself, not in the filtered view. It may be null,
      // which addEntry takes as a quantity of 0.
      TVyxRecord* partnerRow = holdings->Find(aFirmID, secCode, partner);
      if (collateral)
        addEntry(partnerRow, partner, row, account);
      else
        addEntry(row, account, partnerRow, partner);
    }
  }
}

// The pairing is read from the collateral account's own row. The result is unassigned without a
// table or row and can be a null cell otherwise, so callers test it with IsBlank.
rtl::Variant TmdlPositions::GetCpTradingAccount(const Variant& FirmID, const Variant& CollateralAccount) {
  if (!fTrdAccs) return rtl::Unassigned();
  VYX_ASSERT(fTrdAccs->cMainAccount, "TRDACC has no MAINTRDACCID column");
  TVyxRecord* row = FindTrdAccRow(FirmID, CollateralAccount);
  return row ? row->GetDataC(fTrdAccs->cMainAccount) : rtl::Unassigned();
}

rtl::Variant TmdlPositions::GetCpCollateralAccount(const Variant& FirmID, const Variant& TradingAccount) {
  if (!fTrdAccs) return rtl::Unassigned();
  // A column naming the partner directly takes precedence; the search by firm use runs only for
  // tables that lack it.
  if (fTrdAccs->cCcpTrdAcc) {
    TVyxRecord* row = FindTrdAccRow(FirmID, TradingAccount);
    return row ? row->GetDataC(fTrdAccs->cCcpTrdAcc) : rtl::Unassigned();
  }
  VYX_ASSERT(fTrdAccs->cFirmUse, "TRDACC has no FIRMUSE column");
  // Without a session there is no pairing to look at: the account settles itself.
  if (!fTrdAccCollateralView) return TradingAccount;
  // The uses are tried in the order of FIRMUSE_CLEARING, and the first account found wins when a
  // trading account has several.
  for (char16_t use : risk::FIRMUSE_CLEARING) {
    const int index =
        fTrdAccCollateralView->Find(table::TVyxRowValues{FirmID, QString(QChar(use)), TradingAccount});
    if (index >= 0) return TextOf(fTrdAccCollateralView->Records()->GetItem(index), fTrdAccs->cTrdAcc);
  }
  TVyxRecord* row = FindTrdAccRow(FirmID, TradingAccount);
  // An account that is itself a clearing one is its own partner; any other account has none at
  // this point.
  return row && risk::IsClearingFirmUse(LetterOf(row, fTrdAccs->cFirmUse)) ? TradingAccount : rtl::Unassigned();
}

bool TmdlPositions::IsCollateralAccount(const Variant& FirmID, const Variant& Account) {
  if (!fTrdAccs) return false;
  VYX_ASSERT(fTrdAccs->cFirmUse, "TRDACC has no FIRMUSE column");
  TVyxRecord* row = FindTrdAccRow(FirmID, Account);
  return row && risk::IsClearingFirmUse(LetterOf(row, fTrdAccs->cFirmUse));
}

bool TmdlPositions::IsDepositAccount(TVyxRecord* TrdAccRow) {
  marketdata::TZarelIface* market = MarketOf(IvraManager());
  marketdata::TTrdAccTypesTable* types = market ? market->TrdAccTypes() : nullptr;
  if (!TrdAccRow || !types) return false;
  return types->IsDepositAccount(TrdAccRow, ColumnOf(TrdAccRow->Table(), "TRDACCTYPE"));
}

bool TmdlPositions::IsDepositAccount(const Variant& FirmID, const Variant& Account) {
  Variant firm = FirmID;
  // Only an unassigned firm is replaced by the session's own; a null firm goes into the search as
  // given.
  if (firm.IsEmpty())
    if (connection::TIvraManager* manager = IvraManager()) firm = manager->FirmID();
  return IsDepositAccount(FindTrdAccRow(firm, Account));
}

bool TmdlPositions::IsDepositAccount(table::TVyxParams* Params) {
  if (!Params) return false;
  return IsDepositAccount(Params->Get(QStringLiteral("TRDACCFIRMID")), Params->Get(QStringLiteral("ACCOUNT")));
}

rtl::Variant TmdlPositions::GetClearingAccount(const Variant& FirmID, const Variant& Account,
                                               const QString& SettleCode) {
  // A collateral account, or a code not cleared centrally, settles on the account itself.
  // Otherwise the paired collateral account is returned, which is unassigned when there is none.
  if (IsCollateralAccount(FirmID, Account) || NotCentral(SettleCode)) return Account;
  return GetCpCollateralAccount(FirmID, Account);
}

// ---- settlement codes and REPO kinds ----

table::TVyxRecord* TmdlPositions::SettleCodeRow(const QString& aSettleCode) const {
  if (!fSettleCodesTable) return nullptr;
  marketdata::TZarelIface* market = MarketOf(IvraManager());
  marketdata::TSettleCodesTable* codes = market ? market->SettleCodes() : nullptr;
  // The reference table's own search is used only when it works on the very table this module
  // holds; otherwise the row is sought through the record list of that table.
  if (codes && codes->Table() == fSettleCodesTable) return codes->Find(aSettleCode);
  return fSettleCodesTable->Records()->Find({aSettleCode});
}

// A filled clearing-type cell outranks the patterns: a code "T2" marked 'C' is central although
// "T\d+" matches. The patterns decide when the column, the row or the value is missing.
bool TmdlPositions::NotCentral(const QString& aSettleCode) {
  if (fSettleCodeClearingType)
    if (TVyxRecord* row = SettleCodeRow(aSettleCode); row && !row->GetIsNullC(fSettleCodeClearingType))
      return table::AsChar(row, fSettleCodeClearingType) != u'C';
  return NotCentralPatterns().Matches(aSettleCode);
}

// Follows the same order as NotCentral: the table's cell if filled, where only 'Y' means deferred,
// and the patterns otherwise.
bool TmdlPositions::IsDeferred(const QString& aSettleCode) {
  if (fSettleCodeDeferred)
    if (TVyxRecord* row = SettleCodeRow(aSettleCode); row && !row->GetIsNullC(fSettleCodeDeferred))
      return table::AsChar(row, fSettleCodeDeferred) == u'Y';
  return DeferredPatterns().Matches(aSettleCode);
}

TmdlPositions::TCcpRepoFlag TmdlPositions::GetRepoFlag(uint32_t OrderMethods) {
  // The order of the tests settles combined bits, and either bit of the first mask is enough:
  // 0x100400 gives rfCcpRepo, while 0x400 alone gives rfExtRepo.
  if (OrderMethods & 0x300000u) return risk::TCommissionManager::rfCcpRepo;
  if (OrderMethods & 0x2000000u) return risk::TCommissionManager::rfBktRepo;
  if (OrderMethods & 0x400u) return risk::TCommissionManager::rfExtRepo;
  return risk::TCommissionManager::rfNormal;
}

TmdlPositions::TCcpRepoFlag TmdlPositions::GetRepoFlag(TVyxRecord* Row) {
  marketdata::TSecurityArithmetic* math = ArithmeticOf(IvraManager());
  // Without a session or a row the methods count as 0, which ends in rfNormal rather than in an
  // error.
  return GetRepoFlag(math && Row ? math->GetBoardOrderMethods(Row, 0) : 0u);
}

TmdlPositions::TCcpRepoFlag TmdlPositions::GetRepoFlag(TVyxRecord* Row, TVyxColumn* SecBoard) {
  marketdata::TSecurityArithmetic* math = ArithmeticOf(IvraManager());
  return GetRepoFlag(math && Row ? math->GetBoardOrderMethods(Row, SecBoard, 0) : 0u);
}

}  // namespace edition
