/*
 * Binds one filter parameter to a lookup combo and an apply button and carries it into a master's
 * filter. Input from either control is written to the parameter, whose change event runs
 * FilterChange; that brings both controls into line, refills the master filter and calls the
 * listener. fSyncing marks that pass, so the events it causes are not handled again. The
 * bank-account variant replaces the parameter's values with accounts gathered from the tables, and
 * sets fChanging so that the listener is not called for that change.
 */
#include "windows/global_filter.h"

#include "controls/edit/lookup_combo.h"
#include "foundation/text/sorted_string_list.h"
#include "rtl/exceptions.h"
#include "rtl/scope_guard.h"
#include "rtl/variant.h"
#include "table/canonical_text.h"
#include "table/column.h"
#include "table/grid_bookmarks.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_filter.h"
#include "table/view_storage.h"
#include "windows/relations.h"

#include <QAbstractButton>

namespace windows {

using rtl::Variant;
using table::TVyxRecord;
using table::TVyxTable;
using table::TVyxView;

namespace {

// The accounts collected by the bank-account operations: sorted, case-sensitive,
// each once.
class AccountList : public foundation::TSortedStringList {
public:
  AccountList() : foundation::TSortedStringList(rtl::dupIgnore) { SetCaseSensitive(true); }
  bool Contains(const QString& S) const {
    int index;
    return Find(S, index);
  }
};

QString TextOf(TVyxRecord* Row, table::TVyxColumn* Column) { return Row->GetDataC(Column).ToString(); }

bool HasColumns(TVyxTable* Table, std::initializer_list<const char*> Names) {
  for (const char* name : Names)
    if (!Table->Columns()->Find(QString::fromLatin1(name))) return false;
  return true;
}

}  // namespace

// ---- TGlobalFilter ------------------------------------------------------------------

TGlobalFilter::TGlobalFilter(TMasterPeer* aMaster, controls::TCustomVyxLookupCombo* aValueList,
                             QAbstractButton* aApplyButton)
    : fValueList(aValueList), fApplyButton(aApplyButton), fMaster(aMaster) {
  VYX_ASSERT(aMaster && aValueList && aApplyButton, "Nil arguments not allowed in TGlobalFilter.Create");
  // The single field's name becomes the parameter's name below, so no other count would fit.
  VYX_ASSERT(aMaster->Fields().size() == 1, "TGlobalFilter can filter by one parameter only");
  aValueList->OnChange = [this](controls::TCustomVyxLookupCombo*) { ValueListChange(); };
  aApplyButton->setCheckable(true);
  fClick = QObject::connect(aApplyButton, &QAbstractButton::clicked, [this] { ApplyButtonClick(); });
  fFilter = std::make_unique<table::TVyxParam>();
  fFilter->SetName(aMaster->Fields().first());
  fFilter->SetEnabled(false);
  // Attached last, so that setting the name and the disabled state above does not run FilterChange
  // on a half-built object.
  fFilter->SetOnChange([this](rtl::TPersistent*) { FilterChange(); });
}

TGlobalFilter::~TGlobalFilter() {
  // The handlers go before the controls are reset; otherwise clearing the combo would write back
  // into the parameter and on into the master filter. Either control may already be gone, hence
  // the null checks.
  fFilter->SetOnChange(nullptr);
  if (controls::TCustomVyxLookupCombo* combo = fValueList.data()) {
    combo->OnChange = nullptr;
    combo->SetValue(Variant());
  }
  if (QAbstractButton* button = fApplyButton.data()) {
    // The click lambda was connected without a context object, so Qt would keep calling it with a
    // dead this for as long as the button lives.
    QObject::disconnect(fClick);
    button->setChecked(false);
  }
  if (fOnChange) {
    // A destructor cannot pass an error on; the listener's own error ends here.
    try {
      fOnChange(this);
    } catch (const std::exception&) {
    }
  }
}

// Runs Change with the parameter frozen, so that several writes reach FilterChange as one finished
// change. The guard unlocks even when Change throws.
template <class F>
void TGlobalFilter::Held(F&& Change) {
  fFilter->Freeze();
  const rtl::ScopeGuard unlock([this] { fFilter->Unlock(); });
  Change();
}

// Copies the combo's choice into the parameter. With check boxes each checked row gives one value:
// three checks give three values and an enabled parameter, no checks a disabled one. Without them
// the key value is taken, and a current row decides whether it is enabled.
void TGlobalFilter::ValueListChange() {
  controls::TCustomVyxLookupCombo* combo = fValueList.data();
  if (fSyncing || !combo) return;
  Held([&] {
    if (combo->CheckBoxes()) {
      table::TVyxValues* items = fFilter->Items();
      items->Clear();
      table::TVyxGridBookmarks* checks = combo->CheckList();
      table::TVyxColumn* key = nullptr;
      for (int i = 0; i < checks->Count(); ++i) {
        TVyxRecord* row = checks->GetItem(i);
        // The key column is looked up once, from the first checked row, so the checked rows must
        // share one table.
        if (!key) key = row->Table()->Columns()->GetName(combo->KeyField());
        items->Add()->SetValue(row->GetDataC(key));
      }
      fFilter->SetEnabled(checks->Count() > 0);
    } else {
      fFilter->SetValue(combo->KeyValue());
      fFilter->SetEnabled(combo->CurrentRow() != nullptr);
    }
  });
}

void TGlobalFilter::ApplyButtonClick() {
  QAbstractButton* button = fApplyButton.data();
  if (fSyncing || !button) return;
  Held([&] {
    // Qt flips a checkable button before it emits clicked, so isChecked is already the new state.
    fFilter->SetEnabled(button->isChecked());
    controls::TCustomVyxLookupCombo* combo = fValueList.data();
    // With check boxes the values stay, so the button can switch the same set off and on; without
    // them a click drops the value.
    if (combo && !combo->CheckBoxes()) fFilter->Items()->Clear();
  });
}

// Works as a toggle. Calling it with A filters by A, calling it with A again disables the
// parameter, and a third call enables it once more; B in place of the second A would replace the
// value. An empty value just disables.
void TGlobalFilter::FilterBy(const Variant& Value) {
  if (Value.IsEmpty()) {
    fFilter->SetEnabled(false);
    return;
  }
  if (fFilter->Enabled() && table::SafeVarSameValue(fFilter->Value(), Value)) {
    fFilter->SetEnabled(false);
    return;
  }
  Held([&] {
    fFilter->SetEnabled(true);
    fFilter->Items()->Clear();
    fFilter->SetValue(Value);
  });
}

void TGlobalFilter::FilterChange() {
  // Disabling an empty parameter, and the combo following the parameter, raise
  // events of their own while this one is handled: they are this same change.
  if (fSyncing) return;
  fSyncing = true;
  const rtl::ScopeGuard done([this] { fSyncing = false; });

  bool empty;
  controls::TCustomVyxLookupCombo* combo = fValueList.data();
  if (combo && combo->CheckBoxes()) {
    table::TVyxGridBookmarks* checks = combo->CheckList();
    checks->Clear();
    if (TVyxView* view = combo->ListSource()) {
      table::TVyxValues* items = fFilter->Items();
      for (int i = 0; i < items->Count(); ++i) {
        // A value whose key is not in the list gets no check mark but stays in the parameter.
        const int row = view->Find(table::TVyxRowValues{items->GetItem(i)->Value()}, combo->KeyField());
        if (row >= 0) checks->Append(row);
      }
      // Rebuilds the text from the checked records; the marks stay.
      combo->UpdateListFields();
    }
    // Counts the values, not the check marks, so values missing from the list still count as a
    // filter.
    empty = fFilter->Items()->Count() == 0;
  } else {
    if (combo) combo->SetKeyValue(fFilter->Value());
    empty = fFilter->Value().IsEmpty();
  }
  // A parameter without values must not stay enabled. This comes before the button and the master
  // filter are updated, so both see the final state.
  if (empty) fFilter->SetEnabled(false);

  if (QAbstractButton* button = fApplyButton.data()) {
    // setChecked emits toggled but not clicked, so ApplyButtonClick does not run from here.
    button->setChecked(fFilter->Enabled());
    button->setEnabled(!empty);
  }

  table::TVyxFilter* master = fMaster->Filter();
  {
    // The master's previous parameters are all replaced by a copy of this one. The inner block
    // ends the bracket before the listener is called, so the listener finds the master filter
    // complete.
    master->EnterChanges();
    const rtl::ScopeGuard leave([master] { master->LeaveChanges(); });
    table::TVyxParams* params = master->Params();
    params->Clear();
    params->Add()->Assign(fFilter.get());
    master->SetActive(master->Filled());
  }

  // fSyncing is still set here: a listener that changes the parameter will not get that change
  // carried to the controls or the master filter.
  if (fOnChange && !fChanging) fOnChange(this);
}

// ---- TBankAccGlobalFilter -----------------------------------------------------------

template <class F>
void TBankAccGlobalFilter::Rebuild(F&& Collect) {
  controls::TCustomVyxLookupCombo* combo = ValueList();
  TVyxRecord* chosen = combo ? combo->CurrentRow() : nullptr;
  // Without a current row the existing values are left alone; past this point they are cleared,
  // even if Collect then adds nothing.
  if (!chosen) return;
  fChanging = true;
  Filter()->Freeze();
  const rtl::ScopeGuard done([this] {
    // The inner guard fires after Unlock, so fChanging is still set when the held change reaches
    // FilterChange.
    const rtl::ScopeGuard cleared([this] { fChanging = false; });
    Filter()->Unlock();
  });
  table::TVyxValues* items = Filter()->Items();
  items->Clear();
  AccountList accounts;
  Collect(combo, chosen, accounts);
  for (int i = 0; i < accounts.Count(); ++i) items->Add()->SetValue(Variant(accounts[i]));
}

// Finds the chosen account's rows with FIRMUSE "U", follows their links, then adds every account
// of the firm linked to the same targets. Say B1 is chosen, its row T1 links to T9 (bank account
// B9), and T2 (B2) links to T9 too: the first pass gives pool T9 and account B9, the second adds
// B1 and B2 when the combo's key field is BANKACCID.
void TBankAccGlobalFilter::ShowPoolBankAccs(bool Show) {
  Rebuild([Show](controls::TCustomVyxLookupCombo* Combo, TVyxRecord* Chosen, AccountList& Accounts) {
    if (!Show) return;
    TVyxTable* bankAccs = Chosen->Table();
    TVyxTable* trdAccs = bankAccs->Store() ? bankAccs->Store()->Tables()->FindTable(QStringLiteral("TRDACC")) : nullptr;
    if (!trdAccs || !HasColumns(trdAccs, {"GCPLINKTRDACCID", "TRDACCID", "BANKACCID", "FIRMUSE", "FIRMID"}) ||
        !HasColumns(bankAccs, {"FIRMID", "BANKACCID"}))
      return;
    table::TVyxColumn* keyColumn = trdAccs->Columns()->Find(Combo->KeyField());
    table::TVyxTableColumnList* columns = trdAccs->Columns();
    table::TVyxColumn* link = columns->Find(QStringLiteral("GCPLINKTRDACCID"));
    table::TVyxColumn* trdAcc = columns->Find(QStringLiteral("TRDACCID"));
    table::TVyxColumn* bankAcc = columns->Find(QStringLiteral("BANKACCID"));

    // The firm's own accounts only, compared as the parameter filter compares.
    table::TVyxParams firm;
    firm.Put(QStringLiteral("FIRMID"), Variant(Chosen->GetDataN(QStringLiteral("FIRMID")).ToString()));
    table::TParamsFilter firmFilter(trdAccs);
    firmFilter.Setup(&firm);
    // The callback holds firmFilter by reference, so the filter is declared first and outlives
    // this view pointer.
    table::VyxPtr<TVyxView> view(trdAccs->SelectA(
        QStringLiteral("BANKACCID,FIRMUSE"), QString(),
        [&firmFilter](TVyxView*, TVyxRecord* Row, bool& Accept) { Accept = firmFilter.Match(Row); }));

    const table::TVyxRowValues key{Chosen->GetDataN(QStringLiteral("BANKACCID")), Variant(QStringLiteral("U"))};
    // These are the columns the view was selected with, so matching rows stand together and first
    // to last spans them.
    const QString keyColumns = QStringLiteral("BANKACCID,FIRMUSE");
    const int first = view->Find(key, keyColumns, {table::loNearest});
    if (first < 0) return;
    const int last = view->Find(key, keyColumns, {table::loNearest, table::loLastRow});
    if (last < first) return;

    table::TVyxViewRecords* rows = view->Records();
    AccountList pool;
    for (int i = first; i <= last; ++i) {
      TVyxRecord* row = rows->GetItem(i);
      if (!row->GetIsNullC(link)) {
        const int linked = view->Find(table::TVyxRowValues{row->GetDataC(link)}, QStringLiteral("TRDACCID"));
        // The view holds only the firm's rows, so a link leading outside them is not found and the
        // row itself is used.
        if (linked >= 0) row = rows->GetItem(linked);
      }
      pool.Add(TextOf(row, trdAcc));
      Accounts.Add(TextOf(row, bankAcc));
    }
    // Without the key column only the second pass is skipped; accounts found so far are kept.
    if (!keyColumn) return;
    for (int i = 0, n = rows->Count(); i < n; ++i) {
      TVyxRecord* row = rows->GetItem(i);
      if (!row->GetIsNullC(link) && pool.Contains(TextOf(row, link))) Accounts.Add(TextOf(row, keyColumn));
    }
  });
}

void TBankAccGlobalFilter::ShowLowerLevelBankAccs(bool Show) {
  Rebuild([Show](controls::TCustomVyxLookupCombo*, TVyxRecord* Chosen, AccountList& Accounts) {
    if (!Show) return;
    TVyxTable* bankAccs = Chosen->Table();
    table::TVyxColumn* bankAcc = bankAccs->Columns()->Find(QStringLiteral("BANKACCID"));
    table::TVyxColumn* clearing = bankAccs->Columns()->Find(QStringLiteral("CLEARINGBANKACCID"));
    if (!bankAcc || !clearing) return;
    const QString own = TextOf(Chosen, bankAcc);
    Accounts.Add(own);
    // Rows stand in natural order, so a child may come before its parent: a
    // top-level account, its own clearing account, is scanned twice to reach
    // the level below its children.
    const int scans = own == TextOf(Chosen, clearing) ? 2 : 1;
    TVyxView* rows = bankAccs->DefaultView();
    for (int scan = 0; scan < scans; ++scan) {
      for (int i = 0, n = rows->Records()->Count(); i < n; ++i) {
        TVyxRecord* row = rows->Records()->GetItem(i);
        // Accounts grows during the scan, so a row can match a parent added moments before. With A
        // on top and rows C (under B), then B (under A), the first scan adds B and the second adds
        // C.
        if (!row->GetIsNullC(clearing) && Accounts.Contains(TextOf(row, clearing))) Accounts.Add(TextOf(row, bankAcc));
      }
    }
  });
}

}  // namespace windows
