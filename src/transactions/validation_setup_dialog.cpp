/*
 * Lets the user list, edit, delete and load the validation rules of a board or of one security.
 * The board and security chosen in the frame filter the rule list; selecting a single rule fills
 * the editor, and Apply writes the editor back through WriteRule. User edits set fModified, and a
 * change of rule, board or security, or closing, first offers to apply them. fFillingEdits is a
 * counter raised while code fills controls, so that their change events are not taken for the
 * user's. FormCreate binds the tables and views, and the refresh methods do nothing before it.
 */
#include "transactions/validation_setup_dialog.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "connection/library/library_consts.h"
#include "connection/session/facade.h"
#include "controls/edit/lookup_combo.h"
#include "controls/edit/number_edit.h"
#include "controls/tablegrid/grid_styles.h"
#include "controls/tablegrid/table_grid.h"
#include "forms/task_dialog.h"
#include "foundation/tables/bit_masks.h"
#include "foundation/settings/engine_settings.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/market_types.h"
#include "marketdata/reference/accessors.h"
#include "rtl/delegate.h"
#include "rtl/exceptions.h"
#include "table/column.h"
#include "table/grid_bookmarks.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "transactions/engine_texts.h"
#include "transactions/frame_routines.h"
#include "transactions/main_window.h"
#include "forms/application.h"
#include "transactions/price_frames.h"
#include "transactions/security_frame.h"
#include "transactions/validation_rows.h"
#include "transactions/value_set_editor.h"

namespace transactions {

namespace {

using detail::CellText;
using forms::Reported;

// Central-counterparty REPO orders and negotiated deals.
constexpr uint32_t kCcpRepoMethods = 0x100000 | 0x200000;

const QString kApplyChanges = QStringLiteral("Apply changes in order validation parameters?");
const QString kMinLessThanMax = QStringLiteral(
    "The following condition should be true for \"Range\" validation type \r\n\r\nMinimum <= Maximum");
const QString kAboutPrices = QStringLiteral(
    "A price is checked against the rule of its security; a security without a PRICE rule is checked against "
    "the exchange's warning band.");
const QString kOpenFilter =
    QStringLiteral("CSV (comma-separated) (*.csv);;Text files (tab-separated) (*.txt)");

// A null cell or a missing column reads as not set.
bool IsYesCell(table::TVyxRecord* Row, table::TVyxColumn* Column) { return CellText(Row, Column) == u"Y"; }

controls::TZarelNumberEdit* MakeNumberEdit(QWidget* Parent, const char* Name) {
  auto* edit = new controls::TZarelNumberEdit(Parent);  // owned by Parent
  edit->setObjectName(QLatin1String(Name));
  return edit;
}

// KeyValue of such a combo is the enumeration's ID, the code that a rule stores, while the user
// sees DESCRIPTION.
controls::TVyxLookupCombo* MakeLookup(QWidget* Parent, const char* Name) {
  auto* combo = new controls::TVyxLookupCombo(Parent);  // owned by Parent
  combo->setObjectName(QLatin1String(Name));
  combo->SetKeyField(QStringLiteral("ID"));
  combo->SetListFields(QStringLiteral("DESCRIPTION"));
  return combo;
}

void ApplyFormat(controls::TZarelNumberEdit* Edit, const TValidationEditFormat& F) {
  Edit->SetFormat(F.Format);
  Edit->SetPrecision(F.Precision);
  Edit->SetMaxLength(F.MaxLength);
  Edit->SetIncrement(F.Increment);
  // The options are a copy, changed in one flag and set back, so the edit's other options are
  // kept.
  controls::TNumberEditOptions options = Edit->Options();
  if (F.NegativeAllowed)
    options.Include(controls::neoNegativeAllowed);
  else
    options.Exclude(controls::neoNegativeAllowed);
  Edit->SetOptions(options);
}

// After the enumeration's view was filtered again: Current stays chosen when
// it is still listed, else the first constant listed, else none.
void KeepOrChooseFirst(controls::TVyxLookupCombo* Combo, table::TVyxView* View, const QString& Current) {
  table::TVyxViewRecords* records = View->Records();
  // An empty Current skips the search and goes straight to the first constant listed.
  for (int i = 0; i < records->Count() && !Current.isEmpty(); ++i)
    if (CellText(records->GetItem(i), QStringLiteral("ID")) == Current) {
      Combo->SetKeyValue(Current);
      return;
    }
  Combo->SetKeyValue(records->Count() > 0 ? records->GetItem(0)->GetDataN(QStringLiteral("ID")) : rtl::Variant::Null());
}

// The format, and the increment a step of 0 leaves: one unit of the last digit.
TValidationEditFormat MakeFormat(int MaxLength, int Precision, double Increment, bool Negative) {
  // The sign of Precision picks the kind of edit: 0 is integer, above 0 fixed, below 0 free
  // floating. With no step given, precision 3 yields an increment of 0.001, and precision 0 or -1
  // yields 1; a step such as 0.05 is taken as it is.
  TValidationEditFormat f;
  f.MaxLength = MaxLength;
  f.Precision = Precision;
  f.Format = Precision == 0 ? controls::nefInteger : Precision > 0 ? controls::nefFixed : controls::nefFloat;
  f.Increment = Increment != 0 ? Increment : Precision < 1 ? 1.0 : std::pow(10.0, -Precision);
  f.NegativeAllowed = Negative;
  return f;
}

}  // namespace

// Works only on its inputs and touches no control, so UpdateEditFormats gathers the data and
// applies the result. Negative numbers are allowed for a discount and a REPO rate, and for a price
// only on the currency market.
TValidationEditFormats ValidationEditFormats(const TValidationEditFormatInputs& In) {
  const QString& p = In.Parameter;
  const bool negative =
      p == u"DISCOUNT" || p == u"REPORATE" || (p == u"PRICE" && In.CurrencyMarket);
  // c is the security's price digits and d the digits offered for typing. They differ only on a
  // central-counterparty REPO board, where the price step may need other digits than the price.
  // Without a security both are 2 and the increment becomes 0.01.
  int c = 2;
  int d = 2;
  double step = 0;
  if (In.HasSecurity) {
    c = In.PriceDecimals;
    d = In.CcpRepoBoard ? In.StepDecimals : c;
    step = In.Step;
  }
  TValidationEditFormats formats;
  // The length moves with the extra digits: with 2 price digits and 4 step digits it is 4 - 2 + 16
  // = 18; where both agree it is 16.
  formats.Value = MakeFormat(d - c + 16, d, step, negative);
  const int n = In.ParameterDecimals;
  // Bounds of price-like parameters take the step's digits: with d = 4, n = 2 and no big prices
  // the length is 9 + 4 - 2 = 11. A negative n falls through to the last branch, which gives a
  // floating edit of length 16.
  if ((p == u"DISCOUNT" || p == u"PRICE" || p == u"REPORATE") && n >= 0)
    formats.Bounds = MakeFormat((In.BigPrice ? 16 : 9) + d - n, d, step, negative);
  else if (p.contains(QLatin1String("QTY")))
    formats.Bounds = MakeFormat(In.BigQuantity ? 16 : 10, n, 0, negative);
  else
    formats.Bounds = MakeFormat(16, n, 0, negative);
  return formats;
}

// Builds the controls, the layout and the event links only. The lists stay empty until FormCreate,
// which needs the store.
TdlgOrderValidationSetup::TdlgOrderValidationSetup(const TTransactionDialogArgs& Args)
    : TdlgBaseHB(Args), fStrApplyChanges(kApplyChanges), fStrMinLessThanMax(kMinLessThanMax) {
  setObjectName(QStringLiteral("dlgOrderValidationSetup"));
  SetCaption(QStringLiteral("Order Validation Parameters Setup"));

  frmSec = new TfrmTransElemSec(this);
  frmSec->setObjectName(QStringLiteral("frmSec"));
  frmSec->setFixedSize(frmSec->size());
  frmSec->SetEnableEmptyLookups(true);
  // Rules are kept for every board the user chose, whatever it trades.
  frmSec->OrderMethods().Add(0, foundation::mmNoneBitSet);
  SpecList = new QLabel(QStringLiteral("Specified:"), this);
  SpecList->setObjectName(QStringLiteral("SpecList"));
  ParamList = new controls::TVyxGrid(this);
  ParamList->setObjectName(QStringLiteral("ParamList"));
  controls::TDrunGridOptions gridOptions = ParamList->Options();
  for (controls::TDrunGridOption option :
       {controls::dgoMultiSelect, controls::dgoIndicator, controls::dgoColLines, controls::dgoRowLines})
    gridOptions.Include(option);
  ParamList->SetOptions(gridOptions);
  SpecList->setBuddy(ParamList);
  Delete = new QPushButton(QStringLiteral("Delete"), this);
  Delete->setObjectName(QStringLiteral("Delete"));
  DeleteAll = new QPushButton(QStringLiteral("Delete All"), this);
  DeleteAll->setObjectName(QStringLiteral("DeleteAll"));

  Criteria = new QGroupBox(QStringLiteral(" Setup parameter "), this);
  Criteria->setObjectName(QStringLiteral("Criteria"));
  auto label = [](QWidget* Parent, const char* Name, const QString& Text) {
    auto* l = new QLabel(Text, Parent);  // owned by Parent
    l->setObjectName(QLatin1String(Name));
    return l;
  };
  Param = label(Criteria, "Param", QStringLiteral("Parameter:"));
  lcParam = MakeLookup(Criteria, "lcParam");
  ValType = label(Criteria, "ValType", QStringLiteral("Validation type:"));
  lcValType = MakeLookup(Criteria, "lcValType");
  Value = label(Criteria, "Value", QStringLiteral("Value:"));
  edValue = MakeNumberEdit(Criteria, "edValue");
  edValue->SetFormat(controls::nefFixed);
  edValue->SetMaxLength(16);
  Percent = label(Criteria, "Percent", QStringLiteral("Deviation, %:"));
  edDeviation = MakeNumberEdit(Criteria, "edDeviation");
  edDeviation->SetFormat(controls::nefFixed);
  // Two digits, the same limit the file loader sets for PERCENT.
  edDeviation->SetPrecision(2);
  edDeviation->SetIncrement(0.01);
  edDeviation->SetMaxLength(5);
  Min = label(Criteria, "Min", QStringLiteral("Minimum:"));
  edMinimum = MakeNumberEdit(Criteria, "edMinimum");
  edMinimum->SetFormat(controls::nefFloat);
  edMinimum->SetMaxLength(16);
  Max = label(Criteria, "Max", QStringLiteral("Maximum:"));
  edMaximum = MakeNumberEdit(Criteria, "edMaximum");
  edMaximum->SetFormat(controls::nefFloat);
  edMaximum->SetMaxLength(15);
  // The flags have a panel of their own so that FormCreate can hide the whole line when the table
  // has neither flag column.
  pnFlags = new QWidget(Criteria);
  pnFlags->setObjectName(QStringLiteral("pnFlags"));
  OrderType = label(pnFlags, "OrderType", QStringLiteral("Order types:"));
  lcOrderType = MakeLookup(pnFlags, "lcOrderType");
  Urgent = new QCheckBox(QStringLiteral("High importance"), pnFlags);
  Urgent->setObjectName(QStringLiteral("Urgent"));
  ProhibitBreach = new QCheckBox(QStringLiteral("Prohibit breach of the limit"), pnFlags);
  ProhibitBreach->setObjectName(QStringLiteral("ProhibitBreach"));
  ModifyExisting = new QCheckBox(QStringLiteral("Modify existing parameters"), Criteria);
  ModifyExisting->setObjectName(QStringLiteral("ModifyExisting"));
  Setup = new QPushButton(QStringLiteral("Apply"), Criteria);
  Setup->setObjectName(QStringLiteral("Setup"));
  Setup->setDefault(true);
  WholeBoard = new QCheckBox(QStringLiteral("Set for all securities on the board"), Criteria);
  WholeBoard->setObjectName(QStringLiteral("WholeBoard"));

  LoadPrompt = new QGroupBox(QStringLiteral(" Load from file "), this);
  LoadPrompt->setObjectName(QStringLiteral("LoadPrompt"));
  edFileName = new QLineEdit(LoadPrompt);
  edFileName->setObjectName(QStringLiteral("edFileName"));
  // The name is set only by code, from the profile or after a load, so it stands for a file that
  // was chosen and not for typed text.
  edFileName->setReadOnly(true);
  AutoLoad = new QCheckBox(QStringLiteral("Load automatically"), LoadPrompt);
  AutoLoad->setObjectName(QStringLiteral("AutoLoad"));
  BrowseFile = new QPushButton(QStringLiteral("Browse..."), LoadPrompt);
  BrowseFile->setObjectName(QStringLiteral("BrowseFile"));
  lAboutPrices = new QLabel(kAboutPrices, this);
  lAboutPrices->setObjectName(QStringLiteral("lAboutPrices"));
  lAboutPrices->setWordWrap(true);
  QPalette infoPalette = lAboutPrices->palette();
  infoPalette.setColor(QPalette::WindowText, QColor::fromRgba(InfoLabelColor()));
  lAboutPrices->setPalette(infoPalette);
  // Rules are written by Apply while the dialog stays open, so the OK button of the base dialog
  // has no use here.
  Ok()->hide();

  // ---- layout
  auto* listButtons = new QVBoxLayout;
  listButtons->addWidget(Delete);
  listButtons->addWidget(DeleteAll);
  listButtons->addStretch();
  auto* list = new QHBoxLayout;
  list->addWidget(ParamList, 1);
  list->addLayout(listButtons);

  auto* flags = new QHBoxLayout(pnFlags);
  flags->setContentsMargins(0, 0, 0, 0);
  flags->addWidget(OrderType);
  flags->addWidget(lcOrderType);
  flags->addWidget(Urgent);
  flags->addWidget(ProhibitBreach);
  flags->addStretch();
  auto* criteria = new QGridLayout(Criteria);
  criteria->addWidget(Param, 0, 0);
  criteria->addWidget(lcParam, 0, 1);
  criteria->addWidget(ValType, 0, 2);
  criteria->addWidget(lcValType, 0, 3);
  criteria->addWidget(Value, 1, 0);
  criteria->addWidget(edValue, 1, 1);
  criteria->addWidget(Percent, 1, 2);
  criteria->addWidget(edDeviation, 1, 3);
  criteria->addWidget(Min, 2, 0);
  criteria->addWidget(edMinimum, 2, 1);
  criteria->addWidget(Max, 2, 2);
  criteria->addWidget(edMaximum, 2, 3);
  criteria->addWidget(pnFlags, 3, 0, 1, 4);
  auto* apply = new QHBoxLayout;
  apply->addWidget(WholeBoard);
  apply->addWidget(ModifyExisting);
  apply->addStretch();
  apply->addWidget(Setup);
  criteria->addLayout(apply, 4, 0, 1, 4);
  criteria->setColumnStretch(1, 1);
  criteria->setColumnStretch(3, 1);

  auto* load = new QHBoxLayout(LoadPrompt);
  load->addWidget(edFileName, 1);
  load->addWidget(BrowseFile);
  load->addWidget(AutoLoad);

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(lAboutPrices, 1);
  bottom->addWidget(Cancel());
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(frmSec);
  layout->addWidget(SpecList);
  layout->addLayout(list, 1);
  layout->addWidget(Criteria);
  layout->addWidget(LoadPrompt);
  layout->addLayout(bottom);
  resize(640, 474);

  // Closing first offers the edits not yet applied.
  Cancel()->disconnect(this);
  connect(Cancel(), &QPushButton::clicked, this, [this] { Reported([this] { CancelClick(); }); });
  connect(Setup, &QPushButton::clicked, this, [this] { Reported([this] { SetupClick(); }); });
  connect(Delete, &QPushButton::clicked, this, [this] { Reported([this] { DeleteClick(); }); });
  connect(DeleteAll, &QPushButton::clicked, this, [this] { Reported([this] { DeleteAllClick(); }); });
  connect(BrowseFile, &QPushButton::clicked, this, [this] { Reported([this] { BrowseFileClick(); }); });
  // The check boxes are linked by clicked, which Qt does not emit for setChecked: filling them
  // from a rule or after a load neither marks a change nor runs AutoLoadClick.
  connect(AutoLoad, &QCheckBox::clicked, this, [this] { AutoLoadClick(); });
  for (QCheckBox* box : {Urgent, ProhibitBreach})
    connect(box, &QCheckBox::clicked, this, [this] { EditChange(); });
  // A new parameter must first filter the validation types again, so it has its own handler, which
  // ends in EditChange.
  lcParam->OnChange = [this](controls::TCustomVyxLookupCombo*) { lcParamChange(); };
  lcParam->OnDropDown = [this](controls::TCustomVyxLookupCombo*) { lcParamDropDown(); };
  lcValType->OnChange = [this](controls::TCustomVyxLookupCombo*) { EditChange(); };
  lcOrderType->OnChange = [this](controls::TCustomVyxLookupCombo*) { EditChange(); };
  for (controls::TZarelNumberEdit* edit : {edValue, edDeviation, edMinimum, edMaximum})
    edit->OnChange = [this](QObject*) { EditChange(); };
  ParamList->OnSelectionChanged = [this](controls::TCustomDrunGrid*) { ParamListSelectionChanged(); };
  // Can be replaced by another way to choose a file. An empty result means that the user chose
  // none.
  OnChooseFile = [](QWidget* Parent) {
    QFileDialog dialog(Parent, QStringLiteral("Load Validation Parameters"), QString(), kOpenFilter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                  : QString();
  };
}

TdlgOrderValidationSetup::~TdlgOrderValidationSetup() {
  // The profile keeps the rules file only while it is to be loaded again.
  const QString file = edFileName->text();
  // An empty name is what the manager's LoadRulesFile takes as nothing to load, so unticking the
  // box or clearing the name ends the automatic load.
  if (foundation::THBProfile* profile = foundation::HBSettings() ? foundation::HBSettings()->Profile() : nullptr)
    profile->SetTransValidationFile(!file.isEmpty() && AutoLoad->isChecked() ? file : QString());
  // The views are members and go before the child controls, which the base class destroys later;
  // the controls must let go of them first.
  for (controls::TVyxLookupCombo* combo : {lcParam, lcValType, lcOrderType}) combo->SetListSource(nullptr);
  ParamList->SetView(nullptr);
  FView.reset();
}

// Null when the facade holds no validator or one of another class, so callers test the result.
// Without a facade the most recently created manager is used.
TValidationManager* TdlgOrderValidationSetup::Validation() const {
  if (Manager()) return dynamic_cast<TValidationManager*>(Manager()->Validator());
  return TValidationManager::Instance();
}

table::TVyxTable* TdlgOrderValidationSetup::StoreTable(const char* Name) const {
  return Store() ? Store()->Tables()->FindTable(QLatin1String(Name)) : nullptr;
}

// The caller takes ownership of the view. Null when the store is absent or lacks the table; the
// combo then has no list.
table::TVyxView* TdlgOrderValidationSetup::EnumView(const char* Name, const table::TVyxAcceptRecordEvent& Accept) {
  table::TVyxTable* t = StoreTable(Name);
  if (t == nullptr) return nullptr;
  // Enumerations without an INDEX keep the order of their constants.
  const bool indexed = t->Columns()->Find(QStringLiteral("INDEX")) != nullptr;
  return t->Select(indexed ? QStringLiteral("INDEX") : QString(), QString(), Accept, !indexed);
}

void TdlgOrderValidationSetup::FormCreate() {
  TdlgBaseHB::FormCreate();
  const foundation::THBProfile* profile = foundation::HBSettings()->Profile();
  for (controls::TZarelNumberEdit* edit : {edValue, edDeviation, edMinimum, edMaximum})
    edit->SetThousands(profile->ThousandSeparators);
  ApplyPriceEditDecimals(edValue, Market());

  // Held to the end of this method, so that none of the defaults set below counts as an edit by
  // the user.
  ++fFillingEdits;
  rtl::ScopeGuard filled([this] { --fFillingEdits; });
  fParams.reset(EnumView("ENUM_VALPARAM", rtl::MakeDelegate(this, &TdlgOrderValidationSetup::FilterParameter)));
  lcParam->SetListSource(fParams.get());
  lcParam->SetKeyValue(QStringLiteral("PRICE"));
  // Made after lcParam has its key, because FilterKind asks ParamValue while the view selects its
  // rows.
  fKinds.reset(EnumView("ENUM_VALTYPE", rtl::MakeDelegate(this, &TdlgOrderValidationSetup::FilterKind)));
  lcValType->SetListSource(fKinds.get());
  lcValType->SetKeyValue(QStringLiteral("VALUE"));
  fOrderTypes.reset(EnumView("ENUM_VALORDERS", {}));
  lcOrderType->SetListSource(fOrderTypes.get());
  lcOrderType->SetKeyValue(QStringLiteral("A"));

  // The dialog cannot do anything without the rules table, so its absence ends the creation with
  // an error.
  FTable = Store() ? Store()->Tables()->GetTable(QStringLiteral("SYS_VALIDATION")) : nullptr;
  if (FTable == nullptr) throw rtl::Exception(QString::fromLatin1(detail::kNoFacade));
  table::TVyxTableColumnList* columns = FTable->Columns();
  FBoardColumn = columns->GetName(QStringLiteral("SECBOARD"));
  FSecColumn = columns->GetName(QStringLiteral("SECCODE"));
  // These three columns are optional; their pointers stay null when missing and later decide which
  // controls are shown and which cells are written.
  cOrderTypes = columns->Find(QStringLiteral("ORDERTYPES"));
  cUrgent = columns->Find(QStringLiteral("URGENT"));
  cProhibitBreach = columns->Find(QStringLiteral("PROHIBITBREACH"));
  // Ordered by the texts shown; a table without a text lookup by its code.
  QStringList order;
  for (const QString& name : {QStringLiteral("SECCODE"), QStringLiteral("PARAMETER")})
    order << (columns->Find(name + QStringLiteral(".TEXT")) ? name + QStringLiteral(".TEXT") : name);
  FView.reset(FTable->Select(order.join(u','), QString(), rtl::MakeDelegate(this, &TdlgOrderValidationSetup::FilterRule)));
  struct TColumn {
    const char* Field;
    int Width;
  };
  // Width 0 leaves the grid's own default width.
  static const TColumn kColumns[] = {
      {"SECCODE.TEXT", 116}, {"PARAMETER.TEXT", 89},      {"VALIDATION.TEXT", 89},  {"VALUE", 110},
      {"PERCENT", 89},       {"MINIMUM", 110},            {"MAXIMUM", 0},           {"PROHIBITBREACH.TEXT", 0},
      {"ORDERTYPES.TEXT", 0}, {"URGENT.TEXT", 0},
  };
  for (const TColumn& c : kColumns) {
    const QString field = QLatin1String(c.Field);
    // A text lookup the table lacks falls back to the column it shows.
    QString mapping = field;
    // Drops the five characters of ".TEXT", so "SECCODE.TEXT" becomes "SECCODE" and the grid shows
    // the code in place of the name. A column with neither form is left out.
    if (!columns->Find(mapping) && mapping.endsWith(QLatin1String(".TEXT"))) mapping.chop(5);
    if (!columns->Find(mapping)) continue;
    controls::TVyxGridColumn* column = ParamList->Columns()->Add();
    column->SetMapping(mapping);
    if (c.Width > 0) column->SetWidth(c.Width);
    // A text lookup is headed as the column whose text it shows.
    if (table::TVyxColumn* shown = mapping.endsWith(QLatin1String(".TEXT")) ? columns->Find(mapping.chopped(5)) : nullptr)
      column->SetCaption(shown->DisplayLabel());
  }
  ParamList->SetView(FView.get());
  FStyler = detail::StyleValueSetGrid(ParamList);

  // The order type is kept out of sight in every configuration. WriteRule tests this visibility
  // and then stores "A".
  OrderType->hide();
  lcOrderType->hide();
  RemoveGridColumn(QStringLiteral("ORDERTYPES"));
  Urgent->setVisible(cUrgent != nullptr);
  if (!cUrgent) RemoveGridColumn(QStringLiteral("URGENT"));
  ProhibitBreach->setVisible(cProhibitBreach != nullptr);
  if (!cProhibitBreach) RemoveGridColumn(QStringLiteral("PROHIBITBREACH"));
  // With both boxes gone the panel holds nothing visible, so the dialog gives up its height as
  // well.
  if (!cUrgent && !cProhibitBreach) {
    const int rowHeight = pnFlags->sizeHint().height();
    pnFlags->hide();
    resize(width(), height() - rowHeight);
  }

  if (const QString file = profile->TransValidationFile(); !file.isEmpty()) {
    edFileName->setText(file);
    AutoLoad->setChecked(true);
  }
  // UpdateEditFormats returns at once until this is set, so board and security events that arrive
  // earlier do not format the edits.
  fCreated = true;
  UpdateEditFormats();
}

// Tries both names, since a column may have been mapped to the text lookup or, where that is
// lacking, to the plain column.
void TdlgOrderValidationSetup::RemoveGridColumn(const QString& Field) {
  for (const QString& name : {Field + QStringLiteral(".TEXT"), Field})
    if (controls::TVyxGridColumn* column = ParamList->Columns()->Find(name))
      ParamList->Columns()->Collection()->Delete(column->Index());
}

void TdlgOrderValidationSetup::Localize() {
  TdlgBaseHB::Localize();
  // Falls back to the built-in text when localization left an empty one, so a question is never
  // shown blank.
  if (fStrApplyChanges.isEmpty()) fStrApplyChanges = kApplyChanges;
  if (fStrMinLessThanMax.isEmpty()) fStrMinLessThanMax = kMinLessThanMax;
}

// ---- Lists ----

QString TdlgOrderValidationSetup::ParamValue() const {
  const rtl::Variant v = lcParam->KeyValue();
  return v.IsNull() || v.IsEmpty() ? QString() : v.ToString().trimmed();
}

QString TdlgOrderValidationSetup::KindValue() const {
  const rtl::Variant v = lcValType->KeyValue();
  return v.IsNull() || v.IsEmpty() ? QString() : v.ToString().trimmed();
}

// What may be checked depends on the board, so the list is filtered again after each change of
// board. Without a manager every parameter is listed.
void TdlgOrderValidationSetup::FilterParameter(table::TVyxView*, table::TVyxRecord* Row, bool& Accept) {
  TValidationManager* validation = Validation();
  Accept = validation == nullptr ||
           validation->AcceptParameter(CellText(Row, QStringLiteral("ID")), CurrentOrderMethods(), CurrentBoard());
}

void TdlgOrderValidationSetup::FilterKind(table::TVyxView*, table::TVyxRecord* Row, bool& Accept) {
  TValidationManager* validation = Validation();
  const QString id = CellText(Row, QStringLiteral("ID"));
  // The blank kind stands for no choice; it is never a rule's kind.
  Accept = !id.isEmpty() && (validation == nullptr || validation->AcceptCondition(ParamValue(), id));
}

// No board lists nothing; a board without a security lists the rules of all its securities; with
// both, only that security's.
void TdlgOrderValidationSetup::FilterRule(table::TVyxView*, table::TVyxRecord* Row, bool& Accept) {
  Accept = !CurrentBoard().isEmpty() && CellText(Row, FBoardColumn) == CurrentBoard() &&
           (CurrentSec().isEmpty() || CellText(Row, FSecColumn) == CurrentSec());
}

// Keeps the chosen parameter if the new board still accepts it, else takes the first one listed.
// Before FormCreate there is no view and nothing happens.
void TdlgOrderValidationSetup::RefreshParamList() {
  if (!fParams) return;
  ++fFillingEdits;
  rtl::ScopeGuard filled([this] { --fFillingEdits; });
  const QString current = ParamValue();
  fParams->Refresh();
  KeepOrChooseFirst(lcParam, fParams.get(), current);
}

void TdlgOrderValidationSetup::RefreshView() {
  if (!FView) return;
  // Refreshing can move the grid's selection; the counter keeps ParamListSelectionChanged from
  // offering edits or filling the editor meanwhile.
  ++fFillingEdits;
  rtl::ScopeGuard filled([this] { --fFillingEdits; });
  FView->Refresh();
  // The security column is of use only while the list covers several securities.
  const bool showSec = CurrentSec().isEmpty();
  for (const QString& name : {QStringLiteral("SECCODE.TEXT"), QStringLiteral("SECCODE")})
    if (controls::TVyxGridColumn* column = ParamList->Columns()->Find(name)) {
      controls::TDrunColumnOptions options = column->Options();
      if (showSec)
        options.Include(controls::dcoVisible);
      else
        options.Exclude(controls::dcoVisible);
      column->SetOptions(options);
    }
}

// Called by the combo and by FillEdits. The guard ends before EditChange, so the counter goes 0,
// 1, 0 for the user's choice and marks a change; within FillEdits it goes 1, 2, 1 and the change
// is ignored.
void TdlgOrderValidationSetup::lcParamChange() {
  if (fKinds) {
    ++fFillingEdits;
    rtl::ScopeGuard filled([this] { --fFillingEdits; });
    const QString kind = KindValue();
    fKinds->Refresh();
    KeepOrChooseFirst(lcValType, fKinds.get(), kind);
  }
  UpdateEditFormats();
  EditChange();
}

void TdlgOrderValidationSetup::lcParamDropDown() {
  // At least one line, so that an empty list still gives a valid height.
  lcParam->SetDropDownCount(std::max(1, fParams ? fParams->Records()->Count() : 0));
}

// ---- Editor ----

std::array<std::pair<controls::TZarelNumberEdit*, const char*>, 4> TdlgOrderValidationSetup::NumberEdits() const {
  // Ties each edit to its column; FillEdits and WriteRule both go through this list, so reading
  // and writing stay matched.
  return {{{edValue, "VALUE"}, {edDeviation, "PERCENT"}, {edMinimum, "MINIMUM"}, {edMaximum, "MAXIMUM"}}};
}

// A rule needs a board and a target: the chosen security, or all of the board's when WholeBoard is
// ticked.
bool TdlgOrderValidationSetup::Editable() const {
  return !CurrentBoard().isEmpty() && (!CurrentSec().isEmpty() || WholeBoard->isChecked());
}

// Depends on the parameter, the board and the security, and so is called after each of them
// changes. The deviation edit is left alone and keeps its two digits.
void TdlgOrderValidationSetup::UpdateEditFormats() {
  if (!fCreated) return;
  TValidationEditFormatInputs in;
  in.Parameter = ParamValue();
  marketdata::TZarelIface* market = Market();
  in.BigPrice = market && market->Options().Contains(marketdata::mmoBigPrice);
  in.BigQuantity = market && market->Options().Contains(marketdata::mmoBigQuantity);
  in.CurrencyMarket = connection::GetSupportedMarketTypes().Contains(table::mktCurrency);
  // One of the two order methods is enough.
  in.CcpRepoBoard = (CurrentOrderMethods() & kCcpRepoMethods) != 0;
  table::TVyxRecord* sec = CurrentSecRow();
  // Without a chosen security or a securities table, HasSecurity stays false and
  // ValidationEditFormats uses its defaults.
  if (marketdata::TSecuritiesTable* securities = market ? market->Securities() : nullptr; sec && securities) {
    in.HasSecurity = true;
    in.PriceDecimals = securities->Decimals(sec);
    in.StepDecimals = securities->MinStepDecimals(sec, true);
    in.Step = securities->MinStep(sec, true);
  }
  TValidationManager* validation = Validation();
  in.ParameterDecimals = validation ? validation->ParameterDecimals(in.Parameter, sec) : 2;
  const TValidationEditFormats formats = ValidationEditFormats(in);
  // A new format may alter the text of an edit, which must not count as the user's change.
  ++fFillingEdits;
  rtl::ScopeGuard filled([this] { --fFillingEdits; });
  ApplyFormat(edValue, formats.Value);
  ApplyFormat(edMinimum, formats.Bounds);
  ApplyFormat(edMaximum, formats.Bounds);
}

// Derives the state of all controls from the current choices. Methods that act on a button's or
// edit's state call it first, because the state may be older than the last change.
void TdlgOrderValidationSetup::UpdateActions() {
  TdlgBaseHB::UpdateActions();
  const bool e = Editable();
  for (QWidget* w : std::initializer_list<QWidget*>{Param, lcParam, ValType, lcValType}) w->setEnabled(e);
  const QString kind = KindValue();
  TValidationManager* validation = Validation();
  struct TArgument {
    QLabel* Label;
    controls::TZarelNumberEdit* Edit;
    TValidationManager::TValidationArgument Argument;
  };
  const TArgument arguments[] = {{Value, edValue, TValidationManager::vaValue},
                                 {Percent, edDeviation, TValidationManager::vaPercent},
                                 {Min, edMinimum, TValidationManager::vaMinimum},
                                 {Max, edMaximum, TValidationManager::vaMaximum}};
  bool numbersOk = true;
  for (const TArgument& a : arguments) {
    const bool used = e && validation && validation->AcceptArgument(kind, a.Argument);
    a.Label->setEnabled(used);
    a.Edit->setEnabled(used);
    // An argument the chosen kind does not take is emptied, so that the editor shows no number
    // that would not be stored.
    if (!used && !a.Edit->text().isEmpty()) {
      ++fFillingEdits;
      rtl::ScopeGuard filled([this] { --fFillingEdits; });
      a.Edit->Clear();
    }
    // Each argument in use must hold a number before Apply is enabled; a kind taking a value and a
    // deviation stays blocked while the deviation is empty. The file loader demands the same.
    if (used && !HoldsNumber(a.Edit)) numbersOk = false;
  }
  Setup->setEnabled(e && numbersOk && !ParamValue().isEmpty() && !kind.isEmpty());
  WholeBoard->setEnabled(!CurrentBoard().isEmpty());
  Delete->setEnabled(!SelectedRules().empty());
  DeleteAll->setEnabled(FView && FView->Records()->Count() > 0);
  // Of use only for a whole board: a rule for the single chosen security is overwritten in any
  // case.
  ModifyExisting->setEnabled(Setup->isEnabled() && WholeBoard->isChecked());
  AutoLoad->setEnabled(!edFileName->text().isEmpty());
}

void TdlgOrderValidationSetup::EditChange() {
  // Changes made by code, during a file load or while the dialog is being set up, are not the
  // user's and leave fModified alone.
  if (fFillingEdits > 0 || fLoading || Initializing()) return;
  fModified = true;
}

// Gives the selected rows in the order of the view, which lets the delete handlers go through them
// backwards. With no selection the focused row stands in, if the view still holds it.
std::vector<table::TVyxRecord*> TdlgOrderValidationSetup::SelectedRules() const {
  std::vector<table::TVyxRecord*> rows;
  if (!FView || ParamList->View() == nullptr) return rows;
  table::TVyxGridBookmarks* selection = ParamList->Selection();
  table::TVyxViewRecords* records = FView->Records();
  for (int i = 0; i < records->Count(); ++i) {
    table::TVyxRecord* row = records->GetItem(i);
    if (selection && selection->Contains(row)) rows.push_back(row);
  }
  if (rows.empty())
    if (table::TVyxRecord* focused = ParamList->FocusedRow(); focused && FView->IndexOf(focused) >= 0)
      rows.push_back(focused);
  return rows;
}

// The order matters: the parameter comes first, since lcParamChange then lists the kinds it
// accepts and sets the edit formats; only after that are the kind and the numbers filled in.
void TdlgOrderValidationSetup::FillEdits(table::TVyxRecord* R) {
  ++fFillingEdits;
  rtl::ScopeGuard filled([this] { --fFillingEdits; });
  lcParam->SetKeyValue(R->GetDataN(QStringLiteral("PARAMETER")));
  lcParamChange();
  lcValType->SetKeyValue(R->GetDataN(QStringLiteral("VALIDATION")));
  if (cOrderTypes && lcOrderType->isVisibleTo(this)) lcOrderType->SetKeyValue(R->GetDataC(cOrderTypes));
  if (cUrgent) Urgent->setChecked(IsYesCell(R, cUrgent));
  if (cProhibitBreach) ProhibitBreach->setChecked(IsYesCell(R, cProhibitBreach));
  for (const auto& [edit, field] : NumberEdits()) {
    const rtl::Variant v = R->GetDataN(QLatin1String(field));
    // A null number clears the edit, so nothing of the rule shown before remains.
    if (v.IsNull() || v.IsEmpty())
      edit->Clear();
    else
      DisplayNumberParam(edit, v, false);
  }
}

void TdlgOrderValidationSetup::ParamListSelectionChanged() {
  if (fFillingEdits > 0) return;
  // No Cancel is offered, because the selection has already moved.
  OfferChanges(false);
  // Read after the offer, since applying the edits may have added or changed rules. Several
  // selected rules leave the editor as it is.
  const std::vector<table::TVyxRecord*> rows = SelectedRules();
  if (rows.size() == 1) FillEdits(rows.front());
}

void TdlgOrderValidationSetup::BoardChanged(table::TVyxRecord* BoardRow) {
  if (BoardRow == CurrentBoardRow()) return;
  // Must come before the base class takes over the new board: the pending edits belong to the old
  // one, and WriteRule uses CurrentBoard.
  OfferChanges(false);
  TdlgBaseHB::BoardChanged(BoardRow);
  // The edit formats come last, as they depend on the parameter that the refreshed list has left
  // chosen.
  RefreshParamList();
  RefreshView();
  UpdateEditFormats();
}

// Follows the same order as BoardChanged. The parameter list needs no refresh, since
// FilterParameter looks at the board and not at the security.
void TdlgOrderValidationSetup::SecurityChanged(table::TVyxRecord* SecRow) {
  if (SecRow == CurrentSecRow()) return;
  OfferChanges(false);
  TdlgBaseHB::SecurityChanged(SecRow);
  RefreshView();
  UpdateEditFormats();
}

// A caller may name a PARAMETER to open its rule. It is looked up after the base class has shown
// the other parameters; with none given the selection is left alone.
void TdlgOrderValidationSetup::DisplayParams(table::TVyxParams* Params) {
  TdlgBaseHB::DisplayParams(Params);
  const table::TVyxParam* given = Params ? Params->Find(QStringLiteral("PARAMETER")) : nullptr;
  if (given == nullptr || given->Value().IsNull() || given->Value().IsEmpty()) return;
  SelectRule(given->Value().ToString().trimmed());
}

// Takes the first rule of that parameter in the view, which without a chosen security may belong
// to any security of the board. When there is none, the editor is left unchanged.
void TdlgOrderValidationSetup::SelectRule(const QString& Parameter) {
  if (!FView) return;
  table::TVyxViewRecords* records = FView->Records();
  for (int i = 0; i < records->Count(); ++i) {
    table::TVyxRecord* row = records->GetItem(i);
    if (CellText(row, QStringLiteral("PARAMETER")) != Parameter) continue;
    {
      // The selection handler is kept quiet here, since it would offer changes; the editor is
      // filled by the call after the block instead.
      ++fFillingEdits;
      rtl::ScopeGuard filled([this] { --fFillingEdits; });
      ParamList->MoveFocusTo({0, i}, true, {controls::smSelect, controls::smClear, controls::smAnchor});
    }
    FillEdits(row);
    return;
  }
}

void TdlgOrderValidationSetup::SetupFocus() {
  TdlgBaseHB::SetupFocus();
  // The enabled state tested at the end must be current before a control is chosen.
  UpdateActions();
  const auto empty = [](const controls::TVyxLookupCombo* Combo) {
    const rtl::Variant key = Combo->KeyValue();
    return key.IsNull() || key.IsEmpty() || key.ToString().trimmed().isEmpty();
  };
  // With a rule focused, the cursor goes to the control after the validation type, ready for its
  // numbers. Else it goes to the first choice still open, the board and then the security, and
  // with both made to the parameter.
  QWidget* target = lcParam;
  if (ParamList->FocusedRow())
    target = lcValType->nextInFocusChain();
  else if (empty(frmSec->lcBoard))
    target = frmSec->lcBoard;
  else if (empty(frmSec->lcSec))
    target = frmSec->lcSec;
  if (target && target->isEnabled()) target->setFocus();
}

// ---- Writing ----

void TdlgOrderValidationSetup::WriteRule(const QString& SecCode, bool Overwrite) {
  // A rule is identified by board, security and parameter. An existing one is edited in place, or
  // left alone when Overwrite is false; otherwise a new row is filled and added.
  const QString board = CurrentBoard();
  const QString parameter = ParamValue();
  table::TVyxRecord* row = FTable->Records()->Find({board, SecCode, parameter});
  if (row && !Overwrite) return;
  table::VyxPtr<table::TVyxRecord> fresh;
  if (row == nullptr) {
    // fresh owns the new row until Add takes it; its being filled also tells the two cases apart
    // further down.
    fresh.reset(FTable->NewRow(true));
    row = fresh.get();
  } else {
    row->Edit();
  }
  // An edit left open by a failing write must not linger in the table.
  rtl::ScopeGuard cancel([row, &fresh] {
    if (!fresh) row->Cancel();
  });
  row->SetDataC(FBoardColumn, board);
  row->SetDataC(FSecColumn, SecCode);
  row->SetDataN(QStringLiteral("PARAMETER"), parameter);
  row->SetDataN(QStringLiteral("VALIDATION"), KindValue());
  if (cOrderTypes) {
    // FormCreate hides this combo, and a hidden one is not asked: the rule then gets "A", the
    // default that the file loader fills in too.
    const rtl::Variant types = lcOrderType->isVisibleTo(this) ? lcOrderType->KeyValue() : rtl::Variant(QStringLiteral("A"));
    row->SetDataC(cOrderTypes, types);
  }
  if (cUrgent && Urgent->isVisibleTo(this))
    row->SetDataC(cUrgent, Urgent->isChecked() ? QStringLiteral("Y") : QStringLiteral("N"));
  if (cProhibitBreach && ProhibitBreach->isVisibleTo(this))
    row->SetDataC(cProhibitBreach, ProhibitBreach->isChecked() ? QStringLiteral("Y") : QStringLiteral("N"));
  if (table::TVyxColumn* status = FTable->Columns()->Find(QStringLiteral("SYS_USERSTATUS")))
    row->SetDataC(status, true);
  QString marketId;
  // The market is stored only when the program supports more than one, and not into a calculated
  // column, which takes its value from an expression.
  if (marketdata::SupportedMarketCount() > 1 && MarketIdOf(GetMarketType(), marketId))
    if (table::TVyxColumn* market = FTable->Columns()->Find(QStringLiteral("SYS_MARKETID")); market && !market->Calculated())
      row->SetDataC(market, marketId);
  // Numbers the kind does not use are written as null. When a range rule turns into one with a
  // single value, the old minimum and maximum would otherwise stay in the row.
  for (const auto& [edit, field] : NumberEdits()) {
    if (edit->isEnabled() && HoldsNumber(edit))
      row->SetDataN(QLatin1String(field), edit->AsFloat());
    else
      row->SetDataN(QLatin1String(field), rtl::Variant::Null());
  }
  if (fresh) {
    FTable->Records()->Add(std::move(fresh));
  } else {
    row->Post();
  }
  // The row is stored by now, so the guard must not undo the edit.
  cancel.Cancel();
  // Told after Add or Post, so that the manager describes the finished rule.
  if (Manager()) Manager()->UpdateSecsValidationFlag(nullptr, row, false);
}

void TdlgOrderValidationSetup::ApplyRules(bool SelectRow) {
  // Equal bounds are accepted: 5 and 5 pass, 5 and 4 bring the warning and nothing is written. On
  // this return fModified is not cleared here.
  if (TValidationManager::KindOf(KindValue()) == TValidationManager::vkRange && HoldsNumber(edMinimum) &&
      HoldsNumber(edMaximum) && edMinimum->AsFloat() > edMaximum->AsFloat()) {
    forms::TaskMessageDlgFor(this, fStrMinLessThanMax, forms::mtWarning, {forms::mrClose}, 0, forms::mrClose,
                             nullptr, QString());
    return;
  }
  if (WholeBoard->isChecked()) {
    // The codes are copied first, because writing a rule makes the manager update the securities,
    // the very rows this list shows.
    std::vector<QString> codes;
    if (table::TVyxView* secs = frmSec->lcSec->ListSource()) {
      for (int i = 0; i < secs->Records()->Count(); ++i)
        codes.push_back(CellText(secs->Records()->GetItem(i), QStringLiteral("SECCODE")));
    }
    // Holds back the controls bound to the table during the loop, and the guard releases them also
    // when a write fails.
    FTable->FreezeControls();
    rtl::ScopeGuard unlock([this] { FTable->UnlockControls(); });
    // Without ModifyExisting only securities that have no rule for this parameter get one, except
    // the chosen security, whose rule is replaced. Of three securities with one rule among them
    // and none chosen, two are written.
    for (const QString& code : codes) WriteRule(code, ModifyExisting->isChecked() || code == CurrentSec());
  } else {
    WriteRule(CurrentSec(), true);
  }
  if (SelectRow) SelectRule(ParamValue());
  fModified = false;
}

void TdlgOrderValidationSetup::SetupClick() {
  // The button's state may lag behind the last keystroke, so it is worked out again before it is
  // relied on.
  UpdateActions();
  if (!Setup->isEnabled()) return;
  ApplyRules(true);
}

// False means only that the user cancelled. Callers that cannot turn back pass AllowCancel as
// false and ignore the result.
bool TdlgOrderValidationSetup::OfferChanges(bool AllowCancel) {
  if (!fModified) return true;
  UpdateActions();
  // Edits that are incomplete could not be applied, so no question is asked and the caller goes
  // on.
  if (!Setup->isEnabled()) return true;
  QList<int> buttons{forms::mrYes, forms::mrNo};
  if (AllowCancel) buttons << forms::mrCancel;
  const int answer =
      forms::TaskMessageDlgFor(this, fStrApplyChanges, forms::mtConfirmation, buttons, 0, forms::mrYes, nullptr, QString());
  if (answer == forms::mrCancel && AllowCancel) return false;
  // No rule is selected afterwards, because the caller is about to change the selection, the
  // security or the board itself.
  if (answer == forms::mrYes) ApplyRules(false);
  fModified = false;
  return true;
}

void TdlgOrderValidationSetup::DeleteClick() {
  // The rows are collected before the first deletion, since each one changes the view. The manager
  // is told of each rule while its row still exists.
  const std::vector<table::TVyxRecord*> rows = SelectedRules();
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    if (Manager()) Manager()->UpdateSecsValidationFlag(nullptr, *it, true);
    (*it)->Delete();
  }
}

// Covers the rows of the view and not the whole table: the rules of the chosen board or, with a
// security chosen, of that security.
void TdlgOrderValidationSetup::DeleteAllClick() {
  if (!FView) return;
  std::vector<table::TVyxRecord*> rows;
  for (int i = 0; i < FView->Records()->Count(); ++i) rows.push_back(FView->Records()->GetItem(i));
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    if (Manager()) Manager()->UpdateSecsValidationFlag(nullptr, *it, true);
    (*it)->Delete();
  }
}

// ---- Files and closing ----

void TdlgOrderValidationSetup::BrowseFileClick() {
  const QString file = OnChooseFile ? OnChooseFile(this) : QString();
  if (!file.isEmpty()) LoadFile(file);
}

void TdlgOrderValidationSetup::LoadFile(const QString& FileName) {
  TValidationManager* validation = Validation();
  if (validation == nullptr) return;
  marketdata::TVyxImportResult result;
  {
    // Keeps events caused by the incoming rows from marking the editor as changed; the guard
    // resets it also when the load raises.
    fLoading = true;
    rtl::ScopeGuard loaded([this] { fLoading = false; });
    result = validation->LoadParams(this, FileName, marketdata::imNormal, {});
  }
  // A failed load leaves the earlier file name and the box as they were.
  if (result == marketdata::irFailed) return;
  edFileName->setText(FileName);
  // Ticked so that the destructor stores the name in the profile; the user can untick it before
  // closing.
  AutoLoad->setChecked(true);
  if (FTable->Records()->Count() == 0) return;
  // Moves the dialog to the board and security of the first rule in the table, so that the list
  // shows some of what is now there.
  table::TVyxRecord* first = FTable->Records()->GetRecord(0);
  frmSec->lcBoard->SetKeyValue(CellText(first, FBoardColumn));
  frmSec->lcSec->SetKeyValue(CellText(first, FSecColumn));
}

void TdlgOrderValidationSetup::AutoLoadClick() {
  // Clearing the name also makes UpdateActions disable the box, so it takes another load to tick
  // it again.
  if (!AutoLoad->isChecked()) edFileName->clear();
}

void TdlgOrderValidationSetup::CancelClick() {
  if (Executing()) return;
  // Cancel in the question keeps the dialog open with the edits still pending.
  if (!OfferChanges(true)) return;
  TdlgBaseHB::CancelClick();
}

// A modal result already set means the dialog is ending through a button, where CancelClick has
// put the question; asking again would show it twice.
bool TdlgOrderValidationSetup::CanClose() {
  if (!TdlgBaseHB::CanClose()) return false;
  // The Close button has asked already; the window's own close asks here.
  return ModalResult() != forms::mrNone || OfferChanges(true);
}

// Can be called repeatedly: the class is registered only when its name is not yet known.
void RegisterOrderValidationSetupDialog() {
  if (!FindTransactionDialogClass(QLatin1String(TdlgOrderValidationSetup::kClassName)))
    RegisterHBDialog<TdlgOrderValidationSetup>(QLatin1String(TdlgOrderValidationSetup::kClassName));
}

void ExecuteOrderValidationSetup(ITransactionMainWindow& Main) {
  RegisterOrderValidationSetupDialog();
  // Left empty, so the dialog opens without a PARAMETER and DisplayParams selects no rule.
  table::TVyxParams params;
  ExecuteHBDialog(QLatin1String(TdlgOrderValidationSetup::kClassName), Main.MainStore(), &params);
}

}  // namespace transactions
