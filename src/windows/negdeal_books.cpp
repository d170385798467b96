/*
 * Runs a quotes window over negotiated deals together with the settings page that edits its query.
 * When the sheets open, the window has the page load its lookups, then copies the query parameters
 * into the controls; on saving it compares the controls with those parameters and, if something
 * differs, hands a changed copy to ChangeQuotesInput. SetViewID closes the circle by taking the
 * opened table's query back into the window's parameters. One flag, fRepo, selects the REPO
 * variant in both classes: a third parameter, another source of settle codes and another sort
 * column.
 */
#include "windows/negdeal_books.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <algorithm>
#include <cmath>

#include "connection/session/facade.h"
#include "connection/session/firm_type_mask.h"
#include "controls/edit/lookup_combo.h"
#include "controls/edit/number_edit.h"
#include "controls/utils/param_controls.h"
#include "foundation/settings/engine_settings.h"
#include "marketdata/description/iface.h"
#include "marketdata/library/facade_calls.h"
#include "rtl/scope_guard.h"
#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"

namespace windows {

namespace {

QString NdText(const char* Text) { return QString::fromLatin1(Text); }

constexpr int kMinDropDownRows = 8;

// Names of the query parameters; kRepoTerm also names the column that ContextBound takes as the
// first sort key of a REPO book.
const char* const kSettleCode = "SETTLECODE";
const char* const kFirmId = "FIRMID";
const char* const kRepoTerm = "REPOTERM";

// Both unset forms count as no value: the saved query values start as Null, while a used-up
// pending code is a default-constructed Variant.
bool HasValue(const rtl::Variant& Value) { return !Value.IsNull() && !Value.IsEmpty(); }

}  // namespace

// ---- The page ------------------------------------------------------------------------------

TfrSetupNegdealbook::TfrSetupNegdealbook(QWidget* Parent, bool aRepo) : TfrSetupQuotes(Parent), fRepo(aRepo) {
  setObjectName(NdText(aRepo ? "frSetupRepoNegdealbook" : "frSetupNegdealbook"));
  Filter = new QGroupBox(tr(" Query "), this);  // owned by the page
  Filter->setObjectName(NdText("Filter"));
  auto* grid = new QGridLayout(Filter);  // owned by the group
  SettleCode = new QLabel(tr("Settlement code:"), Filter);
  SettleCode->setObjectName(NdText("SettleCode"));
  Firm = new QLabel(tr("Firm:"), Filter);
  Firm->setObjectName(NdText("Firm"));
  lcSettleCode = new controls::TVyxLookupCombo(Filter);
  lcSettleCode->setObjectName(NdText("lcSettleCode"));
  lcSettleCode->SetKeyField(NdText("SettleCode"));
  // The plain page lists the settle date beside the code; the REPO page shows the code alone.
  lcSettleCode->SetListFields(NdText(aRepo ? "SettleCode" : "SettleCode;SettleDate"));
  lcFirm = new controls::TVyxLookupCombo(Filter);
  lcFirm->setObjectName(NdText("lcFirm"));
  lcFirm->SetKeyField(NdText("FirmId"));
  lcFirm->SetListFields(NdText("FirmName;FirmId"));
  SettleCode->setBuddy(lcSettleCode);
  Firm->setBuddy(lcFirm);
  grid->addWidget(SettleCode, 0, 0);
  grid->addWidget(lcSettleCode, 0, 1);
  grid->addWidget(Firm, 1, 0);
  grid->addWidget(lcFirm, 1, 1);
  if (aRepo) {
    RepoTerm = new QLabel(tr("REPO Term:"), Filter);
    RepoTerm->setObjectName(NdText("RepoTerm"));
    neRepoTerm = new controls::TZarelNumberEdit(Filter);
    neRepoTerm->setObjectName(NdText("neRepoTerm"));
    RepoTerm->setBuddy(neRepoTerm);
    grid->addWidget(RepoTerm, 2, 0);
    grid->addWidget(neRepoTerm, 2, 1);
    connect(neRepoTerm, &QLineEdit::textChanged, this, [this] { lcFirmChange(); });
  }
  ExtraParams = new QCheckBox(tr("Use Extra Params"), Filter);
  ExtraParams->setObjectName(NdText("ExtraParams"));
  // Row 3 on both pages: without the REPO term, row 2 stays empty and takes no height.
  grid->addWidget(ExtraParams, 3, 0, 1, 2);
  // QCheckBox emits clicked for user action but not for setChecked, so code that sets the tick
  // itself must call UpdateSheet afterwards.
  connect(ExtraParams, &QCheckBox::clicked, this, [this] { ExtraParamsClick(); });
  // textChanged also fires when code changes the text, which is why InitPropertySheets blocks the
  // signals of both lookups while it fills them.
  for (controls::TVyxLookupCombo* lookup : {lcSettleCode, lcFirm})
    connect(lookup, &QLineEdit::textChanged, this, [this] { lcFirmChange(); });

  // The group goes into the box layout that is the first item of the page's own layout, just
  // before its last item: with 3 items there it is inserted at index 2, with none at index 0. If
  // the layouts are of another kind, the group stays a child of the page without a place in a
  // layout.
  if (auto* page = qobject_cast<QBoxLayout*>(layout()))
    if (auto* left = page->count() ? qobject_cast<QBoxLayout*>(page->itemAt(0)->layout()) : nullptr)
      left->insertWidget(left->count() > 0 ? left->count() - 1 : 0, Filter);  // above the closing stretch
  UpdateSheet();
}

// The lookups are child widgets, destroyed later by the QWidget base, so both pointers are still
// valid here.
TfrSetupNegdealbook::~TfrSetupNegdealbook() {
  controls::FreeVyxLookup(lcSettleCode);
  controls::FreeVyxLookup(lcFirm);
}

// 3 records give 8 rows, 20 records give 20, and a lookup without a view gets 8. The count is not
// tracked, so this has to be called again after the view's contents change.
void TfrSetupNegdealbook::FitDropDown(controls::TVyxLookupCombo* Lookup) {
  table::TVyxView* view = Lookup->ListSource();
  Lookup->SetDropDownCount(std::max(kMinDropDownRows, view ? view->Records()->Count() : 0));
}

// A lookup that has its list source is left as it is, so repeated calls do not build second views.
// One that got no source, for lack of a market or store, is tried again on the next call. Missing
// Params give a Null board and code.
void TfrSetupNegdealbook::Prepare(marketdata::IIvraFacade* Manager, table::TVyxStore* Store,
                                  table::TVyxParams* Params) {
  const rtl::Variant board = Params ? Params->GetValue(NdText("SECBOARD")) : rtl::Variant::Null();
  const rtl::Variant code = Params ? Params->GetValue(NdText("SECCODE")) : rtl::Variant::Null();
  if (!lcSettleCode->ListSource()) {
    if (!fRepo) {
      marketdata::TZarelIface* market = Manager ? Manager->Market() : nullptr;
      const rtl::Ref<marketdata::ISecSettleCodes> codes = market ? market->SecSettleCodes() : nullptr;
      if (codes) {
        // The page registers as observer: the codes may come after this call, and
        // SettleCodesLoaded then refreshes the view built below.
        codes->RequestSettleCodes(board, code, this);
        if (table::TVyxTable* t = codes->Table()) {
          table::TVyxColumn* cBoard = t->Columns()->GetName(NdText("SECBOARD"));
          table::TVyxColumn* cCode = t->Columns()->GetName(NdText("SECCODE"));
          const QString boardText = HasValue(board) ? board.ToString() : QString();
          const QString codeText = HasValue(code) ? code.ToString() : QString();
          // Rows of other securities are filtered out by comparing board and code as text; a
          // missing one is compared as an empty string. The lambda captures by value because the
          // view keeps using it after Prepare returns.
          lcSettleCode->SetListSource(t->SelectA(
              NdText("SETTLEDATE"), QString(), [cBoard, cCode, boardText, codeText](table::TVyxView*,
                                                                                  table::TVyxRecord* Row, bool& Accept) {
                Accept = Row->GetDataC(cBoard).ToString() == boardText && Row->GetDataC(cCode).ToString() == codeText;
              }));
        }
      }
    } else if (Store) {
      // For REPO the security is given to the load as parameters, and the view over SETTLECODES
      // has no row filter of its own.
      table::TVyxParams load;
      load.Add(NdText("SECBOARD"), board);
      load.Add(NdText("SECCODE"), code);
      if (Manager) Manager->LoadTable(NdText("SETTLECODES"), &load, false, {}, marketdata::tltLoad, 0);
      lcSettleCode->SetListSource(Store->Tables()->GetTable(NdText("SETTLECODES"))->Select(NdText("SETTLECODE"), QString()));
    }
    FitDropDown(lcSettleCode);
  }
  if (!lcFirm->ListSource() && Store) {
    if (Manager) Manager->LoadTable(NdText("FIRMS"), nullptr, false, {}, marketdata::tltLoad, 0);
    table::TVyxTable* firms = Store->Tables()->GetTable(NdText("FIRMS"));
    // TYPE is optional: Find gives null without it, and the filter below then accepts every firm.
    cFirmType = firms->Columns()->Find(NdText("TYPE"));
    const bool names = foundation::HBSettings()->Profile()->NamesInsteadOfIds;
    // With ids preferred, the id comes first in the list, and the view is sorted by the same field
    // that is shown first.
    if (!names) lcFirm->SetListFields(NdText("FIRMID;FIRMNAME"));
    table::TVyxColumn* type = cFirmType;
    // A firm is dropped when its type shares at least one bit with the mask; a null type passes.
    // If the mask were 4, type 3 (bits 1 and 2) would stay and type 5 (bits 1 and 4) would go.
    lcFirm->SetListSource(firms->SelectA(NdText(names ? "FIRMNAME" : "FIRMID"), QString(),
                                         [type](table::TVyxView*, table::TVyxRecord* Row, bool& Accept) {
                                           Accept = !type || Row->GetIsNullC(type) ||
                                                    (uint32_t(Row->GetDataC(type).ToInt64()) &
                                                     connection::DefaultCpFirmTypeNotMask) == 0;
                                         }));
    FitDropDown(lcFirm);
  }
}

// The view is refreshed first, since both the row count and the selection depend on the new rows.
// The success flag is not consulted, so a failed load goes through the same steps with the rows at
// hand.
void TfrSetupNegdealbook::SettleCodesLoaded(bool, table::TVyxParams*) {
  if (table::TVyxView* view = lcSettleCode->ListSource()) view->Refresh();
  FitDropDown(lcSettleCode);
  SelectPendingSettleCode();
}

void TfrSetupNegdealbook::SelectPendingSettleCode() {
  // A code that arrives after the page is shown is selected now.
  if (ExtraParams->isChecked() && !lcSettleCode->CurrentRow() && HasValue(fSettleCode)) {
    lcSettleCode->SetKeyValue(fSettleCode);
    // The pending code is used once, so that a later arrival of codes does not bring it back after
    // the user has cleared the selection.
    fSettleCode = rtl::Variant();
  }
}

void TfrSetupNegdealbook::UpdateSheet() {
  const bool on = ExtraParams->isChecked();
  for (QWidget* w : {static_cast<QWidget*>(SettleCode), static_cast<QWidget*>(lcSettleCode),
                     static_cast<QWidget*>(Firm), static_cast<QWidget*>(lcFirm)})
    w->setEnabled(on);
  // Both pointers are null on the plain page.
  if (RepoTerm) RepoTerm->setEnabled(on);
  if (neRepoTerm) neRepoTerm->setEnabled(on);
}

// Tells the owning sheets that there is something to save; without Sheets the change goes
// unreported.
void TfrSetupNegdealbook::Modified() {
  if (Sheets) Sheets->SheetModified();
}

void TfrSetupNegdealbook::ExtraParamsClick() {
  UpdateSheet();
  Modified();
}

void TfrSetupNegdealbook::lcFirmChange() { Modified(); }

// ---- The windows ---------------------------------------------------------------------------

TfrBrowseNegdealbook::TfrBrowseNegdealbook(QWidget* aOwner, bool aRepo)
    : TfrBrowseQuotes(aOwner), fRepo(aRepo), fSavedSCode(rtl::Variant::Null()), fSavedFirm(rtl::Variant::Null()),
      fSavedTerm(rtl::Variant::Null()) {}

// Null when there is no frame or it is of another kind, so callers must test it. The REPO page
// passes the cast too, as it derives from the plain one.
TfrSetupNegdealbook* TfrBrowseNegdealbook::NegdealFrame() const {
  return qobject_cast<TfrSetupNegdealbook*>(QuotesFrame());
}

// REPOTERM counts in a REPO window only. The loops over all three names depend on this check to
// leave that parameter alone in a plain window.
bool TfrBrowseNegdealbook::IsQueryParam(const QString& Name) const {
  return Name.compare(NdText(kSettleCode), Qt::CaseInsensitive) == 0 ||
         Name.compare(NdText(kFirmId), Qt::CaseInsensitive) == 0 ||
         (fRepo && Name.compare(NdText(kRepoTerm), Qt::CaseInsensitive) == 0);
}

// The base binds the new source first, so that the context and its parameters read here belong to
// it. A zero id means there is no table to take a query from.
void TfrBrowseNegdealbook::SetViewID(int64_t Value) {
  TfrBrowseQuotes::SetViewID(Value);
  table::TVyxParams* params = Context() ? Context()->GetParams() : nullptr;
  if (Value == 0 || !params) return;
  const TReloadLock lock(*this);
  // Declared after the lock and therefore closed before it: the end of the parameter update still
  // falls under the reload lock.
  const rtl::UpdateBracket bracket(params);
  SyncOpenedTableParam(NdText(kSettleCode), true, table::TVyxParamOptions{table::poStorable, table::poNoLookup});
  SyncOpenedTableParam(NdText(kFirmId), true, table::TVyxParamOptions{table::poStorable, table::poFirmId});
  if (fRepo) SyncOpenedTableParam(NdText(kRepoTerm), true, table::TVyxParamOptions{table::poStorable});
}

// The base decides first, then a query parameter is kept whatever the base said. For the firm,
// poFirmId is added to the options already set, so the other flags survive.
void TfrBrowseNegdealbook::IsLocalParam(table::TVyxParam* Param, bool& Keep) {
  TfrBrowseQuotes::IsLocalParam(Param, Keep);
  if (!Param || !IsQueryParam(Param->Name())) return;
  Keep = true;
  if (Param->Name().compare(NdText(kFirmId), Qt::CaseInsensitive) == 0) {
    table::TVyxParamOptions options = Param->Options();
    options.Include(table::poFirmId);
    Param->SetOptions(options);
  }
}

// Presence is what counts: a query parameter with a Null value still gives true.
bool TfrBrowseNegdealbook::HasQueryParams() {
  table::TVyxParams* params = Context() ? Context()->GetParams() : nullptr;
  if (!params) return false;
  for (const char* name : {kSettleCode, kFirmId, kRepoTerm})
    if (IsQueryParam(NdText(name)) && params->Find(NdText(name))) return true;
  return false;
}

TSetupQuotesFrameClass TfrBrowseNegdealbook::GetPropertySheetClass() {
  if (fRepo)
    return [](QWidget* Owner) -> std::unique_ptr<TfrSetupQuotes> {
      return forms::CreateFrame<TfrSetupRepoNegdealbook>(Owner);
    };
  return [](QWidget* Owner) -> std::unique_ptr<TfrSetupQuotes> { return forms::CreateFrame<TfrSetupNegdealbook>(Owner); };
}

void TfrBrowseNegdealbook::ContextBound() {
  table::TVyxTable* source = Context() ? Context()->GetTable() : nullptr;
  if (source) {
    // Looked up again at each binding to a source, because the columns belong to that source's
    // table.
    fOrderNo = source->Columns()->GetName(NdText("ORDERNO"));
    fSortKey = source->Columns()->GetName(NdText(fRepo ? kRepoTerm : "SETTLEDATE"));
  }
  TfrBrowseQuotes::ContextBound();
  if (fRepo) SetBrowseMode(NdText("H-Mode"));
}

// The floor drops the time of day: 45000.25 and 45000.75 both give 45000, so the order number
// decides between them. A null value or an unresolved column gives 0.
int64_t TfrBrowseNegdealbook::FirstKey(table::TVyxRecord* Row) {
  if (!fSortKey || Row->GetIsNullC(fSortKey)) return 0;
  const rtl::Variant value = Row->GetDataC(fSortKey);
  // A settle date orders by its day number.
  return fRepo ? value.ToInt64() : int64_t(std::floor(value.ToDouble()));
}

int64_t TfrBrowseNegdealbook::OrderNoKey(table::TVyxRecord* Row) {
  return fOrderNo && !Row->GetIsNullC(fOrderNo) ? Row->GetDataC(fOrderNo).ToInt64() : 0;
}

// Indexes 0 and 1 are taken here and do not reach the base; later ones are the base's. The
// encoders read the column pointers when called, hence the need for ContextBound to set them
// beforehand.
void TfrBrowseNegdealbook::GetSortEncoder(int Index, TQuoteSortEncoder& Encoder) {
  if (Index == 0)
    Encoder = rtl::MakeDelegate(this, &TfrBrowseNegdealbook::FirstKey);
  else if (Index == 1)
    Encoder = rtl::MakeDelegate(this, &TfrBrowseNegdealbook::OrderNoKey);
  else
    TfrBrowseQuotes::GetSortEncoder(Index, Encoder);
}

bool TfrBrowseNegdealbook::Connected() {
  connection::TIvraManager* ivra = DesktopHost() ? DesktopHost()->IvraManager() : nullptr;
  return ivra && ivra->State() == marketdata::mcsConnected;
}

// Falls back to the general facade when the host has no manager. Connected has no such fallback,
// so in that case the lookups can be filled while the query group is disabled.
marketdata::IIvraFacade* TfrBrowseNegdealbook::QueryFacade() {
  IDesktopHost* host = DesktopHost();
  if (connection::TIvraManager* ivra = host ? host->IvraManager() : nullptr) return ivra;
  return marketdata::IvraFacade();
}

void TfrBrowseNegdealbook::InitPropertySheets() {
  TfrBrowseQuotes::InitPropertySheets();
  TfrSetupNegdealbook* frame = NegdealFrame();
  table::TVyxParams* params = Context() ? Context()->GetParams() : nullptr;
  if (!frame || !params) return;
  table::TVyxTable* source = Context()->GetTable();
  // The lookups need their rows before a key value can be selected in them, so this precedes the
  // copying of parameters.
  frame->Prepare(QueryFacade(), source ? source->Store() : nullptr, params);
  // Disabling the group also covers the check box, and Qt keeps children disabled under a disabled
  // parent whatever UpdateSheet sets on them.
  if (!Connected()) frame->Filter->setEnabled(false);
  const QSignalBlocker b1(frame->lcSettleCode), b2(frame->lcFirm), b3(frame->ExtraParams);
  // Becomes true if at least one parameter is taken into a control. It sets the tick and stays as
  // the baseline with which SavePropertySheets compares it.
  fExtraParams = false;
  if (controls::ParamToLookup(params, NdText(kSettleCode), frame->lcSettleCode)) fExtraParams = true;
  // The plain page's codes may still be on their way, so the wanted one is also left with the page
  // for SettleCodesLoaded to select.
  if (!fRepo)
    if (const table::TVyxParam* code = params->Find(NdText(kSettleCode)); code && HasValue(code->Value()))
      frame->SetSettleCode(code->Value());
  if (controls::ParamToLookup(params, NdText(kFirmId), frame->lcFirm)) fExtraParams = true;
  if (fRepo && controls::ParamToNumberEdit(params, NdText(kRepoTerm), frame->neRepoTerm)) fExtraParams = true;
  frame->ExtraParams->setChecked(fExtraParams);
  if (!fExtraParams) {
    // Nothing confirmed yet is Null, which a lookup over rows cannot show: it shows no row.
    frame->lcSettleCode->SetKeyValue(HasValue(fSavedSCode) ? fSavedSCode : rtl::Variant());
    frame->lcFirm->SetKeyValue(HasValue(fSavedFirm) ? fSavedFirm : rtl::Variant());
    if (fRepo && HasValue(fSavedTerm)) frame->neRepoTerm->SetAsInteger(fSavedTerm.ToInt64());
  }
  // Needed because setChecked above does not run ExtraParamsClick.
  frame->UpdateSheet();
}

void TfrBrowseNegdealbook::SavePropertySheets() {
  TfrSetupNegdealbook* frame = NegdealFrame();
  table::TVyxParams* params = Context() ? Context()->GetParams() : nullptr;
  if (frame && params) {
    // Remembered before the comparison and regardless of the tick, so values entered under an
    // unticked box are kept too.
    fSavedSCode = frame->lcSettleCode->KeyValue();
    fSavedFirm = frame->lcFirm->KeyValue();
    // A blank or invalid term is stored as Null, and its number is not read.
    if (fRepo)
      fSavedTerm = !frame->neRepoTerm->text().trimmed().isEmpty() && frame->neRepoTerm->Valid()
                       ? rtl::Variant(frame->neRepoTerm->AsInteger())
                       : rtl::Variant::Null();
    const bool checked = frame->ExtraParams->isChecked();
    // A changed tick or a single differing value is enough to issue a new query.
    const bool same =
        checked == fExtraParams &&
        !controls::LookupDiffersFromParam(params->Find(NdText(kSettleCode)), frame->lcSettleCode) &&
        !controls::LookupDiffersFromParam(params->Find(NdText(kFirmId)), frame->lcFirm) &&
        (!fRepo || !controls::NumberEditDiffersFromParam(params->Find(NdText(kRepoTerm)), frame->neRepoTerm));
    if (!same) {
      // The edits go into a copy, which carries the other parameters along; the window's own set
      // is not touched here.
      table::TVyxParams query;
      query.Assign(params);
      if (checked) {
        controls::LookupToParam(&query, NdText(kSettleCode), frame->lcSettleCode, false);
        controls::LookupToParam(&query, NdText(kFirmId), frame->lcFirm, true);
        if (fRepo) controls::NumberEditToParam(&query, NdText(kRepoTerm), frame->neRepoTerm);
      } else {
        // Unticking removes the query parameters rather than blanking them, since HasQueryParams
        // goes by presence.
        for (const char* name : {kSettleCode, kFirmId, kRepoTerm})
          if (IsQueryParam(NdText(name))) query.Delete(NdText(name));
      }
      ChangeQuotesInput(nullptr, &query, QString());
    }
  }
  // Runs even without a frame or parameters, and after the query change has been handed over.
  TfrBrowseQuotes::SavePropertySheets();
}

}  // namespace windows
