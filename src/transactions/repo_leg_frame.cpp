/*
 * Builds the REPO second-leg controls and keeps their term list, hint line and warning icons in
 * step with the rest of the dialog. CalcSecondLeg takes the board and security from the dialog and
 * the code from the settlement-code frame, puts them into fFilter and refreshes fTermView, whose
 * callback FilterTerm picks the rows and raises the flags other frames read. UpdateTermState tests
 * the typed term against that list, so it has to run after CalcSecondLeg. Incoming parameters pass
 * through DisplayParams and then AfterDisplayParams, because the term can be selected only once
 * the list stands; GatherParams reads the controls back.
 */
#include "transactions/repo_leg_frame.h"

#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QImage>
#include <algorithm>

#include "controls/edit/lookup_combo.h"
#include "controls/edit/number_edit.h"
#include "foundation/settings/engine_settings.h"
#include "marketdata/description/iface.h"
#include "rtl/format.h"
#include "table/column.h"
#include "table/fixed/fixed_text.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "table/view_filter.h"
#include "transactions/frame_routines.h"
#include "transactions/settle_code_frame.h"

namespace transactions {

namespace {

const QString kRepoSecBoard = QStringLiteral("SECBOARD");
const QString kRepoSecCode = QStringLiteral("SECCODE");
const QString kRepoSettleCode = QStringLiteral("SETTLECODE");
const QString kRepoTermField = QStringLiteral("REPOTERM");
const QString kRepoSettleDate2 = QStringLiteral("SETTLEDATE2");
const QString kIsOpenRepoField = QStringLiteral("ISOPENREPO");
const QString kRepoRateField = QStringLiteral("REPORATE");

// The order methods that tell a board with a REPO rate limit: of the bits
// masked here only the rate-limit one may be set.
constexpr uint32_t kRepoRateLimitMask = 0x2200400;
constexpr uint32_t kRepoRateLimitMethod = 0x400;

// An Empty and a Null variant both count as not given.
bool RepoGiven(const rtl::Variant& V) { return !V.IsEmpty() && !V.IsNull(); }

// A term is typed as a whole number of days; empty text is no term.
bool WholeTermNumber(const QString& Text, int* Value = nullptr) {
  bool ok = false;
  const int v = Text.toInt(&ok);
  // Value is written as soon as the parse succeeds, before the sign and space test below, so a
  // caller may use it only when the function returns true.
  if (ok && Value) *Value = v;
  // toInt skips blanks around the number and accepts a leading plus, so "+7" and " 7" would pass
  // without these two tests.
  return ok && !Text.contains(u'+') && !Text.contains(u' ');
}

// The picture strip of the frame: 32 by 16, the request sign left, the
// warning sign right.
// An image, not a pixmap: it may outlive the application, which a pixmap must not.
QImage DrawRepoFrameImages() {
  QImage strip(32, 16, QImage::Format_ARGB32_Premultiplied);
  strip.fill(Qt::transparent);
  QPainter p(&strip);
  p.setRenderHint(QPainter::Antialiasing);
  // 0: request, a blue disc with a white question mark.
  p.setPen(QPen(QColor(0x1F, 0x4E, 0x9A), 1));
  p.setBrush(QColor(0x3A, 0x78, 0xD8));
  p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
  QFont font = p.font();
  font.setPixelSize(11);
  font.setBold(true);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QStringLiteral("?"));
  // 1: warning, a yellow triangle with a black exclamation mark.
  QPainterPath triangle;
  // The second picture covers x from 16 to 32, so the tip at x = 24 is its middle and the base
  // runs from 17.5 to 30.5.
  triangle.moveTo(24, 1.5);
  triangle.lineTo(30.5, 14.5);
  triangle.lineTo(17.5, 14.5);
  triangle.closeSubpath();
  p.setPen(QPen(QColor(0x8A, 0x6A, 0x00), 1));
  p.setBrush(QColor(0xFF, 0xD0, 0x20));
  p.drawPath(triangle);
  // Without a pen the two bars keep their exact width of 1.6; from 23.2 to 24.8 they are centred
  // on x = 24.
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  p.drawRect(QRectF(23.2, 5.5, 1.6, 5));
  p.drawRect(QRectF(23.2, 11.5, 1.6, 1.6));
  return strip;
}

}  // namespace

// The strip is drawn on the first call and kept; each call returns a copy of one 16-pixel cell, so
// index 1 takes x from 16 to 31. An index past 1 lies outside the strip and gives a transparent
// picture.
QImage RepoFrameImage(int Index) {
  static const QImage strip = DrawRepoFrameImages();
  return strip.copy(QRect(16 * Index, 0, 16, 16));
}

// Shown is kept as a pointer and read at each paint, so the flag must live as long as the box can
// be painted. The box does not notice a change by itself: whoever changes the flag must call
// update().
TWarningIconBox::TWarningIconBox(QWidget* Parent, const bool* Shown) : QWidget(Parent), fShown(Shown) {}

void TWarningIconBox::paintEvent(QPaintEvent*) {
  if (!*fShown) return;
  QPainter p(this);
  p.drawImage((width() - 16) / 2, (height() - 16) / 2, RepoFrameImage(1));
}

TfrmTransElemRepo2::TfrmTransElemRepo2(QWidget* Parent) : TfrmBaseTransElem(Parent) {
  setObjectName(QStringLiteral("frmTransElemRepo2"));
  resize(270, 92);
  Repo2 = new QGroupBox(QStringLiteral(" REPO trade second part "), this);  // owned by the frame
  Repo2->setObjectName(QStringLiteral("Repo2"));
  Repo2->setGeometry(0, 0, 270, 92);
  RepoTerm = new QLabel(QStringLiteral("REPO term:"), Repo2);
  RepoTerm->setObjectName(QStringLiteral("RepoTerm"));
  RepoTerm->setGeometry(8, 20, 96, 16);
  lcTerm = new controls::TVyxLookupCombo(Repo2);
  lcTerm->setObjectName(QStringLiteral("lcTerm"));
  lcTerm->SetKeyField(kRepoTermField);
  lcTerm->SetListFields(QStringLiteral("REPOTERM;SETTLEDATE2"));
  // Four characters make 9999 the longest term that can be entered.
  lcTerm->setMaxLength(4);
  lcTerm->SetStyle(controls::lcsDropDown);
  lcTerm->setGeometry(106, 17, 136, 21);
  RepoTerm->setBuddy(lcTerm);
  BadTermIcon = new TWarningIconBox(Repo2, &fBadRepoTerm);
  BadTermIcon->setObjectName(QStringLiteral("BadTermIcon"));
  BadTermIcon->setGeometry(246, 19, 18, 18);
  // Two captions in one text, fixed rate before the bar and floating rate after it;
  // InitializeControls splits them.
  RepoRate = new QLabel(QStringLiteral("Rate, %|Spread, %:"), Repo2);
  RepoRate->setObjectName(QStringLiteral("RepoRate"));
  RepoRate->setGeometry(8, 45, 96, 16);
  edRate = new controls::TZarelNumberEdit(Repo2);
  edRate->setObjectName(QStringLiteral("edRate"));
  edRate->SetFormat(controls::nefFixed);
  controls::TNumberEditOptions options = edRate->Options();
  options.Include(controls::neoNegativeAllowed);
  edRate->SetOptions(options);
  edRate->setGeometry(106, 42, 136, 21);
  RepoRate->setBuddy(edRate);
  BadRateIcon = new TWarningIconBox(Repo2, &fBadRepoRate);
  BadRateIcon->setObjectName(QStringLiteral("BadRateIcon"));
  BadRateIcon->setGeometry(246, 44, 18, 18);
  SettleDate2 = new QLabel(QStringLiteral("Benchmark: %s (%s)|Settle date: %s"), Repo2);
  SettleDate2->setObjectName(QStringLiteral("SettleDate2"));
  SettleDate2->setGeometry(8, 66, 256, 24);
  SettleDate2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // This label and Repo2Info occupy the same rectangle, so showing both would draw one over the
  // other. InitializeControls hides Repo2Info, and UpdateSecondLegHint shows this one when it has
  // text.
  SettleDate2->hide();
  Repo2Info = new QLabel(QStringLiteral("Buyback price: %s\r\nBuyback value: %s"), Repo2);
  Repo2Info->setObjectName(QStringLiteral("Repo2Info"));
  Repo2Info->setGeometry(8, 66, 256, 24);

  lcTerm->OnChange = [this](controls::TCustomVyxLookupCombo*) { lcTermChange(); };
  lcTerm->OnDropDown = [this](controls::TCustomVyxLookupCombo*) { lcTermDropDown(); };
  lcTerm->installEventFilter(this);
  // A paste or a drop puts text past the key filter: a term that is no
  // number is no term.
  connect(lcTerm, &QLineEdit::textChanged, this, [this](const QString& Text) {
    const QString term = Text.trimmed();
    // Clearing the text fires textChanged once more; the test for an empty term ends that second
    // round.
    if (!term.isEmpty() && !WholeTermNumber(term)) lcTerm->setText(QString());
  });
  edRate->OnChange = [this](controls::TCustomZarelNumberEdit*) { edRateChange(); };

  // By default InputAccepted wants a rate but lets zero through.
  SetRequireValue(rvNotNull);
  sBadRepoTermMsg = QStringLiteral("Invalid REPO term specified");
  sBadRepoRateMsg = QStringLiteral("REPO rate exceeds +/-100%");
  fLimitRepoRate = true;
  fRepoTermParamName = kRepoTermField;
  fRepoRateParamName = kRepoRateField;
  fIsOpenRepoParamName = kIsOpenRepoField;
}

TfrmTransElemRepo2::~TfrmTransElemRepo2() = default;

// ---- Helpers ----

void TfrmTransElemRepo2::SplitPrompt(const QString& Caption, QString& First, QString& Second) {
  // "Rate, %|Spread, %:" gives "Rate, %" and "Spread, %:". A caption without a bar serves as both
  // halves.
  const int bar = Caption.indexOf(u'|');
  if (bar < 0) {
    First = Second = Caption;
    return;
  }
  First = Caption.left(bar);
  Second = Caption.mid(bar + 1);
}

int TfrmTransElemRepo2::ListedTerms() const {
  table::TVyxView* view = lcTerm->ListSource();
  return view ? view->Records()->Count() : 0;
}

// Terms are compared as text, not as numbers; without a list no term counts as listed.
bool TfrmTransElemRepo2::TermListed(const QString& Term) const {
  table::TVyxView* view = lcTerm->ListSource();
  if (view == nullptr) return false;
  for (int i = 0; i < view->Records()->Count(); ++i)
    if (view->Records()->GetItem(i)->GetDataN(kRepoTermField).ToString() == Term) return true;
  return false;
}

QString TfrmTransElemRepo2::GetOpenRepoFlag() const {
  if (fOpenRepo) return QStringLiteral("Y");
  return fIsOpenRepoNotBlank ? QStringLiteral("N") : QStringLiteral(" ");
}

void TfrmTransElemRepo2::SetOpenRepo(bool Value) {
  // An unchanged value leaves the list and the selected term alone. A changed one alters which
  // rows FilterTerm accepts, so the list is rebuilt first and the term judged against it
  // afterwards.
  if (fOpenRepo == Value) return;
  fOpenRepo = Value;
  CalcSecondLeg();
  UpdateTermState();
}

// ---- Initialisation ----

void TfrmTransElemRepo2::InitializeColors() {
  TfrmBaseTransElem::InitializeColors();
  const QColor info = QColor::fromRgba(InfoLabelColor());
  for (QLabel* label : {Repo2Info, SettleDate2}) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, info);
    label->setPalette(palette);
  }
  edRate->SetThousands(foundation::HBSettings()->Profile()->ThousandSeparators);
}

void TfrmTransElemRepo2::InitializeControls() {
  TfrmBaseTransElem::InitializeControls();
  TdlgBaseHB* dialog = Dialog();
  ApplyPriceEditDecimals(edRate, dialog->Market());
  // Read after the price format is applied: this is the base length from which SecurityChanged
  // works out the length for each security.
  fPriceLength = edRate->MaxLength();

  marketdata::TZarelIface* market = dialog->Market();
  marketdata::ISecSettleCodes* codes = market ? market->SecSettleCodes().get() : nullptr;
  fSecSettleCodes = codes ? codes->Table() : nullptr;
  SetEnabled(dialog->Mode() != dmAccept);

  SettleCodeFrame = nullptr;
  dialog->FindFrame(SettleCodeFrame);
  if (fSecSettleCodes) {
    // The filter and the open-REPO column are set before Select, because FilterTerm, handed over
    // there, reads both.
    fFilter = std::make_unique<table::TParamsFilter>(fSecSettleCodes);
    fOpenRepoColumn = fSecSettleCodes->Columns()->Find(kIsOpenRepoField);
    fTermView = fSecSettleCodes->Select(kRepoTermField, QString(), rtl::MakeDelegate(this, &TfrmTransElemRepo2::FilterTerm));
    lcTerm->SetListSource(fTermView);
  }

  // The prompts are taken from the label texts, which the next lines overwrite. A second run would
  // find no bar left and lose one half of each pair.
  SplitPrompt(RepoRate->text(), sFixedRatePrompt, sFloatRatePrompt);
  SplitPrompt(SettleDate2->text(), sBenchmarkPrompt, sSettlDatePrompt);
  RepoRate->setText(sFixedRatePrompt);
  SettleDate2->clear();

  Repo2Info->hide();
  // Called with no rows to bring the icon, the hint and the term list to a defined state before a
  // board or security is chosen.
  BoardChanged(nullptr);
  SecurityChanged(nullptr, 0);
}

void TfrmTransElemRepo2::FinalizeControls() {
  TfrmBaseTransElem::FinalizeControls();
  // The combo lets go of the view before the view is freed, and the filter goes last because the
  // view's callback uses it.
  lcTerm->SetListSource(nullptr);
  if (fTermView) table::TVyxItem::Free(fTermView);
  fTermView = nullptr;
  fFilter.reset();
}

// ---- Terms ----

void TfrmTransElemRepo2::FilterTerm(table::TVyxView*, table::TVyxRecord* Row, bool& Accept) {
  // Rows are refused until a filter is active. A row that passes matches the board, security and
  // settlement code; whether it is offered still depends on the open-REPO letter below.
  Accept = fFilter && fFilter->Active() && fFilter->Match(Row);
  if (!Accept) return;
  // The flags are raised before the open-REPO test, so they tell what exists for the chosen code
  // even when no row ends up in the list. For example, a code with nothing but "Y" rows leaves the
  // list of an ordinary REPO empty, yet sets both flags.
  fSettleCodesLoaded = true;
  if (fOpenRepoColumn == nullptr) return;
  const bool open = Row->GetDataC(fOpenRepoColumn).ToString() == QStringLiteral("Y");
  if (open) fHasOpenRepoSettleCode = true;
  // An open REPO gets the "Y" rows, an ordinary one all the others, including rows with a blank
  // letter.
  Accept = open == fOpenRepo;
}

void TfrmTransElemRepo2::CalcSecondLeg() {
  TdlgBaseHB* dialog = Dialog();
  // Nothing is computed while the dialog is initializing; AfterDisplayParams calls this method
  // again.
  if (dialog->Initializing()) return;
  const QString board = dialog->EffectiveBoard();
  const QString sec = dialog->EffectiveSec();
  const rtl::Variant codeValue = SettleCodeFrame ? SettleCodeFrame->lcSettleCode->KeyValue() : rtl::Variant();
  const QString code = RepoGiven(codeValue) ? codeValue.ToString() : QString();
  // Reset before the refresh, during which FilterTerm raises them again; otherwise they would
  // still describe the previous security or code.
  fSettleCodesLoaded = false;
  fHasOpenRepoSettleCode = false;
  // A refresh normally needs board, security and code. A list that already holds terms is
  // refreshed even when one of them is missing: if three terms are listed and the code is cleared,
  // they must not stay on offer for the old code.
  if (fTermView && fFilter && (ListedTerms() > 0 || (!board.isEmpty() && !sec.isEmpty() && !code.isEmpty()))) {
    table::TVyxParams criteria;
    criteria.Put(kRepoSecBoard, board);
    criteria.Put(kRepoSecCode, sec);
    criteria.Put(kRepoSettleCode, code);
    fFilter->Setup(&criteria);
    fTermView->Refresh();
    // A sole term is selected at once; with two or more the choice is left to the user.
    if (ListedTerms() == 1) lcTerm->SetKeyValue(fTermView->Records()->GetItem(0)->GetDataN(kRepoTermField));
  }
  UpdateSecondLegHint();
}

bool TfrmTransElemRepo2::IsFloatingRate(marketdata::TSecuritiesTable::TFloatingRate& FloatingRate) {
  marketdata::TZarelIface* market = Dialog()->Market();
  marketdata::TSecuritiesTable* securities = market ? market->Securities() : nullptr;
  // FloatingRate may be read only when the result is true; without a market or a securities table
  // the answer is false.
  return securities && securities->IsFloatingRateBoard(Dialog()->CurrentBoardRow(), FloatingRate);
}

void TfrmTransElemRepo2::UpdateRatePrompt() {
  marketdata::TSecuritiesTable::TFloatingRate floating;
  if (IsFloatingRate(floating)) {
    RepoRate->setText(sFloatRatePrompt);
    // The benchmark text is kept in a field because UpdateSecondLegHint joins it with the settle
    // date.
    fBenchmarkStr = rtl::Format(sBenchmarkPrompt, table::FixedToStr(floating.BenchmarkValue), floating.BenchmarkName);
  } else {
    RepoRate->setText(sFixedRatePrompt);
    fBenchmarkStr.clear();
  }
}

void TfrmTransElemRepo2::UpdateSecondLegHint() {
  UpdateRatePrompt();
  // Without a selected row, as with an unlisted term, there is no second settle date and the line
  // is left out. With neither a benchmark nor a date the label is hidden.
  table::TVyxRecord* term = lcTerm->CurrentRow();
  const QString dateLine = term ? rtl::Format(sSettlDatePrompt, term->Format(kRepoSettleDate2)) : QString();
  QString text = fBenchmarkStr;
  if (!text.isEmpty() && !dateLine.isEmpty()) text += u'\n';
  text += dateLine;
  SettleDate2->setText(text.trimmed());
  SettleDate2->setToolTip(text);
  SettleDate2->setVisible(!text.isEmpty());
}

void TfrmTransElemRepo2::UpdateTermState() {
  const QString term = lcTerm->text().trimmed();
  // A term is called bad only when a settlement code is selected, since otherwise there is no list
  // to judge it by; an empty term is not bad either.
  fBadRepoTerm = SettleCodeFrame && SettleCodeFrame->lcSettleCode->CurrentRow() && !term.isEmpty() &&
                 !TermListed(term);
  BadTermIcon->setToolTip(fBadRepoTerm ? sBadRepoTermMsg : QString());
  BadTermIcon->update();
  // An open REPO's one offered term is the term: nothing to choose.
  const bool fixedTerm = fOpenRepo && !fBadRepoTerm && !term.isEmpty() && ListedTerms() == 1;
  lcTerm->setEnabled(FrameEnabled() && isEnabled() && !fixedTerm);
}

void TfrmTransElemRepo2::UpdateRateState() {
  // An empty or invalid rate raises no warning here; InputAccepted deals with it.
  if (!fLimitRepoRate || !edRate->Valid() || edRate->text().trimmed().isEmpty()) {
    fBadRepoRate = false;
  } else {
    table::TFixed value = edRate->AsFixed();
    marketdata::TSecuritiesTable::TFloatingRate floating;
    // On a floating-rate board the limit applies to benchmark plus spread: a benchmark of 96 with
    // a spread of 5 gives 101 and warns, while a spread of 4 gives exactly 100 and does not.
    if (IsFloatingRate(floating)) value = value + floating.BenchmarkValue;
    fBadRepoRate = table::FixedAbs(value) > table::FixedFromInt64(100);
  }
  BadRateIcon->setToolTip(fBadRepoRate ? sBadRepoRateMsg : QString());
  BadRateIcon->update();
}

// ---- Notifications ----

void TfrmTransElemRepo2::BoardChanged(table::TVyxRecord* BoardRow) {
  TfrmBaseTransElem::BoardChanged(BoardRow);
  edRate->setEnabled(isEnabled());
  // The icon shows when 0x400 is the sole masked bit set: methods 0x400 or 0x401 show it, 0x200400
  // hides it. This governs the icon's visibility, whereas fBadRepoRate decides whether the sign is
  // painted in it.
  BadRateIcon->setVisible((Dialog()->CurrentOrderMethods() & kRepoRateLimitMask) == kRepoRateLimitMethod);
  UpdateSecondLegHint();
}

void TfrmTransElemRepo2::SecurityChanged(table::TVyxRecord* SecRow, uint32_t OrderMethods) {
  TfrmBaseTransElem::SecurityChanged(SecRow, OrderMethods);
  if (SecRow) {
    double step = 0;
    int ownDecimals = 0;
    const int decimals = GetPriceFormat(Dialog()->EffectiveSecRow(), step, ownDecimals);
    // A negative result leaves the edit's format as it was.
    if (decimals >= 0) {
      // The length grows or shrinks with the decimals: a base of 12 with 2 own decimals and 4
      // wanted gives 14, so the digits before the point keep their room.
      edRate->SetMaxLength(fPriceLength + decimals - ownDecimals);
      edRate->SetPrecision(decimals);
      if (step > 0) {
        edRate->SetIncrement(step);
        AdjustToStep(edRate, false, false);
      }
    }
  }
  // Also runs without a security, so that terms listed for the previous one are refreshed.
  CalcSecondLeg();
}

void TfrmTransElemRepo2::FrameChanged(TfrmBaseTransaction* Frame, QObject* Control) {
  TfrmBaseTransElem::FrameChanged(Frame, Control);
  // Reacts to the settlement code alone; changes in other frames or controls do not alter the term
  // list.
  if (SettleCodeFrame && Frame == SettleCodeFrame && Control == SettleCodeFrame->lcSettleCode) {
    CalcSecondLeg();
    UpdateTermState();
  }
}

// ---- Parameters ----

void TfrmTransElemRepo2::DisplayParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::DisplayParams(Params);
  // The term is only stored here; AfterDisplayParams selects it after the list has been built for
  // the displayed security and code.
  fRepoTerm = Params ? Params->Get(fRepoTermParamName) : rtl::Variant();
  const rtl::Variant open = Params ? Params->Get(fIsOpenRepoParamName) : rtl::Variant();
  SetOpenRepo(RepoGiven(open) && open.ToString().startsWith(u'Y'));
  DisplayNumberParam(edRate, Params ? Params->Get(fRepoRateParamName) : rtl::Variant(), false);
}

void TfrmTransElemRepo2::AfterDisplayParams() {
  TfrmBaseTransElem::AfterDisplayParams();
  // The rebuild may select a sole term by itself, so the passed term is set after it and wins.
  CalcSecondLeg();
  if (RepoGiven(fRepoTerm)) {
    lcTerm->SetKeyValue(fRepoTerm);
    // A term the list does not offer stays as passed, for the warning to show.
    if (lcTerm->CurrentRow() == nullptr) lcTerm->setText(fRepoTerm.ToString());
  }
  UpdateSecondLegHint();
  UpdateTermState();
}

void TfrmTransElemRepo2::GatherParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::GatherParams(Params);
  int term = 0;
  // The term is sent as an integer; a blank one adds no parameter.
  if (WholeTermNumber(lcTerm->text().trimmed(), &term)) {
    table::TVyxParam* p = Params->Put(fRepoTermParamName, term);
    // An open REPO has no end the user chose: its term is the system's.
    if (fOpenRepo) p->SetVisible(false);
  }
  // For an ordinary REPO the letter is left out altogether unless fIsOpenRepoNotBlank asks for an
  // explicit "N".
  if (fOpenRepo || fIsOpenRepoNotBlank) Params->Put(fIsOpenRepoParamName, GetOpenRepoFlag());
  if (edRate->Valid() && !edRate->text().trimmed().isEmpty())
    Params->Put(fRepoRateParamName, rtl::Variant(edRate->AsFixed()));
}

bool TfrmTransElemRepo2::InputAccepted() {
  // A term is needed whatever RequireValue says; that setting governs the rate alone. With rvAny
  // the rate is not looked at, with rvNotNull it must be valid and filled in, and with
  // rvNotNullOrZero a rate of 0 is refused too.
  bool result = TfrmBaseTransElem::InputAccepted() && !lcTerm->text().trimmed().isEmpty();
  if (result && RequireValue() != rvAny) {
    result = edRate->Valid() && !edRate->text().trimmed().isEmpty();
    if (result && RequireValue() == rvNotNullOrZero) result = !edRate->IsZero();
  }
  return result;
}

bool TfrmTransElemRepo2::Validate(table::TVyxParams* Params) {
  bool result = TfrmBaseTransElem::Validate(Params);
  TdlgBaseHB* dialog = Dialog();
  // In packet mode the rate is not put to the dialog's parameter check.
  if (!result || dialog->Mode() == dmPacket) return result;
  // A blank or invalid rate is not checked here. The check uses the fixed name REPORATE, even if a
  // dialog has set another parameter name for sending.
  if (edRate->Valid() && !edRate->text().trimmed().isEmpty() &&
      !dialog->ValidateParameter(kRepoRateField, rtl::Variant(edRate->AsFixed()), Params)) {
    if (edRate->isEnabled() && edRate->isVisible()) edRate->setFocus();
    return false;
  }
  return result;
}

// ---- Control events ----

void TfrmTransElemRepo2::lcTermChange() {
  // The edit reports its last change while the dialog is being destroyed.
  TdlgBaseHB* dialog = dynamic_cast<TdlgBaseHB*>(FindDialog());
  if (dialog == nullptr) return;
  const QString text = lcTerm->text().trimmed();
  // The other frames hear of a cleared term as well as of a number; any other text is wiped
  // instead of being reported.
  if (text.isEmpty() || WholeTermNumber(text))
    dialog->FrameChanged(this, lcTerm);
  else
    lcTerm->setText(QString());
  UpdateSecondLegHint();
  UpdateTermState();
}

bool TfrmTransElemRepo2::lcTermKeyDown(QKeyEvent* Event) {
  // Tested before the typed text, because a shortcut may come with a text of its own that the
  // digit test would refuse.
  if (Event->matches(QKeySequence::Copy) || Event->matches(QKeySequence::Paste) ||
      Event->matches(QKeySequence::Cut))
    return true;
  const QString typed = Event->text();
  if (typed.isEmpty()) return true;  // navigation and the like type nothing
  const QChar c = typed.at(0);
  if (c >= u'0' && c <= u'9') return true;
  // Control characters that a key can carry as its text; Ctrl with a letter gives the letter's
  // place in the alphabet, so C is 3, V is 22 and X is 24.
  switch (c.unicode()) {
    case 8:    // Backspace
    case 27:   // Escape
    case 3:    // copy
    case 22:   // paste
    case 24:   // cut
    case 9:    // Tab and Return belong to the dialog
    case 13:
      return true;
    default:
      return false;
  }
}

bool TfrmTransElemRepo2::eventFilter(QObject* Watched, QEvent* Event) {
  // Returning true swallows the key before the combo sees it. Events other than a refused key
  // press go on to the base class.
  if (Watched == lcTerm && Event->type() == QEvent::KeyPress && !lcTermKeyDown(static_cast<QKeyEvent*>(Event)))
    return true;
  return TfrmBaseTransElem::eventFilter(Watched, Event);
}

void TfrmTransElemRepo2::lcTermDropDown() {
  // Unless the combo sizes its list itself, there is one line per term, and at least one when the
  // list is empty.
  if (!lcTerm->AutoDropDownCount()) lcTerm->SetDropDownCount(std::max(1, ListedTerms()));
}

void TfrmTransElemRepo2::edRateChange() {
  TdlgBaseHB* dialog = dynamic_cast<TdlgBaseHB*>(FindDialog());
  // The edit can report a change when its dialog is already gone, as in lcTermChange.
  if (dialog == nullptr) return;
  dialog->FrameChanged(this, edRate);
  UpdateRateState();
}

}  // namespace transactions
