/*
 * Calculates the risk figures of one firm and bank account and shows them in three grids, by
 * asset, by discount group and by extra effect, with a grand total. A request only raises fDirty;
 * the next ActionsUpdate that finds the account frame ready runs Recalculate. That builds a
 * TRMDisplaySet, which copies the calculator's results into its own tables, so the calculator can
 * go while the grids keep showing them. The grids must let go of their views before the set is
 * released, and the column layout is saved before that and loaded again after the new views are
 * set.
 */
#include "shell/utl_display.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "controls/tablegrid/grid_styles.h"
#include "controls/tablegrid/table_grid.h"
#include "elements/firm_account_frames.h"
#include "forms/application.h"
#include "forms/base_dialog.h"
#include "foundation/application/data_modules.h"
#include "foundation/text/string_list.h"
#include "foundation/text/translator.h"
#include "marketdata/render/number_text.h"
#include "risk/accounts.h"
#include "risk/calculator.h"
#include "risk/positions.h"
#include "risk/risk_consts.h"
#include "risk/trading/model_provider.h"
#include "risk/trading/risk_tables.h"
#include "risk/wealth.h"
#include "rtl/scope_guard.h"
#include "table/column.h"
#include "table/fixed/decimal_round.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "transactions/transaction_dialog.h"
#include "windows/base_display.h"
#include "controls/edit/lookup_combo.h"

namespace shell {

using table::TVyxRecord;
using table::TVyxTable;

namespace {

// Translator section for every label made here; the column names double as its keys.
const QString kSection = QStringLiteral("RMDisplaySet");
// The account code that gets special treatment: it is filled first, and its rows carry a null
// ACCOUNT cell instead of this word.
const QString kDefault = QStringLiteral("DEFAULT");
// The background of the summary rows: white smoke.
constexpr controls::TAlphaColor kSummaryBack = 0xFFF5F5F5;

QString Label(const char* Key, const char* English) {
  return foundation::Translator().Translate(kSection, QString::fromLatin1(Key), QString::fromUtf8(English));
}

// One column of a display table. The name is at once the table column, the translator key, the
// grid mapping and the name in the saved layout, so a rename has to be made in MakeTable's and
// MakeGrid's lists together and drops the saved settings of that column. The length counts for
// text columns only; numbers pass 0.
struct ColumnSpec {
  const char* name;
  const char* caption;
  bool text;
  int length;
};

// The display's table: text columns of the library's AnsiString type, the
// numbers of its Fixed type with 2 decimals, labelled from "RMDisplaySet".
table::VyxPtr<TVyxTable> MakeTable(const char* Name, std::initializer_list<ColumnSpec> Columns) {
  // The order of Columns fixes the cell positions: the Insert calls of TRMDisplaySet pass plain
  // value lists, so a column added or moved here needs the same change in each of them, summary
  // rows included.
  table::VyxPtr<TVyxTable> t(new TVyxTable(QString::fromLatin1(Name)));
  for (const ColumnSpec& c : Columns) {
    table::TVyxColumn* column =
        t->Columns()->Add(QString::fromLatin1(c.name), c.text ? table::dtAnsiString : table::dtFixed);
    if (c.text)
      column->SetLength(c.length);
    else
      column->SetDecimals(2);
    column->SetDisplayLabel(Label(c.name, c.caption));
  }
  return t;
}

// Figures are rounded half up before they are added, so that a total equals the sum of the rows
// above it: 10.004 and 10.004 show as 10.00 each and add up to 20.00, not 20.01.
double Round2(double Value) { return double(table::DecimalRoundDouble(Value, 2, table::drHalfUp)); }

rtl::Variant Money(double Value) { return rtl::Variant(Round2(Value)); }

QString TotalLabel() { return Label("Total", "<Total>"); }
QString OverallLabel() { return Label("Overall", "<Overall>"); }

}  // namespace

// ---- TRMDisplaySet ----

TRMDisplaySet::TRMDisplaySet(risk::TRMCalculator* aCalculator, risk::TAssetsTable* aAssets)
    : fAssetNames(aAssets) {
  // All the work happens in the constructor, and the calculator is not kept: it must have been
  // calculated before and may be freed afterwards.
  fAssets = MakeTable("ASSETS", {{"ASSET.TEXT", "Asset", true, 30},
                                 {"ASSET", "Asset ID", true, 12},
                                 {"ACCOUNT", "Account", true, 12},
                                 {"BALANCE", "Balance", false, 0},
                                 {"PROFILES", "Profiles", false, 0},
                                 {"POSITION", "Trades total", false, 0},
                                 {"TRANSFER", "Transfers", false, 0},
                                 {"ASSETVALUE", "Collateral value", false, 0},
                                 {"ESTIMATION", "Portfolio value", false, 0},
                                 {"MARKETRISK", "Market risk", false, 0},
                                 {"PERCENTRISK", "Percent risk", false, 0},
                                 {"EFF_MKT_RATE", "Eff. market risk rate, %", false, 0},
                                 {"EFFECT", "UL effect", false, 0}});
  fGroups = MakeTable("GROUPS", {{"GROUP.TEXT", "Group", true, 30},
                                 {"GROUP", "Group ID", true, 12},
                                 {"ACCOUNT", "Account", true, 12},
                                 {"RATE", "Rate, %", false, 0},
                                 {"DISCOUNT", "Discount", false, 0}});
  fExtras = MakeTable("EXTRAS", {{"CODE", "Code", true, 8}, {"VALUE", "Value", false, 0}});

  foundation::StringList accounts;
  aCalculator->ListAccounts(accounts);
  // The default account goes first wherever it stands in the list: A1, DEFAULT, B2 is filled as
  // DEFAULT, A1, B2. The loop below then skips it so that it is not counted twice.
  if (accounts.IndexOf(kDefault) >= 0) FillAccount(aCalculator, kDefault);
  for (int i = 0; i < accounts.Count(); ++i)
    if (accounts[i] != kDefault) FillAccount(aCalculator, accounts[i]);

  // With a single account its own total row already says the same, so the overall row appears from
  // two accounts on, and only in a table that has rows.
  if (accounts.Count() > 1) {
    if (fAssets->Records()->Count() > 0)
      fAssets->Insert({OverallLabel(), {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, Money(TotalAssets)});
    if (fGroups->Records()->Count() > 0) fGroups->Insert({OverallLabel(), {}, {}, {}, Money(TotalGroups)});
  }

  // Extra effects belong to the whole calculation, not to an account. The raw values are summed
  // and only the shown total is rounded, unlike the asset and group totals, which add rounded
  // figures.
  for (const risk::TRMExtraEffect& extra : aCalculator->ExtraEffects()) {
    fExtras->Insert({extra.Name, Money(extra.Value)});
    TotalExtras += extra.Value;
  }
  if (!aCalculator->ExtraEffects().empty()) {
    TVyxRecord* total = fExtras->Insert({TotalLabel(), Money(TotalExtras)});
    // The total row has its label in CODE, so no empty key column tells it apart; the flag is what
    // ShadeSummaryRows looks for in this grid.
    total->SetRowFlags(table::TVyxRecordFlags{table::rfHighlight});
  }
  // The grand total adds the three sums with their signs: assets 1040.00, groups 25.50 and extras
  // -5.50 give 1060.00.
  Total = TotalAssets + TotalGroups + TotalExtras;
}

TRMDisplaySet::~TRMDisplaySet() = default;

// Looks up the display name of an asset or group code and falls back to the code itself when there
// is no table, no row, no name column or an empty name, so the text cell is blank only for an
// empty code.
QString TRMDisplaySet::AssetName(const QString& aCode) const {
  TVyxRecord* row = fAssetNames ? fAssetNames->Find(aCode) : nullptr;
  if (row && fAssetNames->cName) {
    const QString name = table::AsString(row, fAssetNames->cName);
    if (!name.isEmpty()) return name;
  }
  return aCode;
}

// Adds the asset rows and group rows of one account, each block closed by a total row, and then
// adds the account's sums to TotalAssets and TotalGroups. The holdings come from the wealth, the
// risk figures from the calculator's account of the same code.
void TRMDisplaySet::FillAccount(risk::TRMCalculator* aCalculator, const QString& aAccount) {
  // A null variant leaves the ACCOUNT cell of the default account empty.
  const rtl::Variant account = aAccount == kDefault ? rtl::Variant() : rtl::Variant(aAccount);
  risk::TRMWealth::TAccount* wealth = aCalculator->Wealth()->GetAccount(aAccount);
  risk::TRMAccount* calc = aCalculator->GetAccount(aAccount);
  double assetTotal = 0;
  double groupTotal = 0;
  bool anyGroup = false;
  bool complexShown = false;

  foundation::StringList assets;
  wealth->ListAssets(assets);
  for (int i = 0; i < assets.Count(); ++i) {
    const QString code = assets[i];
    risk::TRMWealth::TAsset* holding = wealth->GetAsset(code);
    // The three deposit figures come from the same call with different collateral type sets. They
    // are shown for information and do not enter the effect below.
    const double balance = Round2(holding->TotalDeposit(risk::TRMWealth::TCollateralTypes::FromBits(1)));
    const double profiles = Round2(holding->TotalDeposit(risk::TRMWealth::TCollateralTypes::FromBits(8)));
    const double transfer = Round2(holding->TotalDeposit(risk::TRMWealth::TCollateralTypes::FromBits(4)));
    const double position = Round2(holding->TotalCurrent(0, true));
    risk::TRMCompound* compound = calc->GetCompound(code);
    risk::TRMPosition* pos = compound->GetPosition(code);
    const risk::TRMPosition::TState& state = pos->State(0);
    const double assetValue = Round2(state.AssetValue);
    const double estimation = Round2(pos->GetUnitsValue());
    // Risks are shown as deductions whatever sign the calculator gives them: 150 and -150 both
    // become -150.00.
    const double marketRisk = Round2(-std::abs(state.MarketRisk));
    const double percentRisk = Round2(-std::abs(state.PercentRisk));
    // The base of the effective rate is the value of the fixed asset and all units together, left
    // unrounded so that the division loses nothing.
    const double unitsValue = aCalculator->ComputeAssetValue(code, 0, state.FixedAsset + state.TotalUnits.Total(), 1);
    rtl::Variant effRate;
    // The rate is the market risk in percent of that value: a risk of 150 on 3000 gives 5.00. With
    // a value of zero there is nothing to divide by and the cell stays null.
    if (unitsValue != 0) effRate = Money(std::abs(state.MarketRisk) / unitsValue * 100);
    // The effect adds the rounded cells of the row, with the risks already negative: 1000.00 +
    // 200.00 - 150.00 - 10.00 = 1040.00. It can therefore be checked by hand from the grid.
    const double effect = Round2(assetValue + estimation + marketRisk + percentRisk);
    fAssets->Insert({AssetName(code), code, account, balance, profiles, position, transfer, assetValue, estimation,
                     marketRisk, percentRisk, effRate, effect});
    assetTotal += effect;

    const bool complex =
        std::find(risk::ComplexAssets.begin(), risk::ComplexAssets.end(), code) != risk::ComplexAssets.end();
    // The complex group gets at most one row per account, taken from the first complex asset whose
    // ring spread is not zero. A zero spread leaves complexShown down, so the later complex assets
    // are still tried.
    if (complex && !complexShown) {
      const double ring = compound->GetState(0).RingSpread;
      if (ring != 0) {
        complexShown = true;
        anyGroup = true;
        const double discount = Round2(ring);
        // The ratio is scaled by 50 for the RATE column, as for the ordinary discounts below: a
        // ratio of 0.8 shows as 40.00.
        fGroups->Insert({AssetName(risk::kComplexTitle), risk::kComplexTitle, account,
                         Money(compound->GetRatio() * 50), discount});
        groupTotal += discount;
      }
    }
  }
  // The null ASSET cell marks this as a summary row, which ShadeSummaryRows relies on; ACCOUNT
  // stays filled to tell the totals of several accounts apart.
  if (assets.Count() > 0)
    fAssets->Insert({TotalLabel(), {}, account, {}, {}, {}, {}, {}, {}, {}, {}, {}, Money(assetTotal)});

  foundation::StringList discounts;
  calc->ListDiscounts(discounts);
  // Unlike the complex group above, a listed discount gets its row even when its amount is zero.
  for (int i = 0; i < discounts.Count(); ++i) {
    const QString title = discounts[i];
    risk::TRMDiscount* group = calc->GetDiscount(title);
    const double discount = Round2(group->GetDiscount());
    fGroups->Insert({AssetName(title), title, account, Money(group->GetRatio() * 50), discount});
    groupTotal += discount;
    anyGroup = true;
  }
  // anyGroup rather than the sum decides, since discounts of 5.00 and -5.00 add up to zero and
  // still need their total row.
  if (anyGroup) fGroups->Insert({TotalLabel(), {}, account, {}, Money(groupTotal)});

  TotalAssets += assetTotal;
  TotalGroups += groupTotal;
}

// ---- column layout ----

void SaveColumnLayout(const rtl::XmlNode& Dialog, const QString& ElementName, controls::TVyxGrid* Grid) {
  // An empty node means there is nowhere to store the layout, and the call does nothing.
  if (!Dialog) return;
  const rtl::XmlNode element = Dialog.EnsureElement(ElementName);
  // The old entries go first; otherwise the columns of earlier saves would pile up under the same
  // element.
  element.Clear();
  controls::TDrunGridColumns* collection = Grid->Columns()->Collection();
  // The display order is the collection's order.
  for (int i = 0; i < collection->Count(); ++i) {
    auto* column = static_cast<controls::TVyxGridColumn*>(collection->Items(i));
    if (!column->Visible()) continue;
    const rtl::XmlNode item = element.AppendElement(QStringLiteral("Column"));
    item.SetAttribute(QStringLiteral("Name"), column->Mapping());
    if (column->Options().Contains(controls::dcoFixed)) item.SetBoolAttribute(QStringLiteral("Fixed"), true);
    // Only a width the user has changed is written. A column without the attribute follows its
    // default width on loading, even if that default changes later.
    if (column->CustomWidth()) item.SetIntAttribute(QStringLiteral("Width"), column->Width());
  }
}

void LoadColumnLayout(const rtl::XmlNode& Dialog, const QString& ElementName, controls::TVyxGrid* Grid) {
  if (!Dialog) return;
  const rtl::XmlNode element = Dialog.FirstChild(ElementName);
  if (!element) return;
  const QList<rtl::XmlNode> items = element.Elements(QStringLiteral("Column"));
  // Without saved columns the grid is left exactly as it is; this check has to come before the
  // options are reset below.
  if (items.isEmpty()) return;
  controls::TDrunGridColumns* collection = Grid->Columns()->Collection();
  // Every column starts from the default options, so that one not named in the saved layout does
  // not keep a fixed flag from before.
  for (int i = 0; i < collection->Count(); ++i) collection->Items(i)->SetOptions(controls::kDefaultDrunColumnOptions);
  int position = 0;
  for (const rtl::XmlNode& item : items) {
    controls::TVyxGridColumn* column = Grid->Columns()->Find(item.Attribute(QStringLiteral("Name")));
    // Places below position are taken, so a column found there has been placed already and its
    // repeated entry is ignored. With columns A, B, C and saved entries C, A, C, the first C moves
    // to 0, A to 1, and the second C is skipped because 0 < 2. Unknown names are skipped too and
    // use up no place.
    if (!column || column->Index() < position) continue;
    // Columns that the saved layout does not name end up behind the placed ones.
    column->SetIndex(position++);
    controls::TDrunColumnOptions options = controls::kDefaultDrunColumnOptions;
    if (item.BoolAttribute(QStringLiteral("Fixed"), false)) options.Include(controls::dcoFixed);
    column->SetOptions(options);
    if (item.HasAttribute(QStringLiteral("Width")))
      column->SetWidth(item.IntAttribute(QStringLiteral("Width"), column->DefaultWidth()));
    else
      column->SetWidth(column->DefaultWidth());
  }
}

// ---- TdlgDisplayUTL ----

namespace {

controls::TVyxGrid* MakeGrid(QWidget* Parent, const char* Name, std::initializer_list<std::pair<const char*, int>> Columns) {
  auto* grid = new controls::TVyxGrid(Parent);  // owned by the dialog
  grid->setObjectName(QLatin1String(Name));
  controls::TDrunGridOptions options;
  for (controls::TDrunGridOption option :
       {controls::dgoColLines, controls::dgoRowLines, controls::dgoHideFocus, controls::dgoRowHilight,
        controls::dgoHideSort})
    options.Include(option);
  // Builds one grid with its columns in the order given. Each mapping must be the name of a column
  // in the table that Recalculate binds to the grid.
  grid->SetOptions(options);
  controls::TDrunHeaderOptions header = grid->Header()->Options();
  header.Include(controls::dhoWordWrap);
  grid->Header()->SetOptions(header);
  for (const auto& [mapping, width] : Columns) {
    controls::TVyxGridColumn* column = grid->Columns()->Add();
    column->SetMapping(QString::fromLatin1(mapping));
    // Both widths are set: the default is what LoadColumnLayout returns to when no width was
    // saved.
    column->SetDefaultWidth(width);
    column->SetWidth(width);
  }
  return grid;
}

QLabel* MakeText(QWidget* Parent, const char* Name, const char* Text) {
  auto* label = new QLabel(QString::fromUtf8(Text), Parent);  // owned by the dialog
  label->setObjectName(QLatin1String(Name));
  return label;
}

// The grid's pop-up menu with its one item.
void AddCopyItem(controls::TVyxGrid* Grid, std::function<void()> Click) {
  auto* copy = new QAction(QStringLiteral("&Copy"), Grid);  // owned by the grid
  // The name is derived from the grid's, so the grid must have been named before, as MakeGrid
  // does.
  copy->setObjectName(Grid->objectName() + QStringLiteral("Copy"));
  QObject::connect(copy, &QAction::triggered, Grid, std::move(Click));
  Grid->addAction(copy);
  // With this policy Qt builds the pop-up menu from the widget's own actions; no menu object is
  // needed.
  Grid->setContextMenuPolicy(Qt::ActionsContextMenu);
}

// Summary rows have no ASSET (GROUP) value; the extras' total is flagged.
void ShadeSummaryRows(controls::TVyxGrid* Grid, const char* KeyColumn) {
  // The handler keeps the KeyColumn pointer, not a copy of the text, so callers must pass a string
  // that lives as long as the grid, such as a literal. A null KeyColumn switches from the
  // empty-key test to the row flag.
  Grid->OnFormatCell = [Grid, KeyColumn](controls::TCustomDrunGrid*, controls::TDrunCanvas& Canvas, controls::TRect&,
                                         controls::TPoint Cell, controls::TZarelDrawStates) {
    // A negative row index stands for no record, and the cell keeps its normal colour.
    TVyxRecord* row = Cell.Y >= 0 ? Grid->RecordAt(Cell.Y) : nullptr;
    if (!row) return;
    const bool summary = KeyColumn ? row->GetIsNullN(QString::fromLatin1(KeyColumn))
                                   : row->RowFlags().Contains(table::rfHighlight);
    if (summary) Canvas.FillColor = kSummaryBack;
  };
}

}  // namespace

TdlgDisplayUTL::TdlgDisplayUTL(const transactions::TTransactionDialogArgs& Args) : TdlgBaseHB(Args) {
  setObjectName(QStringLiteral("dlgDisplayUTL"));
  SetCaption(QStringLiteral("Single Limit Components"));
  frmFirmBankAcc = new elements::TfrmTransElemFirmBankAcc(this);
  // The frame places its controls itself: the layout keeps its designed size.
  frmFirmBankAcc->setMinimumSize(frmFirmBankAcc->size());
  lbAssets = MakeText(this, "lbAssets", "Components by asset:");
  grAssets = MakeGrid(this, "grAssets",
                      {{"ASSET.TEXT", 150}, {"ASSET", 70}, {"ACCOUNT", 95}, {"BALANCE", 95}, {"PROFILES", 80},
                       {"POSITION", 95}, {"TRANSFER", 80}, {"ASSETVALUE", 95}, {"ESTIMATION", 100},
                       {"MARKETRISK", 90}, {"PERCENTRISK", 80}, {"EFF_MKT_RATE", 80}, {"EFFECT", 100}});
  lbGroups = MakeText(this, "lbGroups", "Interproduct spread discounts:");
  grGroups = MakeGrid(this, "grGroups",
                      {{"GROUP.TEXT", 160}, {"GROUP", 80}, {"ACCOUNT", 80}, {"RATE", 70}, {"DISCOUNT", 90}});
  lbExtras = MakeText(this, "lbExtras", "Extra effects:");
  grExtras = MakeGrid(this, "grExtras", {{"CODE", 120}, {"VALUE", 100}});
  lbTotal = MakeText(this, "lbTotal", "Overall:");
  edTotal = new QLineEdit(QStringLiteral("0"), this);  // owned by the dialog
  edTotal->setObjectName(QStringLiteral("edTotal"));
  edTotal->setReadOnly(true);
  edTotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  Calculate = new QAction(QStringLiteral("Calculate (F9)"), this);  // owned by the dialog
  Calculate->setObjectName(QStringLiteral("Calculate"));
  Calculate->setShortcut(QKeySequence(Qt::Key_F9));
  Calculate->setShortcutContext(Qt::WindowShortcut);
  addAction(Calculate);
  // F9 and the button both end here, as the button only triggers the action. A disabled action
  // ignores both.
  connect(Calculate, &QAction::triggered, this, [this] { forms::Reported([this] { CalculateExecute(); }); });
  btCalculate = new QPushButton(Calculate->text(), this);  // owned by the dialog
  btCalculate->setObjectName(QStringLiteral("btCalculate"));
  connect(btCalculate, &QPushButton::clicked, Calculate, &QAction::trigger);

  AddCopyItem(grAssets, [this] { CopyAssetsClick(); });
  AddCopyItem(grGroups, [this] { CopyGroupsClick(); });
  AddCopyItem(grExtras, [this] { CopyExtrasClick(); });
  ShadeSummaryRows(grAssets, "ASSET");
  ShadeSummaryRows(grGroups, "GROUP");
  ShadeSummaryRows(grExtras, nullptr);

  // The dialog only displays figures and has nothing to confirm; Cancel is the one button left
  // from the base dialog.
  Ok()->hide();
  auto* top = new QHBoxLayout;  // owned by the main layout below
  top->addWidget(frmFirmBankAcc);
  top->addStretch(1);
  top->addWidget(btCalculate);
  auto* bottom = new QHBoxLayout;  // owned by the main layout below
  bottom->addWidget(lbTotal);
  bottom->addWidget(edTotal);
  bottom->addStretch(1);
  bottom->addWidget(Cancel());
  auto* layout = new QVBoxLayout(this);  // owned by the dialog
  layout->addLayout(top);
  layout->addWidget(lbAssets);
  layout->addWidget(grAssets, 3);
  layout->addWidget(lbGroups);
  layout->addWidget(grGroups, 1);
  layout->addWidget(lbExtras);
  layout->addWidget(grExtras, 1);
  layout->addLayout(bottom);
  resize(1240, 560);

  // Picking another bank account asks for a new calculation just as F9 does.
  frmFirmBankAcc->lcBankAcc->OnChange = [this](controls::TCustomVyxLookupCombo*) {
    frmFirmBankAcclcBankAccChange();
  };
}

// The clean-up runs here because the grids, children of the dialog, still exist at this point; Qt
// deletes them only later, in the base class destructor.
TdlgDisplayUTL::~TdlgDisplayUTL() { FormDestroy(); }

void TdlgDisplayUTL::FormCreate() {
  TdlgBaseHB::FormCreate();
  // The first data module that can make risk providers wins, and the dialog owns the provider it
  // returns. Without one the dialog cannot calculate, so creation fails with an exception.
  for (foundation::TDataModule* module : foundation::DataModules())
    if (auto* factory = dynamic_cast<risk::IRMProviderFactory*>(module)) {
      fProvider.reset(factory->NewProvider(nullptr));
      break;
    }
  if (!fProvider) throw rtl::Exception(QStringLiteral("No provider factory found"));
  fAssets = table::CreateHelper<risk::TAssetsTable>(Manager());
  for (auto* styler : {&fAssetsStyler, &fGroupsStyler, &fExtrasStyler}) *styler = std::make_unique<controls::TZarelGridStyler>();
  fAssetsStyler->SetTarget(grAssets);
  fGroupsStyler->SetTarget(grGroups);
  fExtrasStyler->SetTarget(grExtras);
  // The grids take over the colour scheme of the browse windows if a host with a scheme exists;
  // otherwise the stylers stay attached without one.
  if (windows::IBrowseHost* host = windows::BrowseHost(); host && host->BrowseScheme())
    for (controls::TZarelGridStyler* styler : {fAssetsStyler.get(), fGroupsStyler.get(), fExtrasStyler.get()}) {
      styler->SetScheme(host->BrowseScheme());
      styler->ApplyStyles();
    }
}

void TdlgDisplayUTL::FormDestroy() {
  // The view of grAssets stands for all three grids, as grExtras has none when there are no extra
  // effects. It is also null before the first calculation and after an earlier clean-up, when
  // nothing new needs saving.
  if (grAssets->View()) SaveLayout();
  // The order matters: the views go before the set that owns their tables, and the set before the
  // asset table it was given.
  UnbindGrids();
  fDisplaySet.reset();
  fAssets.reset();
  fProvider.reset();
}

void TdlgDisplayUTL::UnbindGrids() {
  grAssets->SetView(nullptr);
  grGroups->SetView(nullptr);
  grExtras->SetView(nullptr);
}

void TdlgDisplayUTL::UpdateActions() {
  TdlgBaseHB::UpdateActions();
  forms::Reported([this] { ActionsUpdate(); });
}

void TdlgDisplayUTL::ActionsUpdate() {
  Calculate->setEnabled(frmFirmBankAcc->IsReady(true));
  btCalculate->setEnabled(Calculate->isEnabled());
  // The calculation starts from the update pass, not from the click or the change itself. Several
  // requests between two passes cost one calculation, and a request made while the account is
  // incomplete waits until the frame is ready.
  if (fDirty && Calculate->isEnabled()) Recalculate();
}

void TdlgDisplayUTL::CalculateExecute() { fDirty = true; }

void TdlgDisplayUTL::frmFirmBankAcclcBankAccChange() { fDirty = true; }

void TdlgDisplayUTL::Recalculate() {
  // Lowered before the work starts: if the calculation throws, the next update pass does not run
  // it again, and the user has to ask anew.
  fDirty = false;
  const QString firm = frmFirmBankAcc->FirmID();
  const QString bankAcc = frmFirmBankAcc->lcBankAcc->KeyValue().ToString();
  QApplication::setOverrideCursor(Qt::BusyCursor);
  // The guard restores the cursor on an exception as well; override cursors stack in Qt, so a
  // missed restore would leave the busy cursor on.
  const rtl::ScopeGuard cursor([] { QApplication::restoreOverrideCursor(); });
  // Keeps the column changes made since the last calculation, which LoadLayout at the end would
  // otherwise overwrite with the older saved state.
  if (grAssets->View()) SaveLayout();
  // No grid may show a table of the set about to be released.
  UnbindGrids();
  fDisplaySet.reset();

  risk::TRMHandlingParams params;
  params.IgnoreOrders = true;
  params.DealsSinceDate = 0;
  risk::TRMWealth* wealth = fProvider->GetWealth(firm, bankAcc);
  // Freeing the wealth drops it from the provider's cache: every calculation
  // reads the tables anew.
  const rtl::ScopeGuard freeWealth([wealth] { delete wealth; });
  // Declared after the guard above and so destroyed before it runs: the calculator is gone by the
  // time the wealth is deleted. params likewise outlives the calculator, which received its
  // address.
  std::unique_ptr<risk::TRMCalculator> calculator(fProvider->NewCalculator(firm, bankAcc, &params));
  calculator->Calculate();
  fDisplaySet = std::make_unique<TRMDisplaySet>(calculator.get(), fAssets.get());

  grAssets->SetView(fDisplaySet->Assets()->GetDefaultView(1));
  grGroups->SetView(fDisplaySet->Groups()->GetDefaultView(1));
  const bool extras = fDisplaySet->Extras()->Records()->Count() > 0;
  // Without extra effects the grid gets no view and is greyed out together with its label.
  grExtras->SetView(extras ? fDisplaySet->Extras()->GetDefaultView(1) : nullptr);
  lbExtras->setEnabled(extras);
  grExtras->setEnabled(extras);
  edTotal->setText(marketdata::FormatDecimals(2, fDisplaySet->Total));
  LoadLayout();
}

void TdlgDisplayUTL::SaveLayout() {
  // Each grid has its own element under the dialog's settings node; LoadLayout must use the same
  // three names.
  const rtl::XmlNode node = forms::DialogSettingsNode(PlacementKey(), true);
  SaveColumnLayout(node, QStringLiteral("AssetsColumns"), grAssets);
  SaveColumnLayout(node, QStringLiteral("GroupsColumns"), grGroups);
  SaveColumnLayout(node, QStringLiteral("ExtrasColumns"), grExtras);
}

void TdlgDisplayUTL::LoadLayout() {
  // Nothing may have been saved yet; LoadColumnLayout returns at once for an empty node and the
  // columns stay as they are.
  const rtl::XmlNode node = forms::DialogSettingsNode(PlacementKey(), false);
  LoadColumnLayout(node, QStringLiteral("AssetsColumns"), grAssets);
  LoadColumnLayout(node, QStringLiteral("GroupsColumns"), grGroups);
  LoadColumnLayout(node, QStringLiteral("ExtrasColumns"), grExtras);
}

void TdlgDisplayUTL::CopyAssetsClick() { grAssets->CopyToClipboard(true, true); }
void TdlgDisplayUTL::CopyGroupsClick() { grGroups->CopyToClipboard(true, true); }
void TdlgDisplayUTL::CopyExtrasClick() { grExtras->CopyToClipboard(true, true); }

// Makes the dialog known under its class name, with a factory that creates it on request. It has
// to run before the dialog can be opened by that name.
void RegisterDisplayUTL() {
  auto descriptor = std::make_unique<transactions::THBDialogClass>(
      QString::fromLatin1(TdlgDisplayUTL::kClassName),
      [](const transactions::TTransactionDialogArgs& Args) { return std::make_unique<TdlgDisplayUTL>(Args); });
  // One copy: asking again brings up the open one.
  descriptor->SetAllowMultipleCopies(false);
  // The registry takes over the descriptor, so its settings have to be made before this call; the
  // pointer is null afterwards.
  transactions::RegisterTransactionDialogClass(std::move(descriptor));
  transactions::RegisterNonModalDialogs({QString::fromLatin1(TdlgDisplayUTL::kClassName)});
}

}  // namespace shell
