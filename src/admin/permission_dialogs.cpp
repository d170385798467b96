/*
 * Implements two transaction dialogs that show sets of flags as check boxes and send them back as
 * parameters. In both, DisplayParams turns a number into ticks and GatherParams turns the ticks
 * into the value to send. The permission dialog first has to learn whether it serves a firm or a
 * user, then the length of the PERMISSION field, and only then shapes its list; choosing another
 * key in its frame reloads the ticks from the permission tables. Registration makes both available
 * by class name.
 */
#include "admin/permission_dialogs.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "connection/library/library_consts.h"
#include "connection/session/facade.h"
#include "elements/firm_account_frames.h"
#include "elements/firm_frames.h"
#include "elements/frame_helpers.h"
#include "foundation/application/base_utils.h"
#include "marketdata/description/fields.h"
#include "marketdata/description/message.h"
#include "rtl/format.h"
#include "table/params.h"
#include "table/record.h"
#include "table/view_storage.h"
#include "table/table.h"
#include "table/table_column_list.h"

namespace admin {

namespace {

QString PermLatin(const char* Text) { return QString::fromLatin1(Text); }

// The row has no owner until the caller adds it to its main layout. The two buttons come from the
// base dialog and are only placed here.
QHBoxLayout* ButtonRow(transactions::TdlgBaseTransaction* Dialog) {
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Dialog->Ok());
  buttons->addWidget(Dialog->Cancel());
  return buttons;
}

// Shared by the list's fixed height, the column count and the grid size, which have to agree for
// the columns to fill evenly.
constexpr int kPermsPerColumn = 8;
constexpr int kPermsItemHeight = 18;

// Rounds up: 16 items give 23 / 8 = 2 columns, 17 give 24 / 8 = 3.
int PermsColumns(int Length) { return (Length + kPermsPerColumn - 1) / kPermsPerColumn; }

}  // namespace

// Sixteen digits with the lowest bit last: Buy is the final character, Sell the one before it and
// WaPrice the third from the end. Buy and Sell together give thirteen zeros followed by 011.
QString OrderTypeText(bool Buy, bool Sell, bool WaPrice) {
  QString text(13, u'0');
  for (bool on : {WaPrice, Sell, Buy}) text += on ? u'1' : u'0';
  return text;
}

// ---- TdlgTrdAccOrderType ----

TdlgTrdAccOrderType::TdlgTrdAccOrderType(const transactions::TTransactionDialogArgs& Args) : TdlgBaseHB(Args) {
  setObjectName(PermLatin("dlgTrdAccOrderType"));
  SetCaption(PermLatin("Trading Account Order Types"));
  frmTrdAcc = new elements::TfrmTransElemFirmTrdAcc(this);  // owned by the dialog
  OrderType = new QGroupBox(PermLatin(" Allowed Operations "), this);  // owned by the dialog
  OrderType->setObjectName(PermLatin("OrderType"));
  Buy = new QCheckBox(PermLatin("Buy"), OrderType);  // owned by the box
  Buy->setObjectName(PermLatin("Buy"));
  Sell = new QCheckBox(PermLatin("Sell"), OrderType);  // owned by the box
  Sell->setObjectName(PermLatin("Sell"));
  WaPrice = new QCheckBox(PermLatin("Weighted average price"), OrderType);  // owned by the box
  WaPrice->setObjectName(PermLatin("WaPrice"));
  auto* boxLayout = new QVBoxLayout(OrderType);  // owned by the box
  for (QCheckBox* box : {Buy, Sell, WaPrice}) boxLayout->addWidget(box);
  // Takes the frame's own size as its minimum, so the layout cannot squeeze it.
  frmTrdAcc->setMinimumSize(frmTrdAcc->size());
  auto* layout = new QVBoxLayout(this);  // owned by the dialog
  layout->addWidget(frmTrdAcc);
  layout->addWidget(OrderType);
  layout->addStretch();
  layout->addLayout(ButtonRow(this));
}

void TdlgTrdAccOrderType::FormCreate() {
  TdlgBaseHB::FormCreate();
  // Keeps the dialog open after a successful transaction.
  SetCloseOnSuccess(false);
}

void TdlgTrdAccOrderType::DisplayParams(table::TVyxParams* Params) {
  TdlgBaseHB::DisplayParams(Params);
  const rtl::Variant value = Params ? Params->Get(PermLatin("ORDERTYPE")) : rtl::Variant();
  // A missing value leaves the boxes as they stand instead of clearing them.
  if (elements::IsBlank(value)) return;
  // Read as a number with Buy as 1, Sell as 2 and WaPrice as 4, so 3 ticks the first two boxes and
  // 4 only the last.
  const int64_t bits = value.ToInt64();
  Buy->setChecked(bits & 1);
  Sell->setChecked(bits & 2);
  WaPrice->setChecked(bits & 4);
}

void TdlgTrdAccOrderType::GatherParams(table::TVyxParams* Params) {
  TdlgBaseHB::GatherParams(Params);
  Params->Put(PermLatin("ORDERTYPE"), OrderTypeText(Buy->isChecked(), Sell->isChecked(), WaPrice->isChecked()));
}

// ---- TdlgFirmUserPerms ----

const QStringList& PermissionCaptions() {
  // A caption's position is its bit number in the permission mask, so reordering or inserting one
  // changes the meaning of the bits. There are 17, numbered 0 to 16.
  static const QStringList captions = {
      PermLatin("View prices"),      PermLatin("View orderbook"), PermLatin("Trade"),       PermLatin("View firm"),      PermLatin("Operate"),
      PermLatin("Market maker"),     PermLatin("Report"),         PermLatin("Relation"),    PermLatin("DIZIVUD"),        PermLatin("Price stabilizer"),
      PermLatin("Reserved 10"),      PermLatin("Reserved 11"),    PermLatin("Reserved 12"), PermLatin("Reserved 13"),    PermLatin("Specialist buy"),
      PermLatin("Specialist sell"),  PermLatin("External liquidity")};
  return captions;
}

TdlgFirmUserPerms::TdlgFirmUserPerms(const transactions::TTransactionDialogArgs& Args) : TdlgBaseHB(Args) {
  setObjectName(PermLatin("dlgFirmUserPerms"));
  // Only a starting caption; DisplayParams chooses again once the frame can tell firm from user.
  SetCaption(foundation::HintPart(PermLatin("Change Firm Permissions|Change User Permissions"), false));
  frmSec = new elements::TfrmTransElemIdMBISec(this);  // owned by the dialog
  frmSec->setMinimumSize(frmSec->size());
  Perms = new QGroupBox(PermLatin(" Permissions "), this);  // owned by the dialog
  Perms->setObjectName(PermLatin("Perms"));
  clbPerms = new QListWidget(Perms);  // owned by the box
  clbPerms->setObjectName(PermLatin("clbPerms"));
  // Eight rows a column, the columns side by side.
  clbPerms->setFlow(QListView::TopToBottom);
  clbPerms->setWrapping(true);
  clbPerms->setResizeMode(QListView::Adjust);
  // Eight rows of 18 pixels make 144, plus the frame on both sides and 4 spare. The fixed height
  // is what makes the wrapping list begin a new column after eight items.
  clbPerms->setFixedHeight(kPermsPerColumn * kPermsItemHeight + 2 * clbPerms->frameWidth() + 4);
  clbPerms->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  for (const QString& caption : PermissionCaptions()) {
    auto* item = new QListWidgetItem(caption, clbPerms);  // owned by the list
    // Without the selectable flag an item can be ticked but not highlighted.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
  auto* boxLayout = new QVBoxLayout(Perms);  // owned by the box
  boxLayout->addWidget(clbPerms);
  // The column width depends on the list's width, so eventFilter watches the list for resizes.
  clbPerms->installEventFilter(this);
  auto* layout = new QVBoxLayout(this);  // owned by the dialog
  layout->addWidget(frmSec);
  layout->addWidget(Perms);
  layout->addStretch();
  layout->addLayout(ButtonRow(this));
  resize(360, 380);
}

void TdlgFirmUserPerms::FormCreate() {
  TdlgBaseHB::FormCreate();
  SetCloseOnSuccess(false);
}

// The translation sets the property Reserved with the rest of the dialog.
void TdlgFirmUserPerms::Localize() { TdlgBaseHB::Localize(); }

bool TdlgFirmUserPerms::UserMode() const { return frmSec->UserIdMode(); }

// Names the firm transaction until DisplayParams sets the one that fits the mode.
QString TdlgFirmUserPerms::DefaultTransName() { return PermLatin("OPR_FIRM_PERMS"); }

// Takes the length and the form of the value from the transaction's PERMISSION field. Needs the
// transaction name to be set already, and runs once: a length other than 0 marks it as done, and
// later calls keep it.
void TdlgFirmUserPerms::ComputePermsLength() {
  if (fPermsLength != 0) return;
  // Stands when the manager, the transaction or the field cannot be found.
  fPermsLength = 16;
  marketdata::TZarelMessage* transaction = Manager() ? Manager()->FindTransaction(TransactionName()) : nullptr;
  marketdata::TZarelField* field = transaction ? transaction->Input()->FindField(PermLatin("PERMISSION")) : nullptr;
  if (!field) return;
  if (field->DataType() == marketdata::ftInteger) {
    // An integer field gives no count of flags, so the captions do. This has to happen before
    // ShapeList adds or removes items.
    fPermsLength = clbPerms->count();
    fPermsAsInt = true;
  } else {
    fPermsLength = field->Size();
  }
}

// Fits the list to the length just computed, once per dialog. A length of 16 drops the last of the
// 17 captions; a longer field widens the dialog and adds numbered items.
void TdlgFirmUserPerms::ShapeList() {
  if (fShaped) return;
  fShaped = true;
  if (fPermsLength <= 16) {
    while (clbPerms->count() > fPermsLength) delete clbPerms->takeItem(clbPerms->count() - 1);
  } else {
    const int columns = PermsColumns(fPermsLength);
    const int half = clbPerms->width() / 2;
    // The starting width already holds two columns, so only those beyond it add half a list width
    // each: 17 flags make 3 columns and add one half, 32 make 4 and add two.
    resize(width() + (columns - 2) * half + 32, height());
    for (int i = clbPerms->count(); i < fPermsLength; ++i) {
      auto* item = new QListWidgetItem(rtl::Format(fReserved, i), clbPerms);  // owned by the list
      // Left without the enabled flag, so the user sees the tick but cannot change it.
      item->setFlags(Qt::ItemIsUserCheckable);
      item->setCheckState(Qt::Unchecked);
    }
  }
  // Comes after the items are added or removed, so that it covers the final list.
  DisableMarketItems();
  ResizeItems();
}

// Greys out item 5 on every market, plus a range that depends on the first supported market: 10 to
// 13 for equities, 9 to 13 for currency, otherwise 8 to 15. Only the enabled flag is removed, so
// the tick stays and is still sent.
void TdlgFirmUserPerms::DisableMarketItems() {
  int from = 8, to = 15;
  const table::TVyxMarketTypes markets = connection::GetSupportedMarketTypes();
  // An empty set is caught before asking for its first market and ends up with the default range.
  const table::TVyxMarketType first = markets.IsEmpty() ? table::mktNone : connection::GetFirstMarket(markets);
  if (first == table::mktEquities) {
    from = 10;
    to = 13;
  } else if (first == table::mktCurrency) {
    from = 9;
    to = 13;
  }
  for (int i = 0; i < clbPerms->count(); ++i) {
    if (i == 5 || (i >= from && i <= to))
      clbPerms->item(i)->setFlags(clbPerms->item(i)->flags() & ~Qt::ItemIsEnabled);
  }
}

void TdlgFirmUserPerms::ResizeItems() {
  // A resize can arrive before the length is known; a length of 0 then counts as 1, and the
  // minimum of two columns applies.
  const int columns = std::max(2, PermsColumns(std::max(fPermsLength, 1)));
  // One pixel less than an even share keeps the columns together within the list: 300 pixels in
  // two columns give 149 each.
  const int width = clbPerms->contentsRect().width() / columns - 1;
  clbPerms->setGridSize(QSize(std::max(width, 1), kPermsItemHeight));
}

bool TdlgFirmUserPerms::eventFilter(QObject* Watched, QEvent* Event) {
  // Only reacts to the resize; the event still goes on to the base class.
  if (Watched == clbPerms && Event->type() == QEvent::Resize) ResizeItems();
  return TdlgBaseHB::eventFilter(Watched, Event);
}

// Bit i belongs to item i, so a mask of 5 ticks items 0 and 2 and unticks the others. Items from
// 63 on are unticked, which keeps the shift within the 64-bit value and off its sign bit.
void TdlgFirmUserPerms::SetPermsChecks(int64_t Mask) {
  for (int i = 0; i < clbPerms->count(); ++i)
    clbPerms->item(i)->setCheckState(i < 63 && (Mask >> i) & 1 ? Qt::Checked : Qt::Unchecked);
}

bool TdlgFirmUserPerms::ItemChecked(int Index) const { return clbPerms->item(Index)->checkState() == Qt::Checked; }

bool TdlgFirmUserPerms::ItemEnabled(int Index) const {
  return clbPerms->item(Index)->flags().testFlag(Qt::ItemIsEnabled);
}

// The order matters: the base fills the frame, the frame tells firm from user, that sets the
// transaction name, the name leads to the field length, and the length shapes the list. Only then
// are there items for the mask to tick.
void TdlgFirmUserPerms::DisplayParams(table::TVyxParams* Params) {
  TdlgBaseHB::DisplayParams(Params);
  const bool user = UserMode();
  SetTransactionName(user ? PermLatin("OPR_USER_PERMS") : PermLatin("OPR_FIRM_PERMS"));
  SetCaption(foundation::HintPart(PermLatin("Change Firm Permissions|Change User Permissions"), user));
  ComputePermsLength();
  ShapeList();
  const rtl::Variant perms = Params ? Params->Get(PermLatin("PERMS")) : rtl::Variant();
  // A blank value means the default permissions, whereas an explicit 0 unticks everything.
  SetPermsChecks(elements::IsBlank(perms) ? kDefaultPerms : perms.ToInt64());
}

// Looks up the permissions stored for the keys now in the frame and shows them. This replaces
// ticks the user has made but not sent.
void TdlgFirmUserPerms::FrameChanged(QObject* Frame, QObject* Control) {
  TdlgBaseHB::FrameChanged(Frame, Control);
  // Changes made while the dialog is being filled are ignored, and without a store there is
  // nothing to look in.
  if (Initializing() || !Store()) return;
  table::TVyxParams keys;
  // Calls the base version on purpose: the override would add PERMISSION, which is not a key.
  TdlgBaseHB::GatherParams(&keys);
  // SECUNIQ stands for the board and code in the transaction; the rows carry
  // all three, so the lookup compares the board and code as chosen too.
  table::TVyxParams built;
  // Works on a copy, so that the conversion cannot disturb the board and code in the keys; only
  // SECUNIQ is carried back.
  built.Assign(&keys);
  elements::ParamsToSecUniq(&built);
  if (built.Find(PermLatin("SECUNIQ"))) keys.Put(PermLatin("SECUNIQ"), built.Get(PermLatin("SECUNIQ")));
  table::TVyxTable* perms = Store()->Tables()->FindTable(UserMode() ? PermLatin("USER_PERMS") : PermLatin("FIRM_PERMS"));
  // Stays in force when the table, its PERMSCODE column or a matching row is missing.
  int64_t mask = kDefaultPerms;
  if (perms) {
    const QString idField = UserMode() ? PermLatin("USERID") : PermLatin("FIRMID");
    const QString names[] = {idField, PermLatin("BOARDID"), PermLatin("MARKETID"), PermLatin("INSTRID"), PermLatin("SECCODE"), PermLatin("SECUNIQ")};
    table::TVyxColumn* permsCode = perms->Columns()->Find(PermLatin("PERMSCODE"));
    // Scans the rows in order and stops at the first match.
    for (int r = 0; permsCode && r < perms->Records()->Count(); ++r) {
      table::TVyxRecord* row = perms->Records()->GetRecord(r);
      bool same = true;
      for (const QString& name : names) {
        table::TVyxColumn* column = perms->Columns()->Find(name);
        // The firm and user tables share this list of names, so a column the table lacks is passed
        // over and does not count as a difference.
        if (!column) continue;
        // Compared as trimmed text, so a key left empty matches only a row whose cell is blank
        // too, not every row.
        if (elements::RowText(row, column).trimmed() != elements::ParamText(&keys, name).trimmed()) {
          same = false;
          break;
        }
      }
      if (same) {
        mask = row->GetDataC(permsCode).ToInt64();
        break;
      }
    }
  }
  SetPermsChecks(mask);
}

void TdlgFirmUserPerms::GatherParams(table::TVyxParams* Params) {
  TdlgBaseHB::GatherParams(Params);
  // Disabled items are included, so flags the user cannot change go back as they were loaded.
  const int items = std::min(clbPerms->count(), std::max(fPermsLength, 0));
  if (fPermsAsInt) {
    int64_t mask = 0;
    // Uses the same bit order and the same limit of 63 as SetPermsChecks, so items 0 and 2 give 1
    // + 4 = 5.
    for (int i = 0; i < items && i < 63; ++i)
      if (ItemChecked(i)) mask |= int64_t(1) << i;
    Params->Put(PermLatin("PERMISSION"), mask);
    return;
  }
  // In text form item 0 is the first character, the reverse of OrderTypeText. Items 0 and 2 of 16
  // give 1010000000000000, and zeros fill up any length the list does not cover.
  QString text;
  for (int i = 0; i < items; ++i) text += ItemChecked(i) ? u'1' : u'0';
  while (text.size() < fPermsLength) text += u'0';
  Params->Put(PermLatin("PERMISSION"), text);
}

void TdlgFirmUserPerms::BeforeExecute(table::TVyxParams* Params) {
  TdlgBaseHB::BeforeExecute(Params);
  // Done just before sending, so GatherParams itself still yields the board and code as chosen.
  elements::ParamsToSecUniq(Params);
}

// ---- Registration ----

QStringList PermissionDialogClasses() { return {PermLatin("TdlgTrdAccOrderType"), PermLatin("TdlgFirmUserPerms")}; }

// The names have to match those in PermissionDialogClasses, so a new dialog belongs in both
// places.
void RegisterPermissionDialogs() {
  transactions::RegisterHBDialog<TdlgTrdAccOrderType>(PermLatin("TdlgTrdAccOrderType"));
  transactions::RegisterHBDialog<TdlgFirmUserPerms>(PermLatin("TdlgFirmUserPerms"));
}

}  // namespace admin
