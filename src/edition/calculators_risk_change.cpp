/*
 * Shows how the collateral of one account would look under discounts read from a CSV file. The
 * imported rows land in a local table, are copied onto the asset price ranges of the dialog's own
 * provider, and a calculator made by that provider then yields the limit. Control runs through
 * flags: loading a file or changing the account just marks the result as stale, and the next
 * update pass recalculates once both inputs are present. FormCreate has to run before any of this,
 * since it makes the table and the provider.
 */
#include "edition/calculators_risk_change.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/edit/lookup_combo.h"
#include "edition/calculators_base.h"
#include "edition/custom_risk_params.h"
#include "edition/positions_module.h"
#include "edition/utl_provider.h"
#include "elements/firm_account_frames.h"
#include "forms/application.h"
#include "marketdata/import/trading_system_import.h"
#include "risk/assets.h"
#include "risk/calculator.h"
#include "risk/domain.h"
#include "risk/numeric_functions.h"
#include "risk/price_levels.h"
#include "risk/risk_consts.h"
#include "risk/wealth.h"
#include "rtl/exceptions.h"
#include "table/record.h"
#include "table/table.h"
#include "windows/import_dialogs.h"

namespace edition {

namespace {

// QRgb is laid out as alpha, red, green, blue: the leading FF makes the colour opaque and the
// three equal A9 bytes make it grey.
constexpr QRgb kDarkGrey = 0xFFA9A9A9;

// Throws instead of returning null, so the callers below use the result without a check.
TmdlPositions* RiskChangePositions() {
  TmdlPositions* module = TmdlPositions::Instance();
  if (!module) throw rtl::Exception(QStringLiteral("No positions module found"));
  return module;
}

// Keeps a text in an invisible child label, from which later code reads it back with text().
QLabel* HiddenText(QWidget* Parent, const char* Name, const char* Text) {
  auto* label = new QLabel(QString::fromUtf8(Text), Parent);  // owned by the dialog
  label->setObjectName(QLatin1String(Name));
  label->hide();
  return label;
}

}  // namespace

// Each row is matched to a domain asset by name, and its three discount columns become price-range
// levels 1 to 3.
void ApplyCustomRiskParams(const TCustomRiskParamsTable& Table, risk::TRMDomain* Domain) {
  table::TVyxTable* table = Table.Table();
  // A missing table or domain makes the call do nothing.
  if (!table || !Domain) return;
  for (int i = 0; i < table->Records()->Count(); ++i) {
    table::TVyxRecord* row = table->Records()->GetRecord(i);
    risk::TRMAsset* asset = nullptr;
    // The name is trimmed, so blanks around it in the file do not prevent a match. A row whose
    // asset is unknown is skipped and the loop goes on.
    if (!Domain->Assets()->Find(row->GetDataC(Table.cAsset).ToString().trimmed(), asset)) continue;
    table::TVyxColumn* const discounts[] = {Table.cDiscount1, Table.cDiscount2, Table.cDiscount3};
    for (int level = 1; level <= 3; ++level) {
      // Levels count from 1 and the array from 0: level 2 takes discounts[1], which is cDiscount2.
      table::TVyxColumn* column = discounts[level - 1];
      // A null cell means "leave this level as it is", which is different from a discount of 0.
      if (row->GetIsNullC(column)) continue;
      asset->PriceRanges()->Update(level, row->GetDataC(column).ToDouble(), false);
    }
  }
}

// Builds the widgets and wires the signals. The provider and the parameter table do not exist yet,
// so nothing here may calculate; FormCreate adds them.
TdlgRiskChangeProvision::TdlgRiskChangeProvision(const transactions::TTransactionDialogArgs& Args)
    : TdlgBaseHB(Args) {
  setObjectName(QStringLiteral("dlgRiskChangeProvision"));
  SetCaption(QStringLiteral("Collateral after Risk-parameters Change"));
  FileName = new QLabel(QStringLiteral("Risk-parameters file:"), this);  // owned by the dialog
  FileName->setObjectName(QStringLiteral("FileName"));
  edFileName = new QLineEdit(QStringLiteral("< not loaded >"), this);  // owned by the dialog
  edFileName->setObjectName(QStringLiteral("edFileName"));
  edFileName->setReadOnly(true);
  Browse = new QAction(QStringLiteral("Browse..."), this);  // owned by the dialog
  Browse->setObjectName(QStringLiteral("Browse"));
  addAction(Browse);
  connect(Browse, &QAction::triggered, this, [this] { forms::Reported([this] { BrowseExecute(); }); });
  BrowseFile = new QPushButton(Browse->text(), this);  // owned by the dialog
  BrowseFile->setObjectName(QStringLiteral("BrowseFile"));
  // The button triggers the action instead of calling the handler, so both ways in run the same
  // code.
  connect(BrowseFile, &QPushButton::clicked, Browse, &QAction::trigger);
  frmFirmBankAcc = new elements::TfrmTransElemFirmBankAcc(this);  // owned by the dialog
  frmFirmBankAcc->setObjectName(QStringLiteral("frmFirmBankAcc"));
  frmFirmBankAcc->setMinimumSize(frmFirmBankAcc->size());
  frmFirmBankAcc->BankAcc->setMinimumWidth(132);
  Provision = new QLabel(QStringLiteral("Collateral:"), this);  // owned by the dialog
  Provision->setObjectName(QStringLiteral("Provision"));
  lbProvision = new QPlainTextEdit(QStringLiteral("not calculated"), this);  // owned by the dialog
  lbProvision->setObjectName(QStringLiteral("lbProvision"));
  lbProvision->setReadOnly(true);
  lbProvision->setMaximumHeight(44);
  Calculate = MakeCalculateAction(this);
  connect(Calculate, &QAction::triggered, this, [this] { forms::Reported([this] { CalculateExecute(); }); });
  btnCalculate = new QPushButton(Calculate->text(), this);  // owned by the dialog
  btnCalculate->setObjectName(QStringLiteral("btnCalculate"));
  connect(btnCalculate, &QPushButton::clicked, Calculate, &QAction::trigger);
  // There is nothing to confirm in this dialog, so it offers just Calculate and Cancel.
  Ok()->hide();

  OpenDialog = new QFileDialog(this, QStringLiteral("Load Risk-parameters"));  // owned by the dialog
  OpenDialog->setObjectName(QStringLiteral("OpenDialog"));
  OpenDialog->setDefaultSuffix(QStringLiteral("csv"));
  OpenDialog->setNameFilter(QStringLiteral("CSV (comma-separated) (*.csv)"));
  OpenDialog->setFileMode(QFileDialog::ExistingFile);
  OpenDialog->setAcceptMode(QFileDialog::AcceptOpen);
  // The three hidden texts have different users: LoadHint goes to the importer, ErrorHint to the
  // import check, and OverflowHint is shown in place of a result.
  LoadHint = HiddenText(this, "LoadHint", "risk-parameters");
  ErrorHint = HiddenText(this, "ErrorHint", kDiscountRangeHint);
  OverflowHint = HiddenText(this, "OverflowHint", "overflow");

  auto* file = new QHBoxLayout;  // owned by the main layout below
  file->addWidget(FileName);
  file->addWidget(edFileName, 1);
  file->addWidget(BrowseFile);
  auto* result = new QHBoxLayout;  // owned by the main layout below
  result->addWidget(Provision);
  result->addWidget(lbProvision, 1);
  auto* buttons = new QHBoxLayout;  // owned by the main layout below
  buttons->addStretch(1);
  buttons->addWidget(btnCalculate);
  buttons->addWidget(Cancel());
  auto* layout = new QVBoxLayout(this);  // owned by the dialog
  layout->addLayout(file);
  layout->addWidget(frmFirmBankAcc);
  layout->addLayout(result);
  layout->addStretch(1);
  layout->addLayout(buttons);
  resize(332, 196);
  // Each call links one pair, so together they give the chain Browse, account, Calculate, Cancel.
  QWidget::setTabOrder(BrowseFile, frmFirmBankAcc->lcBankAcc);
  QWidget::setTabOrder(frmFirmBankAcc->lcBankAcc, btnCalculate);
  QWidget::setTabOrder(btnCalculate, Cancel());

  // The handler sets a flag and calculates nothing; ActionsUpdate picks the flag up.
  frmFirmBankAcc->lcBankAcc->OnChange = [this](controls::TCustomVyxLookupCombo*) { frmFirmBankAcclcBankAccChange(); };
}

TdlgRiskChangeProvision::~TdlgRiskChangeProvision() { FormDestroy(); }

void TdlgRiskChangeProvision::FormCreate() {
  TdlgBaseHB::FormCreate();
  fCustomRiskParams = table::CreateHelper<TCustomRiskParamsTable>(Store());
  // The starting texts are taken from the widgets before anything overwrites them, so
  // ActionsUpdate and LoadRiskParams can restore them later.
  sNotLoaded = edFileName->text();
  sNotCalculated = lbProvision->toPlainText();
  sOverflow = OverflowHint->text();
  SetGrey(edFileName, true);
  SetGrey(lbProvision, true);
  // Throws when there is no positions module, and fProvider then stays null.
  fProvider = std::make_unique<TUTLProvider>(RiskChangePositions());
}

// Also the destructor's whole work. Resetting an empty pointer is harmless, so it copes with a
// dialog whose FormCreate did not finish.
void TdlgRiskChangeProvision::FormDestroy() {
  fProvider.reset();
  fCustomRiskParams.reset();
}

// Ungreying takes the text colour from the application palette, not from a remembered one, so
// repeated calls in any order end in the right state.
void TdlgRiskChangeProvision::SetGrey(QWidget* Control, bool Grey) {
  QPalette palette = Control->palette();
  palette.setColor(QPalette::Text, Grey ? QColor::fromRgba(kDarkGrey) : QApplication::palette().color(QPalette::Text));
  Control->setPalette(palette);
}

void TdlgRiskChangeProvision::UpdateActions() {
  TdlgBaseHB::UpdateActions();
  forms::Reported([this] { ActionsUpdate(); });
}

// Cancelling the file dialog leaves the loaded table and the shown result untouched.
void TdlgRiskChangeProvision::BrowseExecute() {
  if (OpenDialog->exec() == QDialog::Accepted && !OpenDialog->selectedFiles().isEmpty())
    LoadRiskParams(OpenDialog->selectedFiles().constFirst());
}

void TdlgRiskChangeProvision::LoadRiskParams(const QString& AFileName) {
  marketdata::TVyxIvraImporter importer(fCustomRiskParams->Table(), nullptr, nullptr);
  const TCalcBusyCursor busy;
  // Emptied before the import, so rows of two files never mix. A failed import does not bring the
  // old rows back, which is why the loaded flag is then cleared.
  fCustomRiskParams->Table()->Clear();
  windows::TImportTaskDialogs dialogs(this);
  const rtl::Ref<marketdata::IVyxTextImporter> check(new TRiskParamsImportCheck(fCustomRiskParams.get(), ErrorHint->text()));
  const marketdata::TVyxImportResult result = importer.LoadFromFile(
      &dialogs, AFileName, LoadHint->text(), table::mktAnything, marketdata::imNormal, {}, check);
  fRiskParamsLoaded = result != marketdata::irFailed;
  if (fRiskParamsLoaded) {
    // The calculation waits for ActionsUpdate, as an account may not be chosen yet.
    fNeedToCalculate = true;
    edFileName->setText(AFileName);
    SetGrey(edFileName, false);
    // With the cursor at the end, a path too long for the field shows its last part, the file
    // name.
    edFileName->setCursorPosition(int(AFileName.size()));
  } else {
    SetGrey(edFileName, true);
    edFileName->setText(sNotLoaded);
  }
}

// Runs on every update pass, so it must stay cheap when nothing has changed.
void TdlgRiskChangeProvision::ActionsUpdate() {
  const bool enabled = frmFirmBankAcc->IsReady(true) && fRiskParamsLoaded;
  Calculate->setEnabled(enabled);
  btnCalculate->setEnabled(enabled);
  if (!enabled) {
    SetGrey(lbProvision, true);
    // Without a file the field says it is not calculated; with a file but no ready account it is
    // blank.
    const QString shown = fRiskParamsLoaded ? QString() : sNotCalculated;
    // Comparing first avoids resetting the same text on each pass.
    if (lbProvision->toPlainText() != shown) lbProvision->setPlainText(shown);
    return;
  }
  // Reached just when both inputs are present. The early return above leaves the flag set, so a
  // file loaded before an account is picked is still calculated later.
  if (fNeedToCalculate) CalculateCollateral();
}

void TdlgRiskChangeProvision::CalculateCollateral() {
  // Cleared before the work starts, so a calculation that fails is not repeated on every update
  // pass.
  fNeedToCalculate = false;
  fOverflow = false;
  const QString firm = frmFirmBankAcc->FirmID();
  const rtl::Variant key = frmFirmBankAcc->lcBankAcc->KeyValue();
  const QString bankAcc = key.IsEmpty() || key.IsNull() ? QString() : key.ToString();
  const TCalcBusyCursor busy;
  try {
    // The discounts go on the provider's own domain and stay there.
    ApplyCustomRiskParams(*fCustomRiskParams, fProvider->GetDomain());
    // Declared before the calculator and therefore destroyed after it, so the wealth outlives the
    // calculator made for the same account.
    const TCalcWealth wealth{fProvider->GetWealth(firm, bankAcc), true};
    std::unique_ptr<risk::TRMCalculator> calculator(fProvider->NewCalculator(firm, bankAcc, nullptr));
    const double limit = calculator->Calculate();
    SetGrey(lbProvision, false);
    lbProvision->setPlainText(risk::FormatAmount(true, 2, limit));
  } catch (const risk::ELackOfData& e) {
    // The handler leaves fOverflow false, so missing data is reported by a message and not as an
    // overflow.
    RiskChangePositions()->ShowLackOfDataError(this, e);
  } catch (const rtl::EMathError&) {
    fOverflow = true;
  } catch (const rtl::EIntError&) {
    fOverflow = true;
  }
  // Both arithmetic exceptions end here, so the overflow text is set in one place.
  if (fOverflow) {
    SetGrey(lbProvision, true);
    lbProvision->setPlainText(sOverflow);
  }
}

// Registers a factory under the class name; each call of it makes a new dialog owned by the
// caller.
void RegisterRiskChangeProvisionDialog() {
  RegisterCalculatorDialog(TdlgRiskChangeProvision::kClassName, [](const transactions::TTransactionDialogArgs& Args) {
    return std::make_unique<TdlgRiskChangeProvision>(Args);
  });
}

}  // namespace edition
