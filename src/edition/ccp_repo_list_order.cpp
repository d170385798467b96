/*
 * Builds the entry dialog for a CCP REPO order on a list security and the small dialog that edits
 * one restriction on it. The order dialog takes the settlement code, dates and accrued interest
 * from the settle-code service, which may answer later, and caches them for the risk calculations.
 * The restrictions are rows of a table owned by the frame: parameters or stored rows fill it, the
 * restriction dialog changes it, and gathering turns it into four parallel lists. Frame properties
 * are set before the inherited FormCreate, which initialises the controls; the restriction dialog
 * also needs SetupList before it offers securities.
 */
#include "edition/ccp_repo_list_order.h"

#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QToolButton>
#include <algorithm>
#include <atomic>

#include "connection/session/facade.h"
#include "controls/edit/lookup_combo.h"
#include "controls/edit/number_edit.h"
#include "controls/tablegrid/table_grid.h"
#include "edition/ccp_repo_info.h"
#include "edition/order_frames.h"
#include "edition/positions_module.h"
#include "elements/client_code_frame.h"
#include "elements/frame_helpers.h"
#include "elements/instrument_frames.h"
#include "elements/member_frames.h"
#include "forms/base_form.h"
#include "foundation/text/message_catalogue.h"
#include "foundation/text/translator.h"
#include "marketdata/description/iface.h"
#include "marketdata/reference/accessors.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "risk/risk_consts.h"
#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_filter.h"
#include "table/view_storage.h"
#include "transactions/main_window.h"
#include "transactions/security_frame.h"

namespace edition {

using rtl::Variant;
using table::TVyxParams;
using table::TVyxRecord;

namespace {

const QString kTransName = QStringLiteral("CCP_REPO_LISTORDER");
const QString kOprTransName = QStringLiteral("OPR_CCP_REPO_LISTORDER");
// RECNUM is the primary key of the frame's table. It numbers the restrictions within one dialog
// and is not among the gathered parameters.
const QString kRecNum = QStringLiteral("RECNUM");
const QString kOrderNo = QStringLiteral("ORDERNO");
// These four names serve as columns of the frame's own table, as columns read from LISTORDER_REFS
// and as names of the order's parameters, so a change here touches all three uses. The grid
// mappings in the frame's constructor repeat them as literals.
const QString kLSecBoard = QStringLiteral("LSECBOARD");
const QString kLSecCode = QStringLiteral("LSECCODE");
const QString kLOrderValue = QStringLiteral("LORDERVALUE");
const QString kLQuantity = QStringLiteral("LQUANTITY");
const QString kLSecBoardText = QStringLiteral("LSECBOARD.TEXT");
const QString kLSecCodeText = QStringLiteral("LSECCODE.TEXT");
// Order methods: orders of either kind, CCP REPO orders.
constexpr int64_t kOrders = 0x3;
// Both masks are used with mmAnyBitSet, so one common bit is enough: a method value of 0x2 meets
// kOrders (0x3) but not this mask, which is bit 20 alone.
constexpr int64_t kCcpRepoOrders = 0x100000;

// The edition's words (${ccp_repo} ...) filled in; the text as it is when the
// language resource does not know them.
QString Expanded(const QString& Text) {
  // A failed expansion must not stop the dialog from being built, since this runs in its
  // constructor; the caption then keeps its raw ${...} words.
  try {
    bool expanded = false;
    return foundation::Translator().ExpandVariables(Text, QString::fromLatin1(TdlgTransCcpRepoListOrder::kClassName),
                                                    QStringLiteral("Caption"), expanded);
  } catch (const rtl::Exception&) {
    return Text;
  }
}

QString TextOf(const Variant& Value) { return Value.IsEmpty() || Value.IsNull() ? QString() : Value.ToString(); }
// An unset variant and a null one both count as no value. The code here tests through this helper
// before converting, so a missing amount stays apart from a typed 0.
bool Blank(const Variant& Value) { return Value.IsEmpty() || Value.IsNull(); }
QString DateText(rtl::TDateTime Date) { return Date == 0 ? QString() : rtl::DateToStr(Date); }
// Validity alone is not enough: a field with nothing but spaces holds no number. Callers ask this
// before AsFloat or AsInteger, so an untouched field is not taken for 0.
bool EditHoldsNumber(controls::TZarelNumberEdit* Edit) { return Edit->Valid() && !Edit->text().trimmed().isEmpty(); }

// The caption takes the top 17 pixels of the group, which is why callers place the contents from y
// = 20. Coordinates of the contents are relative to the group.
QWidget* NewGroup(QWidget* Parent, const char* Name, const QString& Title, int X, int Y, int W, int H) {
  auto* box = new QWidget(Parent);  // owned by Parent
  box->setObjectName(QString::fromLatin1(Name));
  box->setGeometry(X, Y, W, H);
  auto* caption = new QLabel(Title, box);  // owned by the group
  caption->setObjectName(QStringLiteral("Caption"));
  caption->setGeometry(0, 0, W, 17);
  QFont bold = caption->font();
  bold.setBold(true);
  caption->setFont(bold);
  return box;
}

QLabel* NewLabel(QWidget* Parent, const char* Name, const QString& Text, int X, int Y, int W) {
  return elements::AddFrameLabel(Parent, Name, Text, QRect(X, Y, W, 17));
}

QToolButton* NewButton(QWidget* Parent, const char* Name, const QString& Hint, QStyle::StandardPixmap Icon, int Y) {
  auto* button = new QToolButton(Parent);  // owned by the panel
  button->setObjectName(QString::fromLatin1(Name));
  button->setToolTip(Hint);
  button->setIcon(Parent->style()->standardIcon(Icon));
  button->setAutoRaise(true);
  button->setGeometry(0, Y, 24, 24);
  return button;
}

// The restriction tables of open dialogs are told apart by number.
QString PrivateTableName() {
  // The counter is shared by the whole process and is incremented before use, so the first table
  // is LISTORDER_RESTRICTIONS_1 and a number is not given out again when a dialog closes.
  static std::atomic<int> next{0};
  return QStringLiteral("LISTORDER_RESTRICTIONS_%1").arg(++next);
}

}  // namespace

// ---- TfrmTransElemListOrder ----

TfrmTransElemListOrder::TfrmTransElemListOrder(QWidget* Parent) : TfrmBaseTransElem(Parent) {
  setObjectName(QStringLiteral("frmListOrder"));
  resize(440, 120);
  Restrictions = new controls::TVyxGrid(this);  // owned by the frame
  Restrictions->setObjectName(QStringLiteral("Restrictions"));
  Restrictions->setGeometry(0, 0, 404, 120);
  controls::TDrunGridOptions options;
  for (controls::TDrunGridOption option :
       {controls::dgoColLines, controls::dgoRowLines, controls::dgoRowHilight, controls::dgoFitWidth})
    options.Include(option);
  Restrictions->SetOptions(options);
  // The two .TEXT mappings are real columns of the frame's table, filled by SetNames; the grid
  // shows names while the codes stay in LSECCODE and LSECBOARD.
  for (const auto& [mapping, width] :
       std::initializer_list<std::pair<const char*, int>>{{"LSECCODE.TEXT", 130}, {"LSECBOARD.TEXT", 110},
                                                          {"LORDERVALUE", 90}, {"LQUANTITY", 70}}) {
    controls::TVyxGridColumn* column = Restrictions->Columns()->Add();
    column->SetMapping(QString::fromLatin1(mapping));
    column->SetWidth(width);
  }
  Restrictions->OnDblClick = [this](controls::TCustomDrunGrid*) { RestrictionsDblClick(); };
  pnlCommands = new QWidget(this);  // owned by the frame
  pnlCommands->setObjectName(QStringLiteral("pnlCommands"));
  pnlCommands->setGeometry(410, 0, 28, 120);
  btnAdd = NewButton(pnlCommands, "btnAdd", QStringLiteral("Add"), QStyle::SP_FileDialogNewFolder, 0);
  btnEdit = NewButton(pnlCommands, "btnEdit", QStringLiteral("Edit"), QStyle::SP_FileDialogDetailedView, 26);
  btnDelete = NewButton(pnlCommands, "btnDelete", QStringLiteral("Delete"), QStyle::SP_TrashIcon, 52);
  connect(btnAdd, &QToolButton::clicked, this, [this] { btnAddClick(); });
  connect(btnEdit, &QToolButton::clicked, this, [this] { btnEditClick(); });
  connect(btnDelete, &QToolButton::clicked, this, [this] { btnDeleteClick(); });
  SetIsActionClient(true);
}

// Covers a frame destroyed without FinalizeControls. After a normal finalisation the table is
// already gone and DropTable has nothing left to do.
TfrmTransElemListOrder::~TfrmTransElemListOrder() { DropTable(); }

// Builds the table first, then the view on it, then gives the view to the grid. DisplayParams and
// EditRestriction take a null fTable as the sign that this step has not run or has been undone.
void TfrmTransElemListOrder::InitializeControls() {
  TfrmBaseTransElem::InitializeControls();
  fOrderNo = Dialog()->OrdinalNumber().IsNull() || Dialog()->OrdinalNumber().IsEmpty()
                 ? 0
                 : Dialog()->OrdinalNumber().ToInt64();
  // Holds the board and code of the chosen list security. SecurityChanged fills it, and
  // EditRestriction hands it to the restriction dialog as both the filter and the initial values.
  fParams = std::make_unique<TVyxParams>();
  // The restrictions live in the dialog's own table, outside the store, so
  // nothing the trader types reaches the stored restrictions (LISTORDER_REFS)
  // or another dialog, and the store's tables stay as the session knows them.
  fOwnTable.reset(new table::TVyxTable(PrivateTableName()));
  fTable = fOwnTable.get();
  table::TVyxTableColumnList* columns = fTable->Columns();
  columns->Add(kOrderNo, table::dtInt64);
  columns->Add(kRecNum, table::dtInteger);
  columns->Add(kLSecBoard, table::dtAnsiString)->SetLength(4);
  columns->Add(kLSecCode, table::dtAnsiString)->SetLength(12);
  columns->Add(kLOrderValue, table::dtDouble);
  columns->Add(kLQuantity, table::dtInt64);
  // The names the grid shows, as the store's restrictions look them up.
  columns->Add(kLSecBoardText, table::dtWideString)->SetLength(60);
  columns->Add(kLSecCodeText, table::dtWideString)->SetLength(60);
  // The grid's captions are the store's restriction table's, where it has them.
  table::TVyxTable* stored = Dialog()->Store()->Tables()->FindTable(QStringLiteral("LISTORDER_REFS"));
  for (const auto& [name, caption] : std::initializer_list<std::pair<QString, const char*>>{
           {kLSecCodeText, "Security"}, {kLSecBoardText, "Board"}, {kLOrderValue, "Value"}, {kLQuantity, "Lots"}}) {
    table::TVyxColumn* own = columns->Find(name);
    table::TVyxColumn* source = stored ? stored->Columns()->Find(name) : nullptr;
    // A stored label equal to the column's own name counts as no label. If LISTORDER_REFS shows
    // LQUANTITY as "LQUANTITY", the grid says "Lots"; if it has a real caption, that one is used.
    own->SetDisplayLabel(source && source->DisplayLabel() != source->Name() ? source->DisplayLabel()
                                                                            : QString::fromLatin1(caption));
  }
  fTable->SetPrimaryKey(kRecNum);
  fView.reset(fTable->Select(kRecNum, QString()));
  Restrictions->SetView(fView.get());
  // Numbering starts over with the empty table, so the first restriction added gets RECNUM 1.
  fMaxRecNum = 0;
}

// Takes things down in the reverse order of their use: the grid lets go of the view, the view goes
// before the table it reads, and the inherited step comes last.
void TfrmTransElemListOrder::FinalizeControls() {
  Restrictions->SetView(nullptr);
  fView.reset();
  fParams.reset();
  DropTable();
  TfrmBaseTransElem::FinalizeControls();
}

void TfrmTransElemListOrder::DropTable() {
  // The plain pointer is cleared before the owner frees the table, so code that tests fTable does
  // not see a table being destroyed.
  fTable = nullptr;
  fOwnTable.reset();
}

// Copies the display names into the row itself. They do not follow later edits of the codes on
// their own, so this must be called after each change of LSECBOARD or LSECCODE, as AddRestriction
// and EditRestriction do.
void TfrmTransElemListOrder::SetNames(TVyxRecord* Row) {
  table::TVyxStore* store = Dialog()->Store();
  auto name = [store](const char* Table, const char* Key, const char* Field, const Variant& Value) {
    table::TVyxTable* t = store ? store->Tables()->FindTable(QString::fromLatin1(Table)) : nullptr;
    table::TVyxColumn* key = t ? t->Columns()->Find(QString::fromLatin1(Key)) : nullptr;
    table::TVyxColumn* result = t ? t->Columns()->Find(QString::fromLatin1(Field)) : nullptr;
    const QString code = TextOf(Value);
    // A linear search that stops at the first row with the same code. Without the store, the
    // table, either column or a match, the code itself becomes the name, so the grid cell is not
    // left blank for a known code.
    for (int i = 0; key && result && i < t->Records()->Count(); ++i) {
      TVyxRecord* row = t->Records()->GetRecord(i);
      if (table::AsString(row, key) == code) return table::AsString(row, result);
    }
    return code;
  };
  Row->SetDataN(kLSecBoardText, name("BOARDS", "BOARDID", "BOARDNAME", Row->GetDataN(kLSecBoard)));
  // The security is looked up by code alone, without its board; the first SECUNIQ row with that
  // code gives the name.
  Row->SetDataN(kLSecCodeText, name("SECUNIQ", "SECCODE", "SHORTNAME", Row->GetDataN(kLSecCode)));
}

// Adds one row under the given RECNUM and returns it, still owned by the table. It can throw, for
// instance on a repeated number, and callers catch that for each row so that one bad restriction
// does not lose the others.
TVyxRecord* TfrmTransElemListOrder::AddRestriction(const Variant& Board, const Variant& Code, const Variant& Value,
                                                  const Variant& Lots, int RecNum) {
  TVyxRecord* row = fTable->NewRow(false);
  // Until Records()->Add succeeds the new row belongs to nobody, so the guard frees it if a value
  // or the insertion throws. It is cancelled right after the insertion, when the table has taken
  // the row; freeing it then would destroy a row in use.
  rtl::ScopeGuard discard([row] { table::TVyxItem::Free(row); });
  row->SetDataN(kRecNum, Variant(int32_t(RecNum)));
  row->SetDataN(kOrderNo, Variant(fOrderNo));
  row->SetDataN(kLSecBoard, Board);
  row->SetDataN(kLSecCode, Code);
  if (!Blank(Value)) row->SetDataN(kLOrderValue, Value);
  // Zero lots are stored as an empty cell. GatherParams writes 0 for an empty cell, so this keeps
  // a restriction without lots unchanged when its parameters are displayed again.
  if (!Blank(Lots) && Lots.ToInt64() != 0) row->SetDataN(kLQuantity, Lots);
  SetNames(row);
  fTable->Records()->Add(row);
  discard.Cancel();
  // Raised only after a successful insertion and not lowered by a deletion. With stored rows 2 and
  // 5 the next restriction gets 6, and it still gets 6 if row 5 was deleted meanwhile.
  fMaxRecNum = std::max(fMaxRecNum, RecNum);
  return row;
}

void TfrmTransElemListOrder::SeedFromStore() {
  // Zero means the dialog has no order number, so this is a new order and there are no stored
  // restrictions to copy.
  if (fOrderNo == 0) return;
  table::TVyxTable* stored = Dialog()->Store()->Tables()->FindTable(QStringLiteral("LISTORDER_REFS"));
  if (!stored || !stored->Columns()->Find(kOrderNo) || !stored->Columns()->Find(kRecNum)) return;
  // The stored table may lack some of the value columns; a missing one gives null, which
  // AddRestriction leaves empty. Only ORDERNO and RECNUM are required above, since without them
  // rows can be neither matched nor numbered.
  auto cell = [](TVyxRecord* Row, const QString& Name) {
    return Row->Table()->Columns()->Find(Name) ? Row->GetDataN(Name) : Variant::Null();
  };
  for (int i = 0; i < stored->Records()->Count(); ++i) {
    TVyxRecord* row = stored->Records()->GetRecord(i);
    if (row->GetDataN(kOrderNo).ToInt64() != fOrderNo) continue;
    try {
      AddRestriction(cell(row, kLSecBoard), cell(row, kLSecCode), cell(row, kLOrderValue), cell(row, kLQuantity),
                     int(row->GetDataN(kRecNum).ToInt64()));
    } catch (const rtl::Exception&) {
      // A stored row this table cannot take (a repeated number) is left out.
    }
  }
}

// Rebuilds the whole list, from the parameters when they carry all four lists and otherwise from
// the stored rows of the order. Rows typed before the call are discarded.
void TfrmTransElemListOrder::DisplayParams(TVyxParams* Params) {
  TfrmBaseTransElem::DisplayParams(Params);
  if (!fTable) return;
  {
    // The inner block ends before the view is refreshed, so the guard has unlocked the table by
    // then, also when filling it throws.
    fTable->FreezeControls();
    rtl::ScopeGuard end([this] { fTable->UnlockControls(); });
    fTable->Clear();
    fMaxRecNum = 0;
    // The dialog's number is known once the base has looked at the parameters.
    const Variant number = Dialog()->OrdinalNumber();
    // Read again here because InitializeControls ran before the parameters were displayed;
    // SeedFromStore and the ORDERNO of each new row depend on it.
    fOrderNo = Blank(number) ? 0 : number.ToInt64();
    table::TVyxParam* boards = Params ? Params->Find(kLSecBoard) : nullptr;
    table::TVyxParam* codes = Params ? Params->Find(kLSecCode) : nullptr;
    table::TVyxParam* values = Params ? Params->Find(kLOrderValue) : nullptr;
    table::TVyxParam* lots = Params ? Params->Find(kLQuantity) : nullptr;
    if (boards && codes && values && lots) {
      // One restriction per index, only when the four lists agree.
      const int count = boards->Items()->Count();
      // Lists of unequal length cannot be paired by index, so none of them is used: 3 boards with
      // 2 values give an empty grid. The stored rows are not used as a substitute in that case.
      if (codes->Items()->Count() == count && values->Items()->Count() == count && lots->Items()->Count() == count)
        for (int i = 0; i < count; ++i) {
          try {
            AddRestriction(boards->Items()->GetItem(i)->Value(), codes->Items()->GetItem(i)->Value(),
                           values->Items()->GetItem(i)->Value(), lots->Items()->GetItem(i)->Value(), fMaxRecNum + 1);
          } catch (const rtl::Exception&) {
            // A restriction that cannot be written is dropped.
          }
        }
    } else {
      SeedFromStore();
    }
  }
  fView->Refresh();
}

void TfrmTransElemListOrder::GatherParams(TVyxParams* Params) {
  TfrmBaseTransElem::GatherParams(Params);
  // Without restrictions none of the four parameters is added by this frame. Otherwise the lists
  // below get one item for each row, empty cells included, so that index i means the same
  // restriction in all four.
  if (!fView || fView->Records()->Count() == 0) return;
  table::TVyxParam* codes = Params->Put(kLSecCode, Variant());
  table::TVyxParam* boards = Params->Put(kLSecBoard, Variant());
  table::TVyxParam* values = Params->Put(kLOrderValue, Variant());
  table::TVyxParam* lots = Params->Put(kLQuantity, Variant());
  // The lists are emptied first, since items already there would shift the indexes and make the
  // four counts disagree.
  for (table::TVyxParam* param : {codes, boards, values, lots}) param->Items()->Clear();
  boards->SetVisible(false);
  table::TVyxViewRecords* rows = fView->Records();
  for (int i = 0; i < rows->Count(); ++i) {
    TVyxRecord* row = rows->GetItem(i);
    codes->Items()->Add()->SetValue(row->GetDataN(kLSecCode));
    table::TVyxValue* board = boards->Items()->Add();
    board->SetValue(row->GetDataN(kLSecBoard));
    board->SetVisible(false);
    table::TVyxValue* value = values->Items()->Add();
    const Variant amount = row->GetDataN(kLOrderValue);
    value->SetValue(amount);
    // An absent value still takes its place in the list but is hidden. For a row with 5 lots and
    // no value, the value item is blank and invisible while the lots item is 5 and visible.
    value->SetVisible(!Blank(amount));
    table::TVyxValue* quantity = lots->Items()->Add();
    const Variant count = row->GetDataN(kLQuantity);
    // Lots are sent as 0 when the cell is empty, unlike the value, which stays blank; visibility
    // tells an empty cell from a number.
    quantity->SetValue(Blank(count) ? Variant(int64_t(0)) : count);
    quantity->SetVisible(!Blank(count));
  }
}

void TfrmTransElemListOrder::SecurityChanged(TVyxRecord* SecRow, uint32_t OrderMethods) {
  TfrmBaseTransElem::SecurityChanged(SecRow, OrderMethods);
  // Without a new security the previous board and code stay in fParams. The request below needs
  // both, so they are put before LoadTable is called.
  if (!SecRow || !fParams) return;
  fParams->Put(QStringLiteral("SECBOARD"), SecRow->GetDataN(QStringLiteral("SECBOARD")));
  fParams->Put(QStringLiteral("SECCODE"), SecRow->GetDataN(QStringLiteral("SECCODE")));
  if (connection::TIvraManager* manager = Dialog()->Manager()) {
    try {
      manager->LoadTable(QStringLiteral("LISTORDER_SECS"), fParams.get(), true, {}, marketdata::tltLoad, 0);
    } catch (const rtl::Exception&) {
      // No session to ask: the restriction dialog offers what the store holds.
    }
  }
}

// Edit and Delete act on the focused row and are enabled only when there is one; Add needs none.
// It is also called directly after a deletion or an edit, so the buttons match the grid at once.
void TfrmTransElemListOrder::InitiateAction() {
  const bool focused = Restrictions->FocusedRow() != nullptr;
  btnEdit->setEnabled(focused);
  btnDelete->setEnabled(focused);
}

void TfrmTransElemListOrder::btnAddClick() { EditRestriction(nullptr); }

void TfrmTransElemListOrder::btnEditClick() {
  if (TVyxRecord* row = Restrictions->FocusedRow()) EditRestriction(row);
}

void TfrmTransElemListOrder::RestrictionsDblClick() { btnEditClick(); }

void TfrmTransElemListOrder::btnDeleteClick() {
  // The focused row is tested again, although the button is disabled without one, because the row
  // is dereferenced here.
  TVyxRecord* row = Restrictions->FocusedRow();
  if (!row) return;
  row->Delete();
  InitiateAction();
  Dialog()->FrameChanged(this, Restrictions);
}

// Adds a restriction when Row is null, else changes Row in place. The restriction dialog only
// returns the choice; the table is written here, and the order dialog is told only after a
// successful write.
void TfrmTransElemListOrder::EditRestriction(TVyxRecord* Row) {
  if (!fTable) return;
  transactions::TdlgBaseHB* owner = Dialog();
  QPointer<transactions::TdlgBaseHB> created = transactions::CreateHBDialog(
      QString::fromLatin1(TdlgListOrderParams::kClassName), nullptr, owner->Manager(), owner->Store(), nullptr,
      transactions::dmEnter);
  auto* dialog = qobject_cast<TdlgListOrderParams*>(created.data());
  // Creation goes by class name, so it can give nothing or a dialog of another class. Such a
  // dialog is deleted here, and the restrictions stay as they were.
  if (!dialog) {
    delete created.data();
    return;
  }
  // The modal loop can run other code that destroys the dialog. The guarded pointer turns null
  // then, so the scope guard deletes the dialog only if it still exists.
  QPointer<TdlgListOrderParams> alive(dialog);
  rtl::ScopeGuard free([alive] { delete alive.data(); });
  // SetupList comes before any key is set: until its view exists, AcceptSecurity refuses the
  // securities it is asked about. An edited row then overrides the values restored from fParams.
  dialog->SetupList(fParams.get());
  dialog->RestoreParams(fParams.get());
  if (Row) {
    dialog->frmSec->lcBoard->SetKeyValue(Row->GetDataN(kLSecBoard));
    dialog->frmSec->lcSec->SetKeyValue(Row->GetDataN(kLSecCode));
    const Variant value = Row->GetDataN(kLOrderValue);
    if (!Blank(value)) dialog->frmValue->edOrderValue->setText(value.ToString());
    const Variant lots = Row->GetDataN(kLQuantity);
    if (!Blank(lots)) dialog->frmQty->edQty->setText(lots.ToString());
  }
  // Both are tested after the modal loop: the dialog, because its choice is read next, and the
  // table, because FinalizeControls may have dropped it meanwhile. Cancelling leaves the row
  // untouched.
  if (dialog->ShowModal() != forms::mrOk || !alive || !fTable) return;
  const TdlgListOrderParams::TRestriction chosen = dialog->Chosen();
  const Variant& board = chosen.Board;
  const Variant& code = chosen.Code;
  const Variant& value = chosen.Value;
  const Variant& lots = chosen.Lots;
  TVyxRecord* focused = Row;
  try {
    if (Row) {
      Row->Edit();
      // Armed only once Edit has succeeded, so that a failing assignment or Post rolls the row
      // back. RECNUM and ORDERNO are not assigned, so the row keeps its identity.
      rtl::ScopeGuard cancel([Row] { Row->Cancel(); });
      Row->SetDataN(kLSecBoard, board);
      Row->SetDataN(kLSecCode, code);
      // In an existing row an emptied field must be written as null, or the old amount would
      // remain. A new row needs no such step, as AddRestriction simply skips blank values.
      Row->SetDataN(kLOrderValue, Blank(value) ? Variant::Null() : value);
      Row->SetDataN(kLQuantity, Blank(lots) ? Variant::Null() : lots);
      SetNames(Row);
      Row->Post();
      cancel.Cancel();
    } else {
      focused = AddRestriction(board, code, value, lots, fMaxRecNum + 1);
    }
  } catch (const rtl::Exception&) {
    // A restriction that cannot be written is dropped without a message.
    return;
  }
  fView->Refresh();
  // Looked up after the refresh, when the view holds the new or changed row. A negative index
  // means the row is not in the view, and the focus then stays where it was.
  const int index = fView->IndexOf(focused);
  if (index >= 0) Restrictions->MoveFocusTo(controls::TPoint{0, index}, true, {});
  InitiateAction();
  owner->FrameChanged(this, Restrictions);
}

// ---- TdlgTransCcpRepoListOrder ----

TdlgTransCcpRepoListOrder::TdlgTransCcpRepoListOrder(const transactions::TTransactionDialogArgs& Args)
    : TdlgBaseHBBuySell(Args) {
  setObjectName(QStringLiteral("dlgTransCcpRepoListOrder"));
  SetCaption(Expanded(QStringLiteral("Enter ${ccp_repo} List-Order")));
  QWidget* panel = BuySell;
  int y = 32;
  frmMember = new elements::TfrmTransElemMember(panel);  // owned by the tab control, as the frames below
  frmMember->setObjectName(QStringLiteral("frmMember"));
  frmMember->move(8, y);
  y += frmMember->height() + 4;
  frmSec = new elements::TfrmTransElemSecSettlA(panel);
  frmSec->setObjectName(QStringLiteral("frmSec"));
  frmSec->move(8, y);
  y += frmSec->height() + 4;

  // The first part: the REPO value, the settlement code and date.
  frmRepoValue = new TfrmTransElemOrderValueC(nullptr);
  frmRepoValue->setObjectName(QStringLiteral("frmRepoValue"));
  frmRate = new TfrmTransElemPriceC(nullptr);
  frmRate->setObjectName(QStringLiteral("frmRate"));
  // With h the taller frame's height, the group is h + 66 high. Its lower label starts at 22 + h +
  // 20 and is 17 high, so it ends at h + 59 and leaves 7 pixels.
  const int groupHeight = 20 + std::max(frmRepoValue->height(), frmRate->height()) + 46;
  Repo1 = NewGroup(panel, "Repo1", QStringLiteral(" REPO trade first part "), 8, y, 300, groupHeight);
  frmRepoValue->setParent(Repo1);  // owned by the group
  frmRepoValue->move(0, 20);
  frmRepoValue->OrderValue->setText(QStringLiteral("REPO value:"));
  const int y1 = 22 + frmRepoValue->height();
  lbAccrued = NewLabel(Repo1, "lbAccrued", QString(), 0, y1, 296);
  lbAccrued->hide();
  SettleCode = NewLabel(Repo1, "SettleCode", QStringLiteral("Settlement code:"), 0, y1 + 20, 104);
  lbSettleCode = NewLabel(Repo1, "lbSettleCode", QString(), 106, y1 + 20, 36);
  lbSettleDate1 = NewLabel(Repo1, "lbSettleDate1", QStringLiteral("Settle date:"), 144, y1 + 20, 156);

  // The second part: the rate, the term and the return date.
  Repo2 = NewGroup(panel, "Repo2", QStringLiteral(" REPO trade second part "), 316, y, 300, groupHeight);
  frmRate->setParent(Repo2);  // owned by the group
  frmRate->move(0, 20);
  frmRate->Price->setText(QStringLiteral("Rate, %:"));
  const int y2 = 22 + frmRate->height();
  RepoTerm = NewLabel(Repo2, "RepoTerm", QStringLiteral("REPO term, days:"), 0, y2, 110);
  lbRepoTerm = NewLabel(Repo2, "lbRepoTerm", QString(), 112, y2, 60);
  lbSettleDate2 = NewLabel(Repo2, "lbSettleDate2", QString(), 0, y2 + 20, 296);
  y += groupHeight + 4;

  // Below the tabs: the restrictions and the account.
  frmListOrder = new TfrmTransElemListOrder(nullptr);
  RestrictionsGroup = NewGroup(this, "Restrictions", QStringLiteral(" Additional restrictions "), 8, 0, 616,
                               frmListOrder->height() + 22);
  frmListOrder->setParent(RestrictionsGroup);  // owned by the group
  frmListOrder->move(0, 20);
  frmListOrder->resize(612, frmListOrder->height());
  frmListOrder->Restrictions->resize(612 - 34, frmListOrder->Restrictions->height());
  frmListOrder->pnlCommands->move(612 - 30, 0);
  frmTrdAcc = new elements::TfrmTransElemTrdAccGroup(this);  // owned by the dialog
  frmTrdAcc->setObjectName(QStringLiteral("frmTrdAcc"));
  PlaceButtons();
}

TdlgTransCcpRepoListOrder::~TdlgTransCcpRepoListOrder() = default;

// Lays out the dialog from top to bottom using the current sizes and visibility. The constructor
// calls it, and FormCreate calls it again once the inherited creation has had its chance to hide
// frames.
void TdlgTransCcpRepoListOrder::PlaceButtons() {
  // Frames that hide themselves (the member frame of a trader) leave no gap.
  int y = 32;
  for (QWidget* frame : std::initializer_list<QWidget*>{frmMember, frmSec}) {
    if (frame->isHidden()) continue;
    frame->move(8, y);
    y += frame->height() + 4;
  }
  Repo1->move(8, y);
  Repo2->move(316, y);
  int bottom = 0, right = 0;
  for (QWidget* child : BuySell->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    // The panel and the tab bar are sized from this result, so counting them would feed their old
    // size back into it. Hidden children must not stretch the dialog either.
    if (child == BuySellPanel || child == BuySellTabs || child->isHidden()) continue;
    bottom = std::max(bottom, child->geometry().bottom() + 1);
    right = std::max(right, child->geometry().right() + 1);
  }
  // Repo2 ends at 316 + 300 = 616, so with its margin of 8 the width is at least 624 and the
  // dialog, 16 wider, at least 640.
  const int width = std::max(right + 8, RestrictionsGroup->width()), height = bottom + 8;
  BuySell->setGeometry(8, 8, width, height);
  BuySellTabs->setGeometry(0, 0, width, 26);
  BuySellPanel->setGeometry(0, 26, width, height - 26);
  // The background panel is a sibling of the frames; lowering it keeps it from covering them.
  BuySellPanel->lower();
  int below = 8 + height + 6;
  RestrictionsGroup->move(8, below);
  below += RestrictionsGroup->height() + 4;
  frmTrdAcc->move(8, below);
  below += frmTrdAcc->height() + 10;
  Ok()->move(8, below);
  Again->move(width / 2 - Again->width() / 2, below);
  Cancel()->move(width + 8 - Cancel()->width(), below);
  RepeatLink->move(width + 8 - RepeatLink->width(), 10);
  resize(width + 16, below + Ok()->height() + 12);
}

QString TdlgTransCcpRepoListOrder::DefaultTransName() {
  transactions::ITransactionMainWindow* main = transactions::TransactionMainWindow();
  // Without a main window the trader's transaction name is used.
  return main && main->IsAdministrator() ? kOprTransName : kTransName;
}

void TdlgTransCcpRepoListOrder::FormCreate() {
  // 1. The administrator's form of the transaction.
  SetTransactionName(DefaultTransName());
  // 2. Boards of orders and of CCP REPO orders; list securities only.
  frmSec->OrderMethods().Add(kOrders, foundation::mmAnyBitSet);
  frmSec->OrderMethods().Add(kCcpRepoOrders, foundation::mmAnyBitSet);
  frmSec->SecurityFilter()->Put(QStringLiteral("SECTYPE"), Variant(QStringLiteral("L")));
  // 3. The REPO value goes with the rate, not with lots.
  frmRepoValue->SetCompatibleWithQty(false);
  frmRepoValue->SetCompatibleWithPrice(true);
  frmRate->SetRequireValue(transactions::rvNotNull);
  // The accrued interest comes from the settle codes: UpdateRepoParams hands it to the rate frame
  // through SetAccruedValue, and ClearRepoParams empties it.
  frmRate->SetExternalAccruedSource(true);
  // 4. The first tab lends securities ("S"), the second money ("B").
  BuySellTabs->moveTab(1, 0);
  BuySellTabs->setTabText(0, foundation::ConstText(QStringLiteral("BuySellRepoSHint")));
  BuySellTabs->setTabText(1, foundation::ConstText(QStringLiteral("BuySellRepoBHint")));
  BuySellTabs->setCurrentIndex(0);
  TdlgBaseHBBuySell::FormCreate();
  // The label's text is kept as the prefix for both settle dates and then cleared, so no prompt
  // stands without a date. UpdateRepoParams puts the prefix back together with the date.
  fSettleDatePrompt = lbSettleDate1->text();
  lbSettleDate1->clear();
  // The first-part group has its own settlement code label, so the security frame does not show
  // the code a second time.
  frmSec->SetShowSettleCode(false);
  ApplyColors();
  PlaceButtons();
  UpdateActions();
}

void TdlgTransCcpRepoListOrder::SettingsChanged() {
  TdlgBaseHBBuySell::SettingsChanged();
  // A settings change can come before the controls exist; FormCreate applies the colours for the
  // first time itself.
  if (ControlsInitialized()) ApplyColors();
}

void TdlgTransCcpRepoListOrder::ApplyColors() {
  const QColor info = QColor::fromRgba(transactions::InfoLabelColor());
  for (QLabel* label : {SettleCode, lbSettleCode, lbSettleDate1, lbAccrued, RepoTerm, lbRepoTerm, lbSettleDate2}) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, info);
    label->setPalette(palette);
  }
}

void TdlgTransCcpRepoListOrder::GatherParams(TVyxParams* Params) {
  TdlgBaseHBBuySell::GatherParams(Params);
  Params->Put(QStringLiteral("PRICEYIELDENTERTYPE"), Variant(QStringLiteral("P")));
}

void TdlgTransCcpRepoListOrder::FrameChanged(QObject* Frame, QObject* Control) {
  TdlgBaseHBBuySell::FrameChanged(Frame, Control);
  if (!ControlsInitialized()) return;
  // The largest REPO value depends on the account and the rate, both of which CanCalculate
  // demands, so a change in either frame asks for it again.
  if (Frame == frmTrdAcc || Frame == frmRate) frmRepoValue->UpdateMaxValue(true);
  if (Control && Control == frmMember->lcFirm) {
    QString firm = TextOf(frmMember->lcFirm->KeyValue());
    // An empty member choice stands for the session's own firm, so the account list is limited to
    // that firm instead of to none.
    if (firm.isEmpty() && Manager()) firm = Manager()->FirmID();
    frmTrdAcc->SetFirmID(firm);
  }
}

void TdlgTransCcpRepoListOrder::BeforeExecuteEx(QString& TransactionName, TVyxParams* Params,
                                                transactions::TDialogMode Mode) {
  TdlgBaseHBBuySell::BeforeExecuteEx(TransactionName, Params, Mode);
  // The order is sent with a hidden quantity of 0 when no frame supplied one, since a list order
  // names no lots. A QUANTITY already present is kept, and packet mode is left alone.
  if (Mode != transactions::dmPacket && Params && !Params->Find(QStringLiteral("QUANTITY")))
    Params->Put(QStringLiteral("QUANTITY"), Variant(int64_t(0)))->SetVisible(false);
}

QString TdlgTransCcpRepoListOrder::ConfirmPrompt() {
  return foundation::ConstText(QStringLiteral("ConfirmCcpRepoListOrder"));
}

marketdata::ISecSettleCodes* TdlgTransCcpRepoListOrder::Codes() const {
  marketdata::TZarelIface* market = Market();
  // The pointer is null without a market, so each caller tests it. The service stays with the
  // market and must not be deleted here.
  return market ? market->SecSettleCodes().get() : nullptr;
}

void TdlgTransCcpRepoListOrder::SecurityChanged(TVyxRecord* SecRow) {
  TdlgBaseHBBuySell::SecurityChanged(SecRow);
  marketdata::ISecSettleCodes* codes = Codes();
  // Codes already at hand are shown at once. While they are loading the old ones are cleared, so
  // the figures of the previous security cannot enter a calculation; SettleCodesLoaded then fills
  // the fields.
  if (codes && SecRow && codes->RequestSettleCodes(SecRow, this) != marketdata::scLoading)
    UpdateRepoParams();
  else
    ClearRepoParams();
}

void TdlgTransCcpRepoListOrder::SettleCodesLoaded(bool Success, TVyxParams* Params) {
  if (!Success || !Params) return;
  // The reply may arrive after the user has moved to another security, so both board and code must
  // match the current choice. A late or failed reply changes nothing.
  if (TextOf(Params->Get(QStringLiteral("SECBOARD"))) == CurrentBoard() &&
      TextOf(Params->Get(QStringLiteral("SECCODE"))) == CurrentSec())
    UpdateRepoParams();
}

// Copies one settle-code row into the cached code and dates, which the calculations read, and into
// the labels, which only show them. Both change together here and in ClearRepoParams.
void TdlgTransCcpRepoListOrder::UpdateRepoParams() {
  marketdata::ISecSettleCodes* codes = Codes();
  TVyxRecord* sec = CurrentSecRow();
  TVyxRecord* ssc = codes && codes->Available() && sec
                        ? codes->Find(sec->GetDataN(QStringLiteral("SECBOARD")), sec->GetDataN(QStringLiteral("SECCODE")))
                        : nullptr;
  if (!ssc) {
    ClearRepoParams();
    return;
  }
  marketdata::PSSCColumns c = codes->Columns();
  // A column the service does not have is a null pointer and reads as an empty value, so its label
  // stays blank or shows only its prompt.
  auto cell = [ssc](table::TVyxColumn* Column) { return Column ? ssc->GetDataC(Column) : Variant(); };
  auto date = [&cell](table::TVyxColumn* Column) {
    const Variant value = cell(Column);
    // A missing date becomes 0, which DateText shows as nothing and CanCalculate takes as a reason
    // to refuse.
    return Blank(value) ? 0.0 : value.ToDouble();
  };
  fDate1 = date(c->cSettleDate);
  fDate2 = date(c->cSettleDate2);
  fSettleCode = TextOf(cell(c->cSettleCode));
  lbSettleCode->setText(fSettleCode);
  lbSettleDate1->setText(rtl::Format(QStringLiteral("%s %s"), fSettleDatePrompt, DateText(fDate1)));
  lbRepoTerm->setText(TextOf(cell(c->cRepoTerm)));
  marketdata::TZarelIface* market = Market();
  const int decimals = market && market->Securities() ? market->Securities()->Decimals(sec) : 2;
  // Amounts use the security's own decimals, or 2 when the securities table is not available: with
  // 2, 12.5 is shown as "12.50". A blank amount gives an empty text, not "0.00".
  auto format = [decimals](const Variant& V) { return Blank(V) ? QString() : QString::number(V.ToDouble(), 'f', decimals); };
  const QString accrued = format(cell(c->cAccruedInt));
  lbAccrued->setText(accrued.isEmpty() ? QString()
                                       : rtl::Format(QStringLiteral("%s: %s"), frmRate->AccruedPrompt(), accrued));
  frmRate->SetAccruedValue(format(cell(c->cAccruedInt2)));
  lbSettleDate2->setText(rtl::Format(QStringLiteral("%s %s"), fSettleDatePrompt, DateText(fDate2)));
}

void TdlgTransCcpRepoListOrder::ClearRepoParams() {
  // Clearing the cached values matters as much as clearing the labels: an empty code or a zero
  // date makes CanCalculate return false until new settle codes arrive.
  fDate1 = fDate2 = 0;
  fSettleCode.clear();
  for (QLabel* label : {lbSettleCode, lbSettleDate1, lbRepoTerm, lbAccrued, lbSettleDate2}) label->clear();
  frmRate->SetAccruedValue(QString());
}

bool TdlgTransCcpRepoListOrder::CanCalculate(risk::TRMCalculationType Kind) {
  TVyxRecord* account = frmTrdAcc->lcTrdAcc ? frmTrdAcc->lcTrdAcc->CurrentRow() : nullptr;
  // These are needed for each kind of calculation: a security, a rate, an account, the settlement
  // code and both dates. A rate of 0 passes, since only the presence of a number is tested.
  if (!CurrentSecRow() || !EditHoldsNumber(frmRate->edPrice) || !account || fSettleCode.isEmpty() || fDate1 == 0 ||
      fDate2 == 0)
    return false;
  TmdlPositions* positions = TmdlPositions::Instance();
  const bool bankAcc = positions && positions->CanCalculateBankAcc(account, false);
  const bool positive =
      EditHoldsNumber(frmRepoValue->edOrderValue) && frmRepoValue->edOrderValue->AsFloat() > 0;
  switch (Kind) {
    // A list order names no lots.
    case risk::rmMaxQty: return false;
    // The largest value needs no typed amount, because it is the result. The single limit and the
    // commission need an amount above 0: with the field at 0 both are refused while this one can
    // still run.
    case risk::rmMaxValue: return frmRepoValue->isEnabled() && bankAcc;
    case risk::rmSingleLimit: return positive && bankAcc;
    case risk::rmCommission: return positive;
  }
  return false;
}

// Builds the what-if order from the edits and the cached settle data. Fields without a number are
// left at the order's defaults. The result may be null, which means the lack of data has already
// been dealt with.
std::unique_ptr<risk::TRMOrder> TdlgTransCcpRepoListOrder::CreateOrder(bool Flag) {
  auto order = std::make_unique<risk::TRMOrder>(false, CurrentSecRow());
  try {
    order->RepoFlag = risk::TCommissionManager::rfCcpRepo;
    if (TVyxRecord* account = frmTrdAcc->lcTrdAcc ? frmTrdAcc->lcTrdAcc->CurrentRow() : nullptr)
      order->SetAccount(account);
    order->BuySell = QChar(GetDirection());
    if (EditHoldsNumber(frmRate->edPrice)) order->RepoRate = frmRate->edPrice->AsFloat();
    if (EditHoldsNumber(frmRepoValue->edOrderValue)) order->Value = frmRepoValue->edOrderValue->AsFloat();
    order->SetSettleCode(fSettleCode);
    order->SetSettleDate1(fDate1);
    order->SetSettleDate2(fDate2);
    return order;
  } catch (const risk::ELackOfData& E) {
    // When the helper does not handle the lack of data, the exception goes on to the caller. The
    // order built so far is freed either way.
    if (!ShownMaxQtyLackOfData(this, E, Flag == OrderFlag(risk::rmMaxQty))) throw;
    return nullptr;
  }
}

bool TdlgTransCcpRepoListOrder::CalculateMaxQty(risk::TRMOrder* Order, int64_t& MaxQty, double& MaxValue) {
  return RunningMaxOrderQty(this, Order, MaxQty, MaxValue);
}

bool TdlgTransCcpRepoListOrder::CalculateSingleLimit(risk::TRMOrder* Order, double& Current, double& Planned,
                                                     bool& CommissionAffects) {
  return RunningOrderSingleLimit(this, Order, Current, Planned, CommissionAffects);
}

// ---- TdlgListOrderParams ----

TdlgListOrderParams::TdlgListOrderParams(const transactions::TTransactionDialogArgs& Args) : TdlgBaseHB(Args) {
  setObjectName(QStringLiteral("dlgListOrderParams"));
  SetCaption(QStringLiteral("Additional Restriction"));
  frmSec = new transactions::TfrmTransElemSec(this);  // owned by the dialog, as the frames below
  frmSec->setObjectName(QStringLiteral("frmSec"));
  frmSec->move(8, 8);
  int y = 8 + frmSec->height() + 6;
  frmCcpRepoInfo = new TfrmTransElemCcpRepoInfo(nullptr);
  frmValue = new TfrmTransElemOrderValueC(nullptr);
  frmValue->setObjectName(QStringLiteral("frmValue"));
  frmQty = new TfrmTransElemQtyC(nullptr);
  frmQty->setObjectName(QStringLiteral("frmQty"));
  const int width = std::max({frmSec->width(), frmCcpRepoInfo->width(), frmValue->width(), frmQty->width()});
  // The frames stand 4 pixels apart below the caption. With heights 60, 24 and 24 the value frame
  // is at 84 and the lots frame at 112, which ends at 136 inside a group 138 high.
  RiskParams = NewGroup(this, "RiskParams", QStringLiteral(" Risk parameters "), 8, y, width,
                        22 + frmCcpRepoInfo->height() + 4 + frmValue->height() + 4 + frmQty->height());
  frmCcpRepoInfo->setParent(RiskParams);  // owned by the group, as the two below
  frmCcpRepoInfo->move(0, 20);
  frmValue->setParent(RiskParams);
  frmValue->move(0, 24 + frmCcpRepoInfo->height());
  frmValue->OrderValue->setText(QStringLiteral("REPO value:"));
  frmQty->setParent(RiskParams);
  frmQty->move(0, 28 + frmCcpRepoInfo->height() + frmValue->height());
  y += RiskParams->height() + 10;
  Ok()->setText(QStringLiteral("OK"));
  Ok()->move(8, y);
  Cancel()->move(8 + width - Cancel()->width(), y);
  resize(width + 16, y + Ok()->height() + 12);
  // OK takes the restriction back to the caller: nothing is sent.
  disconnect(Ok(), &QPushButton::clicked, this, nullptr);
  connect(Ok(), &QPushButton::clicked, this, [this] {
    // Rejected input leaves the dialog open with what was typed.
    if (InputAccepted()) SetModalResult(forms::mrOk);
  });
}

TdlgListOrderParams::~TdlgListOrderParams() = default;

void TdlgListOrderParams::FormCreate() {
  // The frames' properties first: the inherited creation initialises them.
  frmSec->OrderMethods().Add(kOrders, foundation::mmAnyBitSet);
  frmSec->OrderMethods().Add(kCcpRepoOrders, foundation::mmAnyBitSet);
  frmSec->SecurityAccept = rtl::MakeDelegate<TdlgListOrderParams>(this, &TdlgListOrderParams::AcceptSecurity);
  // The value and the lots are independent limits here, so neither excludes the other, and with
  // rvAny either field may be left empty.
  frmValue->SetCompatibleWithQty(false);
  frmValue->SetRequireValue(transactions::rvAny);
  frmQty->SetRequireValue(transactions::rvAny);
  TdlgBaseHB::FormCreate();
}

// Stores the choice before the inherited closing step, so EditRestriction can read it through
// Chosen() once ShowModal returns. On any other result fChosen is not written.
void TdlgListOrderParams::done(int Result) {
  if (Result == forms::mrOk) {
    fChosen.Board = frmSec->lcBoard->KeyValue();
    fChosen.Code = frmSec->lcSec->KeyValue();
    // An empty or invalid field becomes an empty variant, which the caller stores as no limit; a
    // typed 0 remains a number.
    fChosen.Value = EditHoldsNumber(frmValue->edOrderValue) ? Variant(frmValue->edOrderValue->AsFloat()) : Variant();
    fChosen.Lots = EditHoldsNumber(frmQty->edQty) ? Variant(int64_t(frmQty->edQty->AsInteger())) : Variant();
  }
  TdlgBaseHB::done(Result);
}

void TdlgListOrderParams::AcceptSecurity(table::TVyxView*, TVyxRecord* Row, bool& Accept) {
  // This check only narrows the choice: a security already refused stays refused.
  if (!Accept || !Row) return;
  // A security passes when its board and code are found among the LISTORDER_SECS rows of the
  // current list. Find gives a negative index for no match, and without a view nothing passes.
  Accept = fView && fView->Find({Row->GetDataN(QStringLiteral("SECBOARD")), Row->GetDataN(QStringLiteral("SECCODE"))},
                                QStringLiteral("LSECBOARD,LSECCODE")) >= 0;
}

void TdlgListOrderParams::SetupList(const TVyxParams* Params) {
  table::TVyxTable* secs = Store() ? Store()->Tables()->FindTable(QStringLiteral("LISTORDER_SECS")) : nullptr;
  if (secs) {
    // The filter is set up before the selection, whose callback uses it to keep only the rows that
    // match the given parameters. The dialog owns both, as the callback goes through fFilter.
    fFilter = std::make_unique<table::TParamsFilter>(secs);
    fFilter->Setup(Params);
    fView.reset(secs->SelectA(QStringLiteral("LSECBOARD,LSECCODE"), QString(),
                              [this](table::TVyxView*, TVyxRecord* Row, bool& Accept) {
                                Accept = fFilter && fFilter->Match(Row);
                              }));
  }
  // The security frame may have filtered its list before this view existed, so it is asked to run
  // AcceptSecurity again. Without this call it could go on offering nothing.
  if (ControlsInitialized()) frmSec->UpdateSecurityFilter();
}

// ---- Registration ----

void RegisterCcpRepoListOrderDialogs() {
  // Asked again at every start-up: a stand-in registered under a name and
  // withdrawn later leaves the name free.
  if (!transactions::FindTransactionDialogClass(QLatin1String(TdlgTransCcpRepoListOrder::kClassName)))
    transactions::RegisterHBDialog<TdlgTransCcpRepoListOrder>(QLatin1String(TdlgTransCcpRepoListOrder::kClassName));
  // EditRestriction creates its dialog under this name; while the name is unregistered, adding and
  // editing restrictions do nothing.
  if (!transactions::FindTransactionDialogClass(QLatin1String(TdlgListOrderParams::kClassName)))
    transactions::RegisterHBDialog<TdlgListOrderParams>(QLatin1String(TdlgListOrderParams::kClassName));
}

}  // namespace edition
