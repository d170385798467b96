/*
 * Checks and tidies dotted address text, lets one range be typed under those rules, and sends its
 * addition, change or deletion as a transaction for a single firm or user. DisplayParams settles
 * whose addresses are shown and binds their table to the grid; the buttons then build the
 * parameters from the owner's id, the focused row and the range dialog. A successful job starts a
 * timer, and its tick loads the table again. The mode flag, id, table and optional flag column set
 * by DisplayParams are shared by loading, editing and parameter building, so it has to run before
 * them.
 */
#include "transactions/network_address_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "connection/library/jobs.h"
#include "connection/session/facade.h"
#include "controls/grid/grid_columns.h"
#include "controls/tablegrid/grid_styles.h"
#include "controls/tablegrid/table_grid.h"
#include "forms/application.h"
#include "foundation/application/base_utils.h"
#include "foundation/settings/engine_settings.h"
#include "rtl/exceptions.h"
#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "transactions/main_window.h"
#include "transactions/validation_rows.h"
#include "transactions/value_set_editor.h"

namespace transactions {

namespace {

using detail::CellText;
using forms::Reported;

// Four octets of three digits and three dots: 4 * 3 + 3 = 15. The edits cut longer pasted text to
// this length.
constexpr int kMaxAddressLength = 15;
// Sent as a bound of the old range when the focused row yields no text for it.
const QString kNoAddress = QStringLiteral("0.0.0.0");
const QString kNoIdText = QStringLiteral("ID not specified!");
const QString kDeleteConfirmation = QStringLiteral("delete ip-address range");

// The character a key event carries. Ctrl with a letter is its control code
// (Ctrl+C 3, Ctrl+V 22) whatever text the platform puts with it: some give
// the control character, some the letter, some nothing.
char16_t KeyCharacter(const QKeyEvent* Event) {
  // The letter keys have consecutive codes, so the distance from A plus one is the control code:
  // Ctrl+X gives 23 + 1 = 24.
  if (Event->modifiers().testFlag(Qt::ControlModifier) && Event->key() >= Qt::Key_A && Event->key() <= Qt::Key_Z)
    return char16_t(Event->key() - Qt::Key_A + 1);
  const QString text = Event->text();
  return text.isEmpty() ? 0 : text.at(0).unicode();
}

// Lets copy (3), backspace (8), paste (22) and cut (24) through beside digits and dots. Only the
// keystroke is judged, so a paste can still bring letters into the edit; IsValidIp then rejects
// the text and OK stays disabled.
bool AllowedAddressCharacter(char16_t C) {
  return C == 3 || C == 8 || C == 22 || C == 24 || C == u'.' || (C >= u'0' && C <= u'9');
}

}  // namespace

bool IsValidIp(const QString& Text) {
  int value = 0;
  int dots = 0;
  for (const QChar c : Text) {
    if (c == u'.') {
      // A dot ends the octet, so the next one counts from zero. An octet without digits is never
      // looked at, which is why empty ones pass.
      value = 0;
      ++dots;
    } else if (c >= u'0' && c <= u'9') {
      value = value * 10 + (c.unicode() - u'0');
      // Tested after each digit, so value is at most 255 before the next step and 255 * 10 + 9 =
      // 2559 is the most it can reach: a long run of digits cannot overflow. "256" fails on its
      // third digit, as 25 * 10 + 6.
      if (value >= 256) return false;
    } else {
      return false;
    }
  }
  return dots == 3;
}

QString NormalizeIp(const QString& Text) {
  QString result;
  // Each empty octet gains one character, so four octets add at most four: "..." grows from 3 to
  // 7.
  result.reserve(Text.size() + 4);
  // Set at the start of the text and of each octet, while only zeros followed.
  bool leading = true;
  for (const QChar c : Text) {
    if (c == u'.') {
      // Whether an octet is zero is known only at its end, so its "0" is written here and not when
      // the zeros are read. In "00.10" both zeros are skipped, the dot writes "0.", then 1 clears
      // leading and the following 0 is kept: "0.10".
      if (leading) result += u'0';
      result += u'.';
      leading = true;
    } else if (c == u'0') {
      if (!leading) result += c;
    } else {
      result += c;
      leading = false;
    }
  }
  if (leading && !Text.isEmpty()) result += u'0';
  return result;
}

// ---- TdlgIpAddrRange ----

TdlgIpAddrRange::TdlgIpAddrRange() {
  setObjectName(QStringLiteral("dlgIpAddrRange"));
  // Two captions in one string; EditRange picks one of them by its Modify flag.
  SetCaption(QStringLiteral("Add Network Addresses|Modify Network Addresses"));
  resize(260, 140);
  IpFrom = new QLabel(QStringLiteral("From:"), this);
  IpFrom->setObjectName(QStringLiteral("IpFrom"));
  IpFrom->setGeometry(12, 16, 60, 17);
  edFrom = new QLineEdit(this);
  edFrom->setObjectName(QStringLiteral("edFrom"));
  edFrom->setGeometry(76, 12, 172, 23);
  IpTo = new QLabel(QStringLiteral("To:"), this);
  IpTo->setObjectName(QStringLiteral("IpTo"));
  IpTo->setGeometry(12, 48, 60, 17);
  edTo = new QLineEdit(this);
  edTo->setObjectName(QStringLiteral("edTo"));
  edTo->setGeometry(76, 44, 172, 23);
  ExternalIP = new QCheckBox(QStringLiteral("External client IP"), this);
  ExternalIP->setObjectName(QStringLiteral("ExternalIP"));
  ExternalIP->setGeometry(76, 76, 172, 17);
  for (QLineEdit* edit : {edFrom, edTo}) {
    edit->setMaxLength(kMaxAddressLength);
    edit->installEventFilter(this);
  }
  IpFrom->setBuddy(edFrom);
  IpTo->setBuddy(edTo);
  setTabOrder(edFrom, edTo);
  setTabOrder(edTo, ExternalIP);
  setTabOrder(ExternalIP, OkButton());
  OnBeep = [] { QApplication::beep(); };
}

bool TdlgIpAddrRange::edFromKeyDown(QKeyEvent* Event) {
  const char16_t c = KeyCharacter(Event);
  // A key without a character moves or edits within the text: it passes
  // without a beep, as it would in any other edit.
  if (c == 0 || AllowedAddressCharacter(c)) return false;
  if (OnBeep) OnBeep();
  return true;
}

void TdlgIpAddrRange::edFromExit(QLineEdit* Edit) {
  const QString normal = NormalizeIp(Edit->text());
  // Setting the text of a line edit resets its cursor, selection and undo history, so text already
  // in normal form is not written again.
  if (normal != Edit->text()) Edit->setText(normal);
}

// Makes a range of one address the default: an empty To takes over From. A To already filled is
// never overwritten, and an invalid From is not copied.
void TdlgIpAddrRange::edToEnter() {
  if (!edTo->text().isEmpty() || !IsValidIp(edFrom->text())) return;
  edTo->setText(edFrom->text());
  edTo->selectAll();
}

void TdlgIpAddrRange::OkClick() {
  edFromExit(edFrom);
  edFromExit(edTo);
  edToEnter();
}

void TdlgIpAddrRange::UpdateActions() {
  forms::TdlgBaseOkCancel::UpdateActions();
  const QString from = edFrom->text();
  const QString to = edTo->text();
  // An empty To does not hold OK back, because OkClick fills it from From before the dialog
  // closes.
  OkButton()->setEnabled(!from.isEmpty() && IsValidIp(from) && (to.isEmpty() || IsValidIp(to)));
}

bool TdlgIpAddrRange::eventFilter(QObject* Watched, QEvent* Event) {
  auto* edit = qobject_cast<QLineEdit*>(Watched);
  // For a watched object that is not a line edit the cast gives nullptr, which matches neither
  // edit, and the event goes straight to the base class.
  if (edit == edFrom || edit == edTo) {
    switch (Event->type()) {
      case QEvent::KeyPress:
        if (edFromKeyDown(static_cast<QKeyEvent*>(Event))) return true;
        break;
      case QEvent::FocusOut: edFromExit(edit); break;
      case QEvent::FocusIn:
        if (edit == edTo) {
          // The edit selects its text on entry after this filter; selecting
          // again once the event is done keeps the copied text selected.
          const bool wasEmpty = edTo->text().isEmpty();
          edToEnter();
          // wasEmpty limits the later selection to text copied just now. With edTo as the timer's
          // context the call is dropped if the edit is destroyed first.
          if (wasEmpty && !edTo->text().isEmpty()) QTimer::singleShot(0, edTo, [this] { edTo->selectAll(); });
        } else {
          QTimer::singleShot(0, edFrom, [this] { edFrom->selectAll(); });
        }
        break;
      default: break;
    }
  }
  return forms::TdlgBaseOkCancel::eventFilter(Watched, Event);
}

void TdlgIpAddrRange::done(int Result) {
  // The edits must hold their final text before the base class ends the dialog, since EditRange
  // reads them as soon as exec returns.
  if (Result == forms::mrOk) OkClick();
  forms::TdlgBaseOkCancel::done(Result);
}

// ---- TdlgIpAddr ----

TdlgIpAddr::TdlgIpAddr(const TTransactionDialogArgs& Args) : TdlgBaseHB(Args) {
  setObjectName(QStringLiteral("dlgIpAddr"));
  SetCaption(QStringLiteral("Firm Network Addresses|User Network Addresses"));
  Id = new QLabel(QStringLiteral("Firm:|Trader:"), this);
  Id->setObjectName(QStringLiteral("Id"));
  lbId = new QLabel(this);
  lbId->setObjectName(QStringLiteral("lbId"));
  lbId->setTextFormat(Qt::PlainText);
  PermAddr = new QLabel(QStringLiteral("Permitted addresses:"), this);
  PermAddr->setObjectName(QStringLiteral("PermAddr"));
  IpAddr = new controls::TVyxGrid(this);
  IpAddr->setObjectName(QStringLiteral("IpAddr"));
  // The options are read, extended and set back whole, so those the grid already had stay on.
  controls::TDrunGridOptions gridOptions = IpAddr->Options();
  for (controls::TDrunGridOption option :
       {controls::dgoColLines, controls::dgoRowLines, controls::dgoRowHilight, controls::dgoColRibbon})
    gridOptions.Include(option);
  IpAddr->SetOptions(gridOptions);
  controls::TDrunHeaderOptions headerOptions = IpAddr->Header()->Options();
  headerOptions.Include(controls::dhoVisible);
  headerOptions.Include(controls::dhoWordWrap);
  IpAddr->Header()->SetOptions(headerOptions);
  IpAddr->OnDefaultRowHeight = [](controls::TCustomDrunGrid*, const QFont&, int& RowHeight) { RowHeight = 18; };
  Add = new QPushButton(QStringLiteral("&Add..."), this);
  Add->setObjectName(QStringLiteral("Add"));
  Modify = new QPushButton(QStringLiteral("&Modify..."), this);
  Modify->setObjectName(QStringLiteral("Modify"));
  Delete = new QPushButton(QStringLiteral("&Delete"), this);
  Delete->setObjectName(QStringLiteral("Delete"));
  GWDelayTimer = new QTimer(this);
  GWDelayTimer->setObjectName(QStringLiteral("GWDelayTimer"));
  GWDelayTimer->setInterval(kReloadDelay);
  GWDelayTimer->setSingleShot(false);

  // Changes are sent by Add, Modify and Delete, so there is nothing left for an OK button to carry
  // out; the remaining button only closes.
  Ok()->hide();
  Cancel()->setText(QStringLiteral("Close"));
  Cancel()->setDefault(true);

  auto* idRow = new QHBoxLayout;
  idRow->addWidget(Id);
  idRow->addWidget(lbId, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(Add);
  buttons->addWidget(Modify);
  buttons->addWidget(Delete);
  buttons->addStretch();
  buttons->addWidget(Cancel());
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(idRow);
  layout->addWidget(PermAddr);
  layout->addWidget(IpAddr, 1);
  layout->addLayout(buttons);
  resize(444, 340);

  connect(Add, &QPushButton::clicked, this, [this] { Reported([this] { AddClick(); }); });
  connect(Modify, &QPushButton::clicked, this, [this] { Reported([this] { ModifyClick(); }); });
  connect(Delete, &QPushButton::clicked, this, [this] { Reported([this] { DeleteClick(); }); });
  connect(GWDelayTimer, &QTimer::timeout, this, [this] { Reported([this] { GWDelayTimerTimer(); }); });
  // Not wrapped in Reported, because IpAddrDblClick goes on through Modify's click, whose handler
  // is wrapped.
  IpAddr->OnDblClick = [this](controls::TCustomDrunGrid*) { IpAddrDblClick(); };
}

// The grid is a child widget, deleted by the base class after this class's own members such as
// fStyler, so the view is taken off while both still exist.
TdlgIpAddr::~TdlgIpAddr() { IpAddr->SetView(nullptr); }

void TdlgIpAddr::FormCreate() {
  TdlgBaseHB::FormCreate();
  SetTransactionName(DefaultTransName());
  // The window is a list to work through, so it stays open after a success and shows the result
  // once the reload has run.
  SetCloseOnSuccess(false);
  SetSaveLastUsedParams(false);
  QFont bold = lbId->font();
  bold.setBold(true);
  lbId->setFont(bold);
  fStyler = detail::StyleValueSetGrid(IpAddr);
}

QString TdlgIpAddr::IdLabelText() const {
  // A missing store, table, column, row or name each lead back to the plain identifier, so a
  // failed lookup never blanks the label.
  if (!foundation::HBSettings()->Profile()->NamesInsteadOfIds || Store() == nullptr) return fId;
  // The name comes from the firm's or user's own row; TRADES need not carry
  // a lookup of either. Without a row the identifier stays.
  table::TVyxTable* owners =
      Store()->Tables()->FindTable(fUserIdMode ? QStringLiteral("USERS") : QStringLiteral("FIRMS"));
  table::TVyxColumn* name =
      owners ? owners->Columns()->Find(fUserIdMode ? QStringLiteral("USERNAME") : QStringLiteral("FIRMNAME"))
             : nullptr;
  table::TVyxRecord* row = name ? owners->Records()->Find({fId}) : nullptr;
  const QString text = CellText(row, name);
  return text.isEmpty() ? fId : text;
}

void TdlgIpAddr::DisplayParams(table::TVyxParams* Params) {
  TdlgBaseHB::DisplayParams(Params);
  // FIRMID is tried first and wins if both parameters are present. With neither, or with no
  // parameters at all, the dialog cannot tell whose addresses to show and throws. A parameter that
  // is present but null or empty is accepted and gives an empty id.
  fUserIdMode = false;
  const table::TVyxParam* id = Params ? Params->Find(QStringLiteral("FIRMID")) : nullptr;
  if (id == nullptr) {
    fUserIdMode = true;
    id = Params ? Params->Find(QStringLiteral("USERID")) : nullptr;
  }
  if (id == nullptr) throw rtl::Exception(kNoIdText);
  fId = id->Value().IsNull() || id->Value().IsEmpty() ? QString() : id->Value().ToString().trimmed();
  lbId->setText(IdLabelText());
  SetCaption(foundation::HintPart(QStringLiteral("Firm Network Addresses|User Network Addresses"), fUserIdMode));
  Id->setText(foundation::HintPart(QStringLiteral("Firm:|Trader:"), fUserIdMode));

  // The grid lets go of the old view before the table is chosen and cleared, as a second call may
  // switch between the firm and user tables.
  IpAddr->SetView(nullptr);
  if (Store() == nullptr) throw rtl::Exception(QString::fromLatin1(detail::kNoFacade));
  fTable = Store()->Tables()->GetTable(fUserIdMode ? QStringLiteral("USER_IPADDR") : QStringLiteral("FIRM_IPADDR"));
  // Rows left from an owner shown earlier must not appear under the new id while the load is on
  // its way.
  fTable->Clear();
  // The column is optional. When it is nullptr, EditRange hides the check box and BuildParams
  // leaves EXTIPFLAG out.
  cExternalIp = fTable->Columns()->Find(QStringLiteral("EXTIPFLAG"));
  IpAddr->SetView(fTable->DefaultView());
  LoadAddresses();
}

void TdlgIpAddr::LoadAddresses() {
  // Without a manager or a table nothing is requested and the list stays as it is; a timer tick
  // then ends here too.
  if (Manager() == nullptr || fTable == nullptr) return;
  table::TVyxParams params;
  params.Add(fUserIdMode ? QStringLiteral("USERID") : QStringLiteral("FIRMID"), fId);
  Manager()->LoadTable(fTable->Name(), &params, false, {}, marketdata::tltInfoRequest, 0);
}

void TdlgIpAddr::UpdateActions() {
  TdlgBaseHB::UpdateActions();
  // All three buttons are off while a transaction runs, so a second change cannot be started from
  // them; Modify and Delete also need a focused row.
  Add->setEnabled(!Executing());
  const bool focused = !Executing() && IpAddr->View() && IpAddr->FocusedRow();
  Modify->setEnabled(focused);
  Delete->setEnabled(focused);
}

void TdlgIpAddr::IpAddrDblClick() {
  // The states are brought up to date first, so the double click is judged by the row focused now
  // and does nothing without one or during a transaction.
  UpdateActions();
  if (Modify->isEnabled()) Modify->click();
}

QString TdlgIpAddr::FocusedAddress(const char* Field) const {
  table::TVyxRecord* row = IpAddr->FocusedRow();
  const QString text = fTable ? CellText(row, fTable->Columns()->Find(QLatin1String(Field))) : QString();
  return text.isEmpty() ? kNoAddress : text;
}

void TdlgIpAddr::BuildParams(table::TVyxParams& Params, char Action, const TdlgIpAddrRange* Range) const {
  Params.Add(QStringLiteral("USERFIRMID"), fId);
  Params.Add(QStringLiteral("USERORFIRM"), fUserIdMode ? QStringLiteral("U") : QStringLiteral("F"));
  Params.Add(QStringLiteral("ACTION"), QString(QLatin1Char(Action)));
  // Old bounds name the range to replace or remove, new bounds the one to store: 'A' sends only
  // new, 'D' only old, 'M' both. Range is read for 'A' and 'M' and must not be nullptr there.
  if (Action != 'A') {
    Params.Add(QStringLiteral("OLDIPFROM"), FocusedAddress("IPFROM"));
    Params.Add(QStringLiteral("OLDIPTO"), FocusedAddress("IPTO"));
  }
  if (Action != 'D') {
    Params.Add(QStringLiteral("NEWIPFROM"), Range->edFrom->text());
    Params.Add(QStringLiteral("NEWIPTO"), Range->edTo->text());
  }
  if (cExternalIp == nullptr) return;
  // A deletion has no range dialog, so the flag comes from the focused row, with a null cell
  // passed on as null.
  if (Action == 'D') {
    table::TVyxRecord* row = IpAddr->FocusedRow();
    Params.Add(QStringLiteral("EXTIPFLAG"), row && !row->GetIsNullC(cExternalIp) ? row->GetDataC(cExternalIp)
                                                                                 : rtl::Variant::Null());
  } else {
    // EditRange keeps the box disabled, so an added range sends "N" and a modified one the flag
    // its row had.
    Params.Add(QStringLiteral("EXTIPFLAG"), Range->ExternalIP->isChecked() ? QStringLiteral("Y") : QStringLiteral("N"));
  }
}

void TdlgIpAddr::DeleteClick() {
  table::TVyxParams params;
  BuildParams(params, 'D', nullptr);
  ExecuteTransaction(QStringLiteral("OPR_SET_IPADDR"), &params, true);
}

void TdlgIpAddr::EditRange(bool Modify) {
  auto range = forms::CreateForm<TdlgIpAddrRange>();
  range->SetPopupParent(this);
  range->SetCaption(foundation::HintPart(range->Caption(), Modify));
  range->ExternalIP->setVisible(cExternalIp != nullptr);
  // Closes the gap left by the hidden box: with the constructor's sizes the height goes from 140
  // to 140 - (17 + 8) = 115.
  if (cExternalIp == nullptr) range->resize(range->width(), range->height() - (range->ExternalIP->height() + 8));
  if (Modify) {
    range->edFrom->setText(FocusedAddress("IPFROM"));
    range->edTo->setText(FocusedAddress("IPTO"));
    if (cExternalIp) range->ExternalIP->setChecked(CellText(IpAddr->FocusedRow(), cExternalIp) == u"Y");
  }
  // A modified range keeps the external flag it had.
  range->ExternalIP->setEnabled(false);
  if (range->exec() != forms::mrOk) return;
  table::TVyxParams params;
  // Copies the texts out of the edits, so it has to come before the reset that destroys the range
  // dialog.
  BuildParams(params, Modify ? 'M' : 'A', range.get());
  range.reset();
  ExecuteTransaction(QStringLiteral("OPR_SET_IPADDR"), &params, true);
}

// Only a deletion asks. An addition or change was already accepted with OK in the range dialog,
// and the message set for this dialog speaks of deleting.
bool TdlgIpAddr::Confirm(table::TVyxParams* Params) {
  if (Params && Params->Get(QStringLiteral("ACTION")).ToString() == u"D") return TdlgBaseHB::Confirm(Params);
  return true;
}

void TdlgIpAddr::TransactionCompleted(QObject* Sender, connection::TZarelJob* Job) {
  // Starting a running timer restarts it, so two successes less than a second apart lead to one
  // reload, a second after the later one.
  if (Job->Success()) GWDelayTimer->start();
  TdlgBaseHB::TransactionCompleted(Sender, Job);
}

void TdlgIpAddr::GWDelayTimerTimer() {
  // The timer repeats, so without this stop the table would be loaded every second. Stopping first
  // also holds if the load throws.
  GWDelayTimer->stop();
  LoadAddresses();
}

void RegisterIpAddrDialog() {
  if (!FindTransactionDialogClass(QLatin1String(TdlgIpAddr::kClassName)))
    RegisterHBDialog<TdlgIpAddr>(QLatin1String(TdlgIpAddr::kClassName));
}

void ExecuteIpAddrDialog(ITransactionMainWindow& Main, const QString& IdParam, const QString& Id) {
  RegisterIpAddrDialog();
  table::TVyxParams params;
  // The parameter's name alone selects firm or user mode in DisplayParams; a name other than
  // FIRMID or USERID makes it throw.
  params.Add(IdParam, Id);
  ExecuteHBDialog(QLatin1String(TdlgIpAddr::kClassName), Main.MainStore(), &params,
                  [](TdlgBaseHB* Dialog) { Dialog->SetConfirmMessage(kDeleteConfirmation); });
}

}  // namespace transactions
