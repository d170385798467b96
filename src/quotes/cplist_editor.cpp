/*
 * Lets the user create or edit a list of counterparty firms by moving firms between two grids,
 * which are two filtered views of the one FIRMS table. Two maps keyed by firm id carry the state:
 * one holds the members as loaded, the other the members as edited. FormCreate has to come first,
 * as it sets the captions, columns and views that DisplayParams relies on. DisplayParams then
 * loads the list, moves and imports change only the edited map, and GatherParams sends the
 * difference between the maps. After a successful reply, a second transaction may switch the
 * firm's deny list.
 */
#include "quotes/cplist_editor.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <vector>

#include "connection/library/jobs.h"
#include "connection/session/facade.h"
#include "controls/tablegrid/table_grid.h"
#include "elements/frame_helpers.h"
#include "forms/application.h"
#include "foundation/export/text_exporter.h"
#include "marketdata/import/trading_system_import.h"
#include "quotes/deposit_storage.h"
#include "rtl/format_settings.h"
#include "shell/table_export.h"
#include "rtl/scope_guard.h"
#include "table/column.h"
#include "table/error.h"
#include "table/grid_bookmarks.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "transactions/engine_dialog.h"

namespace quotes {

namespace {

using table::TVyxParams;
using table::TVyxRecord;

constexpr int kFirmColumnWidth = 100;
// The order of the entries matters: ExportClick turns the position of the chosen one into the
// number by which ExportToFile picks the delimiter.
const QString kFileFilter = QStringLiteral("CSV (comma-separated) (*.csv);;Text files (tab-separated) (*.txt)");

QString ListText(const char* Text) { return QString::fromLatin1(Text); }

// The progress of the editor's import goes nowhere, and the import is never
// asked to stop: a list file is small.
class TSilentProgress : public table::IProgressIndicator {
public:
  void Start(const QString&, int, table::TIndicatorCounterStyle) override {}
  void Range(int) override {}
  void Step(int) override {}
  void Stop() override {}
};

// The whole positive number a text holds; 0 otherwise.
int64_t PositiveNumber(const QString& Text) {
  // The flag turns false for empty text, stray characters and overflow, so "" and "12a" give 0,
  // just as "0" and "-5" do.
  bool whole = false;
  const qlonglong n = Text.trimmed().toLongLong(&whole);
  return whole && n > 0 ? n : 0;
}

// A parameter holding one value per item, in order.
void PutList(TVyxParams* Params, const QString& Name, const QStringList& Values) {
  // Clearing first keeps values of an earlier gather from staying in front of the new ones and
  // shifting their positions.
  table::TVyxParam* param = Params->Need(Name);
  param->Items()->Clear();
  for (const QString& value : Values) param->Items()->Add()->SetValue(rtl::Variant(value));
}

}  // namespace

// The text is searched only when ClParam holds no positive number. With an empty ClParam and the
// text "OK;CL=42;X", at is 3, from is 6 and end is 8, so the two characters "42" give 42. Without
// a closing semicolon the rest of the text is taken.
int64_t ListNumberOfReply(const QString& ClParam, const QString& ReplyText) {
  if (const int64_t n = PositiveNumber(ClParam)) return n;
  const qsizetype at = ReplyText.indexOf(QLatin1String("CL="));
  if (at < 0) return 0;
  const qsizetype from = at + 3;
  const qsizetype end = ReplyText.indexOf(u';', from);
  return PositiveNumber(ReplyText.mid(from, end < 0 ? -1 : end - from));
}

TdlgTransQuoteCpList::TdlgTransQuoteCpList(const transactions::TTransactionDialogArgs& Args)
    : TdlgDualList(Args),
      fOriginal(std::make_unique<std::map<QString, bool>>()),
      fCurrent(std::make_unique<std::map<QString, bool>>()) {
  setObjectName(QStringLiteral("dlgTransQuoteCpList"));
  // Both captions travel in one string; FormCreate cuts it at the bar.
  SetCaption(QStringLiteral("Create Counterparty List|Edit Counterparty List"));
  ListName = new QLabel(QStringLiteral("Counterparty list name:"), this);  // owned by the dialog
  ListName->setObjectName(QStringLiteral("ListName"));
  edListName = new QLineEdit(this);  // owned by the dialog
  edListName->setObjectName(QStringLiteral("edListName"));
  edListName->setMaxLength(kCpListNameLength);
  ListName->setBuddy(edListName);
  WhiteList = new QRadioButton(QStringLiteral("White list"), this);  // owned by the dialog
  WhiteList->setObjectName(QStringLiteral("WhiteList"));
  BlackList = new QRadioButton(QStringLiteral("Black list"), this);  // owned by the dialog
  BlackList->setObjectName(QStringLiteral("BlackList"));
  // Qt makes radio buttons with the same parent exclude each other, so once one is checked, later
  // code need test only one of the two.
  WhiteList->setChecked(true);
  ActiveBlackList = new QCheckBox(QStringLiteral("Set as active quote deny list for the firm"), this);  // owned by the dialog
  ActiveBlackList->setObjectName(QStringLiteral("ActiveBlackList"));
  Export = new QPushButton(QStringLiteral("Export..."), this);  // owned by the dialog
  Export->setObjectName(QStringLiteral("Export"));
  // Qt makes push buttons in a QDialog auto-default, which lets Enter press them. Switched off
  // here and for Import, so that Enter does not open a file dialog by surprise.
  Export->setAutoDefault(false);
  Import = new QPushButton(QStringLiteral("Import..."), this);  // owned by the dialog
  Import->setObjectName(QStringLiteral("Import"));
  Import->setAutoDefault(false);

  SaveDialog = new QFileDialog(this, QStringLiteral("Export Counterparty List"));  // owned by the dialog
  SaveDialog->setObjectName(QStringLiteral("SaveDialog"));
  SaveDialog->setAcceptMode(QFileDialog::AcceptSave);
  SaveDialog->setNameFilter(kFileFilter);
  SaveDialog->setDefaultSuffix(QStringLiteral("txt"));
  OpenDialog = new QFileDialog(this, QStringLiteral("Import Counterparty List"));  // owned by the dialog
  OpenDialog->setObjectName(QStringLiteral("OpenDialog"));
  OpenDialog->setAcceptMode(QFileDialog::AcceptOpen);
  OpenDialog->setFileMode(QFileDialog::ExistingFile);
  OpenDialog->setNameFilter(kFileFilter);
  OpenDialog->setDefaultSuffix(QStringLiteral("txt"));

  auto* nameRow = new QHBoxLayout;  // owned by the dialog's layout below
  nameRow->addWidget(ListName);
  nameRow->addWidget(edListName, 1);
  nameRow->addWidget(WhiteList);
  nameRow->addWidget(BlackList);
  auto* optionsRow = new QHBoxLayout;  // owned by the dialog's layout below
  optionsRow->addWidget(ActiveBlackList, 1);
  optionsRow->addWidget(Export);
  optionsRow->addWidget(Import);
  if (auto* layout = qobject_cast<QVBoxLayout*>(this->layout())) {
    // Index 0 puts the name row above everything. Index 2 below is counted after this insertion,
    // so the options row lands right under the first item the base had placed.
    layout->insertLayout(0, nameRow);
    layout->insertLayout(2, optionsRow);
  }
  resize(600, 440);

  connect(WhiteList, &QRadioButton::clicked, this, [this] { forms::Reported([this] { ListTypeClick(); }); });
  connect(BlackList, &QRadioButton::clicked, this, [this] { forms::Reported([this] { ListTypeClick(); }); });
  connect(Export, &QPushButton::clicked, this, [this] { forms::Reported([this] { ExportClick(); }); });
  connect(Import, &QPushButton::clicked, this, [this] { forms::Reported([this] { ImportClick(); }); });
}

// The accept callbacks of the views capture this dialog and depend on its maps, so the views are
// taken away while those members still exist.
TdlgTransQuoteCpList::~TdlgTransQuoteCpList() { SetViews(nullptr, nullptr); }

transactions::TTransactionDialogOptions TdlgTransQuoteCpList::Options() const {
  transactions::TTransactionDialogOptions options = TdlgDualList::Options();
  options.Exclude(transactions::tdoConfirmTransactions);
  return options;
}

QString TdlgTransQuoteCpList::DefaultTransName() { return QStringLiteral("aux:CPLIST_CREATE"); }

QString TdlgTransQuoteCpList::UserFirmID() const { return Manager() ? Manager()->FirmID() : QString(); }

// Sends straight through the manager, past this dialog's own parameters and transaction name.
// Without a manager nothing is sent and no error is raised.
void TdlgTransQuoteCpList::ExecuteWithoutDialog(const QString& TransName, TVyxParams* Params) {
  if (connection::TIvraManager* manager = Manager()) manager->Execute(TransName, Params, {}, 0, {}, nullptr);
}

void TdlgTransQuoteCpList::FormCreate() {
  TdlgDualList::FormCreate();
  const QString stored = BaseCaption();
  // "Create...|Edit..." gives the left part for a new list and the right part for an existing one.
  // Without a bar both captions are the whole text.
  const qsizetype bar = stored.indexOf(u'|');
  sCreateCaption = bar < 0 ? stored : stored.left(bar);
  sEditCaption = bar < 0 ? stored : stored.mid(bar + 1);
  SetCaption(sCreateCaption);

  fFirms = elements::DialogTable(this, "FIRMS");
  cFirmID = fFirms->Columns()->GetName(ListText("FIRMID"));
  // Looked up with Find because the column may be missing; IsAvailableRow then takes each firm's
  // type as 0 and hides none by type.
  cFirmType = fFirms->Columns()->Find(ListText("TYPE"));
  for (controls::TVyxGrid* grid : {grAvailable, grSelection}) {
    // Existing columns are dropped first, so each grid ends up with just the name and the id, in
    // that order.
    grid->Columns()->Collection()->Clear();
    for (const char* field : {"FIRMNAME", "FIRMID"}) {
      controls::TVyxGridColumn* column = grid->Columns()->Add();
      column->SetMapping(ListText(field));
      column->SetWidth(kFirmColumnWidth);
    }
    controls::TDrunGridOptions options = grid->Options();
    options.Include(controls::dgoFitWidth);
    grid->SetOptions(options);
  }
  // The two views differ only in their accept callback. A firm therefore changes sides when
  // fCurrent changes and the views are refreshed; no record is copied or moved. The columns are
  // fetched above because the callbacks read them.
  SetViews(table::VyxPtr<table::TVyxView>(fFirms->SelectA(
               ListText("FIRMNAME"), QString(),
               [this](table::TVyxView*, TVyxRecord* Row, bool& Accept) { AvailableAccept(Row, Accept); })),
           table::VyxPtr<table::TVyxView>(fFirms->SelectA(
               ListText("FIRMNAME"), QString(),
               [this](table::TVyxView*, TVyxRecord* Row, bool& Accept) { SelectionAccept(Row, Accept); })));
  ListTypeClick();
}

// Names TdlgBaseTransaction directly, so any handling of OK in a class between it and this one is
// passed over.
void TdlgTransQuoteCpList::OkClick() { TdlgBaseTransaction::OkClick(); }

// Trimmed like the ids that FillFromList and ImportFromFile store. The maps compare keys exactly,
// so a padded "AB " would miss the key "AB".
QString TdlgTransQuoteCpList::FirmOf(TVyxRecord* Row) const { return table::AsString(Row, cFirmID).trimmed(); }

// Fills both maps with the same firms, so that GatherParams finds no difference until the user
// changes something. Both stay empty for a new list or when the members table is not available.
void TdlgTransQuoteCpList::FillFromList(int64_t CpListID) {
  // Cleared before the early return below, or the firms of the list shown before would remain.
  fOriginal->clear();
  fCurrent->clear();
  TDepositStorage* storage = TDepositStorage::Instance();
  table::TVyxTable* members = storage && storage->CpListFirms() ? storage->CpListFirms()->Table() : nullptr;
  if (!members || CpListID <= 0) return;
  for (int i = 0; i < members->Records()->Count(); ++i) {
    TVyxRecord* row = members->Records()->GetRecord(i);
    // A member row whose STATUS is not "A" counts as absent, so choosing that firm again is sent
    // as an addition.
    if (table::AsInt64(row, ListText("CPLISTID")) != CpListID || table::AsString(row, ListText("STATUS")) != QLatin1String("A"))
      continue;
    const QString firm = table::AsString(row, ListText("CPFIRMID")).trimmed();
    (*fOriginal)[firm] = true;
    (*fCurrent)[firm] = true;
  }
}

void TdlgTransQuoteCpList::DisplayParams(TVyxParams* Params) {
  TdlgDualList::DisplayParams(Params);
  if (!Params) return;
  // Anything but a positive whole number becomes 0, which stands for a new list.
  const int64_t number = PositiveNumber(elements::ParamText(Params, ListText("CPLISTID")));
  // The maps are reloaded only when the list number changes, so showing parameters for the same
  // list again keeps the moves the user has made.
  if (number != fCpListID) {
    fCpListID = number;
    SetCaption(fCpListID <= 0 ? sCreateCaption : sEditCaption);
    FillFromList(fCpListID);
  }
  TDepositStorage* storage = TDepositStorage::Instance();
  TVyxRecord* list = fCpListID > 0 && storage && storage->CpLists() && storage->CpLists()->Exists()
                         ? storage->CpLists()->Find(fCpListID)
                         : nullptr;
  if (list) {
    // Only gaps are filled: a value already in Params wins over the stored record, and a name
    // without a column in the table is skipped.
    for (const char* name : {"TYPE", "NAME", "FIRMDENYCPLIST"})
      if (!Params->Find(ListText(name)) && list->Table()->Columns()->Find(ListText(name)))
        Params->Put(ListText(name), list->GetDataN(ListText(name)));
  }
  // Only "D" makes a black list; empty or other text shows as a white one.
  const bool black = elements::ParamText(Params, ListText("TYPE")).trimmed() == QLatin1String("D");
  BlackList->setChecked(black);
  WhiteList->setChecked(!black);
  edListName->setText(elements::ParamText(Params, ListText("NAME")).trimmed());
  const rtl::Variant deny = Params->Find(ListText("FIRMDENYCPLIST")) ? Params->Get(ListText("FIRMDENYCPLIST")) : rtl::Variant();
  const QString denyText = deny.IsEmpty() || deny.IsNull() ? QString() : deny.ToString().trimmed();
  // The flag may come as a number or as text: "1", "True" and "true" count as set, while an empty
  // value or "0" does not.
  fIsActiveBlackList = denyText == QLatin1String("1") || denyText.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
  if (fCpListID > 0) {
    ActiveBlackList->setChecked(black && fIsActiveBlackList);
  } else {
    // A new list becomes the firm's deny list by default while the firm has none.
    const bool hasDenyList = storage && storage->QuoteFirms() && storage->QuoteFirms()->Exists() &&
                             storage->QuoteFirms()->FindCpListID(UserFirmID()) >= 1;
    ActiveBlackList->setChecked(!hasDenyList);
  }
  // Calling setChecked emits no clicked signal, so the enabled state of the deny-list box has to
  // be brought in line here.
  ListTypeClick();
  RefreshViews();
  UpdateActions();
}

// Member changes go out as a difference, not as the full list. With F1 and F2 loaded and F2 and F3
// now chosen, CPFIRMID holds F3, F1 and CPFIRMID_OPERATION holds A, D.
void TdlgTransQuoteCpList::GatherParams(TVyxParams* Params) {
  TdlgDualList::GatherParams(Params);
  if (fCpListID <= 0) {
    SetTransactionName(QStringLiteral("aux:CPLIST_CREATE"));
  } else {
    SetTransactionName(QStringLiteral("aux:CPLIST_MODIFY"));
    Params->Put(ListText("CPLISTID"), rtl::Variant(fCpListID));
  }
  Params->Put(ListText("TYPE"), rtl::Variant(WhiteList->isChecked() ? ListText("A") : ListText("D")));
  Params->Put(ListText("NAME"), rtl::Variant(edListName->text()));
  // Additions first, then removals; the two lists stay aligned by position.
  QStringList firms, operations;
  for (const auto& [firm, chosen] : *fCurrent)
    if (chosen && !fOriginal->count(firm)) {
      firms << firm;
      operations << ListText("A");
    }
  for (const auto& [firm, chosen] : *fOriginal)
    if (chosen && !fCurrent->count(firm)) {
      firms << firm;
      operations << ListText("D");
    }
  // With no member changed, both parameters are removed, so that values left in Params by an
  // earlier gather are not sent again.
  if (firms.isEmpty()) {
    Params->Delete(ListText("CPFIRMID"));
    Params->Delete(ListText("CPFIRMID_OPERATION"));
    return;
  }
  PutList(Params, ListText("CPFIRMID"), firms);
  PutList(Params, ListText("CPFIRMID_OPERATION"), operations);
}

// Asks TdlgBaseHB directly instead of TdlgDualList, then also demands a name that is more than
// blanks. A list without members is not refused here.
bool TdlgTransQuoteCpList::InputAccepted() {
  return TdlgBaseHB::InputAccepted() && !edListName->text().trimmed().isEmpty();
}

// A white list disables the box but leaves its check mark, which is why TransactionCompleted tests
// BlackList before it reads the box.
void TdlgTransQuoteCpList::ListTypeClick() { ActiveBlackList->setEnabled(BlackList->isChecked()); }

// GatherParams does not send the state of the deny-list box, so it follows here in a transaction
// of its own, once the list has been stored and its number is known.
void TdlgTransQuoteCpList::TransactionCompleted(QObject* Sender, connection::TZarelJob* Job) {
  if (Job && Job->Success() && BlackList->isChecked()) {
    int64_t number = fCpListID > 0 ? fCpListID : 0;
    // A list just created has no number in this dialog yet, so it is read from the reply. If
    // neither the CL parameter nor the text yields a positive number, the deny list is left as it
    // is.
    if (number <= 0) {
      auto* execute = dynamic_cast<connection::TZarelExecuteJob*>(Job);
      const QString cl = execute && execute->HasReply() ? execute->Reply()->GetParam(ListText("CL")) : QString();
      const QString text = execute && execute->HasReply() ? execute->Reply()->MsgText() : Job->ErrorMsg();
      number = ListNumberOfReply(cl, text);
    }
    if (number > 0) {
      const bool active = ActiveBlackList->isChecked();
      // Only a change is sent: a ticked box with the flag unset sends "A", a cleared box with the
      // flag set sends "D", and equal states send nothing.
      if (active != fIsActiveBlackList) {
        TVyxParams params;
        params.Put(ListText("OPERATION"), rtl::Variant(active ? ListText("A") : ListText("D")));
        params.Put(ListText("CPLISTID"), rtl::Variant(number));
        ExecuteWithoutDialog(QStringLiteral("aux:QUOTE_SET_DENY_CPLIST"), &params);
      }
    }
  }
  TdlgDualList::TransactionCompleted(Sender, Job);
}

bool TdlgTransQuoteCpList::IsAvailableRow(TVyxRecord* Row) {
  if (fCurrent->count(FirmOf(Row))) return false;
  // A single bit shared with the mask is enough to hide a firm from the available side.
  const int32_t type = cFirmType ? table::AsInteger(Row, cFirmType) : 0;
  return (type & kHiddenFirmTypeBits) == 0;
}

// The type is not tested here, so a member of a hidden type still shows while it is chosen; once
// dropped, it appears in neither grid.
bool TdlgTransQuoteCpList::IsSelectedRow(TVyxRecord* Row) { return fCurrent->count(FirmOf(Row)) > 0; }

void TdlgTransQuoteCpList::MoveRows(controls::TVyxGrid* Grid, TMoveDirection Direction, bool All) {
  // The rows are taken before the views change under them.
  for (TVyxRecord* row : RowsOf(Grid, All)) {
    // Dropping erases the key instead of storing false, because the row tests ask only whether the
    // key exists. Any direction other than mdDrop adds, and adding a firm twice changes nothing.
    if (Direction == mdDrop)
      fCurrent->erase(FirmOf(row));
    else
      (*fCurrent)[FirmOf(row)] = true;
  }
  // The marks are cleared in both grids before the refresh, since the rows they point to may be
  // leaving their view.
  for (controls::TVyxGrid* grid : {grAvailable, grSelection})
    if (table::TVyxGridBookmarks* selection = grid->Selection()) selection->Clear();
  RefreshViews();
}

void TdlgTransQuoteCpList::ExportClick() {
  SaveDialog->selectFile(QString());
  if (SaveDialog->exec() != QDialog::Accepted || SaveDialog->selectedFiles().isEmpty()) return;
  // indexOf counts from 0 and gives -1 for no match, so this yields 1 for CSV, 2 for tab-separated
  // text and 0 for neither, which ExportToFile ignores.
  const int index = SaveDialog->nameFilters().indexOf(SaveDialog->selectedNameFilter()) + 1;
  ExportToFile(SaveDialog->selectedFiles().front(), index);
}

void TdlgTransQuoteCpList::ExportToFile(const QString& FileName, int FilterIndex) {
  QChar delimiter;
  // CSV takes the list separator of the format settings, so where that is a semicolon the fields
  // are split by semicolons and not by commas. An unknown index returns before any file is
  // written.
  if (FilterIndex == 1)
    delimiter = rtl::FormatSettings().ListSeparator;
  else if (FilterIndex == 2)
    delimiter = u'\t';
  else
    return;
  const shell::TBusyCursor busy;
  const QStringList fields{ListText("FIRMID"), ListText("FIRMNAME")};
  // The exporter receives the address of fields, so that list is a local declared before it and
  // outlives it.
  foundation::TVyxTextExporter exporter(SelectionView(), &fields);
  exporter.SetDelimiter(delimiter);
  foundation::TVyxExportOptions options = exporter.Options();
  // The heading line carries FIRMID and FIRMNAME, the same names ImportFromFile gives its columns.
  options.Include(foundation::eoColumnNames);
  exporter.SetOptions(options);
  exporter.SaveToFile(FileName);
}

void TdlgTransQuoteCpList::ImportClick() {
  if (OpenDialog->exec() != QDialog::Accepted || OpenDialog->selectedFiles().isEmpty()) return;
  ImportFromFile(OpenDialog->selectedFiles().front());
}

// Replaces the edited members with those of the file and does not merge the two. fOriginal stays
// untouched, so GatherParams later sends the additions and removals that lead from the stored list
// to the file's.
bool TdlgTransQuoteCpList::ImportFromFile(const QString& FileName) {
  table::TVyxTableList* tables = Store()->Tables();
  // The dialog's address in hexadecimal keeps the temporary tables of two open editors apart:
  // address 0x1f40 gives "$CPLISTFIRMS_1f40$".
  const QString name = QStringLiteral("$CPLISTFIRMS_%1$").arg(quintptr(this), 0, 16);
  table::TVyxTable* imported = tables->Add(name);
  // Frees the temporary table on every way out, the early return and exceptions included. Being
  // declared before the importer, the guard runs after the importer is gone.
  const rtl::ScopeGuard dropTable([imported] { table::TVyxItem::Free(imported); });
  imported->Columns()->Add(ListText("FIRMID"), table::dtAnsiString)->SetLength(12);
  imported->Columns()->Add(ListText("FIRMNAME"), fFirms->Name(), ListText("FIRMID"), ListText("FIRMID"), ListText("FIRMNAME"));
  TSilentProgress progress;
  marketdata::TVyxIvraImporter importer(imported, nullptr, &progress);
  marketdata::TVyxImportResult result = marketdata::irFailed;
  {
    // The inner block limits the busy cursor to the loading itself.
    const shell::TBusyCursor busy;
    result = importer.LoadFromFile(nullptr, FileName, QString(), table::mktAnything, marketdata::imSilent,
                                   marketdata::TVyxImportOptions{marketdata::ioIgnoreWrongColumns}, nullptr);
  }
  // Leaves before fCurrent is cleared, so a failed import keeps the members as they were.
  if (result == marketdata::irFailed) return false;
  fCurrent->clear();
  table::TVyxColumn* firmID = imported->Columns()->GetName(ListText("FIRMID"));
  for (int i = 0; i < imported->Records()->Count(); ++i) {
    const QString firm = table::AsString(imported->Records()->GetRecord(i), firmID).trimmed();
    // Blank ids are skipped and repeated ones fall together under one key.
    if (!firm.isEmpty()) (*fCurrent)[firm] = true;
  }
  RefreshViews();
  UpdateActions();
  return true;
}

void RegisterCpListEditor() {
  // The dialog is registered under the text of kCpListEditorClass, so that constant and not the
  // C++ class name identifies it.
  transactions::RegisterHBDialog<TdlgTransQuoteCpList>(QLatin1String(kCpListEditorClass));
}

}  // namespace quotes
