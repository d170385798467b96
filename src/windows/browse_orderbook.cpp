/*
 * Extends the quotes window with an order book depth, two security information panels and order
 * proposals taken from a book line. The setup page only holds controls: the window fills them in
 * InitPropertySheets and reads them back in SavePropertySheets. The depth has no field of its own
 * but lives in the context's DEPTH parameter, with FORCEFLAG "Y" beside it marking a chosen depth.
 * Depth reads it there, SetDepth hands a changed set to ChangeQuotesInput, and SetViewID takes the
 * values over from the opened table. Most overrides run the base class first and then add to or
 * correct its result.
 */
#include "windows/browse_orderbook.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "connection/session/facade.h"
#include "controls/edit/number_edit.h"
#include "controls/tablegrid/table_grid.h"
#include "foundation/settings/engine_settings.h"
#include "marketdata/description/fields.h"
#include "marketdata/description/message.h"
#include "rtl/scope_guard.h"
#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "windows/sec_info.h"

namespace windows {

namespace {

QString ObText(const char* Text) { return QString::fromLatin1(Text); }

constexpr int kMinDepth = 1;
constexpr int kMaxDepth = 20;
constexpr int kPanelHeight = 14;

// Null without a desktop host, so callers test the result before using it.
connection::TIvraManager* ObFacade() {
  IDesktopHost* host = DesktopHost();
  return host ? host->IvraManager() : nullptr;
}

bool IsNullOrEmpty(const rtl::Variant& Value) { return Value.IsNull() || Value.IsEmpty(); }

}  // namespace

// ---- The page ------------------------------------------------------------------------------

TfrSetupOrderbook::TfrSetupOrderbook(QWidget* Parent) : TfrSetupQuotes(Parent) {
  setObjectName(ObText("frSetupOrderbook"));
  Depth = new QGroupBox(tr(" Orderbook depth "), this);  // owned by the page
  Depth->setObjectName(ObText("Depth"));
  auto* depth = new QGridLayout(Depth);  // owned by the group
  DefaultDepth = new QRadioButton(tr("Default"), Depth);
  DefaultDepth->setObjectName(ObText("DefaultDepth"));
  Specify = new QRadioButton(tr("Specified (1 - 20):"), Depth);
  Specify->setObjectName(ObText("Specify"));
  DepthValue = new controls::TZarelNumberEdit(Depth);
  DepthValue->setObjectName(ObText("DepthValue"));
  // Two digits still admit values up to 99; DepthValueChange brings those down to 20.
  DepthValue->SetMaxLength(2);
  DepthValue->setMaximumWidth(40);
  depth->addWidget(DefaultDepth, 0, 0, 1, 2);
  depth->addWidget(Specify, 1, 0);
  depth->addWidget(DepthValue, 1, 1);
  // clicked comes from the user and not from setChecked, so filling the page does not mark it
  // modified. textChanged below also fires for changes made in code, which is why
  // InitPropertySheets blocks DepthValue's signals.
  for (QRadioButton* button : {DefaultDepth, Specify})
    connect(button, &QRadioButton::clicked, this, [this] { DefaultDepthClick(); });
  connect(DepthValue, &QLineEdit::textChanged, this, [this] { DepthValueChange(); });

  SecInfo = new QGroupBox(tr(" Show security information "), this);  // owned by the page
  SecInfo->setObjectName(ObText("SecInfo"));
  auto* info = new QGridLayout(SecInfo);  // owned by the group
  PriceInfo = new QCheckBox(tr("Top:"), SecInfo);
  PriceInfo->setObjectName(ObText("PriceInfo"));
  DepthInfo = new QCheckBox(tr("Bottom:"), SecInfo);
  DepthInfo->setObjectName(ObText("DepthInfo"));
  PriceIndex = new QComboBox(SecInfo);
  PriceIndex->setObjectName(ObText("PriceIndex"));
  DepthIndex = new QComboBox(SecInfo);
  DepthIndex->setObjectName(ObText("DepthIndex"));
  info->addWidget(PriceInfo, 0, 0);
  info->addWidget(PriceIndex, 0, 1);
  info->addWidget(DepthInfo, 1, 0);
  info->addWidget(DepthIndex, 1, 1);
  for (QCheckBox* box : {PriceInfo, DepthInfo}) connect(box, &QCheckBox::clicked, this, [this] { PriceInfoClick(); });
  for (QComboBox* box : {PriceIndex, DepthIndex})
    connect(box, &QComboBox::activated, this, [this] { PriceInfoClick(); });

  // Below the "Quotes" page's own groups, in the same column: a hidden depth
  // group lets the panels' group move up into its place.
  if (auto* page = qobject_cast<QBoxLayout*>(layout()))
    if (auto* left = page->count() ? qobject_cast<QBoxLayout*>(page->itemAt(0)->layout()) : nullptr) {
      // Both groups go in at the same index, so the one inserted last ends on top. With three
      // items the index is 2: SecInfo lands at 2, then Depth takes 2 and pushes SecInfo to 3 and
      // the stretch to 4.
      const int before = left->count() > 0 ? left->count() - 1 : 0;  // above the closing stretch
      left->insertWidget(before, SecInfo);
      left->insertWidget(before, Depth);
    }
}

void TfrSetupOrderbook::Modified() {
  if (Sheets) Sheets->SheetModified();
}

void TfrSetupOrderbook::DefaultDepthClick() {
  DepthValue->setEnabled(Specify->isChecked());
  Modified();
}

// Corrects the number while it is typed: 0 becomes 1 and 45 becomes 20. Empty or invalid text is
// left alone, so the user can clear the field before typing a new number; SavePropertySheets later
// reads such text as the default depth.
void TfrSetupOrderbook::DepthValueChange() {
  if (!DepthValue->text().trimmed().isEmpty() && DepthValue->Valid()) {
    const int64_t value = DepthValue->AsInteger();
    if (value < kMinDepth) DepthValue->SetAsInteger(kMinDepth);
    else if (value > kMaxDepth) DepthValue->SetAsInteger(kMaxDepth);
  }
  Modified();
}

void TfrSetupOrderbook::PriceInfoClick() {
  Modified();
  PriceIndex->setEnabled(PriceInfo->isChecked());
  DepthIndex->setEnabled(DepthInfo->isChecked());
}

// ---- The window ----------------------------------------------------------------------------

TfrBrowseOrderbook::TfrBrowseOrderbook(QWidget* aOwner)
    : TfrBrowseQuotes(aOwner), frmDepthInfo(new TfrSecInfo(this)), frmPriceInfo(new TfrSecInfo(this)) {
  frmPriceInfo->setObjectName(ObText("frmPriceInfo"));
  frmDepthInfo->setObjectName(ObText("frmDepthInfo"));
  // Hidden until the stored layout or the setup page shows them; FillPanelControls reads this
  // hidden state back as the check mark.
  for (TfrSecInfo* panel : {frmPriceInfo, frmDepthInfo}) {
    panel->setFixedHeight(kPanelHeight);
    panel->hide();
  }
  frmDepthInfo->SetInfoType(sitDepth);
  if (auto* box = qobject_cast<QBoxLayout*>(layout())) {
    box->insertWidget(0, frmPriceInfo);
    box->addWidget(frmDepthInfo);
  }
}

TfrSetupOrderbook* TfrBrowseOrderbook::OrderbookFrame() const { return qobject_cast<TfrSetupOrderbook*>(QuotesFrame()); }

// The base class takes the new view first, then the depth parameters are matched to the opened
// table. An id of 0 leaves the parameters as they are, so the depth outlasts a closed view.
void TfrBrowseOrderbook::SetViewID(int64_t Value) {
  TfrBrowseQuotes::SetViewID(Value);
  table::TVyxParams* params = Context() ? Context()->GetParams() : nullptr;
  if (Value == 0 || !params) return;
  // The window follows the opened table: a depth set from another window
  // of this book shows here too.
  connection::TIvraManager* ivra = ObFacade();
  const rtl::Variant depth = ivra ? ivra->GetOpenedTableParam(Value, ObText("DEPTH")) : rtl::Variant();
  // A description may give DEPTH a default that fills every parameter
  // string; a depth the window chose is sent with FORCEFLAG "Y".
  const rtl::Variant force = ivra ? ivra->GetOpenedTableParam(Value, ObText("FORCEFLAG")) : rtl::Variant();
  const bool chosen = !IsNullOrEmpty(force) && force.ToString().trimmed().compare(ObText("Y"), Qt::CaseInsensitive) == 0;
  // Locals are destroyed in reverse order, so the parameters' update bracket ends while the reload
  // lock is still held. Swapping the two lines would lift the lock first.
  const TReloadLock lock(*this);
  const rtl::UpdateBracket bracket(params);
  // DEPTH counts only together with the flag. A table opened with DEPTH 20 but no "Y" loses both
  // parameters here, and Depth then answers -1, the default.
  if (chosen && !IsNullOrEmpty(depth) && !depth.ToString().trimmed().isEmpty()) {
    params->Put(ObText("DEPTH"), depth)->SetVisible(false);
    params->Put(ObText("FORCEFLAG"), rtl::Variant(ObText("Y")))->SetVisible(false);
  } else {
    params->Delete(ObText("DEPTH"));
    params->Delete(ObText("FORCEFLAG"));
  }
}

// Only ever raises Keep to true for the two depth parameters; for any other name the base class's
// answer stands.
void TfrBrowseOrderbook::IsLocalParam(table::TVyxParam* Param, bool& Keep) {
  TfrBrowseQuotes::IsLocalParam(Param, Keep);
  if (Param && (Param->Name().compare(ObText("DEPTH"), Qt::CaseInsensitive) == 0 ||
                Param->Name().compare(ObText("FORCEFLAG"), Qt::CaseInsensitive) == 0))
    Keep = true;
}

// A null Node yields a null SecInfos node, which both panels are still given to read.
void TfrBrowseOrderbook::LoadOptions(const rtl::XmlNode& Node) {
  TfrBrowseQuotes::LoadOptions(Node);
  const rtl::XmlNode infos = Node.IsNull() ? rtl::XmlNode() : Node.FirstChild(ObText("SecInfos"));
  frmPriceInfo->ReadLayout(infos);
  frmDepthInfo->ReadLayout(infos);
}

void TfrBrowseOrderbook::SaveOptions(const rtl::XmlNode& Node) {
  TfrBrowseQuotes::SaveOptions(Node);
  // The panels share one SecInfos element, so a change in either writes both. It is cleared first
  // so that entries of an earlier save do not pile up; with both at their defaults the element is
  // removed.
  if (frmPriceInfo->DefaultsModified() || frmDepthInfo->DefaultsModified()) {
    const rtl::XmlNode infos = Node.EnsureElement(ObText("SecInfos"));
    infos.Clear();
    frmPriceInfo->WriteLayout(infos);
    frmDepthInfo->WriteLayout(infos);
  } else {
    Node.RemoveChild(ObText("SecInfos"));
  }
}

// Answers -1 when there is no context, no parameter, an empty value or text that is not a number:
// " 10 " gives 10, "abc" gives -1. Callers take any negative result as the default depth. The 1 to
// 20 range is not checked here.
int TfrBrowseOrderbook::Depth() {
  table::TVyxParams* params = Context() ? Context()->GetParams() : nullptr;
  const table::TVyxParam* depth = params ? params->Find(ObText("DEPTH")) : nullptr;
  if (!depth || IsNullOrEmpty(depth->Value())) return -1;
  bool ok = false;
  const int value = depth->Value().ToString().trimmed().toInt(&ok);
  return ok ? value : -1;
}

// A negative Value means the default depth and removes both parameters. The change is made in a
// local set, not in the context's own, and goes on through ChangeQuotesInput; that set lives only
// until this method returns.
void TfrBrowseOrderbook::SetDepth(int Value) {
  // Stops an unchanged depth here, so accepting the setup page untouched does not change the
  // quotes input.
  if (Value == Depth() || !Context()) return;
  table::TVyxParams params;
  if (Context()->GetParams()) params.Assign(Context()->GetParams());
  if (Value < 0) {
    params.Delete(ObText("DEPTH"));
    params.Delete(ObText("FORCEFLAG"));
  } else {
    params.Put(ObText("DEPTH"), rtl::Variant(Value))->SetVisible(false);
    params.Put(ObText("FORCEFLAG"), rtl::Variant(ObText("Y")))->SetVisible(false);
  }
  ChangeQuotesInput(ClassOf<TfrBrowseOrderbook>(), &params, ObText("DEPTH"));
}

// Runs after the base class because fSecurity is read only then; while it is null the panels keep
// the security they had.
void TfrBrowseOrderbook::BindSecurity(bool Force) {
  TfrBrowseQuotes::BindSecurity(Force);
  if (!fSecurity) return;
  frmPriceInfo->SetSecurity(fSecurity);
  frmDepthInfo->SetSecurity(fSecurity);
}

// The page made here must be a TfrSetupOrderbook, otherwise the cast in OrderbookFrame gives null
// and the depth and panel settings are skipped.
TSetupQuotesFrameClass TfrBrowseOrderbook::GetPropertySheetClass() {
  return [](QWidget* Owner) -> std::unique_ptr<TfrSetupQuotes> { return forms::CreateFrame<TfrSetupOrderbook>(Owner); };
}

void TfrBrowseOrderbook::DoQuoteEvent(QObject* Sender) {
  if (fGridFontOnChange) fGridFontOnChange(Sender);
}

bool TfrBrowseOrderbook::HasQueryParams() {
  table::TVyxParams* params = Context() ? Context()->GetParams() : nullptr;
  return params && params->Find(ObText("DEPTH"));
}

// The depth is offered only when the table's input has a DEPTH field. When HbQuotesTable gives
// none, the description is looked up by the name of the table to load.
bool TfrBrowseOrderbook::TakesDepth() {
  if (!Context() || !Context()->GetTableToLoad()) return false;
  marketdata::TZarelMessage* table = HbQuotesTable();
  if (!table)
    if (connection::TIvraManager* ivra = ObFacade()) table = ivra->FindTable(Context()->GetTableToLoad()->Name());
  return table && table->Input() && table->Input()->FindField(ObText("DEPTH"));
}

bool TfrBrowseOrderbook::Connected() {
  connection::TIvraManager* ivra = ObFacade();
  return ivra && ivra->State() == marketdata::mcsConnected;
}

// ---- Order parameters from a line ------------------------------------------------------------

void TfrBrowseOrderbook::FillParams(table::TVyxParams* Target) {
  // The row's own values first: what follows corrects the proposal.
  TfrBrowseQuotes::FillParams(Target);
  if (!Target) return;
  table::TVyxRecord* current = GetCurrent();
  // With no current record only the price is proposed, from the grid's focused row: QuotesPrice
  // when it has a value, else QuotesPrice2. If both are null the base class's price stays.
  if (!current) {
    table::TVyxParam* price = Target->Find(ObText("PRICE"));
    table::TVyxRecord* line = Quotes() ? Grid()->FocusedRow() : nullptr;
    if (!price || !line) return;
    if (QuotesPrice && !line->GetIsNullC(QuotesPrice))
      price->SetValue(line->GetDataC(QuotesPrice));
    else if (QuotesPrice2 && !line->GetIsNullC(QuotesPrice2))
      price->SetValue(line->GetDataC(QuotesPrice2));
    return;
  }
  table::TVyxColumn* buySell = current->Table()->Columns()->Find(ObText("BUYSELL"));
  const table::TVyxParam* side = Target->Find(ObText("BUYSELL"));
  // For a line with side "S", a target with BUYSELL "S" loses quantity and value, while a target
  // with "B" goes on to the sum below. A target without BUYSELL also goes on.
  if (!buySell || (side && current->GetDataC(buySell).ToString() == side->Value().ToString())) {
    // An order on the line's own side: no quantity or value to propose.
    Target->Delete(ObText("QUANTITY"));
    Target->Delete(ObText("ORDERVALUE"));
    return;
  }
  if (foundation::HBSettings()->Profile()->BestSumAsQuantity) BestSum(Target, current);
}

// Totals the rows on the line's side from the best price up to the line's own price. For an "S"
// line at 101, with "S" rows of 5 at 100, 3 at 101 and 7 at 102, the quantity is 5 + 3 = 8. The
// caller must have checked that the BUYSELL column exists, since it is used here without a test.
void TfrBrowseOrderbook::BestSum(table::TVyxParams* Target, table::TVyxRecord* Current) {
  table::TVyxView* view = SourceView();
  if (!view) return;
  table::TVyxTableColumnList* columns = Current->Table()->Columns();
  table::TVyxColumn* cBuySell = columns->Find(ObText("BUYSELL"));
  table::TVyxColumn* cPrice = columns->Find(ObText("PRICE"));
  table::TVyxColumn* cQuantity = columns->Find(ObText("QUANTITY"));
  table::TVyxColumn* cActivation = columns->Find(ObText("ACTIVATIONTIME"));
  table::TVyxColumn* cRepoValue = columns->Find(ObText("REPOVALUE"));
  if (!cPrice) return;
  const QString side = Current->GetDataC(cBuySell).ToString();
  const double price = Current->GetDataC(cPrice).ToDouble();
  int64_t quantity = 0;
  double value = 0;
  table::TVyxViewRecords* rows = view->Records();
  for (int i = 0; i < rows->Count(); ++i) {
    table::TVyxRecord* row = rows->GetItem(i);
    // Rows that carry an activation time are left out of the totals.
    if (cActivation && !row->GetIsNullC(cActivation)) continue;
    if (row->GetDataC(cBuySell).ToString() != side || row->GetIsNullC(cPrice)) continue;
    const double rowPrice = row->GetDataC(cPrice).ToDouble();
    // For "B" the higher price is the better one, so lower rows are skipped; for any other side
    // higher rows are skipped. Rows at the line's own price count either way.
    if (side == ObText("B") ? rowPrice < price : rowPrice > price) continue;
    if (cQuantity && !row->GetIsNullC(cQuantity)) quantity += row->GetDataC(cQuantity).ToInt64();
    if (cRepoValue && !row->GetIsNullC(cRepoValue)) value += row->GetDataC(cRepoValue).ToDouble();
  }
  // Only parameters the target already has are set; none are added.
  if (table::TVyxParam* p = Target->Find(ObText("QUANTITY"))) p->SetValue(rtl::Variant(quantity));
  if (table::TVyxParam* p = Target->Find(ObText("ORDERVALUE"))) p->SetValue(rtl::Variant(value));
}

// ---- The page and the window -------------------------------------------------------------------

void TfrBrowseOrderbook::FillPanelControls(TfrSecInfo* Panel, QCheckBox* Box, QComboBox* Index) {
  const QSignalBlocker b1(Box), b2(Index);
  Box->setEnabled(Panel->Active());
  // isHidden tells the panel's own state. isVisible would also be false whenever the window around
  // it is not shown, and the box would lose its check mark.
  Box->setChecked(!Panel->isHidden());
  Index->setEnabled(!Panel->isHidden());
  QStringList items;
  Panel->GetInfoItems(items);
  Index->clear();
  Index->addItems(items);
  // Must follow addItems, because clear drops the selection and an index can only be set once its
  // item exists.
  Index->setCurrentIndex(Panel->InfoIndex());
}

void TfrBrowseOrderbook::InitPropertySheets() {
  TfrBrowseQuotes::InitPropertySheets();
  TfrSetupOrderbook* frame = OrderbookFrame();
  if (!frame) return;
  if (TakesDepth()) {
    const QSignalBlocker b1(frame->DefaultDepth), b2(frame->Specify), b3(frame->DepthValue);
    const int depth = Depth();
    frame->Depth->show();
    frame->DefaultDepth->setChecked(depth < 0);
    frame->Specify->setChecked(depth >= 0);
    // The default depth shows 20 in the disabled field, so the user has a valid start value when
    // switching to "Specified".
    frame->DepthValue->SetAsInteger(depth < 0 ? kMaxDepth : depth);
    frame->DepthValue->setEnabled(depth >= 0);
    // Without a connection the depth stays readable but cannot be edited; the panel settings below
    // are not affected.
    frame->Depth->setEnabled(Connected());
  } else {
    frame->Depth->hide();
  }
  FillPanelControls(frmPriceInfo, frame->PriceInfo, frame->PriceIndex);
  FillPanelControls(frmDepthInfo, frame->DepthInfo, frame->DepthIndex);
}

void TfrBrowseOrderbook::TakePanelControls(TfrSecInfo* Panel, QCheckBox* Box, QComboBox* Index) {
  Panel->setVisible(Box->isChecked());
  Panel->SetInfoIndex(Index->currentIndex());
}

// Applies the page's depth and panels before the base class saves its own part, which runs even
// when the page is missing.
void TfrBrowseOrderbook::SavePropertySheets() {
  if (TfrSetupOrderbook* frame = OrderbookFrame()) {
    // The same test that showed or hid the group, so the contents of a hidden depth group are not
    // applied.
    if (TakesDepth()) {
      // "Specified" with an empty or invalid number falls back to -1, the default depth.
      const bool specified = frame->Specify->isChecked() && !frame->DepthValue->text().trimmed().isEmpty() &&
                             frame->DepthValue->Valid();
      SetDepth(specified ? int(frame->DepthValue->AsInteger()) : -1);
    }
    TakePanelControls(frmPriceInfo, frame->PriceInfo, frame->PriceIndex);
    TakePanelControls(frmDepthInfo, frame->DepthInfo, frame->DepthIndex);
  }
  TfrBrowseQuotes::SavePropertySheets();
}

}  // namespace windows
