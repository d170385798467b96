/*
 * Keeps the link between users and their firms and lets a dialog choose a firm and one of its
 * users. A single junction object binds to the store's USERS and FIRMS tables, owns the filtered
 * views it hands out, and picks the best user of a firm. The frame borrows a firm view and a user
 * view from it: choosing a firm narrows the users and selects one, and choosing a user sets the
 * firm, with a flag that stops the two handlers from chasing each other. The junction needs a
 * store before views are requested, and borrowed views go back through its Remove methods after
 * the lookups have dropped them.
 */
#include "elements/member_frames.h"

#include <QCheckBox>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>

#include "controls/edit/lookup_combo.h"
#include "elements/account_rules.h"
#include "elements/firm_frames.h"
#include "elements/frame_helpers.h"
#include "elements/order_option_frames.h"
#include "forms/base_form.h"
#include "forms/task_dialog.h"
#include "foundation/settings/engine_settings.h"
#include "foundation/settings/settings_manager.h"
#include "foundation/text/translator.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "rtl/scope_guard.h"
#include "table/canonical_text.h"
#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "transactions/main_window.h"
#include "transactions/transaction_dialog.h"

namespace elements {

namespace {

// Points at the one living junction without owning it; the constructor sets it and the destructor
// clears it.
TUserFirmJunction* gInstance = nullptr;

struct TMemberText {
  const char* Key;
  const char* Default;
};

// The "%s" takes the firm of the order's user.
constexpr TMemberText kUserFirmMissing{"UserFirmMissing",
                                       "Selected order was introduced by a firm %s with no special user.\r\n"
                                       "Action cancelled."};
// The order of the two marks is fixed by CheckUser: first the order's user, then the one the firm
// should use.
constexpr TMemberText kUserFirmMismatch{"UserFirmMismatch",
                                        "Selected order was introduced by a user %s different from special firm "
                                        "user %s.\r\nContinue operation?"};
constexpr TMemberText kUserFirmMismatchPktEnter{
    "UserFirmMismatchPktEnter",
    "You can't enter the order into the packet from the user specified. Check \"Calculate provision\" options to "
    "calculate provision."};
// Read by the packet loader when a loaded row names another user than the
// firm's special one.
[[maybe_unused]] constexpr TMemberText kUserFirmMismatchPktLoad{
    "UserFirmMismatchPktLoad", "Order entered by a user different from special firm user"};

QString MemberText(const TMemberText& Text) {
  return foundation::Translator().Translate(QStringLiteral("Consts"), QString::fromLatin1(Text.Key),
                                            QString::fromUtf8(Text.Default));
}

// The STATUS value that counts as active; any other text, null included, counts as inactive.
const QString kActiveUser = QStringLiteral("A");

// Empty text still counts as a key here, unlike in IsBlank, so callers that cannot use it test for
// it themselves.
bool HasMemberKey(const rtl::Variant& Key) { return !Key.IsEmpty() && !Key.IsNull(); }

}  // namespace

// ---- TUserFirmJunction ----

TUserFirmJunction::TUserFirmJunction() {
  VYX_ASSERT(gInstance == nullptr, "TUserFirmJunction class instance should be singleton");
  gInstance = this;
}

TUserFirmJunction::~TUserFirmJunction() {
  Release();
  gInstance = nullptr;
}

TUserFirmJunction* TUserFirmJunction::Instance() { return gInstance; }

void TUserFirmJunction::SetStore(table::TVyxStore* Value) {
  if (Value == fStore) return;
  // The old store's views go before the new store is bound. That includes the views handed out by
  // SelectFirms and SelectUsers, so their holders must not use them after a change of store.
  Release();
  fStore = Value;
  if (fStore) Bind();
}

void TUserFirmJunction::Bind() {
  table::TVyxTableList* tables = fStore->Tables();
  tUsers = tables->GetTable(QStringLiteral("USERS"));
  tFirms = tables->GetTable(QStringLiteral("FIRMS"));
  table::TVyxColumnList* users = tUsers->Columns();
  cUserID = users->GetName(QStringLiteral("USERID"));
  cUserName = users->GetName(QStringLiteral("USERNAME"));
  cUserStat = users->GetName(QStringLiteral("STATUS"));
  cUserType = users->GetName(QStringLiteral("USERTYPE"));
  cUserFirmID = users->GetName(QStringLiteral("FIRMID"));
  table::TVyxColumnList* firms = tFirms->Columns();
  cExchange = firms->GetName(QStringLiteral("EXCHANGE"));
  cFirmID = firms->GetName(QStringLiteral("FIRMID"));
  // FIRMNAME and TYPE are looked up with Find and may be missing. A missing name reads as empty
  // text, and a missing type fails any firm mask other than 0.
  cFirmName = firms->Find(QStringLiteral("FIRMNAME"));
  cFirmType = firms->Find(QStringLiteral("TYPE"));
  // The order matters: sorting by firm first puts a firm's users side by side, which
  // FirstUserOfFirm and UserOfFirm rely on. Status is not filtered here, so inactive users are
  // present as well.
  vUsers.reset(tUsers->SelectA(QStringLiteral("FirmID,Status,UserID"), QString(),
                               [this](table::TVyxView*, table::TVyxRecord* Row, bool& Accept) {
                                 Accept = UserTypePasses(Row);
                               }));
  hUsers = std::make_unique<table::TVyxViewHandler>();
  hUsers->SetOnHandle(rtl::MakeDelegate(this, &TUserFirmJunction::UsersEvent));
  hUsers->SetView(vUsers.get());
}

void TUserFirmJunction::Release() {
  // The handler goes first, so that taking the views down sends no event back here. The firm views
  // go before vUsers because their filter searches it.
  hUsers.reset();
  lUsers.clear();
  lFirms.clear();
  vUsers.reset();
  tUsers = tFirms = nullptr;
  cUserID = cUserName = cUserStat = cUserType = cUserFirmID = nullptr;
  cFirmType = cExchange = cFirmID = cFirmName = nullptr;
}

void TUserFirmJunction::UsersEvent(table::TVyxView* Sender, table::PVyxEvent Event) {
  // The firm test asks whether a firm has users of the wanted types.
  switch (Event->Reason) {
    case table::evRecordInsert:
    case table::evRecordDelete:
    case table::evRecordUpdate:
      // A user who appears, goes or changes can give a firm its first wanted user or take its
      // last, so the firm views have to be filtered again.
      RefreshFirmViews();
      break;
    case table::evSourceChange:
    case table::evStatusChange:
      // These events refresh the firms only once the user view reports itself actual.
      if (Sender && Sender->Actual()) RefreshFirmViews();
      break;
    default:
      break;
  }
}

void TUserFirmJunction::RefreshFirmViews() {
  for (const auto& view : lFirms) view->Refresh();
}

bool TUserFirmJunction::UserTypePasses(table::TVyxRecord* Row) const {
  // A mask of 0 means no restriction. Otherwise one common bit is enough: mask 6 accepts type 2
  // and rejects type 1, and a null type is rejected.
  if (fUserMask == 0) return true;
  return !Row->GetIsNullC(cUserType) && (uint32_t(Row->GetDataC(cUserType).ToInt64()) & fUserMask) != 0;
}

void TUserFirmJunction::SetUserTypeMask(uint32_t Value) {
  if (Value == fUserMask) return;
  fUserMask = Value;
  // Without a store the mask is only kept; the view made in Bind reads it later.
  if (vUsers) vUsers->Refresh();
}

void TUserFirmJunction::SetFirmTypeMask(uint32_t Value) {
  if (Value == fFirmMask) return;
  fFirmMask = Value;
  RefreshFirmViews();
}

void TUserFirmJunction::SetExchange(const QString& Value) {
  if (Value == fExchange) return;
  fExchange = Value;
  // An empty exchange lifts the restriction, as FirmPasses skips the test then.
  RefreshFirmViews();
}

void TUserFirmJunction::Assign(const TUserFirmJunction& Source) {
  SetExchange(Source.fExchange);
  SetUserTypeMask(Source.fUserMask);
  SetFirmTypeMask(Source.fFirmMask);
  fPrefUserType.BeginUpdate();
  fPrefUserType.Clear();
  for (int i = 0; i < Source.fPrefUserType.Count(); ++i) {
    const foundation::TMask* mask = Source.fPrefUserType.GetItem(i);
    // The masks are copied by their values, so the two lists share no items.
    fPrefUserType.Add(mask->Flags(), mask->Mode());
  }
  fPrefUserType.EndUpdate();
  // The store comes last, so that the views Bind creates are filtered by the criteria copied above
  // from the start.
  SetStore(Source.fStore);
}

// Looks in the whole USERS table, not in vUsers, so a user whom the type mask hides still leads to
// a firm. The result is empty for an unknown user, and for ReturnName also when the firm's row or
// name is missing.
QString TUserFirmJunction::FirmOfUser(const QString& UserID, bool ReturnName) const {
  if (!tUsers || !tFirms || UserID.isEmpty()) return QString();
  table::TVyxRecord* user = tUsers->Records()->Find({UserID});
  if (!user) return QString();
  const QString firm = RowText(user, cUserFirmID);
  if (!ReturnName) return firm;
  table::TVyxRecord* row = firm.isEmpty() ? nullptr : tFirms->Records()->Find({firm});
  return row ? RowText(row, cFirmName) : QString();
}

int TUserFirmJunction::FirstUserOfFirm(const QString& FirmID) const {
  // vUsers is sorted by firm first: a keyed search lands on one of the
  // firm's rows, which are adjacent; the first of them is a few steps back.
  int at = vUsers ? vUsers->Find({FirmID}) : -1;
  if (at < 0) return -1;
  table::TVyxViewRecords* rows = vUsers->Records();
  // The row found is checked by its text before the walk back starts, so a row of another firm is
  // never taken for a hit.
  if (RowText(rows->GetItem(at), cUserFirmID) != FirmID) return -1;
  while (at > 0 && RowText(rows->GetItem(at - 1), cUserFirmID) == FirmID) --at;
  return at;
}

// Picks one row from First to Last, both included, so the range must hold at least one row. An
// active user beats an inactive one; among equals a preferred type wins, then the smaller id. With
// B2 inactive and B3 and B1 active, B3 replaces B2 and B1 then replaces B3.
table::TVyxRecord* TUserFirmJunction::BestUser(table::TVyxView* Users, int First, int Last) const {
  table::TVyxViewRecords* rows = Users->Records();
  table::TVyxRecord* best = rows->GetItem(First);
  const auto preferred = [this](table::TVyxRecord* Row) {
    return !Row->GetIsNullC(cUserType) && fPrefUserType.Match(Row->GetDataC(cUserType).ToInt64());
  };
  for (int i = First + 1; i <= Last; ++i) {
    table::TVyxRecord* row = rows->GetItem(i);
    const bool rowActive = RowText(row, cUserStat) == kActiveUser;
    const bool bestActive = RowText(best, cUserStat) == kActiveUser;
    if (rowActive != bestActive) {
      if (rowActive) best = row;
      continue;
    }
    // With no preferred types set the ids decide at once.
    if (fPrefUserType.Count() > 0) {
      const bool rowPreferred = preferred(row);
      if (rowPreferred != preferred(best)) {
        if (rowPreferred) best = row;
        continue;
      }
    }
    // Ids are compared as text, so "U10" comes before "U9".
    if (RowText(row, cUserID) < RowText(best, cUserID)) best = row;
  }
  return best;
}

QString TUserFirmJunction::UserOfFirm(const QString& FirmID, bool ReturnName) const {
  const int first = FirstUserOfFirm(FirmID);
  if (first < 0) return QString();
  table::TVyxViewRecords* rows = vUsers->Records();
  // The firm's rows are adjacent, so the range ends at the first row of another firm. When no user
  // of the firm is active, the best inactive one is still returned.
  int last = first;
  while (last + 1 < rows->Count() && RowText(rows->GetItem(last + 1), cUserFirmID) == FirmID) ++last;
  table::TVyxRecord* best = BestUser(vUsers.get(), first, last);
  return RowText(best, ReturnName ? cUserName : cUserID);
}

// Answers UserID itself when that user is active and passes the type mask, else the best user of
// the same firm. The result is empty when the firm has no suitable row, so comparing it with
// UserID tells whether the user may be kept.
QString TUserFirmJunction::GetValidUser(const QString& UserID) const {
  if (!vUsers) return QString();
  const QString firm = FirmOfUser(UserID);
  const int first = FirstUserOfFirm(firm);
  table::TVyxViewRecords* rows = vUsers->Records();
  // A start of -1 ends the loop before it begins.
  for (int i = first; i >= 0 && i < rows->Count() && RowText(rows->GetItem(i), cUserFirmID) == firm; ++i)
    if (RowText(rows->GetItem(i), cUserID) == UserID && RowText(rows->GetItem(i), cUserStat) == kActiveUser)
      return UserID;
  return UserOfFirm(firm);
}

// Returns normally when the operation may go on and throws EAbort when it may not. A firm without
// any user to offer always stops it; a different user is put to the person at the screen as a
// question.
void TUserFirmJunction::CheckUser(const QString& UserID) {
  const QString valid = GetValidUser(UserID);
  if (valid.isEmpty()) {
    forms::TaskMessageDlg(rtl::Format(MemberText(kUserFirmMissing), FirmOfUser(UserID)), forms::mtWarning,
                          {forms::mrClose}, 0, forms::mrClose, nullptr, QString());
    // The message has been shown already, so the exception carries no text.
    throw rtl::EAbort(QString());
  }
  // Once the question has been switched off, a mismatch passes without asking.
  if (valid == UserID || DontAskUserMismatch) return;
  bool dontAsk = false;
  const int answer = forms::TaskMessageDlg(rtl::Format(MemberText(kUserFirmMismatch), UserID, valid),
                                           forms::mtConfirmation, {forms::mrYes, forms::mrAbort}, 0, forms::mrYes,
                                           &dontAsk, QString());
  if (dontAsk) DontAskUserMismatch = true;
  if (answer != forms::mrYes) throw rtl::EAbort(QString());
}

// A firm is listed only if it passes each test in turn: the profile's firm filter, users of the
// wanted types, the firm type and the exchange. A criterion that is not set is skipped.
bool TUserFirmJunction::FirmPasses(table::TVyxRecord* Row) const {
  // The profile is read only when the settings hook is set; without it the firm filter does not
  // apply.
  if (foundation::OnGetSettings) {
    const foundation::TEnabledStringList& filter = foundation::HBSettings()->Profile()->FirmFilterList();
    if (filter.Enabled() && filter.IndexOf(RowText(Row, cFirmID)) < 0) return false;
  }
  // vUsers holds only users who pass the type mask, so finding one row of the firm answers the
  // question. This is why changes in that view have to reach the firm views.
  if (fUserMask != 0 && FirstUserOfFirm(RowText(Row, cFirmID)) < 0) return false;
  if (fFirmMask != 0 && !(cFirmType && !Row->GetIsNullC(cFirmType) &&
                          (uint32_t(Row->GetDataC(cFirmType).ToInt64()) & fFirmMask) != 0))
    return false;
  if (!fExchange.isEmpty() && RowText(Row, cExchange) != fExchange) return false;
  return true;
}

table::TVyxView* TUserFirmJunction::SelectFirms(const QString& Order, const table::TVyxAcceptRecordProc& Accept) {
  VYX_ASSERT(tFirms != nullptr, "TUserFirmJunction has no store");
  const QString order = Order.isEmpty() ? ProfileFirmListLayout(tFirms).Order : Order;
  // Accept is captured by copy because the view calls the filter again on later refreshes, long
  // after this call has returned. It is asked only about rows that FirmPasses has let through.
  table::TVyxView* view = tFirms->SelectA(order, QString(),
                                          [this, Accept](table::TVyxView* Sender, table::TVyxRecord* Row, bool& Ok) {
                                            Ok = FirmPasses(Row);
                                            if (Ok && Accept) Accept(Sender, Row, Ok);
                                          });
  // The junction owns the view; the caller gets a plain pointer and gives it back through
  // RemoveFirms.
  lFirms.emplace_back(view);
  return view;
}

void TUserFirmJunction::RemoveFirms(table::TVyxView*& View) {
  // Erasing the entry destroys the view, so a lookup showing it must have been detached. A view
  // not on the list is left alone, but the caller's pointer is cleared all the same.
  const auto at = std::find_if(lFirms.begin(), lFirms.end(), [View](const auto& Kept) { return Kept.get() == View; });
  if (at != lFirms.end()) lFirms.erase(at);
  View = nullptr;
}

table::TVyxView* TUserFirmJunction::SelectUsers(const QString& FirmID, const QString& Order) {
  VYX_ASSERT(tUsers != nullptr, "TUserFirmJunction has no store");
  // The criteria live on the heap so that their address stays the same when the owning pointer
  // moves into the map. The filter keeps that address, and UpdateUsers can change the firm without
  // selecting a new view.
  auto criteria = std::make_unique<TUserCriteria>(TUserCriteria{FirmID});
  TUserCriteria* filter = criteria.get();
  table::VyxPtr<table::TVyxView> view(
      tUsers->SelectA(Order, QString(), [this, filter](table::TVyxView*, table::TVyxRecord* Row, bool& Accept) {
        // Unlike vUsers this lists active users only. An empty firm id stands for all firms.
        Accept = RowText(Row, cUserStat) == kActiveUser &&
                 (filter->FirmID.isEmpty() || RowText(Row, cUserFirmID) == filter->FirmID) && UserTypePasses(Row);
      }));
  // Taken before the move below, which leaves view empty.
  table::TVyxView* result = view.get();
  lUsers.emplace(result, std::make_pair(std::move(view), std::move(criteria)));
  return result;
}

void TUserFirmJunction::RemoveUsers(table::TVyxView*& View) {
  lUsers.erase(View);
  View = nullptr;
}

void TUserFirmJunction::UpdateUsers(table::TVyxView* View, const QString& FirmID) {
  const auto at = lUsers.find(View);
  if (at == lUsers.end()) return;
  // Changing the firm in place and refreshing keeps the same view, so a lookup that shows it need
  // not be given a new source.
  at->second.second->FirmID = FirmID;
  View->Refresh();
}

// ---- TfrmTransElemMember ----

bool TfrmTransElemMember::AllowMemberRepeating = false;

QString FitUserText(const QString& Name, const QString& Key, int Width,
                    const std::function<int(const QString&)>& Measure) {
  QString name = Name;
  QString text = rtl::Format(QStringLiteral("%s (%s)"), name, Key);
  // Shortens the name alone, never the key, and gives up when fewer than two characters are left,
  // even if the text is still too wide. Counting one unit per character with Width 12, "Alpha B.
  // (U1)" is 13 wide and ends as "Alph... (U1)".
  while (name.size() >= 2 && Measure(text) > Width) {
    name.chop(1);
    while (!name.isEmpty() && (name.back() == u' ' || name.back() == u'.')) name.chop(1);
    text = rtl::Format(QStringLiteral("%s... (%s)"), name, Key);
  }
  return text;
}

TfrmTransElemMember::TfrmTransElemMember(QWidget* Parent)
    : TfrmBaseTransElem(Parent),
      fParamName(QStringLiteral("USERFIRMID")),
      fNoCpFirmText(QStringLiteral("Perhaps, the corresponding firm has no special user that can accept negdeals.")),
      fNoCpFirmMain(QStringLiteral("Negdeal can not be accepted")) {
  setObjectName(QStringLiteral("frmTransElemMember"));
  resize(320, 51);
  Member = AddFrameLabel(this, "Member", QStringLiteral("Member:"), {0, 3, 110, 16});
  lcFirm = AddFrameLookup(this, "lcFirm", QStringLiteral("FirmId"), QStringLiteral("FirmName;FirmId"),
                          controls::lcsDropDownList, 0, {114, 0, 206, 21});
  Member->setBuddy(lcFirm);
  lcFirm->SetAutoDropDown(false);
  // Changes are reported with a delay, which is why FinalizeControls has to guard against one that
  // arrives late.
  lcFirm->SetChangeDelay(250);
  lcFirm->SetSortable(true);
  lcFirm->OnChange = [this](controls::TCustomVyxLookupCombo*) { lcFirmChange(); };
  User = AddFrameLabel(this, "User", QStringLiteral("User:"), {0, 30, 110, 16});
  // A plain label has no click signal, so the mouse release is caught in eventFilter.
  User->installEventFilter(this);
  txUser = AddFrameLabel(this, "txUser", QString(), {114, 30, 206, 16});
  lcUser = AddFrameLookup(this, "lcUser", QStringLiteral("UserId"), QStringLiteral("UserName;UserId"),
                          controls::lcsDropDownList, 0, {114, 27, 206, 21});
  User->setBuddy(lcUser);
  // The lookup shares its place with txUser and stays hidden until UserClick shows it.
  lcUser->hide();
  lcUser->OnChange = [this](controls::TCustomVyxLookupCombo*) { lcUserChange(); };
}

TfrmTransElemMember::~TfrmTransElemMember() {
  // The lookups drop the views before the junction destroys them.
  lcFirm->SetListSource(nullptr);
  lcUser->SetListSource(nullptr);
  // The junction may be gone already at the program's end.
  if (fBrokerJoin && fBrokerJoin == TUserFirmJunction::Instance()) {
    // After FinalizeControls both pointers are null, so nothing is given back twice.
    if (fUsers) fBrokerJoin->RemoveUsers(fUsers);
    if (fFirms) fBrokerJoin->RemoveFirms(fFirms);
  }
}

bool TfrmTransElemMember::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == User && Event->type() == QEvent::MouseButtonRelease) UserClick();
  return TfrmBaseTransElem::eventFilter(Watched, Event);
}

void TfrmTransElemMember::InitializeColors() {
  TfrmBaseTransElem::InitializeColors();
  QPalette palette = txUser->palette();
  palette.setColor(QPalette::WindowText, QColor::fromRgba(transactions::InfoLabelColor()));
  txUser->setPalette(palette);
}

void TfrmTransElemMember::InitializeControls() {
  // Lifts the block FinalizeControls left, so a frame that is initialized again reacts to changes.
  fFinalizing = false;
  transactions::ITransactionMainWindow* main = transactions::TransactionMainWindow();
  // Only administrators choose a member. For others the frame is hidden, and the methods below
  // test isHidden so that it neither builds lists nor writes parameters.
  if (!isHidden() && main && !main->IsAdministrator()) HideAndAdjustRest();
  lcFirm->SetAutoDropDown(false);
  lcUser->SetAutoDropDown(false);
  txUser->clear();
  TfrmBaseTransElem::InitializeControls();
  transactions::TdlgBaseHB* dialog = Dialog();
  if (!isHidden()) {
    // Validate needs the provision option, and only in packet mode.
    if (dialog->Mode() == transactions::dmPacket) dialog->FindFrame(fCalcProvisionFrame);
    fBrokerJoin = TUserFirmJunction::Instance();
    BuildFirmList();
    BuildUserList();
  }
  // In the other modes the firm is shown but cannot be changed.
  lcFirm->setEnabled(dialog->Mode() == transactions::dmEnter || dialog->Mode() == transactions::dmPacket);
  Member->setEnabled(lcFirm->isEnabled());
}

void TfrmTransElemMember::BuildFirmList() {
  if (!fBrokerJoin || !fBrokerJoin->Store()) return;
  table::TVyxTable* firms = fBrokerJoin->Store()->Tables()->FindTable(QStringLiteral("FIRMS"));
  const TFirmListLayout layout = ProfileFirmListLayout(firms);
  table::TVyxView* previous = fFirms;
  fFirms = fBrokerJoin->SelectFirms(layout.Order, FirmAccept);
  // The new view is attached before the previous one is given back, so the lookup never points at
  // a destroyed list.
  lcFirm->SetListSource(fFirms);
  lcFirm->SetListFields(layout.Fields);
  lcFirm->SetDropDownCount(DropDownCount(ViewCount(fFirms)));
  if (previous) fBrokerJoin->RemoveFirms(previous);
}

void TfrmTransElemMember::BuildUserList() {
  // The user view is made once and narrowed through UpdateUsers later, whereas the firm list is
  // built anew at each settings change.
  if (!fBrokerJoin || !fBrokerJoin->Store() || fUsers) return;
  fUsers = fBrokerJoin->SelectUsers(QString(), QStringLiteral("USERNAME"));
  lcUser->SetListSource(fUsers);
  lcUser->SetDropDownCount(DropDownCount(ViewCount(fUsers)));
}

QString TfrmTransElemMember::ChosenUser() const {
  const rtl::Variant key = lcUser->KeyValue();
  return HasMemberKey(key) ? key.ToString() : QString();
}

void TfrmTransElemMember::DisplayParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::DisplayParams(Params);
  if (isHidden() || !fBrokerJoin) return;
  transactions::ITransactionMainWindow* main = transactions::TransactionMainWindow();
  const table::TVyxParam* filter = main ? main->MainFirmFilter() : nullptr;
  const bool filterSet = filter && filter->Enabled() && !filter->Value().IsNull() && !filter->Value().IsEmpty();
  if (!Params || !Params->Find(fParamName)) {
    // Without a parameter a sole user is chosen together with its firm; otherwise the main
    // window's firm filter, if set, supplies the firm alone.
    if (ViewCount(fUsers) == 1) {
      const QString only = RowText(fUsers->Records()->GetItem(0), QStringLiteral("USERID"));
      lcUser->SetKeyValue(only);
      lcFirm->SetKeyValue(fBrokerJoin->FirmOfUser(only));
    } else if (filterSet) {
      lcFirm->SetKeyValue(filter->Value());
    }
  } else {
    const QString user = Params->Get(fParamName).ToString();
    // The parameter names only the user, so the firm is derived from it.
    const QString firm = fBrokerJoin->FirmOfUser(user);
    // A repeated transaction keeps its member only where the main window's
    // firm filter still names it, or while a batch asks for it.
    if (!Dialog()->Repeating() || AllowMemberRepeating ||
        (filterSet && table::SafeVarSameValue(filter->Value(), rtl::Variant(firm)))) {
      // The firm goes first because its change handler may pick a user by itself; the user named
      // by the parameter is set after it. A user the view does not list, an inactive one for
      // example, is not set.
      lcFirm->SetKeyValue(firm);
      if (ViewHoldsKey(fUsers, fUsers ? fUsers->Table()->Columns()->Find(QStringLiteral("USERID")) : nullptr, user))
        lcUser->SetKeyValue(user);
    } else {
      lcFirm->SetKeyValue(rtl::Variant::Null());
      lcUser->SetKeyValue(rtl::Variant::Null());
    }
  }
  UpdateUserText();
}

void TfrmTransElemMember::SetUserLink(bool Link) {
  fUserIsLink = Link;
  QFont font = User->font();
  font.setUnderline(Link);
  User->setFont(font);
  QPalette palette = User->palette();
  palette.setColor(QPalette::WindowText, Link ? QColor(0x00, 0x00, 0x80) : QColor(Qt::black));
  User->setPalette(palette);
  if (Link)
    User->setCursor(Qt::PointingHandCursor);
  else
    User->unsetCursor();
}

void TfrmTransElemMember::lcFirmChange() {
  if (isHidden() || fFinalizing) return;
  const rtl::Variant key = lcFirm->KeyValue();
  if (HasMemberKey(key) && !key.ToString().isEmpty()) {
    // The users are narrowed even when the change came from lcUserChange, so the list matches the
    // firm in both directions.
    if (fBrokerJoin && fUsers) fBrokerJoin->UpdateUsers(fUsers, key.ToString());
    if (!ChangeHandler) {
      ChangeHandler = true;
      // The guard clears the flag on every way out, an exception included; a flag left set would
      // stop the two lookups from following each other.
      const rtl::ScopeGuard done([this] { ChangeHandler = false; });
      lcUser->hide();
      const int count = ViewCount(fUsers);
      if (count == 0)
        lcUser->SetKeyValue(rtl::Variant::Null());
      else
        lcUser->SetKeyValue(RowText(fBrokerJoin->BestUser(fUsers, 0, count - 1), QStringLiteral("USERID")));
      // The label becomes a link only if there is another user to choose.
      SetUserLink(count > 1);
    }
    UpdateUserText();
  } else {
    lcUser->hide();
    lcUser->SetKeyValue(rtl::Variant::Null());
    // An empty firm id brings back the active users of all firms, so one can be chosen without a
    // firm.
    if (fBrokerJoin && fUsers) fBrokerJoin->UpdateUsers(fUsers, QString());
    txUser->clear();
    SetUserLink(false);
  }
  lcUser->SetDropDownCount(DropDownCount(ViewCount(fUsers)));
  if (transactions::TdlgBaseTransaction* dialog = FindDialog()) dialog->FrameChanged(this, lcFirm);
}

void TfrmTransElemMember::lcUserChange() {
  if (isHidden() || fFinalizing) return;
  // The flag is set when lcFirmChange chose the user. Setting the firm again is skipped then, but
  // the dialog is still told.
  if (!ChangeHandler) {
    ChangeHandler = true;
    const rtl::ScopeGuard done([this] { ChangeHandler = false; });
    const QString user = ChosenUser();
    // A cleared user leaves the firm as it is and is not reported.
    if (user.isEmpty()) return;
    if (fBrokerJoin) lcFirm->SetKeyValue(fBrokerJoin->FirmOfUser(user));
  }
  if (transactions::TdlgBaseTransaction* dialog = FindDialog()) dialog->FrameChanged(this, lcUser);
}

void TfrmTransElemMember::UserClick() {
  // With one user or none there is nothing to choose, so the click does nothing.
  if (ViewCount(fUsers) <= 1) return;
  SetUserLink(false);
  lcUser->show();
  lcUser->setFocus();
}

void TfrmTransElemMember::UpdateUserText() {
  table::TVyxRecord* row = lcUser->CurrentRow();
  if (!row) {
    txUser->clear();
    return;
  }
  const QFontMetrics metrics(font());
  // The width of lcFirm is the limit because the user's text stands in the same column.
  txUser->setText(FitUserText(RowText(row, QStringLiteral("USERNAME")), ChosenUser(), lcFirm->width(),
                              [&metrics](const QString& Text) { return metrics.horizontalAdvance(Text); }));
}

void TfrmTransElemMember::GatherParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::GatherParams(Params);
  if (isHidden()) return;
  const rtl::Variant key = lcUser->KeyValue();
  // Just the user is written; DisplayParams finds the firm from it again.
  if (HasMemberKey(key)) Params->Put(fParamName, key);
}

bool TfrmTransElemMember::InputAccepted() {
  const bool accepted = TfrmBaseTransElem::InputAccepted();
  if (isHidden()) return accepted;
  // Both the firm and the user are required, but a hidden frame asks for neither.
  return accepted && !IsBlank(lcFirm->KeyValue()) && !ChosenUser().isEmpty();
}

// In packet mode without provision calculation the user must be the one GetValidUser would keep.
// If the firm would answer with another user, a warning is shown and the entry is refused. When
// the provision frame was not found, this test does not apply.
bool TfrmTransElemMember::Validate(table::TVyxParams* Params) {
  if (!TfrmBaseTransElem::Validate(Params)) return false;
  if (isHidden() || Dialog()->Mode() != transactions::dmPacket || !fCalcProvisionFrame ||
      fCalcProvisionFrame->CalcProvision->isChecked() || !fBrokerJoin)
    return true;
  const QString user = ChosenUser();
  if (user == fBrokerJoin->GetValidUser(user)) return true;
  forms::TaskMessageDlg(MemberText(kUserFirmMismatchPktEnter), forms::mtWarning, {forms::mrClose}, 0,
                        forms::mrClose, nullptr, QString());
  return false;
}

bool TfrmTransElemMember::CanShow() {
  if (isHidden() || Dialog()->Mode() != transactions::dmAccept) return true;
  // Accepting a deal needs a firm already filled in; without one the message is shown and the
  // dialog does not open.
  if (!lcFirm->Value().ToString().isEmpty()) return true;
  forms::TaskMessageDlg(fNoCpFirmMain, forms::mtInformation, {forms::mrClose}, 0, forms::mrClose, nullptr,
                        fNoCpFirmText);
  return false;
}

void TfrmTransElemMember::SettingsChanged() {
  TfrmBaseTransElem::SettingsChanged();
  // The profile decides the order and fields of the firm list, so both are read again.
  if (!isHidden()) BuildFirmList();
}

void TfrmTransElemMember::FinalizeControls() {
  // Releasing the lists empties the lookups, and a change they still hold
  // back fires after the dialog closed: neither reaches the dialog.
  fFinalizing = true;
  TfrmBaseTransElem::FinalizeControls();
  if (isHidden() || !fBrokerJoin) return;
  lcUser->SetListSource(nullptr);
  // This also clears fUsers, which lets BuildUserList make a new view if the frame is initialized
  // again.
  if (fUsers) fBrokerJoin->RemoveUsers(fUsers);
  lcFirm->SetListSource(nullptr);
  if (fFirms) fBrokerJoin->RemoveFirms(fFirms);
}

}  // namespace elements
