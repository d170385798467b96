/*
 * Edits the trading limits of one user or one user group: a restriction flag with a transaction
 * rate, and a page of rows for each limit table that can be used. ReloadOwner shows the chosen
 * owner and has SetupTable give the pages a filtered view of the store's rows and a local copy
 * that follows it. An edit changes the copy alone, stops the following and marks the element in
 * fChanges. Applying turns the marked elements into one ordered batch, and TransactionCompleted
 * starts the applied ones afresh while the refused one keeps its edits. While fChanging is above 0
 * the code itself is setting controls and the change handlers stand still.
 */
#include "admin/sma_limits_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <optional>

#include "admin/grid_edit_frame.h"
#include "admin/table_mirror.h"
#include "admin/ustrade_identity.h"
#include "connection/library/jobs.h"
#include "connection/session/facade.h"
#include "controls/edit/lookup_combo.h"
#include "controls/edit/number_edit.h"
#include "controls/tablegrid/table_grid.h"
#include "forms/task_dialog.h"
#include "foundation/rights/access_manager.h"
#include "foundation/settings/engine_settings.h"
#include "foundation/text/message_catalogue.h"
#include "marketdata/description/fields.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/message.h"
#include "marketdata/library/facade_calls.h"
#include "rtl/format.h"
#include "rtl/scope_guard.h"
#include "table/column.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_filter.h"
#include "table/view_storage.h"
#include "transactions/main_window.h"

namespace admin {

namespace {

QString SmaName(const char* Text) { return QString::fromLatin1(Text); }

// Tested against the access manager's user type: a user who is not an administrator and lacks this
// bit gets the dialog in read-only mode.
constexpr uint32_t kSmaManagerBit = 1u << 27;
// A firm with either of these two bits in TYPE is left out of the administrator's firm list; see
// FirmAccepted.
constexpr uint32_t kExcludedFirmTypes = 0x6000;
constexpr int kMaxColumnWidth = 190;
constexpr int kColumnMargin = 6;
constexpr int kUserChangeDelay = 200;
constexpr int kMaxGroupLength = 12;
// Six characters at most, so 999999 is the largest rate that can be typed.
constexpr int kMaxRateLength = 6;

// What the next opening starts from.
struct TRemembered {
  QString Firm, User, Group;
};
// One set of choices for the whole process, shared by successive dialogs. It lives in memory, so a
// restarted program begins with empty values.
TRemembered& Remembered() {
  static TRemembered remembered;
  return remembered;
}

// Looks the key up among the constants, so RegisterTexts must have run first to supply the
// defaults.
QString Text(const char* Key) { return foundation::ConstText(SmaName(Key)); }

// The message texts of the editor with their built-in defaults.
void RegisterTexts() {
  foundation::TConsts& consts = foundation::TConsts::Instance();
  // The two questions hold two places that OwnerQuestion fills in order: the word for the owner's
  // kind, then the owner's name. For a user JSMITH the first reads: Save restriction changes for
  // user "JSMITH"?
  const std::pair<const char*, const char*> texts[] = {
      {"SMALimitAllSecurities", " (all)"},
      {"SMARecordLimitExceeded", "Restriction count limit reached. Cannot add more restrictions."},
      {"SMASaveChangesQuestion", "Save restriction changes for %s \"%s\"?"},
      {"SMARevertChangesQuestion", "Revert restriction changes for %s \"%s\"?"},
      {"SMADeleteAllRecords", "If you deactivate the list, all entries will be deleted. Turn off the list?"},
      {"SMAUserPrompt", "user"},
      {"SMAGroupPrompt", "group"},
  };
  for (const auto& [key, text] : texts) consts.SetValue(SmaName(key), QString::fromUtf8(text));
}

// A null table counts as a table without the column, so the result of StoreTable can be passed on
// unchecked.
bool HasColumn(table::TVyxTable* Table, const char* Name) { return Table && Table->Columns()->Find(SmaName(Name)); }

}  // namespace

// ---- Class operations ----

bool TdlgTransSMALimits::Available(TLimitElem Elem) {
  connection::TIvraManager* facade = connection::TIvraManager::Instance();
  if (!facade) return false;
  const TLimitElemInfo& info = LimitElemInfo(Elem);
  // Both halves are needed: the table gives the rows to show, and the transaction is the way to
  // send them back.
  return facade->FindTable(SmaName(info.Table)) && facade->FindTransaction(SmaName(info.Transaction));
}

// The general transaction is a must, because BuildBatch falls back on it; beyond that one usable
// limit page is enough to make the dialog worth opening.
bool TdlgTransSMALimits::Available() {
  if (!Available(smaGeneral)) return false;
  for (int e = smaOrders; e < kLimitElemCount; ++e)
    if (Available(TLimitElem(e))) return true;
  return false;
}

// Can be called more than once: both registrations first look whether the class name is already
// known.
void TdlgTransSMALimits::Register() {
  RegisterTexts();
  if (!transactions::FindTransactionDialogClass(SmaName(kClassName))) {
    auto descriptor = std::make_unique<transactions::THBDialogClass>(
        SmaName(kClassName),
        [](const transactions::TTransactionDialogArgs& Args) { return std::make_unique<TdlgTransSMALimits>(Args); });
    // One copy: asking again brings up the open one.
    descriptor->SetAllowMultipleCopies(false);
    transactions::RegisterTransactionDialogClass(std::move(descriptor));
  }
  if (!transactions::IsNonModalDialog(SmaName(kClassName))) transactions::RegisterNonModalDialogs({SmaName(kClassName)});
}

// ---- Creation ----

TdlgTransSMALimits::TdlgTransSMALimits(const transactions::TTransactionDialogArgs& Args) : TdlgBaseHB(Args) {
  setObjectName(SmaName("dlgTransSMALimits"));
  SetCaption(SmaName("SMA Limits"));
  SetBorderStyle(forms::TFormBorderStyle::Sizeable);
  // A successful apply leaves the dialog open for more edits. When closing was wanted,
  // TransactionCompleted does it itself through fCloseAfterApply.
  SetCloseOnSuccess(false);
  fAdministrator = transactions::TransactionMainWindow() && transactions::TransactionMainWindow()->IsAdministrator();
  // The manager bit matters just for users who are not administrators; an administrator is never
  // read-only here.
  fReadOnlyMode = !fAdministrator && (foundation::AccessManager().UserType() & kSmaManagerBit) == 0;
  // The controls must exist before MakeViews, which attaches its views to the combos and whose
  // filters read the firm combo and the check box.
  BuildForm();
  MakeViews();
  for (int e = 0; e < kLimitElemCount; ++e) {
    TLimitControls& c = fControls[size_t(e)];
    const TLimitElem elem = TLimitElem(e);
    c.Available = Available(elem);
    // An administrator may edit everything, an SMA manager everything except smaClients, and a
    // read-only user nothing.
    c.ReadOnly = !(fAdministrator || (!fReadOnlyMode && elem != smaClients));
    if (c.Editor) {
      c.Editor->SetMaxRecords(kSMARecordLimit);
      c.Editor->SetMaxRecordsMessage(Text("SMARecordLimitExceeded"));
    }
    if (c.Grid) UpdateCounter(elem);
    if (elem != smaGeneral && c.Available) fLimitNames.push_back(elem);
  }
  // While fDisplayCount is still 0 this builds the list and selects the first page but loads
  // nothing; the loading waits for DisplayParams.
  SetLimitOwner(loUser);
  UpdateControls();
}

TdlgTransSMALimits::~TdlgTransSMALimits() {
  // Loads still under way never come back to a freed dialog: their busy cursor goes now.
  for (; fLoadingCount > 0; --fLoadingCount) QApplication::restoreOverrideCursor();
  // Taken down from the screen inwards: the editor lets go of the grid and the grid of its view,
  // then the copy goes, then the source view the copy was made from. The filter goes last, because
  // the source view's callback holds a plain pointer to it.
  for (TLimitControls& c : fControls) {
    if (c.Editor) c.Editor->SetGrid(nullptr);
    if (c.Grid) c.Grid->SetView(nullptr);
    c.TargetView.reset();
    c.TargetTable.reset();
    c.SourceView.reset();
    c.SourceFilter.reset();
  }
  // The combos are child widgets and outlive the members of this class: Qt deletes them in the
  // base destructor, after the views are gone. They must therefore let go of the views here.
  lcFirm->SetListSource(nullptr);
  lcUser->SetListSource(nullptr);
  lcGroup->SetListSource(nullptr);
}

void TdlgTransSMALimits::BuildForm() {
  auto label = [this](const char* Text) { return new QLabel(SmaName(Text), this); };  // owned by the dialog
  lcFirm = new controls::TVyxLookupCombo(this);  // owned by the dialog
  lcFirm->setObjectName(SmaName("lcFirm"));
  lcFirm->SetKeyField(SmaName("FIRMID"));
  lcFirm->SetListFields(SmaName("FIRMID;FIRMNAME"));
  lcFirm->SetStyle(controls::lcsDropDownList);
  rbUsers = new QRadioButton(SmaName("User:"), this);  // owned by the dialog
  rbUsers->setObjectName(SmaName("rbUsers"));
  rbGroups = new QRadioButton(SmaName("User group:"), this);  // owned by the dialog
  rbGroups->setObjectName(SmaName("rbGroups"));
  lcUser = new controls::TVyxLookupCombo(this);  // owned by the dialog
  lcUser->setObjectName(SmaName("lcUser"));
  lcUser->SetKeyField(SmaName("USERID"));
  lcUser->SetListFields(SmaName("USERID;USERNAME"));
  lcUser->SetStyle(controls::lcsDropDownList);
  lcUser->SetChangeDelay(kUserChangeDelay);
  lcGroup = new controls::TVyxLookupCombo(this);  // owned by the dialog
  lcGroup->setObjectName(SmaName("lcGroup"));
  lcGroup->SetKeyField(SmaName("USERGROUP"));
  lcGroup->SetListFields(SmaName("USERGROUP"));
  lcGroup->SetStyle(controls::lcsDropDownList);
  lcGroup->setMaxLength(kMaxGroupLength);
  OnlySMAUsers = new QCheckBox(SmaName("SMA users"), this);  // owned by the dialog
  OnlySMAUsers->setObjectName(SmaName("OnlySMAUsers"));
  OnlySMAUsers->setChecked(true);
  RestrictionOn = new QCheckBox(SmaName(LimitElemInfo(smaGeneral).OnOffCaption), this);  // owned by the dialog
  RestrictionOn->setObjectName(SmaName("RestrictionOn"));
  lbTransRateLimit = label("Transaction rate limit:");
  neTransRateLimit = new controls::TZarelNumberEdit(this);  // owned by the dialog
  neTransRateLimit->setObjectName(SmaName("neTransRateLimit"));
  neTransRateLimit->SetFormat(controls::nefInteger);
  neTransRateLimit->SetMaxLength(kMaxRateLength);
  lvLimits = new QListWidget(this);  // owned by the dialog
  lvLimits->setObjectName(SmaName("lvLimits"));
  pcLimits = new QStackedWidget(this);  // owned by the dialog
  pcLimits->setObjectName(SmaName("pcLimits"));
  actApply = new QPushButton(SmaName("Apply Changes"), this);  // owned by the dialog
  actApply->setObjectName(SmaName("actApply"));
  actRevert = new QPushButton(SmaName("Revert Changes..."), this);  // owned by the dialog
  actRevert->setObjectName(SmaName("actRevert"));
  fControls[smaGeneral].OnOff = RestrictionOn;
  // Pages are built for unavailable elements as well, since ReloadOwner and UpdateControls use the
  // check box, the editor and the list radios without asking for availability. RebuildLimitList
  // merely keeps such pages out of the list.
  for (int e = smaOrders; e < kLimitElemCount; ++e) BuildPage(TLimitElem(e));

  auto* left = new QGridLayout;  // owned by the main layout below
  int row = 0;
  left->addWidget(label("Firm:"), row++, 0, 1, 2);
  left->addWidget(lcFirm, row++, 0, 1, 2);
  left->addWidget(rbUsers, row, 0);
  left->addWidget(lcUser, row++, 1);
  left->addWidget(rbGroups, row, 0);
  left->addWidget(lcGroup, row++, 1);
  left->addWidget(OnlySMAUsers, row++, 0, 1, 2);
  left->addWidget(RestrictionOn, row++, 0, 1, 2);
  left->addWidget(lbTransRateLimit, row, 0);
  left->addWidget(neTransRateLimit, row++, 1);
  left->addWidget(label("Limits:"), row++, 0, 1, 2);
  left->addWidget(lvLimits, row++, 0, 1, 2);
  auto* body = new QHBoxLayout;  // owned by the main layout below
  body->addLayout(left);
  body->addWidget(pcLimits, 1);
  auto* buttons = new QHBoxLayout;  // owned by the main layout below
  buttons->addStretch(1);
  buttons->addWidget(actApply);
  buttons->addWidget(actRevert);
  buttons->addWidget(Ok());
  buttons->addWidget(Cancel());
  // Saving and closing is reached through CancelClick, whose Yes answer calls OkClick, so the
  // button itself is not shown.
  Ok()->hide();
  Cancel()->setText(SmaName("Cancel"));
  auto* layout = new QVBoxLayout(this);  // owned by the dialog
  layout->addLayout(body, 1);
  layout->addLayout(buttons);
  resize(980, 520);

  // Cancel asks about unapplied changes before the base closes.
  Cancel()->disconnect(this);
  connect(Cancel(), &QPushButton::clicked, this, [this] { CancelClick(); });
  connect(actApply, &QPushButton::clicked, this, [this] { actApplyExecute(); });
  connect(actRevert, &QPushButton::clicked, this, [this] { actRevertExecute(); });
  lcFirm->OnChange = [this](controls::TCustomVyxLookupCombo*) { FirmChanged(); };
  lcUser->OnChange = [this](controls::TCustomVyxLookupCombo*) { OwnerChanged(); };
  lcGroup->OnChange = [this](controls::TCustomVyxLookupCombo*) { OwnerChanged(); };
  // Qt emits clicked for the user's action and not for setChecked, so the setChecked calls inside
  // SetLimitOwner do not lead back here.
  connect(rbUsers, &QRadioButton::clicked, this, [this] { SetLimitOwner(loUser); });
  connect(rbGroups, &QRadioButton::clicked, this, [this] { SetLimitOwner(loGroup); });
  connect(OnlySMAUsers, &QCheckBox::clicked, this, [this] { OnlySMAUsersClick(); });
  connect(RestrictionOn, &QCheckBox::clicked, this, [this] {
    if (fChanging == 0) RecordChange(smaGeneral);
  });
  // textEdited comes from typing and not from text set by code, so filling the edit in ReloadOwner
  // does not count as a change.
  connect(neTransRateLimit, &QLineEdit::textEdited, this, [this] {
    if (fChanging == 0) RecordChange(smaGeneral);
  });
  connect(neTransRateLimit, &QLineEdit::editingFinished, this, [this] {
    // A rate of 0 is no rate: the edit shows it empty.
    if (neTransRateLimit->IsZero()) neTransRateLimit->Clear();
  });
  connect(lvLimits, &QListWidget::currentRowChanged, this, [this](int Row) {
    // The row is -1 when the list is cleared, and fSelecting is set while the code itself moves
    // the selection; in neither case has the user picked a page.
    if (fSelecting || Row < 0 || Row >= int(fLimitNames.size())) return;
    SelectElem(fLimitNames[size_t(Row)]);
  });
}

// Needs pcLimits to exist. The two radio buttons are made for access lists alone; for other
// elements BlackList stays null, which other methods use as the test for a page with radios.
void TdlgTransSMALimits::BuildPage(TLimitElem Elem) {
  TLimitControls& c = fControls[Elem];
  const TLimitElemInfo& info = LimitElemInfo(Elem);
  c.Page = new QWidget(pcLimits);  // owned by the page control
  c.OnOff = new QCheckBox(SmaName(info.OnOffCaption), c.Page);  // owned by the page
  c.OnOff->setObjectName(SmaName("OnOff_") + SmaName(info.Table));
  c.Grid = new controls::TVyxGrid(c.Page);  // owned by the page
  c.Grid->setObjectName(SmaName("Grid_") + SmaName(info.Table));
  c.Editor = new TfrmGridEdit(c.Page);  // owned by the page
  c.Editor->setObjectName(SmaName("frmGridEdit_") + SmaName(info.Table));
  if (Elem == smaOrders) c.Editor->SetNullKeys(true);
  if (Elem == smaHoldings) {
    controls::TNumberEditOptions negative;
    negative.Include(controls::neoNegativeAllowed);
    c.Editor->SetNumberOptionsFor(SmaName("VALPOSITION"), negative);
  }
  auto* layout = new QVBoxLayout(c.Page);  // owned by the page
  layout->addWidget(c.OnOff);
  if (IsAccessList(Elem)) {
    c.BlackList = new QRadioButton(SmaName("Black list"), c.Page);  // owned by the page
    c.WhiteList = new QRadioButton(SmaName("White list"), c.Page);  // owned by the page
    // White is also what ReloadOwner selects for an owner without a list type. Both radios share
    // the page as parent, which makes them exclude each other without affecting other pages.
    c.WhiteList->setChecked(true);
    auto* radios = new QHBoxLayout;  // owned by the page's layout
    radios->addWidget(c.BlackList);
    radios->addWidget(c.WhiteList);
    radios->addStretch(1);
    layout->addLayout(radios);
    for (QRadioButton* radio : {c.BlackList, c.WhiteList})
      connect(radio, &QRadioButton::clicked, this, [this, Elem] {
        if (fChanging == 0) RecordChange(Elem);
      });
  }
  layout->addWidget(c.Grid, 1);
  layout->addWidget(c.Editor);
  pcLimits->addWidget(c.Page);
  connect(c.OnOff, &QCheckBox::clicked, this, [this, Elem] { LimitsOnClick(Elem); });
  c.Grid->OnGetText = [](controls::TCustomVyxGrid*, controls::TVyxGridColumn* Column,
                                   table::TVyxRecord* Row, QString& Shown) {
    if (!Column || !Row || Column->Mapping() != SmaName("SECCODE.TEXT") || !Shown.isEmpty()) return;
    const bool hasCode = !table::AsString(Row, SmaName("SECCODE")).isEmpty();
    Shown = hasCode ? SmaName(" ???") : Text("SMALimitAllSecurities");
  };
  c.Grid->OnFormatCell = [this, Elem](controls::TCustomDrunGrid* Sender, controls::TDrunCanvas& Canvas,
                                      controls::TRect&, controls::TPoint Cell, controls::TZarelDrawStates) {
    // A row stored here and not applied yet is drawn bold.
    table::TVyxRecord* row = static_cast<controls::TCustomVyxGrid*>(Sender)->RecordAt(Cell.Y);
    if (row && fControls[Elem].Changed.count(row->RowID())) {
      QFont font = Canvas.Font();
      font.setBold(true);
      Canvas.SetFont(font);
    }
  };
}

// The filters of these views read the current firm and, for firms and users, the SMA check box.
// Nothing here watches those controls, so code that changes one must call Refresh on the views
// that depend on it. A table the store lacks leaves its view null, which later code tests for.
void TdlgTransSMALimits::MakeViews() {
  if (table::TVyxTable* firms = StoreTable("FIRMS")) {
    fFirms.reset(firms->SelectA(SmaName("FIRMID"), QString(), [this](table::TVyxView*, table::TVyxRecord* Row,
                                                                   bool& Accept) { Accept = FirmAccepted(Row); }));
    lcFirm->SetListSource(fFirms.get());
  }
  if (table::TVyxTable* users = StoreTable("USERS")) {
    fUsers.reset(users->SelectA(SmaName("USERID"), QString(), [this](table::TVyxView*, table::TVyxRecord* Row,
                                                                   bool& Accept) { Accept = UserAccepted(Row); }));
    lcUser->SetListSource(fUsers.get());
  }
  if (table::TVyxTable* groups = StoreTable("USERGROUPS")) {
    fGroups.reset(groups->SelectA(SmaName("USERGROUP"), QString(),
                                  [this](table::TVyxView*, table::TVyxRecord* Row, bool& Accept) {
                                    Accept = table::AsString(Row, SmaName("FIRMID")) == CurrentFirm();
                                  }));
    lcGroup->SetListSource(fGroups.get());
    // The groups table is the one requested here; FIRMS and USERS are used with the rows the store
    // already holds.
    if (Manager()) Manager()->LoadTable(SmaName("USERGROUPS"), nullptr, true, {}, marketdata::tltLoad, 0);
  }
  OnlySMAUsers->setVisible(!fReadOnlyMode);
}

table::TVyxTable* TdlgTransSMALimits::StoreTable(const char* Name) const {
  return Store() ? Store()->Tables()->FindTable(SmaName(Name)) : nullptr;
}

// A user counts as an SMA user once at least one master user is entered. The columns are looked up
// first because a store table may lack them, and a null row is simply no SMA user.
bool TdlgTransSMALimits::IsSMAUser(table::TVyxRecord* Row) const {
  if (!Row) return false;
  for (const char* master : {"MASTERUSER1", "MASTERUSER2"})
    if (HasColumn(Row->Table(), master) && !table::AsString(Row, SmaName(master)).isEmpty()) return true;
  return false;
}

bool TdlgTransSMALimits::FirmAccepted(table::TVyxRecord* Row) {
  const QString firm = table::AsString(Row, SmaName("FIRMID"));
  // Users other than administrators see their own firm and no other, whatever the check box says.
  if (!fAdministrator) return Manager() && firm == Manager()->FirmID();
  // One bit of the mask is enough to hide the firm: a TYPE of 0x2001 gives 0x2000 and is left out,
  // while 0x1001 gives 0 and goes on to the next test.
  if (uint32_t(table::AsInt64(Row, SmaName("TYPE"))) & kExcludedFirmTypes) return false;
  if (!OnlySMAUsers->isChecked() || !fUsers) return true;
  // Searches the whole user table and not the view fUsers, because that view holds just the users
  // of the firm currently chosen and would hide the others' firms. The search runs for each firm
  // tested and stops at the first SMA user found.
  table::TVyxTable* users = fUsers->Table();
  for (int i = 0; i < users->Records()->Count(); ++i) {
    table::TVyxRecord* user = users->Records()->GetRecord(i);
    if (table::AsString(user, SmaName("FIRMID")) == firm && IsSMAUser(user)) return true;
  }
  return false;
}

// Depends on the firm combo, so the firm has to be set before the user view is refreshed.
bool TdlgTransSMALimits::UserAccepted(table::TVyxRecord* Row) {
  if (table::AsString(Row, SmaName("FIRMID")) != CurrentFirm()) return false;
  return !OnlySMAUsers->isChecked() || IsSMAUser(Row);
}

QString TdlgTransSMALimits::CurrentFirm() const { return rtl::VarToStr(lcFirm->Value()).trimmed(); }

// The two combos keep their values side by side; the owner kind decides which one counts.
QString TdlgTransSMALimits::CurrentOwnerID() const {
  return rtl::VarToStr((fLimitOwner == loUser ? lcUser : lcGroup)->Value()).trimmed();
}

TLimitOwnerKey TdlgTransSMALimits::OwnerKey() const {
  return {CurrentFirm(), SmaName(fLimitOwner == loUser ? "U" : "G"), CurrentOwnerID()};
}

// Finds the row by the owner's ID alone, without the firm. Null means that no owner is chosen or
// the store does not have it, and ReloadOwner then shows everything switched off.
table::TVyxRecord* TdlgTransSMALimits::OwnerRecord() const {
  const QString owner = CurrentOwnerID();
  if (owner.isEmpty()) return nullptr;
  table::TVyxTable* table = StoreTable(fLimitOwner == loUser ? "USERS" : "USERGROUPS");
  return table ? table->Records()->Find({rtl::Variant(owner)}) : nullptr;
}

// Groups have no separate name, so their ID is shown. A user's name is used if the profile asks
// for names instead of IDs and the user's row is found; otherwise the ID stands in.
QString TdlgTransSMALimits::OwnerName() const {
  if (fLimitOwner == loGroup) return CurrentOwnerID();
  table::TVyxRecord* row = OwnerRecord();
  foundation::THBSettingsManager* settings = foundation::HBSettings();
  const bool names = settings && settings->Profile() && settings->Profile()->NamesInsteadOfIds;
  return row && names ? table::AsString(row, SmaName("USERNAME")) : CurrentOwnerID();
}

QString TdlgTransSMALimits::OwnerQuestion(const char* Key) const {
  return rtl::Format(Text(Key), Text(fLimitOwner == loUser ? "SMAUserPrompt" : "SMAGroupPrompt"), OwnerName());
}

// ---- Showing the parameters ----

void TdlgTransSMALimits::DisplayParams(table::TVyxParams* Params) {
  // Only the first call does the work. It also leaves the counter at 1 or more, and from then on
  // SetLimitOwner loads data when the owner kind changes.
  if (fDisplayCount++ > 0) return;
  const rtl::ScopeGuard changing([this] { --fChanging; });
  // Holds back the combos' change handlers while firm, user and group are set one after another,
  // so the tables are loaded once, by the ReloadOwner at the end. It is a counter because
  // ReloadOwner raises it again inside; the guard lowers it even when an exception is thrown.
  ++fChanging;
  QString firm = Params ? rtl::VarToStr(Params->Get(SmaName("FIRMID"))).trimmed() : QString();
  QString user = Params ? rtl::VarToStr(Params->Get(SmaName("USERID"))).trimmed() : QString();
  table::TVyxTable* users = StoreTable("USERS");
  if (fAdministrator) {
    // An administrator's call may name just the user; the firm then comes from the user's row, and
    // failing that from the last choice.
    if (firm.isEmpty() && !user.isEmpty() && users)
      if (table::TVyxRecord* row = users->Records()->Find({rtl::Variant(user)}))
        firm = table::AsString(row, SmaName("FIRMID"));
    if (firm.isEmpty()) firm = Remembered().Firm;
  } else if (Manager()) {
    // The firm in Params is ignored here: a user who is not an administrator is tied to the firm
    // of the session.
    firm = Manager()->FirmID();
  }
  // A read-only user sees their own limits, whichever user was asked for.
  if (fReadOnlyMode && Manager())
    user = Manager()->UserID();
  else if (user.isEmpty())
    user = Remembered().User;
  // With the box checked, the filter would drop a user without a master user and the combo could
  // not show them, so the box is cleared before the views are refreshed. A user the store does not
  // know has the same effect. An SMA manager's box stays as it is, and the filter with it.
  if ((fAdministrator || fReadOnlyMode) && OnlySMAUsers->isChecked() && users && !user.isEmpty() &&
      !IsSMAUser(users->Records()->Find({rtl::Variant(user)})))
    OnlySMAUsers->setChecked(false);
  // The order matters: the user and group filters read the firm combo, so the firm is set before
  // those views are refreshed, and the user is set after the refresh has brought the row in.
  if (fFirms) fFirms->Refresh();
  lcFirm->SetKeyValue(firm);
  if (fUsers) fUsers->Refresh();
  if (fGroups) fGroups->Refresh();
  lcUser->SetKeyValue(user);
  // If the wanted user is not in the list and the list has a single entry, that one is taken.
  if (!lcUser->CurrentRow() && fUsers && fUsers->Records()->Count() == 1)
    lcUser->SetKeyValue(fUsers->Records()->GetItem(0)->GetDataN(SmaName("USERID")));
  // A read-only user is shown their own group, taken from the user's row; the others return to the
  // group last chosen.
  if (fReadOnlyMode && users && lcUser->CurrentRow())
    lcGroup->SetKeyValue(table::AsString(lcUser->CurrentRow(), SmaName("USERGROUP")));
  else if (!Remembered().Group.isEmpty())
    lcGroup->SetKeyValue(Remembered().Group);
  // What was shown is the choice the next opening starts from.
  if (!CurrentFirm().isEmpty()) Remembered().Firm = CurrentFirm();
  if (lcUser->CurrentRow()) Remembered().User = rtl::VarToStr(lcUser->Value()).trimmed();
  ReloadOwner();
  UpdateControls();
}

// ---- Owner kind, firm and owner ----

void TdlgTransSMALimits::SetLimitOwner(TLimitOwner Value) {
  fLimitOwner = Value;
  rbUsers->setChecked(Value == loUser);
  rbGroups->setChecked(Value == loGroup);
  // The list is rebuilt first because it depends on the owner kind: a table without the owner
  // columns is offered for users but not for groups. The first page left in the list is then
  // selected.
  RebuildLimitList();
  if (fDisplayCount > 0) ReloadOwner();
  if (!fLimitNames.empty()) SelectElem(fLimitNames.front());
  UpdateControls();
}

void TdlgTransSMALimits::RebuildLimitList() {
  const rtl::ScopeGuard selecting([this, was = fSelecting] { fSelecting = was; });
  // Clearing and filling the list can move its current row; the flag keeps currentRowChanged from
  // selecting a page halfway through. The guard puts back the earlier value.
  fSelecting = true;
  lvLimits->clear();
  std::vector<TLimitElem> listed;
  for (int e = smaOrders; e < kLimitElemCount; ++e) {
    const TLimitElem elem = TLimitElem(e);
    if (!fControls[elem].Available) continue;
    table::TVyxTable* table = StoreTable(LimitElemInfo(elem).Table);
    // A group's limits need the owner's columns.
    if (fLimitOwner == loGroup && !(HasColumn(table, "FIRMID") && HasColumn(table, "SMALIMITSOWNERTYPE"))) continue;
    listed.push_back(elem);
    auto* item = new QListWidgetItem(SmaName(LimitElemInfo(elem).PageCaption), lvLimits);  // owned by the list
    // UpdateControls finds the item again by this number, since elements left out make the list
    // row differ from the enum value.
    item->setData(Qt::UserRole, int(elem));
  }
  // Must stay in step with the list widget: the row handler uses the row number as an index into
  // fLimitNames.
  fLimitNames = listed;
}

QStringList TdlgTransSMALimits::ListedLimits() const {
  QStringList captions;
  for (int i = 0; i < lvLimits->count(); ++i) captions << lvLimits->item(i)->text();
  return captions;
}

// Keeps the page and the list row together. The flag stops setCurrentRow from calling back into
// this method; an element that is not listed still gets its page shown, with the list row left
// alone.
void TdlgTransSMALimits::SelectElem(TLimitElem Elem) {
  const rtl::ScopeGuard selecting([this, was = fSelecting] { fSelecting = was; });
  fSelecting = true;
  pcLimits->setCurrentWidget(fControls[Elem].Page);
  for (size_t i = 0; i < fLimitNames.size(); ++i)
    if (fLimitNames[i] == Elem) lvLimits->setCurrentRow(int(i));
}

TLimitElem TdlgTransSMALimits::CurrentElem() const {
  for (int e = smaOrders; e < kLimitElemCount; ++e)
    if (fControls[size_t(e)].Page == pcLimits->currentWidget()) return TLimitElem(e);
  // No limit page is current, which stands for the general part because that has no page.
  return smaGeneral;
}

void TdlgTransSMALimits::FirmChanged() {
  if (fChanging > 0) return;
  Remembered().Firm = CurrentFirm();
  if (table::TVyxTable* clients = StoreTable("CLIENTCODES"); clients && Manager()) {
    // An administrator's request names the chosen firm, as the client codes of another firm may be
    // needed; other users ask without parameters.
    table::TVyxParams params;
    if (fAdministrator) params.Put(SmaName("FIRMID"), rtl::Variant(CurrentFirm()));
    Manager()->LoadTable(clients->Name(), fAdministrator ? &params : nullptr, true, {}, marketdata::tltLoad, 0);
  }
  // Both filters test the firm, so they are run again before OwnerChanged reads which owner is now
  // selected.
  if (fUsers) fUsers->Refresh();
  if (fGroups) fGroups->Refresh();
  OwnerChanged();
}

void TdlgTransSMALimits::OwnerChanged() {
  if (fChanging > 0) return;
  if (fLimitOwner == loUser)
    Remembered().User = CurrentOwnerID();
  else
    Remembered().Group = CurrentOwnerID();
  // A reload that fails leaves nothing to edit: the dialog closes, asking
  // nothing, and the error passes on.
  rtl::ScopeGuard failed([this] {
    // Read by closeEvent, which then closes without the question about unapplied changes.
    fInitFailed = true;
    SetModalResult(forms::mrCancel);
  });
  ReloadOwner();
  // The reload got through, so the guard's closing of the dialog is called off.
  failed.Cancel();
  UpdateControls();
}

void TdlgTransSMALimits::OnlySMAUsersClick() {
  // The firm list comes first because the filters of the other two views read the firm that is
  // selected in it.
  if (fFirms) fFirms->Refresh();
  if (fUsers) fUsers->Refresh();
  if (fGroups) fGroups->Refresh();
  UpdateControls();
}

// ---- Loading ----

void TdlgTransSMALimits::ReloadOwner() {
  const rtl::ScopeGuard changing([this] { --fChanging; });
  // Keeps the handlers from taking the values shown here for edits by the user.
  ++fChanging;
  table::TVyxRecord* owner = OwnerRecord();
  RestrictionOn->setChecked(owner && table::AsString(owner, SmaName("RESTRICTIONON")) == SmaName("Y"));
  const QString rate = owner ? table::AsString(owner, SmaName("TRATELIMIT")) : QString();
  // No rate and a rate of 0 look the same, an empty edit; GeneralLimitParams sends an empty rate
  // as 0, so the round trip keeps the meaning.
  if (rate.isEmpty() || rate == SmaName("0"))
    neTransRateLimit->Clear();
  else
    neTransRateLimit->SetAsInteger(rate.toLongLong());
  // The access lists stand next to each other in the enum, and this range relies on it. A type of
  // "B" checks the black list and switches the page on, "W" does so with the white list, and an
  // empty type leaves the page off with white preselected.
  for (int e = smaBoards; e <= smaSecBoards; ++e) {
    TLimitControls& c = fControls[size_t(e)];
    const QString type = owner ? table::AsString(owner, SmaName(LimitElemInfo(TLimitElem(e)).TypeField)) : QString();
    (type == SmaName("B") ? c.BlackList : c.WhiteList)->setChecked(true);
    c.OnOff->setChecked(type == SmaName("B") || type == SmaName("W"));
  }
  // Has to follow the loop above: for an access list SetupTable reads the on/off box and the list
  // kind that were just set.
  for (int e = smaOrders; e < kLimitElemCount; ++e) SetupTable(TLimitElem(e), true);
}

// Works in two ways. Afresh throws the local copy away, with its edits, and builds a new one that
// follows the store. Otherwise it merely asks for the table again and leaves the copy as the user
// made it, which is what a refused batch needs.
void TdlgTransSMALimits::SetupTable(TLimitElem Elem, bool Afresh) {
  TLimitControls& c = fControls[Elem];
  if (!c.Available) return;
  table::TVyxTable* table = StoreTable(LimitElemInfo(Elem).Table);
  if (!table) return;
  if (IsAccessList(Elem)) {
    // The box is unchecked below until the load is back, so its state is kept here for TableLoaded
    // to restore. HasAccessList is set on a fresh start alone and records whether the owner had a
    // list before the edits; BuildBatch compares against it.
    c.HasAccessListTmp = c.OnOff->isChecked();
    if (Afresh) c.HasAccessList = c.HasAccessListTmp;
  }
  if (Afresh) {
    // The page stays switched off and locked until TableLoaded has run. With no owner chosen no
    // load is started, and it remains so.
    c.OnOff->setEnabled(false);
    c.OnOff->setChecked(false);
  }
  const TLimitOwnerKey owner = OwnerKey();
  // These parameters serve twice: as the request to the trading system and as the filter that
  // picks the owner's rows from the store table.
  table::TVyxParams params;
  params.Put(SmaName("FIRMID"), rtl::Variant(owner.FirmID));
  params.Put(SmaName("SMALIMITSOWNERTYPE"), rtl::Variant(owner.OwnerType));
  params.Put(SmaName("USERID"), rtl::Variant(owner.OwnerID));
  if (IsAccessList(Elem)) {
    params.Put(SmaName("UACCESSLISTTYPE"), rtl::Variant(SmaName(c.BlackList->isChecked() ? "B" : "W")));
  } else {
    table::TVyxParam* status = params.Put(SmaName("USERLIMITSTATUS"), rtl::Variant(QString(QChar(kStatusDeleted))));
    // Turns the condition round: rows whose status is anything but "D" match, so deleted limits
    // are neither requested nor shown.
    status->SetRelation(table::prNE);
  }
  if (!owner.OwnerID.isEmpty() && Manager()) {
    // Several loads share one busy cursor: the first sets it, and TableLoaded takes it back when
    // the count returns to 0.
    if (fLoadingCount++ == 0) QApplication::setOverrideCursor(Qt::BusyCursor);
    // The answer may arrive after the dialog is gone; the pointer is then null and the callback
    // does nothing.
    QPointer<TdlgTransSMALimits> self(this);
    Manager()->LoadTable(table->Name(), &params, true,
                         [self, Elem](void*, marketdata::TZarelParamedJob* Job) {
                           if (self) self->TableLoaded(Elem, Job && Job->Success());
                         },
                         marketdata::tltReload, 0);
  }
  if (!Afresh) return;
  // The old chain is dismantled from the grid back to the source view before the filter is
  // replaced below, since that view's callback still points to the old filter.
  c.Editor->SetGrid(nullptr);
  c.Grid->SetView(nullptr);
  c.TargetView.reset();
  c.TargetTable.reset();
  c.SourceView.reset();
  c.Changed.clear();
  c.SourceFilter = std::make_unique<table::TParamsFilter>(table);
  c.SourceFilter->Setup(&params);
  // The callback holds this plain pointer, so the filter must outlive the source view.
  table::TParamsFilter* filter = c.SourceFilter.get();
  c.SourceView.reset(table->SelectA(table->PrimaryKey(), QString(),
                                    [filter](table::TVyxView*, table::TVyxRecord* Row, bool& Accept) {
                                      Accept = filter->Match(Row);
                                    }));
  c.TargetTable = std::make_unique<TSynchroVyxTable>(u'$' + table->Name() + u'$', c.SourceView.get(), QString(),
                                                     Store());
  // Set before Run, so that the counter hears of changes from the first one the copy reports.
  c.TargetTable->SetOnChange([this, Elem](TSynchroVyxTable*) { UpdateCounter(Elem); });
  c.TargetTable->Run();
  table::TVyxTable* copy = c.TargetTable->Table();
  c.TargetView.reset(copy->Select(copy->PrimaryKey(), QString()));
  c.Grid->SetView(c.TargetView.get());
  PrepareColumns(Elem);
  // The owner columns are hidden by PrepareColumns and the user cannot fill them in, so a stored
  // row gets the current owner here. Its status becomes active, also when an existing row is
  // edited. Tables without the firm and owner type columns take the user ID alone.
  c.Editor->OnUpsertRow = [this, Elem](controls::TVyxGrid*, table::TVyxRecord* Row) {
    const TLimitOwnerKey key = OwnerKey();
    table::TVyxTable* t = Row->Table();
    if (HasColumn(t, "FIRMID") && HasColumn(t, "SMALIMITSOWNERTYPE")) {
      Row->SetDataN(SmaName("FIRMID"), rtl::Variant(key.FirmID));
      Row->SetDataN(SmaName("SMALIMITSOWNERTYPE"), rtl::Variant(key.OwnerType));
    }
    if (HasColumn(t, "USERID")) Row->SetDataN(SmaName("USERID"), rtl::Variant(key.OwnerID));
    if (HasColumn(t, "USERLIMITSTATUS"))
      Row->SetDataN(SmaName("USERLIMITSTATUS"), rtl::Variant(QString(QChar(kStatusActive))));
  };
  c.Editor->OnBeforeEditRow = [this, Elem](controls::TVyxGrid*, table::TVyxRecord* Row,
                                           TfrmGridEdit::TGridEditAction) {
    fControls[Elem].Changed.insert(Row->RowID());
    // From the first edit on the copy no longer follows the source, so a later update of the store
    // cannot overwrite what the user entered.
    StopFollowing(Elem);
    RecordChange(Elem);
    // The row is stored after this event: the counter follows once it is.
    QMetaObject::invokeMethod(
        this, [self = QPointer<TdlgTransSMALimits>(this), Elem] {
          if (self) self->UpdateCounter(Elem);
        },
        Qt::QueuedConnection);
  };
  // An administrator's lookup tables may hold accounts and client codes of several firms, so these
  // two are narrowed to the chosen firm; other lookups are left as they are.
  if (fAdministrator)
    c.Editor->OnLookupAccept = [this](table::TVyxView* Sender, table::TVyxRecord* Row, bool& Accept) {
      const QString name = Sender->Table()->Name();
      if (name == SmaName("TRDACC") || name == SmaName("CLIENTCODES"))
        Accept = table::AsString(Row, SmaName("FIRMID")) == CurrentFirm();
    };
  // Attached last, when the columns have their options and the handlers are in place.
  c.Editor->SetGrid(c.Grid);
  UpdateCounter(Elem);
}

void TdlgTransSMALimits::PrepareColumns(TLimitElem Elem) {
  TLimitControls& c = fControls[Elem];
  // Holds pointers to columns of the current copy, so it has to be filled again whenever
  // SetupTable makes a new one.
  c.ReadOnlyCols.clear();
  marketdata::TZarelIface* market = Market();
  marketdata::TZarelMessage* transaction =
      market ? market->Transactions()->FindMessage(SmaName(LimitElemInfo(Elem).Transaction)) : nullptr;
  const QFontMetrics metrics(c.Grid->font());
  // The mean width of one character, taken from three sample characters with two pixels to spare;
  // the second 2 makes the division round up. A sample 25 pixels wide gives 29 / 3 = 9.
  const int average = (metrics.horizontalAdvance(SmaName("Wg1")) + 2 + 2) / 3;
  controls::TVyxGridColumns* columns = c.Grid->Columns();
  for (int i = 0; i < columns->Count(); ++i) {
    controls::TVyxGridColumn* column = columns->Items(i);
    const QString mapping = column->Mapping();
    // The owner's columns are the dialog's own; their status texts too.
    for (const char* hidden : {"USERID", "USERLIMITSTATUS.TEXT", "FIRMID", "SMALIMITSOWNERTYPE.TEXT",
                               "USERLIMITSTATUS", "SMALIMITSOWNERTYPE"})
      if (mapping == SmaName(hidden)) {
        controls::TDrunColumnOptions options = column->Options();
        options.Exclude(controls::dcoVisible);
        column->SetOptions(options);
      }
    table::TVyxColumn* bound = column->Binding();
    const int size = bound ? bound->Length() : 0;
    // Room for one character more than the field's length, at least four, up to the maximum. With
    // an average of 9, a length of 12 gives 13 * 9 + 6 = 123, a length of 30 gives 285 and is cut
    // to 190, and a column without a binding gets 42.
    column->SetWidth(std::min(kMaxColumnWidth, std::max(size + 1, 4) * average + kColumnMargin));
    // A text column stands for the field it describes, so the ending is cut off before the field
    // is looked up: "SECCODE.TEXT" is tested as "SECCODE".
    const QString field = mapping.endsWith(SmaName(".TEXT")) ? mapping.chopped(5) : mapping;
    // A column the transaction has no input field for cannot be sent, so it is not editable, and
    // LimitRowParams ignores differences in it. If the transaction itself is not found, this holds
    // for the whole grid.
    if (!transaction || !transaction->Input()->FindField(field)) {
      controls::TDrunColumnOptions options = column->Options();
      options.Include(controls::dcoReadOnly);
      column->SetOptions(options);
      if (bound) c.ReadOnlyCols.push_back(bound);
    }
  }
}

// Runs for a failed load too, because the cursor, the on/off box and the counter must be brought
// back in either case.
void TdlgTransSMALimits::TableLoaded(TLimitElem Elem, bool Success) {
  if (--fLoadingCount == 0) QApplication::restoreOverrideCursor();
  TLimitControls& c = fControls[Elem];
  const rtl::ScopeGuard changing([this] { --fChanging; });
  ++fChanging;
  // Starts at the first row, unless TransactionCompleted has set KeepFocus to leave the focus on
  // the refused row. The request to keep it holds for one load.
  if (Success && !c.KeepFocus && c.Grid->RowCount() > 0)
    c.Grid->MoveFocusTo(controls::TPoint{0, 0}, false, {controls::smClear});
  c.KeepFocus = false;
  if (IsAccessList(Elem)) {
    c.OnOff->setChecked(c.HasAccessListTmp);
  } else if (c.TargetTable) {
    // These limits have no on/off flag of their own: the page counts as on when at least one row
    // of the copy is active. Rows with status "S" alone leave it off.
    bool active = false;
    table::TVyxTable* copy = c.TargetTable->Table();
    for (int i = 0; i < copy->Records()->Count() && !active; ++i)
      active = table::AsString(copy->Records()->GetRecord(i), SmaName("USERLIMITSTATUS")) == QString(QChar(kStatusActive));
    c.OnOff->setChecked(active);
  }
  c.OnOff->setEnabled(!c.ReadOnly);
  UpdateCounter(Elem);
  UpdateControls();
}

// ---- Editing ----

void TdlgTransSMALimits::StopFollowing(TLimitElem Elem) {
  // There is no way back for this copy; following begins again when SetupTable builds a new one.
  if (fControls[Elem].TargetTable) fControls[Elem].TargetTable->Stop();
}

// The common way to mark an element as edited. UpdateControls then locks the choice of firm and
// owner and enables Apply and Revert.
void TdlgTransSMALimits::RecordChange(TLimitElem Elem) {
  fChanges.Include(Elem);
  UpdateCounter(Elem);
  UpdateControls();
}

void TdlgTransSMALimits::UpdateCounter(TLimitElem Elem) {
  TLimitControls& c = fControls[Elem];
  // The general part has a check box but no grid, hence no counter.
  if (!c.Grid || !c.OnOff) return;
  QString caption = c.OnOff->text();
  const QString ending = rtl::Format("/%d)", kSMARecordLimit);
  const qsizetype open = caption.lastIndexOf(u'(');
  // Removes the counter written last time, so that counters do not pile up. With a limit of 500,
  // "Orders (3/500)" is cut to "Orders" and becomes "Orders (4/500)". Other brackets in a caption
  // stay, as they do not end in the limit.
  if (open >= 0 && caption.endsWith(ending)) caption = caption.left(open).trimmed();
  const int rows = c.TargetView ? c.TargetView->Records()->Count() : 0;
  c.OnOff->setText(caption + rtl::Format(" (%d/%d)", rows, kSMARecordLimit));
}

void TdlgTransSMALimits::LimitsOnClick(TLimitElem Elem) {
  TLimitControls& c = fControls[Elem];
  const bool on = c.OnOff->isChecked();
  table::TVyxTable* copy = c.TargetTable ? c.TargetTable->Table() : nullptr;
  // Switching off an access list empties it, so the user is asked if there are entries to lose.
  // Rows of the other limits survive being switched off and need no question.
  if (IsAccessList(Elem) && !on && copy && copy->Records()->Count() > 0) {
    const int answer = forms::TaskMessageDlgFor(this, Text("SMADeleteAllRecords"), forms::mtConfirmation,
                                                {forms::mrYes, forms::mrNo}, 0, forms::mrNo, nullptr, QString());
    if (answer != forms::mrYes) {
      const rtl::ScopeGuard changing([this] { --fChanging; });
      ++fChanging;
      // The click has already cleared the box; the refusal puts it back, and nothing else has been
      // touched yet.
      c.OnOff->setChecked(true);
      return;
    }
    // Before the clearing, so that the source view cannot fill the copy again.
    StopFollowing(Elem);
    copy->Clear();
    c.WhiteList->setChecked(true);
  }
  c.Grid->setEnabled(on);
  c.Editor->setEnabled(on && !c.ReadOnly);
  if (c.BlackList) {
    c.BlackList->setEnabled(on && !c.ReadOnly);
    c.WhiteList->setEnabled(on && !c.ReadOnly);
  }
  if (fChanging > 0) return;
  // For these limits the state is kept in the rows. Without rows there is nothing to send, so the
  // click is no change.
  if (!IsAccessList(Elem) && (!copy || copy->Records()->Count() == 0)) return;
  RecordChange(Elem);
  StopFollowing(Elem);
  if (IsAccessList(Elem) || !copy) return;
  // Switching the page writes the status into each row of the copy: three rows switched off become
  // three rows with "S", and all three are drawn bold until they are applied.
  const QString status(QChar(on ? kStatusActive : kStatusOff));
  for (int i = 0; i < copy->Records()->Count(); ++i) {
    table::TVyxRecord* row = copy->Records()->GetRecord(i);
    row->Edit();
    row->SetDataN(SmaName("USERLIMITSTATUS"), rtl::Variant(status));
    row->Post();
    c.Changed.insert(row->RowID());
  }
}

void TdlgTransSMALimits::UpdateControls() {
  const bool changed = !fChanges.IsEmpty();
  const bool firmChosen = !CurrentFirm().isEmpty();
  const bool ownerChosen = !CurrentOwnerID().isEmpty();
  // Another firm or owner would reload the pages and lose the edits, so these choices are locked
  // until the changes are applied or reverted.
  lcFirm->setEnabled(fAdministrator && !changed);
  OnlySMAUsers->setEnabled(fAdministrator && !changed);
  rbUsers->setEnabled(!changed && firmChosen);
  rbGroups->setEnabled(!changed && firmChosen && (fGroups || fReadOnlyMode));
  lcUser->setEnabled(!changed && firmChosen && !fReadOnlyMode && fLimitOwner == loUser);
  lcGroup->setEnabled(!changed && firmChosen && !fReadOnlyMode && fGroups && fLimitOwner == loGroup);
  const bool general = ownerChosen && !fControls[smaGeneral].ReadOnly;
  RestrictionOn->setEnabled(general);
  lbTransRateLimit->setEnabled(general);
  neTransRateLimit->setEnabled(general);
  lvLimits->setEnabled(ownerChosen);
  pcLimits->setEnabled(ownerChosen);
  for (int e = smaOrders; e < kLimitElemCount; ++e) {
    TLimitControls& c = fControls[size_t(e)];
    const bool on = c.OnOff->isChecked();
    c.Editor->setEnabled(on && !c.ReadOnly);
    if (c.BlackList) {
      c.BlackList->setEnabled(on && !c.ReadOnly);
      c.WhiteList->setEnabled(on && !c.ReadOnly);
    }
    if (QListWidgetItem* item = [&]() -> QListWidgetItem* {
          for (int i = 0; i < lvLimits->count(); ++i)
            if (lvLimits->item(i)->data(Qt::UserRole).toInt() == e) return lvLimits->item(i);
          return nullptr;
        }()) {
      QFont font = item->font();
      // Bold marks a limit that is in force, which takes both the general restriction and the
      // page's own switch.
      font.setBold(RestrictionOn->isChecked() && on);
      item->setFont(font);
    }
  }
  // A second batch cannot be started while one is running.
  actApply->setEnabled(changed && !Executing());
  actRevert->setEnabled(changed && !Executing());
}

// ---- Applying ----

void TdlgTransSMALimits::BuildBatch(QStringList& Names, std::vector<std::unique_ptr<table::TVyxParams>>& Sets) {
  // Names and Sets run side by side: the name at an index is the transaction for the set at that
  // index. The order, general part first and then the enum's, is what TransactionCompleted relies
  // on to tell which elements were applied before a refusal.
  const TLimitOwnerKey owner = OwnerKey();
  auto general = [&] {
    return GeneralLimitParams(owner, RestrictionOn->isChecked(), neTransRateLimit->text());
  };
  if (fChanges.Contains(smaGeneral)) {
    Names << SmaName(LimitElemInfo(smaGeneral).Transaction);
    Sets.push_back(general());
  }
  // Filled below in sending order, so that a refusal can tell the rows already applied from those
  // still waiting.
  for (auto& rows : fBatchRows) rows.clear();
  for (int e = smaOrders; e < kLimitElemCount; ++e) {
    const TLimitElem elem = TLimitElem(e);
    TLimitControls& c = fControls[elem];
    if (!fChanges.Contains(elem) || !c.Available || !c.TargetTable) continue;
    const QString transaction = SmaName(LimitElemInfo(elem).Transaction);
    if (IsAccessList(elem)) {
      // There was no list before and there is none now, so edits made in between cancel out and
      // nothing needs sending.
      if (!c.HasAccessList && !c.OnOff->isChecked()) continue;
      // Switched off sends "D", which removes the list; otherwise the radio button decides between
      // "B" and "W".
      const QChar mode = !c.OnOff->isChecked() ? QChar(u'D') : c.BlackList->isChecked() ? QChar(u'B') : QChar(u'W');
      Names << transaction;
      Sets.push_back(AccessListParams(owner, mode, c.TargetTable->Table()));
      continue;
    }
    for (std::unique_ptr<table::TVyxParams>& set : LimitRowParams(c.TargetTable.get(), c.ReadOnlyCols)) {
      // A set for a deleted row finds no row in the copy and is left out of the row list, though
      // it is still sent.
      if (table::TVyxRecord* row = CopyRowOfParams(c.TargetTable->Table(), set.get()))
        fBatchRows[elem].push_back(row->RowID());
      Names << transaction;
      Sets.push_back(std::move(set));
    }
  }
  // Edits can cancel out, such as a row added and removed again. The general parameters are then
  // sent with their present values, so the batch is not empty and its success still clears
  // fChanges.
  if (Sets.empty()) {
    Names << SmaName(LimitElemInfo(smaGeneral).Transaction);
    Sets.push_back(general());
  }
}

void TdlgTransSMALimits::actApplyExecute() {
  // A user who may only read the limits sends nothing, whatever the controls let through.
  if (fReadOnlyMode || fChanges.IsEmpty() || Executing()) return;
  QStringList names;
  std::vector<std::unique_ptr<table::TVyxParams>> sets;
  BuildBatch(names, sets);
  // MultiExecute is given plain pointers; the sets stay owned by this method and are freed when it
  // returns.
  std::vector<table::TVyxParams*> list;
  for (const auto& set : sets) list.push_back(set.get());
  MultiExecute(names, list, 0, false);
  UpdateControls();
}

void TdlgTransSMALimits::TransactionCompleted(QObject* Sender, connection::TZarelJob* Job) {
  const bool success = Job && Job->Success();
  const auto* paramed = dynamic_cast<const connection::TZarelParamedJob*>(Job);
  const QString failedName = !success && paramed ? paramed->MessageName() : QString();
  std::optional<TLimitElem> failed;
  // The refused element is recognised by its transaction's name, and must also be among the
  // changed ones. On success the name is empty and the loop does not run.
  for (int e = 0; e < kLimitElemCount && !failedName.isEmpty(); ++e)
    if (failedName == SmaName(LimitElemInfo(TLimitElem(e)).Transaction) && fChanges.Contains(TLimitElem(e)))
      failed = TLimitElem(e);
  // A failure no element owns (the session lost, say) applied nothing that
  // could be told apart: every edit stays.
  if (success || failed) {
    const rtl::ScopeGuard changing([this] { --fChanging; });
    ++fChanging;
    // Goes through the elements in the order of the batch. If general, orders and clients were
    // changed and orders is refused, general is cleared as applied, orders keeps its edits, and
    // the loop stops, so clients stays marked. On success the limit pages start afresh, changed or
    // not.
    for (int e = 0; e < kLimitElemCount; ++e) {
      const TLimitElem elem = TLimitElem(e);
      if (failed && elem == *failed) {
        TLimitControls& c = fControls[elem];
        if (elem != smaGeneral) SelectElem(elem);
        // The load started by the next call ends in TableLoaded, which would otherwise move the
        // focus away from the refused row.
        c.KeepFocus = true;
        // Brings the store up to date with the rows that were applied but keeps the copy, so the
        // user can correct the refused row.
        SetupTable(elem, false);
        table::TVyxRecord* row =
            c.TargetTable ? CopyRowOfParams(c.TargetTable->Table(), paramed ? paramed->Params() : nullptr) : nullptr;
        if (row) {
          // The sets before the refused one were applied.
          for (uint32_t id : fBatchRows[elem]) {
            // Rows sent earlier lose their mark: with rows 4, 7 and 9 sent and 7 refused, 4 is no
            // longer bold while 7 and 9 still are.
            if (id == row->RowID()) break;
            c.Changed.erase(id);
          }
          const int index = c.TargetView->IndexOf(row);
          if (index >= 0) c.Grid->MoveFocusTo(controls::TPoint{0, index}, true, {controls::smClear});
        }
        break;
      }
      if (!fChanges.Contains(elem) && !success) continue;
      fChanges.Exclude(elem);
      // There is no copy to rebuild for the general part; its controls already show what was
      // applied.
      if (elem == smaGeneral) continue;
      SetupTable(elem, true);
    }
    if (success) fChanges = {};
  }
  if (success && !fChanges.IsEmpty()) fChanges = {};
  const bool closeAfter = fCloseAfterApply && success;
  // Cleared after a failure as well, so the dialog stays open and a later successful apply does
  // not close it unasked.
  fCloseAfterApply = false;
  TdlgBaseHB::TransactionCompleted(Sender, Job);
  UpdateControls();
  // Comes last, when the base class has dealt with the job and the controls are up to date.
  if (closeAfter) SetModalResult(forms::mrOk);
}

void TdlgTransSMALimits::OkClick() {
  if (fChanges.IsEmpty()) {
    SetModalResult(forms::mrCancel);
    return;
  }
  // The dialog does not close here: it waits for the outcome of the batch, and
  // TransactionCompleted closes it on success.
  fCloseAfterApply = true;
  actApplyExecute();
}

void TdlgTransSMALimits::actRevertExecute() {
  if (forms::TaskMessageDlgFor(this, OwnerQuestion("SMARevertChangesQuestion"), forms::mtConfirmation,
                               {forms::mrYes, forms::mrNo}, 0, forms::mrNo, nullptr, QString()) != forms::mrYes)
    return;
  // Cleared before the reload, which builds the pages anew from the store; UpdateControls then
  // unlocks the choice of owner.
  fChanges = {};
  ReloadOwner();
  UpdateControls();
}

void TdlgTransSMALimits::CancelClick() {
  if (fChanges.IsEmpty()) {
    SetModalResult(forms::mrCancel);
    return;
  }
  switch (forms::TaskMessageDlgFor(this, OwnerQuestion("SMASaveChangesQuestion"), forms::mtConfirmation,
                                   {forms::mrYes, forms::mrNo, forms::mrCancel}, 0, forms::mrYes, nullptr,
                                   QString())) {
    case forms::mrYes:
      // Starts the batch and returns; fChanges stays set until the outcome is known.
      OkClick();
      break;
    case forms::mrNo:
      // With the marks gone, closeEvent finds nothing unapplied and does not ask a second time.
      fChanges = {};
      SetModalResult(forms::mrCancel);
      break;
    default:
      break;
  }
}

void TdlgTransSMALimits::closeEvent(QCloseEvent* Event) {
  // Closing by other means asks as Cancel does, while the session is up.
  if (!fInitFailed && !fChanges.IsEmpty() && Manager() && Manager()->State() == marketdata::mcsConnected) {
    // If changes are still marked afterwards, the user either chose to stay or chose to save and
    // the batch is not confirmed yet; the window stays open in both cases. After No the marks are
    // gone and the closing goes on.
    CancelClick();
    if (!fChanges.IsEmpty()) {
      Event->ignore();
      return;
    }
  }
  TdlgBaseHB::closeEvent(Event);
}

}  // namespace admin
