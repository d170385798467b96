/*
 * Works out how much of each currency can be withdrawn from an account, in two dialogs over a
 * shared base. TCurrencies holds one row per currency, and the grid shows those rows by matching
 * node index to list index. The first dialog treats every currency on its own; the second takes
 * amounts for all currencies but one and solves for the remaining one. Account changes refill the
 * rows and set flags, which ActionsUpdate turns into calculations on a later update pass. Rows are
 * owned by TCurrencies, so an open cell editor has to be cancelled before they are freed.
 */
#include "edition/calculators_withdraw.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "connection/session/facade.h"
#include "controls/tree/tree_columns.h"
#include "controls/tree/tree_header.h"
#include "controls/tree/tree_options.h"
#include "controls/treegrid/tree_grid.h"
#include "edition/positions_module.h"
#include "edition/utl_provider.h"
#include "elements/firm_account_frames.h"
#include "forms/application.h"
#include "forms/base_form.h"
#include "forms/task_dialog.h"
#include "marketdata/description/security_math.h"
#include "foundation/text/string_list.h"
#include "controls/edit/lookup_combo.h"
#include "risk/accounts.h"
#include "risk/calculator.h"
#include "risk/numeric_functions.h"
#include "risk/risk_consts.h"
#include "risk/trading/order_handler.h"
#include "risk/trading/risk_tables.h"
#include "risk/wealth.h"
#include "rtl/exceptions.h"
#include "rtl/float_text.h"
#include "rtl/format.h"
#include "rtl/format_settings.h"
#include "rtl/scope_guard.h"
#include "table/column.h"
#include "table/table.h"
#include "table/table_column_list.h"

namespace edition {

namespace {

// The last day the full-covered parameters look to.
constexpr rtl::TDateTime kLastFullCoveredDate = 2147483647;
// What a required amount may exceed its maximum by.
constexpr double kMaximumTolerance = 0.005;
// The longest 2-decimal text of an amount, and the largest amount.
constexpr int kAmountTextLength = 17;
// A first coarse bound for parsed values; in TryParseAmount the text length turns out to be the
// tighter limit.
constexpr double kLargestAmount = 1e19;

// Throws instead of returning null, so FormCreate can store and use the pointer unchecked.
TmdlPositions* PositionsModule() {
  TmdlPositions* module = TmdlPositions::Instance();
  if (!module) throw rtl::Exception(QStringLiteral("No positions module found"));
  return module;
}

}  // namespace

// Two decimals throughout. The form without thousand separators is the one TryParseAmount can read
// back.
QString FormatPrice(double Value, bool ThousandSeparators) { return risk::FormatAmount(ThousandSeparators, 2, Value); }

// ---- TCurrencies ----

TCurrencies::TCurrencies(QWidget* PopupParent, TmdlPositions* Positions)
    : fPopupParent(PopupParent), fPositions(Positions) {}

TCurrencies::~TCurrencies() = default;

// Frees the rows, so every TCurrency pointer handed out earlier is dead after this call.
void TCurrencies::Clear() { fList.clear(); }

// The list owns the new row. The row lives on the heap, so the returned pointer stays good while
// the list grows, until Clear.
TCurrency* TCurrencies::Add(const QString& Asset, double Maximum, bool IsSoft) {
  fList.push_back(std::make_unique<TCurrency>(Asset, Maximum, IsSoft));
  return fList.back().get();
}

// A linear search by exact name that returns the first match. An unknown asset throws, so callers
// need no null check.
TCurrency* TCurrencies::GetCurr(const QString& Asset) const {
  for (const auto& item : fList)
    if (item->Asset() == Asset) return item.get();
  throw rtl::Exception(rtl::Format("Asset %s not found", Asset));
}

// Used when no account is chosen or a calculation stops midway, so that rows already filled do not
// stand beside unfilled ones.
void TCurrencies::ZeroMaxima() {
  for (const auto& item : fList) item->SetMaximum(0);
}

double TCurrencies::FullCoveredCap(const QString& Firm, const QString& BankAcc, const QString& Asset, double Value) {
  TmdlPositions::TFullCoveredLimits limits;
  fPositions->GetFullCoveredLimits(Firm, BankAcc, rtl::Variant(), QString(), Asset, limits);
  // With no such limit set for the asset, the amount passes through unchanged and the parameters
  // are not gathered.
  if (!limits.Limit3Set) return Value;
  TmdlPositions::TFullCoveredParams params;
  connection::TIvraManager* manager = fPositions->IvraManager();
  // Without a manager there is no session date, and 0 is passed on instead.
  const rtl::TDateTime today = manager ? manager->TradeSessionDate() : 0;
  fPositions->GatherFullCoveredParams(Firm, BankAcc, rtl::Variant(), QString(), Asset, today, kLastFullCoveredDate,
                                      limits, params);
  if (params.Param3Set1 && params.Param3Date1 < Value) return params.Param3Date1;
  return Value;
}

void TCurrencies::CalcMaximumByUTL(risk::TRMProvider* Provider, const QString& Firm, const QString& BankAcc,
                                   bool& Overflow) {
  // With no account there is nothing to ask the provider for; zeros replace the earlier figures,
  // and no overflow is reported.
  if (Firm.isEmpty() || BankAcc.isEmpty()) {
    ZeroMaxima();
    return;
  }
  const TCalcBusyCursor busy;
  // Two levels of handling: an arithmetic error inside the loop spoils one row, while one outside
  // it, or a lack of data anywhere, zeroes all rows. Overflow is only ever set to true here, so
  // the caller must clear it first.
  try {
    const TCalcWealth wealth{Provider->GetWealth(Firm, BankAcc), true};
    // One calculator serves all rows, since each currency is asked about separately and no
    // collateral is altered between them.
    std::unique_ptr<risk::TRMCalculator> calculator(Provider->NewCalculator(Firm, BankAcc, nullptr));
    for (const auto& item : fList) {
      double maximum = 0;
      bool failed = false;
      // Catching inside the loop lets the remaining currencies still get their figures when one of
      // them overflows.
      try {
        double provision = 0;
        // The sign is turned round: a provision of -500 means 500 can be withdrawn, while a
        // provision of 200 gives -200, which is raised to 0 below.
        if (Provider->Handler()->CalculateProvision(fPopupParent, calculator.get(), BankAcc, item->Asset(),
                                                    provision))
          maximum = -provision;
        else
          failed = true;
      } catch (const rtl::EMathError&) {
        maximum = 0;
        failed = true;
      } catch (const rtl::EIntError&) {
        maximum = 0;
        failed = true;
      }
      // Failed rows come through here too, with a maximum of 0, and the error flag makes the
      // single-currency grid show "n/a" for them.
      maximum = FullCoveredCap(Firm, BankAcc, item->Asset(), maximum);
      item->SetMaximum(std::max(maximum, 0.0));
      // Written for good rows as well, which clears a failure left by the previous calculation.
      item->SetIsError(failed);
    }
  } catch (const risk::ELackOfData& e) {
    // Zeroed before the message appears, so no half-filled set of maxima stays behind it.
    ZeroMaxima();
    fPositions->ShowLackOfDataError(fPopupParent, e);
  } catch (const rtl::EMathError&) {
    ZeroMaxima();
    Overflow = true;
  } catch (const rtl::EIntError&) {
    ZeroMaxima();
    Overflow = true;
  }
}

void TCurrencies::CalcMaximumByPos(risk::TRMProvider* Provider, const QString& Firm, const QString& BankAcc,
                                   bool FreeWealth, bool& Overflow) {
  // Returns before any wealth is requested, so in this case the provider is left holding none on
  // our account; CalculateWithdrawal's cleanup allows for that.
  if (Firm.isEmpty() || BankAcc.isEmpty()) {
    ZeroMaxima();
    return;
  }
  const TCalcBusyCursor busy;
  try {
    // With FreeWealth false the wealth is kept after this method ends, for a following
    // CalcAvailable to use and release.
    const TCalcWealth wealth{Provider->GetWealth(Firm, BankAcc), FreeWealth};
    risk::TRMHandlingParams params;
    params.SkipIncomeTransfer = true;
    params.SkipProfileTransfer = true;
    for (const auto& item : fList) {
      double settled = 0, planned = 0;
      wealth.Wealth->GetT0Position(risk::kDefaultAccount, item->Asset(), &params, settled, planned,
                                   Provider->GetDomain());
      // The larger of the two positions counts: settled 100 and planned 80 give 100. The cap is
      // applied next, and a negative result becomes 0.
      const double candidate = FullCoveredCap(Firm, BankAcc, item->Asset(), std::max(settled, planned));
      item->SetMaximum(std::max(candidate, 0.0));
    }
  } catch (const risk::ELackOfData& e) {
    ZeroMaxima();
    fPositions->ShowLackOfDataError(fPopupParent, e);
  } catch (const rtl::EMathError&) {
    // Unlike CalcMaximumByUTL, there is no handling per row here: one arithmetic error zeroes all
    // maxima.
    ZeroMaxima();
    Overflow = true;
  } catch (const rtl::EIntError&) {
    ZeroMaxima();
    Overflow = true;
  }
}

// ---- Amounts ----

bool TryParseAmount(const QString& Text, double& Value) {
  const QChar separator = rtl::FormatSettings().DecimalSeparator;
  // Blank input counts as the valid amount 0.
  QString text = Text.trimmed().isEmpty() ? QStringLiteral("0") : Text.trimmed();
  // Point and comma are both read as the decimal separator, so "1,234" is 1.234 and not a
  // thousand. Grouped input such as "1,234.50" ends up with two separators and is not a number.
  text.replace(u'.', separator).replace(u',', separator);
  double value = 0;
  if (!rtl::TryStrToFloat(text, value)) return false;
  // Written as a negated range so that NaN is refused too: every comparison with NaN is false.
  if (!(value >= 0 && value <= kLargestAmount)) return false;
  const QString fixed = FormatPrice(value, false);
  // Two decimals and a separator take 3 of the 17 characters, which leaves 14 digits:
  // 99999999999999.99 fits, 100000000000000.00 has 18 characters and is refused.
  if (fixed.size() > kAmountTextLength) return false;
  // The value is what its 2-decimal text says: 1.234 is kept as 1.23.
  return rtl::TryStrToFloat(fixed, Value);
}

// Always returns something usable: the parsed amount, or Previous after a warning. The caller
// therefore cannot tell a refusal from a retyped old value.
double ParseAmount(QWidget* PopupParent, const QLabel* InvalidNumber, const QString& Text, double Previous) {
  double value = 0;
  if (TryParseAmount(Text, value)) return value;
  forms::TaskMessageDlgFor(PopupParent, InvalidNumber->text(), forms::mtWarning, {forms::mrClose}, 0, 0, nullptr,
                           InvalidNumber->toolTip());
  return Previous;
}

// ---- TdlgWdAssetsBase ----

TdlgWdAssetsBase::TdlgWdAssetsBase(const transactions::TTransactionDialogArgs& Args) : TdlgBaseVT(Args) {
  // The constructor makes the parts both dialogs share. Columns, captions and the layout come from
  // the derived constructors, which finish by calling LayOut.
  vtCurrs = new controls::TVirtualStringTreeGrid(this);  // owned by the dialog
  vtCurrs->setObjectName(QStringLiteral("vtCurrs"));
  controls::TVirtualStringTreeModel* tree = vtCurrs->Tree();
  controls::TVTHeaderOptions header = tree->Header()->Options();
  header.Include(controls::hoVisible);
  header.Exclude(controls::hoShowSortGlyphs);
  tree->Header()->SetOptions(header);
  // One row at a time may be selected, with the focus on a single cell in it.
  controls::TVTSelectionOptions selection = tree->TreeOptions()->SelectionOptions();
  selection.Include(controls::toExtendedFocus);
  selection.Exclude(controls::toMultiSelect);
  tree->TreeOptions()->SetSelectionOptions(selection);
  // Every column's cells may be focused, as the clipboard actions need.
  controls::TVTMiscOptions misc = tree->TreeOptions()->MiscOptions();
  misc.Include(controls::toGridExtensions);
  tree->TreeOptions()->SetMiscOptions(misc);
  Remarks = new QLabel(this);  // owned by the dialog
  Remarks->setObjectName(QStringLiteral("Remarks"));
  Remarks->setWordWrap(true);
  btnCalculate = new QPushButton(Calculate->text(), this);  // owned by the dialog
  btnCalculate->setObjectName(QStringLiteral("btnCalculate"));
  connect(btnCalculate, &QPushButton::clicked, Calculate, &QAction::trigger);
  connect(Calculate, &QAction::triggered, this, [this] { CalculateExecute(); });
  // Comes last, once the grid is fully configured.
  BindGrid(vtCurrs);
}

// FormDestroy is called from here, while the grid, a child widget, still exists to be unbound.
TdlgWdAssetsBase::~TdlgWdAssetsBase() { FormDestroy(); }

// Columns are numbered in the order they are added, and the column numbers in GetCellText,
// CanEditCell and SetCellText depend on that order.
void TdlgWdAssetsBase::AddColumn(const char* Caption, int Width, bool Right) {
  controls::TVirtualTreeColumn* column = vtCurrs->Tree()->Header()->Columns()->Add();
  column->SetText(QString::fromLatin1(Caption));
  column->SetWidth(Width);
  if (Right) column->SetAlignment(controls::taRightJustify);
}

// Call it once, after the derived constructor has made its caption and buttons. The order of
// Buttons sets both their places from left to right and the tab order.
void TdlgWdAssetsBase::LayOut(QLabel* Caption, int PickerIndent, std::initializer_list<QPushButton*> Buttons) {
  frmFirmBankAcc->BankAcc->setMinimumWidth(PickerIndent);
  auto* buttons = new QHBoxLayout;  // owned by the main layout below
  buttons->addStretch(1);
  for (QPushButton* button : Buttons) buttons->addWidget(button);
  auto* layout = new QVBoxLayout(this);  // owned by the dialog
  layout->addWidget(frmFirmBankAcc);
  layout->addWidget(Caption);
  layout->addWidget(vtCurrs, 1);
  layout->addWidget(Remarks);
  layout->addLayout(buttons);
  // The account comes first, the grid next, then the buttons.
  QWidget::setTabOrder(frmFirmBankAcc->lcBankAcc, vtCurrs);
  // Each button is linked to the one before it, starting from the grid.
  QWidget* previous = vtCurrs;
  for (QPushButton* button : Buttons) {
    QWidget::setTabOrder(previous, button);
    previous = button;
  }
}

void TdlgWdAssetsBase::FormCreate() {
  TdlgBaseVT::FormCreate();
  fPositions = PositionsModule();
  // The positions table may be absent; then fPositionsTable and the columns taken from it are not
  // assigned, and later users have to check.
  if (risk::TPositionsTable* positions = fPositions->Positions(); positions && positions->Table()) {
    fPositionsTable = positions->Table();
    cPlanned = fPositionsTable->Columns()->GetName(QStringLiteral("PLANNEDPOS"));
    cMaxLimit = fPositionsTable->Columns()->GetName(QStringLiteral("MAXLIMIT"));
  }
  fProvider = std::make_unique<TUTLProvider>(fPositions);
  // The row list is made before the grid is told it is loaded, so cell requests from then on find
  // a list, though an empty one.
  fCurrs = std::make_unique<TCurrencies>(this, fPositions);
  vtCurrs->Tree()->Header()->SetMainColumn(0);
  vtCurrs->Loaded();
}

void TdlgWdAssetsBase::FormDestroy() {
  // The edit in progress is dropped: nothing reaches the rows freed below.
  UnbindGrids();
  // Safe to repeat, as resetting an empty pointer does nothing; RowOf also accepts that the list
  // is gone.
  fProvider.reset();
  fCurrs.reset();
}

void TdlgWdAssetsBase::UpdateColors() {
  QPalette palette = Remarks->palette();
  // WindowText is the palette role a QLabel draws its text with.
  palette.setColor(QPalette::WindowText, QColor::fromRgba(transactions::InfoLabelColor()));
  Remarks->setPalette(palette);
}

void TdlgWdAssetsBase::ActionsUpdate() {
  TdlgBaseVT::ActionsUpdate();
  Calculate->setEnabled(frmFirmBankAcc->IsReady(true));
  btnCalculate->setEnabled(Calculate->isEnabled());
}

QString TdlgWdAssetsBase::SelectedFirm() const { return frmFirmBankAcc->FirmID(); }

// An unset key becomes an empty string, which the maxima calculations read as "no account chosen".
QString TdlgWdAssetsBase::SelectedBankAcc() const {
  const rtl::Variant value = frmFirmBankAcc->lcBankAcc->KeyValue();
  return value.IsEmpty() || value.IsNull() ? QString() : value.ToString();
}

// Maps a grid node to its row by position. Null is returned for no node, for a missing list and
// for an index past the end, so a paint that comes before or after the rows exist is harmless.
TCurrency* TdlgWdAssetsBase::RowOf(controls::PVirtualNode Node) const {
  if (!Node || !fCurrs || int(Node->Index) >= fCurrs->Count()) return nullptr;
  return fCurrs->GetItem(int(Node->Index));
}

// Marks the tree as outdated and also schedules a repaint of the visible area.
void TdlgWdAssetsBase::Repaint() {
  vtCurrs->Tree()->Invalidate();
  vtCurrs->viewport()->update();
}

void TdlgWdAssetsBase::FillCurrencies() {
  // The editor goes first, since its text would otherwise belong to a row that the next line
  // frees.
  if (vtCurrs->Editor()) vtCurrs->Tree()->CancelEditNode();
  fCurrs->Clear();
  const QString firm = SelectedFirm();
  const QString bankAcc = SelectedBankAcc();
  // Without an account the list stays empty, and the grid is then set to no rows.
  if (!firm.isEmpty() && !bankAcc.isEmpty()) {
    foundation::StringList list;
    fPositions->GetCurrencyList(firm, bankAcc, &list);
    // Rows begin with a maximum of 0; real figures arrive with the next calculation.
    for (int i = 0; i < list.Count(); ++i) fCurrs->Add(list[i], 0, false);
  }
  // The node count must equal the list count, because RowOf finds a row by its node index.
  vtCurrs->SetRootNodeCount(uint32_t(fCurrs->Count()));
  vtCurrs->InvalidateRows();
  Repaint();
}

// ---- TdlgWdAssetsSingleCurr ----

TdlgWdAssetsSingleCurr::TdlgWdAssetsSingleCurr(const transactions::TTransactionDialogArgs& Args)
    : TdlgWdAssetsBase(Args) {
  setObjectName(QStringLiteral("dlgWdAssetsSingleCurr"));
  SetCaption(QStringLiteral("Calculation of Assets Withdrawal in Single Currency"));
  Available = new QLabel(QStringLiteral("Available withdraw amounts:"), this);  // owned by the dialog
  Available->setObjectName(QStringLiteral("Available"));
  Remarks->setText(QStringLiteral("Withdrawal in one of the currencies accepted as a collateral accordingly reduces "
                                  "the amounts available to the withdraw in others currencies."));
  // The order has to match the cases in GetCellText: 0 is the currency, 1 the amount.
  AddColumn("Currency", 100, false);
  AddColumn("Amount", 203, true);
  // The grid shows figures only.
  Clear->setVisible(false);

  LayOut(Available, 132, {btnCalculate, Cancel()});
  resize(336, 412);

  frmFirmBankAcc->lcBankAcc->OnChange = [this](controls::TCustomVyxLookupCombo*) {
    forms::Reported([this] { frmFirmBankAcclcBankAccChange(); });
  };
}

// Refills the rows at once but leaves the figures to ActionsUpdate, which waits until Calculate is
// enabled.
void TdlgWdAssetsSingleCurr::frmFirmBankAcclcBankAccChange() {
  FillCurrencies();
  fNeedToCalculate = true;
}

QString TdlgWdAssetsSingleCurr::GetCellText(controls::TBaseVirtualTree*, controls::PVirtualNode Node, int Column,
                                            bool Formatted) {
  TCurrency* row = RowOf(Node);
  if (!row) return QString();
  switch (Column) {
    case 0: return row->Asset();
    case 1:
      // Overflow is a state of the whole calculation and replaces the amount in every row; an
      // error belongs to one row and comes second.
      if (fOverflow) return OverflowPrompt->text();
      if (row->IsError()) return QStringLiteral("n/a");
      return FormatPrice(row->Maximum(), Formatted);
    default: return QString();
  }
}

void TdlgWdAssetsSingleCurr::ActionsUpdate() {
  TdlgWdAssetsBase::ActionsUpdate();
  // A pending request survives passes on which Calculate is disabled, and runs on the first one
  // where it is enabled.
  if (fNeedToCalculate && Calculate->isEnabled()) Recalculate();
}

void TdlgWdAssetsSingleCurr::Recalculate() {
  // Both flags are reset before the work: the request so that a failure is not retried on every
  // pass, and the overflow because CalcMaximumByUTL can set it but not clear it.
  fNeedToCalculate = false;
  fOverflow = false;
  fCurrs->CalcMaximumByUTL(fProvider.get(), SelectedFirm(), SelectedBankAcc(), fOverflow);
  Repaint();
}

// ---- TdlgWdAssetsMultipleCurrs ----

TdlgWdAssetsMultipleCurrs::TdlgWdAssetsMultipleCurrs(const transactions::TTransactionDialogArgs& Args)
    : TdlgWdAssetsBase(Args) {
  setObjectName(QStringLiteral("dlgWdAssetsMultipleCurrs"));
  SetCaption(QStringLiteral("Calculation of Assets Withdrawal in Multiple Currencies"));
  Required = new QLabel(QStringLiteral("Withdraw amounts:"), this);  // owned by the dialog
  Required->setObjectName(QStringLiteral("Required"));
  Remarks->setText(QStringLiteral(
      "If the value in the \"Available amount\" column is negative you should credit that value in the specified "
      "currency into the clearing system first in order to withdraw required amounts."));
  // A hidden template; %s is replaced by the currency name when an amount is refused.
  TooLargeValue =
      new QLabel(QStringLiteral("Required amount in %s should be less then or equal to maximal amount."), this);
  TooLargeValue->setObjectName(QStringLiteral("TooLargeValue"));
  TooLargeValue->hide();
  OnlyTwoOfThree = new QLabel(QStringLiteral("Please, specify required amount for all currencies except one."), this);
  OnlyTwoOfThree->setObjectName(QStringLiteral("OnlyTwoOfThree"));
  OnlyTwoOfThree->hide();
  btnClear = new QPushButton(Clear->text(), this);  // owned by the dialog
  btnClear->setObjectName(QStringLiteral("btnClear"));
  connect(btnClear, &QPushButton::clicked, Clear, &QAction::trigger);
  connect(Clear, &QAction::triggered, this, [this] { forms::Reported([this] { ClearExecute(); }); });

  // Column 2, the required amount, is the editable one; CanEditCell and SetCellText name it by
  // that number.
  AddColumn("Currency", 100, false);
  AddColumn("Maximal amount", 130, true);
  AddColumn("Required amount", 130, true);
  AddColumn("Available amount", 129, true);
  controls::TVirtualStringTreeModel* tree = vtCurrs->Tree();
  controls::TVTMiscOptions misc = tree->TreeOptions()->MiscOptions();
  misc.Include(controls::toEditable);
  misc.Include(controls::toEditOnDblClick);
  tree->TreeOptions()->SetMiscOptions(misc);
  // A click never starts an edit: only a double click or typing does.
  tree->SetEditDelay(1000000000);
  controls::TVTHeaderOptions header = tree->Header()->Options();
  header.Exclude(controls::hoDrag);
  tree->Header()->SetOptions(header);
  vtCurrs->OnCreateCustomEditor = [](controls::TCustomDrunTreeGrid* Sender, int, controls::TTreeItemCellsEditor*& Control) {
    Control = TNumTreeItemCellEditor::CreateEditor(Sender, {rtl::FormatSettings().DecimalSeparator}, 17);
  };

  LayOut(Required, 96, {btnCalculate, btnClear, Cancel()});
  resize(548, 364);

  frmFirmBankAcc->lcBankAcc->OnChange = [this](controls::TCustomVyxLookupCombo*) {
    forms::Reported([this] { lcBankAccChange(); });
  };
}

// The base has to run first, as it assigns fPositionsTable.
void TdlgWdAssetsMultipleCurrs::FormCreate() {
  TdlgWdAssetsBase::FormCreate();
  if (fPositionsTable) cCurrent = fPositionsTable->Columns()->GetName(QStringLiteral("CURRENTPOS"));
}

// The new rows have no maxima yet. The flag set here makes ActionsUpdate compute them and then
// fill in the proposed amounts.
void TdlgWdAssetsMultipleCurrs::lcBankAccChange() {
  FillCurrencies();
  fCalculated = false;
  fNeedToUpdateMaximum = true;
}

QString TdlgWdAssetsMultipleCurrs::GetCellText(controls::TBaseVirtualTree*, controls::PVirtualNode Node, int Column,
                                               bool Formatted) {
  TCurrency* row = RowOf(Node);
  if (!row) return QString();
  switch (Column) {
    case 0: return row->Asset();
    case 1: return FormatPrice(row->Maximum(), Formatted);
    // An unspecified amount is shown as blank, not as 0.00, because the two mean different things
    // to CalculateWithdrawal.
    case 2: return row->Specified() ? FormatPrice(row->Required(), Formatted) : QString();
    case 3:
      if (fOverflow) return OverflowPrompt->text();
      // Until a calculation succeeds the column is blank, so amounts from before a change of
      // account are not shown.
      if (!fCalculated) return QString();
      if (row->IsError()) return QStringLiteral("n/a");
      return FormatPrice(row->Calced(), Formatted);
    default: return QString();
  }
}

bool TdlgWdAssetsMultipleCurrs::CanEditCell(controls::TBaseVirtualTree*, controls::PVirtualNode Node, int Column) {
  return Column == 2 && RowOf(Node);
}

void TdlgWdAssetsMultipleCurrs::SetCellText(controls::TBaseVirtualTree*, controls::PVirtualNode Node, int Column,
                                            const QString& Text) {
  TCurrency* row = RowOf(Node);
  if (!row || Column != 2) return;
  // Emptying the cell marks the currency as the one to solve for. Other text is parsed, and if it
  // is refused the previous amount is put back.
  if (Text.isEmpty())
    row->SetSpecified(false);
  else
    row->SetRequired(ParseAmount(this, InvalidNumber, Text, row->Required()));
  fModified = true;
}

void TdlgWdAssetsMultipleCurrs::ActionsUpdate() {
  TdlgWdAssetsBase::ActionsUpdate();
  // The order matters: maxima first, then the proposed amounts copied from them, and last a
  // pending calculation, which uses both.
  if (fNeedToUpdateMaximum && frmFirmBankAcc->IsReady(false)) {
    UpdateMaximum(true);
    ResetRequired();
  }
  if (fNeedToCalculate && Calculate->isEnabled()) CalculateWithdrawal();
}

// Removes all required amounts and results but leaves the maxima. An open editor is cancelled so
// that its text cannot fill a cell again afterwards.
void TdlgWdAssetsMultipleCurrs::ClearExecute() {
  if (vtCurrs->Editor()) vtCurrs->Tree()->CancelEditNode();
  fCalculated = false;
  fOverflow = false;
  for (int i = 0; i < fCurrs->Count(); ++i) {
    fCurrs->GetItem(i)->SetSpecified(false);
    fCurrs->GetItem(i)->SetCalced(0);
  }
  Repaint();
}

// Any earlier result is dropped along with the old maxima, as it was limited by them. The overflow
// flag is reset because CalcMaximumByPos can only set it.
void TdlgWdAssetsMultipleCurrs::UpdateMaximum(bool FreeWealth) {
  fNeedToUpdateMaximum = false;
  fCalculated = false;
  fOverflow = false;
  fCurrs->CalcMaximumByPos(fProvider.get(), SelectedFirm(), SelectedBankAcc(), FreeWealth, fOverflow);
  Repaint();
}

// Proposes withdrawing the full maximum of each currency except the base one, which is left open.
// With the base currency in the list, that meets the rule of exactly one unspecified row.
void TdlgWdAssetsMultipleCurrs::ResetRequired() {
  for (int i = 0; i < fCurrs->Count(); ++i) {
    TCurrency* row = fCurrs->GetItem(i);
    if (row->Asset() != marketdata::BASE_CURR)
      row->SetRequired(row->Maximum());
    else
      row->SetSpecified(false);
  }
  Repaint();
}

// Takes in the amount being typed, refreshes the maxima, checks the input and then solves for the
// one open currency. A failed check shows a message and leaves the result column without figures.
void TdlgWdAssetsMultipleCurrs::CalculateWithdrawal() {
  fNeedToCalculate = false;
  if (controls::TTreeItemCellsEditor* editor = vtCurrs->Editor()) {
    // The amount being typed counts.
    Q_EMIT editor->textEdited(editor->text());
    editor->Finish();
  }
  // False keeps the wealth after the maxima are done, so every exit below has to release it,
  // either through releaseWealth or inside CalcAvailable.
  UpdateMaximum(false);
  const QString firm = SelectedFirm();
  const QString bankAcc = SelectedBankAcc();
  // A calculation stopped short frees the wealth the maxima kept, so that
  // the next one reads the tables anew (CalcAvailable frees it otherwise).
  const auto releaseWealth = [this, &firm, &bankAcc] {
    // The count is checked because no wealth is held when the maxima returned early for lack of an
    // account; GetWealth would then be asked for one just to delete it.
    if (fProvider->WealthCount() > 0) delete fProvider->GetWealth(firm, bankAcc);
  };
  TCurrency* free = nullptr;
  int unspecified = 0;
  for (int i = 0; i < fCurrs->Count(); ++i) {
    TCurrency* row = fCurrs->GetItem(i);
    if (!row->Specified()) {
      // Holds the last open row, which is the right one only if the count below proves to be 1.
      free = row;
      ++unspecified;
      continue;
    }
    // The tolerance absorbs rounding to two decimals: a maximum of 99.996 is shown as 100.00, and
    // typing 100.00 exceeds it by 0.004, which passes. Typing 100.01 exceeds it by 0.014 and is
    // refused.
    if (row->Required() - std::max(row->Maximum(), 0.0) > kMaximumTolerance) {
      forms::TaskMessageDlgFor(this, rtl::Format(TooLargeValue->text(), row->Asset()), forms::mtInformation,
                               {forms::mrClose}, 0, 0, nullptr, QString());
      releaseWealth();
      Repaint();
      return;
    }
  }
  // Exactly one unknown can be solved for. With none there is nothing to find, with two the answer
  // is not unique, and an empty grid also stops here.
  if (unspecified != 1) {
    forms::TaskMessageDlgFor(this, OnlyTwoOfThree->text(), forms::mtInformation, {forms::mrClose}, 0, 0, nullptr,
                             QString());
    releaseWealth();
    Repaint();
    return;
  }
  double amount = 0;
  bool failed = false;
  // When this returns false, fCalculated keeps the false set by UpdateMaximum, and the column
  // stays blank or shows the overflow text.
  if (CalcAvailable(firm, bankAcc, free, amount, failed)) {
    fCalculated = true;
    for (int i = 0; i < fCurrs->Count(); ++i) {
      TCurrency* row = fCurrs->GetItem(i);
      // For specified currencies the result simply repeats the accepted amount.
      if (row != free) row->SetCalced(row->Required());
    }
    // With a maximum of 200, a provision of -250 gives 250, cut to 200. A provision of 80 gives
    // -80, and it is deliberately not raised to 0: the remark under the grid explains negative
    // amounts as money to be credited first.
    free->SetCalced(std::min(-amount, free->Maximum()));
    free->SetIsError(failed);
  }
  Repaint();
}

// The return value and Failed tell different things: false means the calculation was stopped by
// missing data or overflow, while true with Failed set means it ran but found no provision, shown
// as "n/a".
bool TdlgWdAssetsMultipleCurrs::CalcAvailable(const QString& Firm, const QString& BankAcc, TCurrency* Free,
                                              double& Amount, bool& Failed) {
  fOverflow = false;
  const TCalcBusyCursor busy;
  try {
    // True releases the wealth when this block ends, by exception as well. It is declared before
    // the calculator, so the calculator is destroyed first.
    const TCalcWealth wealth{fProvider->GetWealth(Firm, BankAcc), true};
    std::unique_ptr<risk::TRMCalculator> calculator(fProvider->NewCalculator(Firm, BankAcc, nullptr));
    risk::TRMOrderHandler* handler = fProvider->Handler();
    // Every required amount is entered with a minus sign, 50 becoming -50, before the provision is
    // asked for, so the answer reflects all the other withdrawals together. The changes are made
    // through a calculator that lasts for this call.
    for (int i = 0; i < fCurrs->Count(); ++i) {
      TCurrency* row = fCurrs->GetItem(i);
      if (row != Free)
        handler->AlterCollateral(calculator.get(), risk::uamAppend, risk::kDefaultAccount, row->Asset(),
                                 -row->Required());
    }
    double provision = 0;
    if (handler->CalculateProvision(this, calculator.get(), BankAcc, Free->Asset(), provision)) {
      Amount = provision;
      Failed = false;
    } else {
      // The amount is given a defined value, as the caller still computes with it on this path.
      Amount = 0;
      Failed = true;
    }
    return true;
  } catch (const risk::ELackOfData& e) {
    fPositions->ShowLackOfDataError(this, e);
  } catch (const rtl::EMathError&) {
    fOverflow = true;
  } catch (const rtl::EIntError&) {
    fOverflow = true;
  }
  // Reached from the three handlers alone; the successful path has already returned.
  return false;
}

// ---- Registration ----

void RegisterWdAssetsDialogs() {
  // Each factory is stored under its dialog's class name and makes a new dialog that the caller
  // owns.
  RegisterCalculatorDialog(TdlgWdAssetsSingleCurr::kClassName, [](const transactions::TTransactionDialogArgs& Args) {
    return std::make_unique<TdlgWdAssetsSingleCurr>(Args);
  });
  RegisterCalculatorDialog(TdlgWdAssetsMultipleCurrs::kClassName, [](const transactions::TTransactionDialogArgs& Args) {
    return std::make_unique<TdlgWdAssetsMultipleCurrs>(Args);
  });
}

}  // namespace edition
