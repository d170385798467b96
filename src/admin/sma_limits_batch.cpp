/*
 * Turns the limits edited for one owner into parameter sets for transactions. General limits and
 * access lists become a single set each, built on the owner's key, while row limits are found by
 * comparing an edited copy table with its source view and give one set for each deleted, new or
 * changed row. A row set carries the copy row's ID as text, and CopyRowOfParams later leads from
 * the set back to that row. A constant table ties each limit element to its table, transaction and
 * captions.
 */
#include "admin/sma_limits_batch.h"

#include <algorithm>

#include "admin/table_mirror.h"
#include "admin/ustrade_identity.h"
#include "table/column.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"

namespace admin {

namespace {

QString BatchName(const char* Text) { return QString::fromLatin1(Text); }

// Indexed directly by TLimitElem, so the entries must stay in the order of that enumeration. A
// nullptr marks a text or column the element doesn't have.
const TLimitElemInfo kElems[kLimitElemCount] = {
    {"USERS", "SET_U_LIMIT_PARAMS", nullptr, "Turn on restrictions", nullptr},
    {"U_ORDER_LIMITS", "SET_U_ORDER_LIMIT", "Order limits", "Turn on order limits", nullptr},
    {"U_HOLD_LIMITS", "SET_U_HOLD_LIMIT", "Max. security positions",
     "Turn on the maximum buy and sell intraday positions limits (in securities)", nullptr},
    {"U_POSN_LIMITS", "SET_U_POSN_LIMIT", "Max. money positions",
     "Turn on the maximum buy and sell intraday positions limits (in money)", nullptr},
    {"USER_CLIENT", "OPR_USER_CLIENT_SET", "Client code limits", "Limit list of allowed client", nullptr},
    {"U_BOARD_ACCESS", "SET_U_BOARD_ACCESS", "List of boards", "Limit list of allowed boards", "BOARDACCESSTYPE"},
    {"U_SECUNIQ_ACCESS", "SET_U_SECUNIQ_ACCESS", "List of security codes", "Limit list of allowed security codes",
     "SECUNIQACCESSTYPE"},
    {"U_SEC_ACCESS", "SET_U_SEC_ACCESS", "List of securities", "Limit list of allowed securities", "SECACCESSTYPE"},
    {"U_TRDACC_BOARD_RESTR", "SET_U_TRDACC_BOARD_RESTR", "Trd. accounts - boards",
     "Limit list of allowed boards for trading accounts", nullptr},
};

// Names the same three columns that OwnerParams fills. Keep the two in step, or AccessListParams
// would add list items to an owner parameter.
bool IsOwnerColumn(const QString& Name) {
  return Name == BatchName("FIRMID") || Name == BatchName("SMALIMITSOWNERTYPE") || Name == BatchName("USERID");
}

std::unique_ptr<table::TVyxParams> OwnerParams(const TLimitOwnerKey& Owner) {
  auto params = std::make_unique<table::TVyxParams>();
  params->Put(BatchName("FIRMID"), rtl::Variant(Owner.FirmID));
  params->Put(BatchName("SMALIMITSOWNERTYPE"), rtl::Variant(Owner.OwnerType));
  params->Put(BatchName("USERID"), rtl::Variant(Owner.OwnerID));
  return params;
}

// Every column of the row, with the copy row it came from.
std::unique_ptr<table::TVyxParams> RowParams(table::TVyxRecord* Row, table::TVyxRecord* CopyRow) {
  auto params = std::make_unique<table::TVyxParams>();
  table::TVyxTableColumnList* columns = Row->Table()->Columns();
  for (int i = 0; i < columns->Count(); ++i) {
    table::TVyxColumn* column = columns->GetItem(i);
    params->Put(column->Name(), Row->GetDataC(column));
  }
  // A deleted row has no copy row, so its identity is an empty text, which CopyRowOfParams
  // resolves to nullptr.
  params->Put(BatchName(kRowPtrParam), rtl::Variant(CopyRowIdentity(CopyRow)));
  return params;
}

// Whether the copy row differs from its source row in a column the
// transaction sends.
bool Differs(table::TVyxRecord* CopyRow, table::TVyxRecord* SourceRow,
             const std::vector<table::TVyxColumn*>& ReadOnlyCols) {
  table::TVyxTableColumnList* columns = CopyRow->Table()->Columns();
  for (int i = 0; i < columns->Count(); ++i) {
    table::TVyxColumn* column = columns->GetItem(i);
    // Columns are compared by pointer, so ReadOnlyCols must hold the copy table's own columns; the
    // source's columns of the same name would not match.
    if (std::find(ReadOnlyCols.begin(), ReadOnlyCols.end(), column) != ReadOnlyCols.end()) continue;
    table::TVyxColumn* source = SourceRow->Table()->Columns()->Find(column->Name());
    // A column the source lacks is no difference, as there is nothing to compare it with.
    if (source && !CopyRow->SameValueC(column, SourceRow, source)) return true;
  }
  return false;
}

}  // namespace

// No range check: Elem must be a real element, not the count.
const TLimitElemInfo& LimitElemInfo(TLimitElem Elem) { return kElems[Elem]; }

QString CopyRowIdentity(table::TVyxRecord* Row) { return Row ? QString::number(Row->RowID()) : QString(); }

table::TVyxRecord* CopyRowOfParams(table::TVyxTable* Copy, const table::TVyxParams* Params) {
  const table::TVyxParam* param = Params ? Params->Find(BatchName(kRowPtrParam)) : nullptr;
  if (!Copy || !param) return nullptr;
  bool ok = false;
  // The conversion fails on text that is empty, not a number or too large for 32 bits, and the
  // result is then nullptr instead of a wrong row.
  const uint32_t id = rtl::VarToStr(param->Value()).toUInt(&ok);
  return ok ? Copy->Records()->FindRowID(id) : nullptr;
}

std::unique_ptr<table::TVyxParams> GeneralLimitParams(const TLimitOwnerKey& Owner, bool RestrictionOn,
                                                      const QString& RateText) {
  std::unique_ptr<table::TVyxParams> params = OwnerParams(Owner);
  params->Put(BatchName("RESTRICTIONON"), rtl::Variant(BatchName(RestrictionOn ? "Y" : "N")));
  bool ok = false;
  // Blanks around the number are accepted, so " 250 " gives 250. Empty text, "abc" or "1.5" can't
  // be converted and are sent as 0.
  const int64_t rate = RateText.trimmed().toLongLong(&ok);
  params->Put(BatchName("TRATELIMIT"), rtl::Variant(int64_t(ok ? rate : 0)));
  return params;
}

std::unique_ptr<table::TVyxParams> AccessListParams(const TLimitOwnerKey& Owner, QChar SetMode,
                                                    table::TVyxTable* Copy) {
  std::unique_ptr<table::TVyxParams> params = OwnerParams(Owner);
  params->Put(BatchName("SETMODE"), rtl::Variant(QString(SetMode)));
  // Mode 'D' sends the owner and the mode alone, without any list, even if the copy has rows.
  if (SetMode == u'D' || !Copy) return params;
  table::TVyxTableColumnList* columns = Copy->Columns();
  for (int i = 0; i < columns->Count(); ++i) {
    table::TVyxColumn* column = columns->GetItem(i);
    if (IsOwnerColumn(column->Name())) continue;
    // Each column becomes a list with one item per row, in row order. Item 2 of every list
    // therefore belongs to the same row, and nulls are added as well to keep the lists aligned.
    table::TVyxParam* list = params->Need(column->Name());
    for (int r = 0; r < Copy->Records()->Count(); ++r)
      list->Items()->Add()->SetValue(Copy->Records()->GetRecord(r)->GetDataC(column));
  }
  return params;
}

// Deletions come first, then new and changed rows in the copy's order. With source rows A, B, C
// and a copy holding B changed, C untouched and D new, the result is A as deleted, then B, then D;
// C gives no set.
std::vector<std::unique_ptr<table::TVyxParams>> LimitRowParams(TSynchroVyxTable* Copy,
                                                               const std::vector<table::TVyxColumn*>& ReadOnlyCols) {
  std::vector<std::unique_ptr<table::TVyxParams>> sets;
  table::TVyxView* source = Copy->View();
  for (int i = 0; i < source->Records()->Count(); ++i) {
    table::TVyxRecord* row = source->Records()->GetItem(i);
    // A source row that still has its counterpart in the copy was not deleted; the second loop
    // deals with it.
    if (Copy->FindTargetRow(row)) continue;
    std::unique_ptr<table::TVyxParams> deleted = RowParams(row, nullptr);
    // Set after RowParams, which may already have copied the row's own status from a column of
    // that name.
    deleted->Put(BatchName("USERLIMITSTATUS"), rtl::Variant(QString(QChar(kStatusDeleted))));
    sets.push_back(std::move(deleted));
  }
  table::TVyxTable* copy = Copy->Table();
  for (int i = 0; i < copy->Records()->Count(); ++i) {
    table::TVyxRecord* row = copy->Records()->GetRecord(i);
    table::TVyxRecord* sourceRow = Copy->FindSourceRow(row);
    // A row also counts as new when its source row exists but is not in the view.
    const bool isNew = !sourceRow || source->IndexOf(sourceRow) < 0;
    // The order of the test matters: isNew covers a null sourceRow, which Differs would
    // dereference.
    if (isNew || Differs(row, sourceRow, ReadOnlyCols)) sets.push_back(RowParams(row, row));
  }
  return sets;
}

}  // namespace admin
