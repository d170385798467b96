/*
 * Lets the user pick the addressee and the extended options of a request for quote, and converts
 * them to and from a parameter set. DisplayParams loads the boxes, the click handlers keep them
 * consistent while the user edits, InputAccepted checks the addressee, and GatherParams writes the
 * result. The handlers answer clicked, which Qt does not emit for setChecked, so code that ticks a
 * box must refresh the dependent controls itself. BeforeExecute works on the parameters alone and
 * derives the capability flag again just before sending.
 */
#include "quotes/rfq_params_frame.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>

#include "controls/edit/lookup_combo.h"
#include "elements/frame_helpers.h"
#include "elements/option_frames.h"
#include "quotes/deposit_storage.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"

namespace quotes {

using rtl::Variant;

namespace {

const QString kExtCapabilities = QStringLiteral("ENABLEEXTCAPABILITIES");
const QString kAnonymous = QStringLiteral("ANONYMOUS");
const QString kFullAmount = QStringLiteral("FULLAMOUNT");
const QString kDuration = QStringLiteral("BOOKBUILDINGDURATION");
// "10 minutes": the time a book is offered first.
constexpr int kDefaultDurationItem = 1;

QString YesNo(bool Value) { return Value ? QStringLiteral("Y") : QStringLiteral("N"); }

// Looks at the first character only, so "Yes" passes for u'Y', while HasExtendedCapabilities
// compares with the exact "Y". Params must not be null.
bool StartsWith(const table::TVyxParams* Params, const QString& Name, QChar C) {
  return rtl::VarToStr(Params->Get(Name)).startsWith(C);
}

// The parameter stays in the set with its value; only the visibility of the entry returned by Put
// is switched off.
void PutHidden(table::TVyxParams* Params, const QString& Name, const QString& Value) {
  Params->Put(Name, Variant(Value))->SetVisible(false);
}

}  // namespace

TfrmTransElemRfqParams::TfrmTransElemRfqParams(QWidget* Parent) : TfrmBaseTransElem(Parent) {
  setObjectName(QStringLiteral("frmRfqParams"));
  resize(405, 118);
  Anonymous = elements::AddFrameCheckBox(this, "Anonymous", QStringLiteral("Anonymous"), {8, 70, 120, 17});
  BookBuildingTime =
      elements::AddFrameCheckBox(this, "BookBuildingTime", QStringLiteral("Book building time"), {8, 94, 150, 17});
  Counterparty = new QGroupBox(QStringLiteral(" Addressee "), this);  // owned by the frame
  Counterparty->setObjectName(QStringLiteral("Counterparty"));
  Counterparty->setGeometry(0, 0, 405, 56);
  CpAll = elements::AddFrameCheckBox(Counterparty, "CpAll", QStringLiteral("All"), {8, 22, 50, 17});
  frmCpList = new elements::TfrmTransElemLookup(Counterparty);  // owned by the group
  frmCpList->setObjectName(QStringLiteral("frmCpList"));
  frmCpList->move(70, 20);
  frmCpList->Text->setText(QStringLiteral("Counterpaty List:"));
  frmCpList->lcList->SetKeyField(QStringLiteral("CPLISTID"));
  frmCpList->lcList->SetListFields(QStringLiteral("NAME;CPLISTID"));
  Duration = new QComboBox(this);  // owned by the frame
  Duration->setObjectName(QStringLiteral("Duration"));
  Duration->setGeometry(170, 92, 120, 21);
  // Item i stands for kBookBuildingStep * (i + 1) minutes, so index 0 is 5 and index 5 is 30.
  // DisplayParams and GatherParams both convert by this position, so another order or an extra
  // first item would change the minutes sent.
  for (int minutes = kBookBuildingStep; minutes <= 6 * kBookBuildingStep; minutes += kBookBuildingStep)
    Duration->addItem(QStringLiteral("%1 minutes").arg(minutes));
  Duration->setVisible(false);
  Duration->setEnabled(false);
  FullAmount = elements::AddFrameCheckBox(this, "FullAmount", QStringLiteral("Full amount"), {140, 70, 120, 17});
  FullAmount->setChecked(true);
  ExtendedMode = elements::AddFrameCheckBox(this, "ExtendedMode", QStringLiteral("Extended mode"), {280, 70, 120, 17});
  DefaultDuration = new QComboBox(this);  // owned by the frame
  DefaultDuration->setObjectName(QStringLiteral("DefaultDuration"));
  // Same place as Duration: ExtendedModeClick shows one of the two boxes and hides the other, and
  // "Unlimited" stands there outside extended mode.
  DefaultDuration->setGeometry(170, 92, 120, 21);
  DefaultDuration->addItem(QStringLiteral("Unlimited"));
  DefaultDuration->setEnabled(false);
  Anonymous->setEnabled(false);
  BookBuildingTime->setEnabled(false);
  FullAmount->setEnabled(false);

  connect(BookBuildingTime, &QCheckBox::clicked, this, [this] { BookBuildingTimeClick(); });
  connect(CpAll, &QCheckBox::clicked, this, [this] { CpAllClick(); });
  connect(ExtendedMode, &QCheckBox::clicked, this, [this] { ExtendedModeClick(); });
  // The lookup frame keeps its own handler; the addressee box follows after it.
  auto ownChange = frmCpList->lcList->OnChange;
  frmCpList->lcList->OnChange = [this, ownChange](controls::TCustomVyxLookupCombo* Sender) {
    if (ownChange) ownChange(Sender);
    frmCpListlcListChange();
  };
}

TfrmTransElemRfqParams::~TfrmTransElemRfqParams() = default;

void TfrmTransElemRfqParams::InitializeControls() {
  TfrmBaseTransElem::InitializeControls();
  frmCpList->SetParamName(QStringLiteral("CPLISTID"));
  frmCpList->LookupAccept = [](table::TVyxView*, table::TVyxRecord* Row, bool& Accept) {
    Accept = table::AsString(Row, "STATUS") == QLatin1String("A") && table::AsString(Row, "TYPE") == QLatin1String("A");
  };
  frmCpList->SetTableName(QStringLiteral("aux:CPLIST"));
  Duration->setCurrentIndex(kDefaultDurationItem);
  DefaultDuration->setCurrentIndex(0);
}

// A null set has no extended capabilities. A duration counts by merely having a value, even one
// the box cannot show, such as 35.
bool TfrmTransElemRfqParams::HasExtendedCapabilities(const table::TVyxParams* Params) {
  if (!Params) return false;
  return rtl::VarToStr(Params->Get(kExtCapabilities)) == QLatin1String("Y") ||
         rtl::VarToStr(Params->Get(kAnonymous)) == QLatin1String("Y") ||
         rtl::VarToStr(Params->Get(kFullAmount)) == QLatin1String("N") || HasValue(Params->Get(kDuration));
}

void TfrmTransElemRfqParams::DisplayParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::DisplayParams(Params);
  // The list frame nested in this one shows its key after this step.
  CpAll->setChecked(!Params || !HasValue(Params->Get(QStringLiteral("CPLISTID"))));
  ExtendedMode->setChecked(HasExtendedCapabilities(Params));
  // Called by hand because setChecked does not emit clicked. It runs before the single options are
  // loaded, since outside extended mode it puts them back to their defaults.
  ExtendedModeClick();
  // Also covers a null Params, for which HasExtendedCapabilities is false; the lines below use
  // Params without testing it.
  if (!ExtendedMode->isChecked()) return;
  Anonymous->setChecked(StartsWith(Params, kAnonymous, u'Y'));
  FullAmount->setChecked(!StartsWith(Params, kFullAmount, u'N'));
  bool number = false;
  const int minutes = rtl::VarToStr(Params->Get(kDuration)).trimmed().toInt(&number);
  // Integer division rounds down to a listed time: 12 gives n = 2, item 1, "10 minutes". 3 gives 0
  // and 35 gives 7, both outside 1 to 6, so the time box stays unticked and the default item is
  // selected. Text that is not a number counts as 0.
  const int n = number ? minutes / kBookBuildingStep : 0;
  const bool timed = n >= 1 && n <= Duration->count();
  BookBuildingTime->setChecked(timed);
  Duration->setCurrentIndex(timed ? n - 1 : kDefaultDurationItem);
  Duration->setEnabled(timed);
}

void TfrmTransElemRfqParams::GatherParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::GatherParams(Params);
  const bool extended = ExtendedMode->isChecked();
  // Written in both modes, so a plain request carries an explicit "N" instead of lacking the
  // parameter.
  PutHidden(Params, kExtCapabilities, YesNo(extended));
  // Options the user cannot see are not sent: a set shown before may have
  // brought them in.
  Params->Delete(kAnonymous);
  Params->Delete(kFullAmount);
  Params->Delete(kDuration);
  if (!extended) return;
  Params->Put(kAnonymous, Variant(YesNo(Anonymous->isChecked())));
  Params->Put(kFullAmount, Variant(YesNo(FullAmount->isChecked())));
  if (BookBuildingTime->isChecked())
    Params->Put(kDuration, Variant(int32_t(kBookBuildingStep * (Duration->currentIndex() + 1))));
}

// The box is not consulted: a set with FULLAMOUNT "N" gets "Y" here even if its flag said "N". A
// null set is left alone.
void TfrmTransElemRfqParams::BeforeExecute(table::TVyxParams* Params) {
  if (Params) PutHidden(Params, kExtCapabilities, YesNo(HasExtendedCapabilities(Params)));
}

// Exactly one addressee must be given: a chosen list with All unticked, or All ticked with no
// list. Neither and both are refused.
bool TfrmTransElemRfqParams::InputAccepted() {
  const bool listChosen = frmCpList->lcList->CurrentRow() != nullptr;
  return TfrmBaseTransElem::InputAccepted() && listChosen != CpAll->isChecked();
}

// Ticking All clears the list. Unticking it leaves the list empty, so InputAccepted refuses the
// input until a list is chosen.
void TfrmTransElemRfqParams::CpAllClick() {
  if (CpAll->isChecked()) frmCpList->lcList->SetKeyValue(Variant());
}

void TfrmTransElemRfqParams::frmCpListlcListChange() {
  CpAll->setChecked(frmCpList->lcList->CurrentRow() == nullptr);
}

// The resets come first because the enabling of Duration below reads BookBuildingTime. Full amount
// returns to ticked, the value HasExtendedCapabilities does not count as an extended option.
void TfrmTransElemRfqParams::ExtendedModeClick() {
  const bool t = ExtendedMode->isChecked();
  if (!t) {
    Anonymous->setChecked(false);
    FullAmount->setChecked(true);
    BookBuildingTime->setChecked(false);
  }
  Anonymous->setEnabled(t);
  FullAmount->setEnabled(t);
  BookBuildingTime->setEnabled(t);
  Duration->setEnabled(t && BookBuildingTime->isChecked());
  Duration->setVisible(t);
  DefaultDuration->setVisible(!t);
}

// Unticking also returns the list to "10 minutes", so the next tick starts from the default and
// not from the last choice.
void TfrmTransElemRfqParams::BookBuildingTimeClick() {
  Duration->setEnabled(BookBuildingTime->isChecked());
  if (!BookBuildingTime->isChecked()) Duration->setCurrentIndex(kDefaultDurationItem);
}

}  // namespace quotes
