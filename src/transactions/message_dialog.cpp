/*
 * Composes a text message to a firm, a user, an exchange's firms, a checked group of firms or
 * everybody, and sends it. RebuildReceivers is the hub: each change of receiver kind or display
 * settings drops the current view and builds a new one for the combo or the firm grid, whose row
 * filters read what the user typed. The checked firms survive a rebuild, and the dialog itself, in
 * a list shared by the whole process. fLocked and fToLocked silence handlers while code changes
 * the controls. SendClick then picks between the inherited single transaction, packet rows and a
 * mass run.
 */
#include "transactions/message_dialog.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "connection/session/facade.h"
#include "connection/session/firm_type_mask.h"
#include "controls/edit/lookup_combo.h"
#include "controls/tablegrid/table_grid.h"
#include "forms/application.h"
#include "foundation/application/main_window_services.h"
#include "foundation/rights/access_manager.h"
#include "foundation/settings/engine_settings.h"
#include "foundation/text/message_catalogue.h"
#include "marketdata/description/iface.h"
#include "marketdata/valuesets/firm_fields.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "table/column.h"
#include "table/table_column_list.h"
#include "table/grid_bookmarks.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "transactions/confirmation.h"
#include "transactions/engine_texts.h"
#include "transactions/firm_list_file.h"
#include "transactions/mass_execution.h"
#include "transactions/message_slices.h"

namespace transactions {

namespace {


// The colour of the counter once the text is too long for one message.
constexpr QRgb kLongTextColor = 0xFF800000;
// The firm panel's width and the identifier column's.
constexpr int kFirmPanelWidth = 300;
// With the panel at 300 and the margin at 50, this leaves 300 - 140 - 50 = 110 for the firm name
// column in RebuildReceivers.
constexpr int kIdColumnWidth = 140;
// Room of the grid's indicator, check boxes and scroll bar.
constexpr int kGridMargin = 50;
constexpr int kMaxFirmFilterLength = 50;
const QString kSystemUser = QStringLiteral("System");

// A group the access configuration does not define has no members (asking
// the access manager about it raises).
// A handler's error (an unsendable character, an unreadable firm list) is
// reported to the user.
using forms::Reported;

bool MemberOfGroup(const QString& Group) {
  return foundation::AccessManager().HasGroup(Group) && foundation::AccessManager().MemberOf(Group);
}

// Created on first use by SelectedFirms; Reset only empties it, so a reference obtained earlier
// stays valid.
QStringList* gSelectedFirms = nullptr;

// A column the table lacks (null) and a null field both count as no match, so callers may pass the
// result of Find unchecked. The comparison ignores case.
bool ContainsText(table::TVyxRecord* Row, table::TVyxColumn* Column, const QString& Text) {
  return Column && !Row->GetIsNullC(Column) && Row->GetDataC(Column).ToString().contains(Text, Qt::CaseInsensitive);
}

}  // namespace

// The identifiers of the checked firms, shared by every instance of the dialog. RebuildReceivers
// and SaveFirms write the grid's checks here, LoadFirms and DisplayParams replace the list, and
// ApplySelectedFirms turns it back into checks.
QStringList& TdlgSendMessage::SelectedFirms() {
  // Lives to the end of the process: the group outlasts every dialog.
  if (!gSelectedFirms) gSelectedFirms = new QStringList;
  return *gSelectedFirms;
}

// Forgets the remembered group without creating the list when no dialog has used it yet.
void TdlgSendMessage::Reset() {
  if (gSelectedFirms) gSelectedFirms->clear();
}

TdlgSendMessage::TdlgSendMessage(const TTransactionDialogArgs& Args) : TdlgBaseHB(Args) {
  setObjectName(QStringLiteral("dlgSendMessage"));
  SetCaption(QStringLiteral("Send Message"));
  Ok()->setText(QStringLiteral("Send"));
  // Sending splits, asks and may run many transactions: the dialog's own road.
  Ok()->disconnect(this);
  // SendClick may raise, for example from SplitMessage, and Reported keeps that error from leaving
  // a Qt slot.
  connect(Ok(), &QPushButton::clicked, this, [this] { Reported([this] { SendClick(); }); });

  auto* receiver = new QGroupBox(QStringLiteral(" To "), this);
  receiver->setObjectName(QStringLiteral("Receiver"));
  auto makeRadio = [receiver](const char* Name, const QString& Caption) {
    auto* radio = new QRadioButton(Caption, receiver);
    radio->setObjectName(QLatin1String(Name));
    return radio;
  };
  Firm = makeRadio("Firm", QStringLiteral("Firm"));
  User = makeRadio("User", QStringLiteral("User"));
  Exchange = makeRadio("Exchange", QStringLiteral("Exchange's Firms"));
  GroupOfFirms = makeRadio("GroupOfFirms", QStringLiteral("Group of Firms"));
  All = makeRadio("All", QStringLiteral("All"));
  // Checked before the toggled signals are connected below, so no rebuild starts while the other
  // controls do not exist yet.
  Firm->setChecked(true);
  lcTo = new controls::TVyxLookupCombo(receiver);
  lcTo->setObjectName(QStringLiteral("lcTo"));
  lcTo->setPlaceholderText(QStringLiteral("Name or identifier..."));
  lcTo->SetSortable(true);
  auto* radios = new QHBoxLayout;
  for (QRadioButton* radio : {Firm, User, Exchange, GroupOfFirms, All}) {
    radios->addWidget(radio);
    // Switching radios toggles two buttons, one off and one on; reacting only to the one switched
    // on gives a single rebuild per change.
    connect(radio, &QRadioButton::toggled, this, [this](bool On) {
      if (On) FirmClick();
    });
  }
  radios->addStretch();
  auto* receiverLayout = new QVBoxLayout(receiver);
  receiverLayout->addLayout(radios);
  receiverLayout->addWidget(lcTo);

  auto* msgText = new QLabel(QStringLiteral("Message text:"), this);
  msgText->setObjectName(QStringLiteral("MsgText"));
  TextLength = new QLabel(this);
  TextLength->setObjectName(QStringLiteral("TextLength"));
  TextLength->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  edMessage = new QPlainTextEdit(this);
  edMessage->setObjectName(QStringLiteral("edMessage"));
  edMessage->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  WordWrap = new QCheckBox(QStringLiteral("Wrap words"), this);
  WordWrap->setObjectName(QStringLiteral("WordWrap"));
  WordWrap->setChecked(true);
  Urgency = new QCheckBox(QStringLiteral("Urgent/Important"), this);
  Urgency->setObjectName(QStringLiteral("Urgency"));

  pnFirmList = new QWidget(this);
  pnFirmList->setObjectName(QStringLiteral("pnFirmList"));
  pnFirmList->setFixedWidth(kFirmPanelWidth);
  FirmFilter = new QLineEdit(pnFirmList);
  FirmFilter->setObjectName(QStringLiteral("FirmFilter"));
  FirmFilter->setPlaceholderText(QStringLiteral("Search..."));
  FirmFilter->setMaxLength(kMaxFirmFilterLength);
  FirmFilter->setClearButtonEnabled(true);
  FirmList = new controls::TVyxGrid(pnFirmList);
  FirmList->setObjectName(QStringLiteral("FirmList"));
  controls::TDrunGridOptions gridOptions = FirmList->Options();
  for (controls::TDrunGridOption option : {controls::dgoCheckboxes, controls::dgoMultiSelect, controls::dgoSearchable,
                                           controls::dgoRowHilight, controls::dgoFitWidth})
    gridOptions.Include(option);
  FirmList->SetOptions(gridOptions);
  SelFirmCount = new QCheckBox(QStringLiteral("Total selected firms:"), pnFirmList);
  SelFirmCount->setObjectName(QStringLiteral("SelFirmCount"));
  SelFirmCount->setTristate(true);
  lbSelFirmCount = new QLabel(pnFirmList);
  lbSelFirmCount->setObjectName(QStringLiteral("lbSelFirmCount"));
  LoadFirmsButton = new QPushButton(QStringLiteral("Load..."), pnFirmList);
  LoadFirmsButton->setObjectName(QStringLiteral("LoadFirmsButton"));
  LoadFirmsButton->setToolTip(QStringLiteral("Load selected firm list from file"));
  SaveFirmsButton = new QPushButton(QStringLiteral("Save..."), pnFirmList);
  SaveFirmsButton->setObjectName(QStringLiteral("SaveFirmsButton"));
  SaveFirmsButton->setToolTip(QStringLiteral("Save selected firm list to file"));
  auto* counts = new QHBoxLayout;
  counts->addWidget(SelFirmCount);
  counts->addWidget(lbSelFirmCount);
  counts->addStretch();
  auto* files = new QHBoxLayout;
  files->addStretch();
  files->addWidget(LoadFirmsButton);
  files->addWidget(SaveFirmsButton);
  auto* panelLayout = new QVBoxLayout(pnFirmList);
  panelLayout->setContentsMargins(0, 0, 0, 0);
  panelLayout->addWidget(FirmFilter);
  panelLayout->addWidget(FirmList, 1);
  panelLayout->addLayout(counts);
  panelLayout->addLayout(files);

  auto* textHeader = new QHBoxLayout;
  textHeader->addWidget(msgText);
  textHeader->addStretch();
  textHeader->addWidget(TextLength);
  auto* options = new QHBoxLayout;
  options->addWidget(WordWrap);
  options->addWidget(Urgency);
  options->addStretch();
  options->addWidget(Ok());
  options->addWidget(Cancel());
  auto* left = new QVBoxLayout;
  left->addWidget(receiver);
  left->addLayout(textHeader);
  left->addWidget(edMessage, 1);
  left->addLayout(options);
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(left, 1);
  layout->addWidget(pnFirmList);
  // The compact size, without the firm panel; RebuildReceivers widens the dialog when the panel is
  // shown.
  resize(460, 320);

  connect(edMessage, &QPlainTextEdit::textChanged, this, [this] { edMessageChange(); });
  connect(WordWrap, &QCheckBox::toggled, this, [this](bool On) {
    edMessage->setLineWrapMode(On ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
  });
  connect(SelFirmCount, &QCheckBox::clicked, this, [this] { SelFirmCountClick(); });
  connect(FirmFilter, &QLineEdit::textChanged, this, [this] { FirmFilterChange(); });
  connect(LoadFirmsButton, &QPushButton::clicked, this, [this] { Reported([this] { LoadFirmsButtonClick(); }); });
  connect(SaveFirmsButton, &QPushButton::clicked, this, [this] { Reported([this] { SaveFirmsButtonClick(); }); });
  FirmList->OnChecksChanged = [this](controls::TCustomDrunGrid*) { ChecksChanged(); };
  FirmList->OnRowNoChange = [this](controls::TCustomDrunGrid*) { ChecksChanged(); };
  lcTo->OnChange = [this](controls::TCustomVyxLookupCombo*) { lcToChange(); };
  lcTo->OnCloseUp = [this](controls::TCustomVyxLookupCombo*, bool) { lcToCloseUp(); };
}

TdlgSendMessage::~TdlgSendMessage() {
  // Both controls hold a plain pointer to FView. The members are destroyed before the child
  // widgets, so the controls must let go of the view here or they would outlive it with a dangling
  // pointer.
  lcTo->SetListSource(nullptr);
  FirmList->SetView(nullptr);
}

TTransactionDialogOptions TdlgSendMessage::Options() const {
  // The standard confirmation never runs: the dialog asks its own questions.
  TTransactionDialogOptions options = TdlgBaseHB::Options();
  options.Exclude(tdoConfirmTransactions);
  return options;
}

// Null when the dialog has no store; callers test the result before they use it.
table::TVyxTable* TdlgSendMessage::Table(const char* Name) const {
  return Store() ? Store()->Tables()->FindTable(QLatin1String(Name)) : nullptr;
}

// Settles what does not change with the receiver: the length limits, which receiver kinds the user
// is offered, the compact width and the firm type column. The limits have to be known before
// edMessageChange fills the counter at the end, and the original caption before ChecksChanged
// composes a new one from it.
void TdlgSendMessage::FormCreate() {
  TdlgBaseHB::FormCreate();
  SetTransactionName(Transaction());
  fLongMessageConfirmation = detail::CatalogueText(detail::kLongMessageConfirmation);
  if (Manager()) {
    for (const char* name : {"FIRMS", "USERS"})
      Manager()->LoadTable(QLatin1String(name), nullptr, false, {}, marketdata::tltLoad, 0);
  }
  marketdata::TZarelIface* market = Market();
  fMessageSplitThreshold = transactions::MessageSplitThreshold(market);
  const foundation::IMainWindowServices* main = foundation::MainWindowServices();
  // A text longer than one message is allowed only when entering a transaction, with the behaviour
  // flag set and for a member of Admins. For everyone else the maximum equals the split threshold,
  // so SplitMessage is not given more than one message's length of typed text.
  const bool longAllowed = main && main->GUIBehaviour().Contains(foundation::ibAllowLongBCMessages) &&
                           Mode() == dmEnter && MemberOfGroup(QStringLiteral("Admins"));
  fMaxLength = longAllowed ? LongMessageLimit(fMessageSplitThreshold) : fMessageSplitThreshold;
  const bool hasExchanges = market && market->Tables()->FindMessage(QStringLiteral("EXCHANGES"));
  Exchange->setVisible(hasExchanges);
  // The dedicated group decides when the access configuration defines it; membership in Admins
  // counts only when it does not. An administrator outside a defined BCMsgToAll is therefore not
  // privileged here.
  const QString privileged = foundation::AccessManager().HasGroup(QStringLiteral("BCMsgToAll"))
                                 ? QStringLiteral("BCMsgToAll")
                                 : QStringLiteral("Admins");
  if (MemberOfGroup(privileged)) {
    if (hasExchanges && Manager())
      Manager()->LoadTable(QStringLiteral("EXCHANGES"), nullptr, false, {}, marketdata::tltLoad, 0);
  } else {
    // Without the privilege the exchange and group choices disappear, and All remains only on the
    // two market types tested here. Without a manager the set of markets is empty, which hides All
    // as well.
    const table::TVyxMarketTypes markets = Manager() ? Manager()->MarketType() : table::TVyxMarketTypes();
    All->setVisible(markets.Contains(table::mktFO) || markets.Contains(table::mktCommodity));
    Exchange->setVisible(false);
    GroupOfFirms->setVisible(false);
  }
  // Remembered once so that later resizes start from the same width. With 460 here the dialog
  // becomes 760 wide with the panel and returns to 460 without it, instead of growing at each
  // switch.
  fCompactWidth = width();
  fOrigGroupOfFirmsCaption = GroupOfFirms->text();
  if (table::TVyxTable* firms = Table("FIRMS")) cFirmType = firms->Columns()->Find(QStringLiteral("TYPE"));
  edMessageChange();
  ChecksChanged();
}

void TdlgSendMessage::FormShow() {
  TdlgBaseHB::FormShow();
  // The first view is built here unless something, such as DisplayParams, has already built one.
  // All needs no list, so a missing view is normal for it.
  if (!FView && !All->isChecked()) RebuildReceivers(true);
}

void TdlgSendMessage::SettingsChanged() {
  TdlgBaseHB::SettingsChanged();
  // The profile decides whether names or identifiers lead and how firms are shown, so fields and
  // sort order have to be chosen anew. The checks are carried over, while the receiver in the
  // combo is cleared.
  RebuildReceivers(true);
}

void TdlgSendMessage::keyPressEvent(QKeyEvent* Event) {
  // Escape pressed in the memo cancels the dialog here and goes no further; other keys take the
  // base class's way.
  if (Event->key() == Qt::Key_Escape && edMessage->hasFocus()) {
    CancelClick();
    return;
  }
  TdlgBaseHB::keyPressEvent(Event);
}

// Refuses a firm whose type shares at least one bit with the mask. If the mask were 6, type 4
// would be refused (4 & 6 = 4) and type 1 accepted (1 & 6 = 0). A firm without a type, or a table
// without the column, is accepted.
bool TdlgSendMessage::FirmTypeOk(table::TVyxRecord* Row) const {
  return !cFirmType || Row->GetIsNullC(cFirmType) ||
         (uint32_t(Row->GetDataC(cFirmType).ToInt64()) & connection::DefaultCpFirmTypeNotMask) == 0;
}

bool TdlgSendMessage::TypedOk(table::TVyxRecord* Row) const {
  // The typed text narrows the list only while it is dropped down or the combo is locked;
  // otherwise every row passes, so the chosen key can still be found in the view.
  if (!(lcTo->IsDropped() || fToLocked) || fToSubstr.isEmpty()) return true;
  for (table::TVyxColumn* column : lcTo->ColumnList())
    if (ContainsText(Row, column, fToSubstr)) return true;
  return false;
}

// Row filter of the firm grid. It reads fFirmSubstr and the check list at the time of the call, so
// a change of either shows only after the view is refreshed. The type test comes first and applies
// to checked firms too.
void TdlgSendMessage::GroupFilter(table::TVyxRecord* Row, bool& Accept) {
  Accept = FirmTypeOk(Row);
  if (!Accept || fFirmSubstr.isEmpty()) return;
  // A checked firm stays in sight whatever the search says.
  if (FirmList->CheckList() && FirmList->CheckList()->Contains(Row)) return;
  Accept = false;
  controls::TVyxGridColumns* columns = FirmList->Columns();
  // The loop ends at the first column that contains the text, because Accept is part of its
  // condition.
  for (int i = 0; i < columns->Count() && !Accept; ++i)
    Accept = ContainsText(Row, Row->Table()->Columns()->Find(columns->Items(i)->Mapping()), fFirmSubstr);
}

QStringList TdlgSendMessage::CheckedFirms() const {
  QStringList firms;
  table::TVyxGridBookmarks* checks = FirmList->CheckList();
  // Without a view the answer is an empty list, not the remembered group. RebuildReceivers
  // therefore has to call this before it detaches the grid.
  if (!FirmList->View() || !checks) return firms;
  for (int i = 0; i < checks->Count(); ++i)
    firms << checks->GetItem(i)->GetDataN(QStringLiteral("FIRMID")).ToString().trimmed();
  return firms;
}

// Tears down the current receiver list and builds the one for the checked radio button. KeepGroup
// saves the grid's checks first; it must be false when the caller has just filled SelectedFirms,
// or the old checks would overwrite the new list. When no table fits the choice, FView stays null.
void TdlgSendMessage::RebuildReceivers(bool KeepGroup) {
  if (KeepGroup && FirmList->View()) SelectedFirms() = CheckedFirms();
  // Clearing the combo reports a change; under this lock lcToChange ignores it and does not
  // refresh a view that is about to go or drop the list down.
  fToLocked = true;
  lcTo->SetKeyValue(rtl::Variant());
  lcTo->clear();
  fToLocked = false;
  // Detach first, destroy second: both controls point to the view that reset deletes.
  lcTo->SetListSource(nullptr);
  FirmList->SetView(nullptr);
  FView.reset();

  lcTo->setEnabled(!All->isChecked() && !GroupOfFirms->isChecked());
  const bool group = GroupOfFirms->isChecked();
  pnFirmList->setVisible(group);
  if (fCompactWidth > 0) resize(fCompactWidth + (group ? kFirmPanelWidth : 0), height());

  const foundation::THBProfile* profile = foundation::HBSettings()->Profile();
  const bool n = profile->NamesInsteadOfIds;
  const bool s = profile->ShortFirmID;
  table::TVyxTable* firms = Table("FIRMS");
  if (group && firms) {
    FView.reset(firms->SelectA(marketdata::FirmOrder(n, s, firms), QString(),
                           [this](table::TVyxView*, table::TVyxRecord* Row, bool& Accept) { GroupFilter(Row, Accept); }));
    FirmList->Columns()->Collection()->Clear();
    // FirmOrder's result serves both as the sort order and as a column mapping. Calling it again
    // with the name flag reversed yields the other column, so name and identifier are both shown
    // and the preferred one comes first.
    const QString first = marketdata::FirmOrder(n, s, firms);
    const QString second = marketdata::FirmOrder(!n, s, firms);
    for (const QString& field : {first, second}) {
      controls::TVyxGridColumn* column = FirmList->Columns()->Add();
      column->SetMapping(field);
      // The name takes what the identifier leaves of the panel.
      column->SetWidth(field.startsWith(QLatin1String("FIRMNAME"), Qt::CaseInsensitive)
                           ? kFirmPanelWidth - kIdColumnWidth - kGridMargin
                           : kIdColumnWidth);
    }
    FirmList->SetView(FView.get());
    // The checks can be restored only after the view is attached to the grid.
    ApplySelectedFirms();
  } else if (Exchange->isChecked() && Table("EXCHANGES")) {
    const QString field = n ? QStringLiteral("EXCHANGENAME") : QStringLiteral("EXCHANGE");
    lcTo->SetKeyField(QStringLiteral("EXCHANGE"));
    lcTo->SetListFields(field);
    table::TVyxColumn* exchange = Table("EXCHANGES")->Columns()->Find(QStringLiteral("EXCHANGE"));
    FView.reset(Table("EXCHANGES")->SelectA(field, QString(), [this, exchange](table::TVyxView*, table::TVyxRecord* Row,
                                                                           bool& Accept) {
      // Rows with a blank exchange code are left out, since the code is the key that is sent.
      Accept = exchange && !Row->GetDataC(exchange).ToString().trimmed().isEmpty() && TypedOk(Row);
    }));
  } else if (Firm->isChecked() && firms) {
    lcTo->SetKeyField(QStringLiteral("FIRMID"));
    lcTo->SetListFields(marketdata::FirmFields(n, s, firms));
    FView.reset(firms->SelectA(marketdata::FirmOrder(n, s, firms), QString(),
                           [this](table::TVyxView*, table::TVyxRecord* Row, bool& Accept) {
                             Accept = FirmTypeOk(Row) && TypedOk(Row);
                           }));
  } else if (User->isChecked() && Table("USERS")) {
    lcTo->SetKeyField(QStringLiteral("USERID"));
    lcTo->SetListFields(QStringLiteral("USERID;USERNAME"));
    FView.reset(Table("USERS")->SelectA(QStringLiteral("USERID"), QString(),
                                    [this](table::TVyxView*, table::TVyxRecord* Row, bool& Accept) {
                                      Accept = TypedOk(Row);
                                    }));
  }
  if (FView && !group) {
    lcTo->SetListSource(FView.get());
    if (table::TVyxColumn* key = FView->Table()->Columns()->Find(lcTo->KeyField())) lcTo->setMaxLength(key->DisplayWidth());
  }
  ChecksChanged();
}

// Checks the remembered firms in the grid. The search text is emptied under the lock, so
// FirmFilterChange does not run, and the view is refreshed before the lookup; otherwise the filter
// could hide firms that still have to be found. A firm with no row in the view is skipped and is
// gone from the list once the checks are next saved.
void TdlgSendMessage::ApplySelectedFirms() {
  fLocked = true;
  FirmFilter->clear();
  fFirmSubstr.clear();
  fLocked = false;
  table::TVyxGridBookmarks* checks = FirmList->CheckList();
  if (!FView || !checks) return;
  checks->Clear();
  FView->Refresh();
  table::TVyxColumn* id = FView->Table()->Columns()->Find(QStringLiteral("FIRMID"));
  table::TVyxViewRecords* records = FView->Records();
  for (const QString& firm : SelectedFirms()) {
    for (int i = 0; id && i < records->Count(); ++i) {
      table::TVyxRecord* row = records->GetItem(i);
      if (row->GetDataC(id).ToString().trimmed() == firm) {
        // The list may name a firm twice, for instance when it was read from a file; the second
        // mention adds nothing.
        if (!checks->Contains(row)) checks->Append(row);
        break;
      }
    }
  }
  FirmList->update();
  ChecksChanged();
}

void TdlgSendMessage::FirmClick() {
  if (fLocked) return;
  RebuildReceivers(true);
}

// Updates the counter and enforces the maximum. With a threshold of 200 and a maximum of 1000, 150
// characters show as 150/200 and 201 as 201/1000 in the long-text colour.
void TdlgSendMessage::edMessageChange() {
  const int len = int(edMessage->toPlainText().size());
  const bool above = len > fMessageSplitThreshold;
  TextLength->setText(QString::asprintf("%d/%d", len, above ? fMaxLength : fMessageSplitThreshold));
  QPalette palette = TextLength->palette();
  palette.setColor(QPalette::WindowText, above ? QColor::fromRgba(kLongTextColor) : this->palette().color(QPalette::WindowText));
  TextLength->setPalette(palette);
  // The memo holds no more than may be sent.
  if (fMaxLength > 0 && len > fMaxLength) {
    QString text = edMessage->toPlainText();
    text.truncate(fMaxLength);
    // Setting the text fires textChanged again, so this method runs once more inside itself. The
    // length then equals the maximum, the condition fails and the counter is right. The cursor is
    // moved afterwards because setPlainText puts it at the start.
    edMessage->setPlainText(text);
    edMessage->moveCursor(QTextCursor::End);
  }
}

// Brings everything derived from the checks up to date: the number, the caption, such as "Group of
// Firms (3)", and the three-state box. With 10 rows, 3 checks give the partial state and 10 the
// full one. Zero is tested first, so an empty list shows as unchecked although 0 equals 0.
void TdlgSendMessage::ChecksChanged() {
  table::TVyxGridBookmarks* checks = FirmList->View() ? FirmList->CheckList() : nullptr;
  const int checked = checks ? checks->Count() : 0;
  const int rows = FView && FirmList->View() ? FView->Records()->Count() : 0;
  lbSelFirmCount->setText(QString::number(checked));
  GroupOfFirms->setText(GroupOfFirms->isChecked() ? QStringLiteral("%1 (%2)").arg(fOrigGroupOfFirmsCaption).arg(checked)
                                                  : fOrigGroupOfFirmsCaption);
  fLocked = true;
  SelFirmCount->setCheckState(checked == 0 ? Qt::Unchecked : checked == rows ? Qt::Checked : Qt::PartiallyChecked);
  fLocked = false;
}

void TdlgSendMessage::SelFirmCountClick() {
  if (fLocked) return;
  table::TVyxGridBookmarks* checks = FirmList->CheckList();
  if (!FView || !checks) return;
  const Qt::CheckState state = SelFirmCount->checkState();
  if (state == Qt::Unchecked) {
    checks->Clear();
  } else if (state == Qt::Checked) {
    table::TVyxViewRecords* records = FView->Records();
    for (int i = 0; i < records->Count(); ++i)
      if (!checks->Contains(records->GetItem(i))) checks->Append(records->GetItem(i));
  }
  FirmList->update();
  ChecksChanged();
}

void TdlgSendMessage::SaveFirms(const QString& Path) {
  SelectedFirms() = CheckedFirms();
  // Sorted so that the file does not depend on the order in which the firms were checked.
  SelectedFirms().sort();
  WriteFirmListFile(Path, SelectedFirms());
}

void TdlgSendMessage::LoadFirms(const QString& Path) {
  // If reading raises, the assignment does not happen and the remembered group and the checks stay
  // as they were.
  SelectedFirms() = ReadFirmListFile(Path);
  ApplySelectedFirms();
}

void TdlgSendMessage::SaveFirmsButtonClick() {
  const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save selected firm list"), QString(),
                                                    QStringLiteral("Text files (*.txt)"));
  if (path.isEmpty()) return;
  SaveFirms(path.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive) || path.contains(QLatin1Char('.'))
                ? path
                : path + QStringLiteral(".txt"));
}

void TdlgSendMessage::LoadFirmsButtonClick() {
  const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Load selected firm list"), QString(),
                                                    QStringLiteral("Text files (*.txt)"));
  if (!path.isEmpty()) LoadFirms(path);
}

void TdlgSendMessage::FirmFilterChange() {
  // ApplySelectedFirms empties the field under this lock and refreshes the view itself.
  if (fLocked) return;
  fFirmSubstr = FirmFilter->text().trimmed();
  if (FView) FView->Refresh();
  ChecksChanged();
}

void TdlgSendMessage::lcToChange() {
  if (fLocked || fToLocked) return;
  QString text = lcTo->text();
  // A selection that reaches the end of the text is taken for a completion the user did not type.
  // With "Abcd" in the field and "cd" selected, 2 + 2 equals the length 4, so only "Ab" is used
  // for the search.
  if (lcTo->hasSelectedText() && lcTo->selectionStart() + lcTo->selectedText().size() == text.size())
    text.truncate(lcTo->selectionStart());
  fToSubstr = text.trimmed();
  if (FView) FView->Refresh();
  if (!fToSubstr.isEmpty() && !lcTo->IsDropped()) lcTo->DropDown();
}

void TdlgSendMessage::lcToCloseUp() {
  // With the search text gone, the refresh brings the full list back for the next opening.
  fToSubstr.clear();
  if (FView) FView->Refresh();
}

void TdlgSendMessage::GatherParams(table::TVyxParams* Params) {
  TdlgBaseHB::GatherParams(Params);
  const rtl::Variant key = lcTo->KeyValue();
  // The key of a chosen row wins; without one the typed text itself is taken as the identifier.
  const QString receiver =
      !key.IsNull() && !key.IsEmpty() && !key.ToString().isEmpty() ? key.ToString() : lcTo->text().trimmed();
  if (Exchange->isChecked()) {
    Params->Put(QStringLiteral("EXCHANGE"), receiver);
  } else if (GroupOfFirms->isChecked()) {
    const QStringList firms = CheckedFirms();
    // Only a single firm fits into one parameter set. For several, the field stays out here and
    // SendClick supplies the firms one by one or through MessageTransactions. For All no receiver
    // parameter is put by this method.
    if (firms.size() == 1) Params->Put(QStringLiteral("FIRMIDTO"), firms.first());
  } else if (Firm->isChecked()) {
    Params->Put(QStringLiteral("FIRMIDTO"), receiver);
  } else if (User->isChecked()) {
    Params->Put(QStringLiteral("USERIDTO"), receiver);
  }
  Params->Put(QStringLiteral("MESSAGE"), edMessage->toPlainText());
  if (Urgency->isChecked()) Params->Put(QStringLiteral("URGENCY"), QStringLiteral("U"));
}

bool TdlgSendMessage::InputAccepted() {
  if (!TdlgBaseHB::InputAccepted() || edMessage->document()->isEmpty()) return false;
  if (All->isChecked()) return true;
  if (GroupOfFirms->isChecked() && !CheckedFirms().isEmpty()) return true;
  // A group without checks also ends here and is refused, because RebuildReceivers has emptied the
  // combo.
  return !lcTo->text().trimmed().isEmpty();
}

void TdlgSendMessage::SetupFocus() {
  TdlgBaseHB::SetupFocus();
  // When the receiver is already filled in, as for a reply, the user can start with the text at
  // once.
  if (!lcTo->text().isEmpty()) edMessage->setFocus();
}

QString TdlgSendMessage::ConfirmPrompt() { return detail::CatalogueText(detail::kConfirmSendMessage); }

// Selects a receiver kind from code. The lock keeps the toggled signal from rebuilding, so the one
// rebuild below runs with the right KeepGroup: false for the group, whose new list DisplayParams
// has just stored in SelectedFirms.
void TdlgSendMessage::ChooseReceiver(QRadioButton* Radio, const rtl::Variant& Value) {
  fLocked = true;
  Radio->setChecked(true);
  fLocked = false;
  RebuildReceivers(Radio != GroupOfFirms);
  if (Value.IsNull() || Value.IsEmpty()) return;
  fToLocked = true;
  lcTo->SetKeyValue(Value);
  // When the key brings up no text, the raw value is shown instead, so that InputAccepted and
  // GatherParams still find a receiver.
  if (lcTo->text().isEmpty()) lcTo->setText(Value.ToString());
  fToLocked = false;
}

// Fills the dialog from a parameter set. A user takes precedence over a firm, and only without
// either are the exchange, All or a group considered. A packet row falls back to USERIDTO and
// FIRMIDTO, the fields GatherParams writes; outside a packet only TOUSER and TOFIRM count.
void TdlgSendMessage::DisplayParams(table::TVyxParams* Params) {
  TdlgBaseHB::DisplayParams(Params);
  const bool packet = Mode() == dmPacket;
  auto value = [Params](const char* Name) { return Params->Get(QLatin1String(Name)); };
  auto present = [](const rtl::Variant& V) { return !V.IsNull() && !V.IsEmpty() && !V.ToString().trimmed().isEmpty(); };
  const rtl::Variant toUser = present(value("TOUSER")) ? value("TOUSER") : packet ? value("USERIDTO") : rtl::Variant();
  const rtl::Variant toFirm = present(value("TOFIRM")) ? value("TOFIRM") : packet ? value("FIRMIDTO") : rtl::Variant();
  const QString ownUser = Manager() ? Manager()->UserID().trimmed() : QString();
  const QString ownFirm = Manager() ? Manager()->FirmID().trimmed() : QString();
  if (present(toUser)) {
    const QString user = toUser.ToString().trimmed();
    // A reply to oneself or to the system's notices has nobody to go to.
    if (packet || (user.compare(ownUser, Qt::CaseInsensitive) != 0 && user.compare(kSystemUser, Qt::CaseInsensitive) != 0))
      ChooseReceiver(User, user);
  } else if (present(toFirm)) {
    const QString firm = toFirm.ToString().trimmed();
    if (packet || firm.compare(ownFirm, Qt::CaseInsensitive) != 0) {
      // Only a firm found in the table with an excluded type is refused; one the table does not
      // know, or any firm without a table, is still offered.
      bool acceptable = true;
      if (table::TVyxTable* firms = Table("FIRMS")) {
        table::TVyxColumn* id = firms->Columns()->Find(QStringLiteral("FIRMID"));
        table::TVyxTableRecordList* rows = firms->Records();
        for (int i = 0; id && i < rows->Count(); ++i)
          if (rows->GetRecord(i)->GetDataC(id).ToString().trimmed() == firm) acceptable = FirmTypeOk(rows->GetRecord(i));
      }
      if (acceptable) ChooseReceiver(Firm, firm);
    }
  } else if (packet) {
    if (present(value("EXCHANGE")) && Exchange->isVisible() && Exchange->isEnabled())
      ChooseReceiver(Exchange, value("EXCHANGE"));
    else if (All->isVisible() && All->isEnabled())
      ChooseReceiver(All, rtl::Variant());
  } else if (table::TVyxParam* group = Params->Find(QStringLiteral("GROUPOFFIRMS"));
             group && !GroupOfFirms->isHidden()) {
    QStringList firms;
    // The group comes either as a list of items or as one text: "A, B;C" gives A, B and C, with
    // empty parts dropped.
    if (group->Items() && group->Items()->Count() > 0) {
      for (int i = 0; i < group->Items()->Count(); ++i) firms << group->Items()->GetItem(i)->Value().ToString().trimmed();
    } else {
      firms = group->Value().ToString().split(QRegularExpression(QStringLiteral("[,;]")), Qt::SkipEmptyParts);
      for (QString& firm : firms) firm = firm.trimmed();
    }
    SelectedFirms() = firms;
    GroupOfFirms->setEnabled(true);
    ChooseReceiver(GroupOfFirms, rtl::Variant());
  }
  if (table::TVyxParam* message = Params->Find(QStringLiteral("MESSAGE")))
    edMessage->setPlainText(message->Value().ToString());
  if (packet) {
    Urgency->setChecked(value("URGENCY").ToString().trimmed() == QLatin1String("U"));
    // A packet row has one receiver.
    if (Params->Count() > 0) GroupOfFirms->setEnabled(false);
  }
}

// Appends one row to the packet's table, matching parameters to columns by name. Columns without a
// parameter are set to null, except reference columns, which keep what NewRow gave them. The
// table's records take ownership of the row; a missing table raises.
void TdlgSendMessage::AddPacketRow(const table::TVyxParams& Params) {
  table::TVyxTable* table = Manager() ? Manager()->NeedVyxTable(PacketTable()) : Table("SYS_PKT_MESSAGE_SEND");
  if (!table) throw rtl::Exception(QStringLiteral("Table %1 not found").arg(PacketTable()));
  table::VyxPtr<table::TVyxRecord> row(table->NewRow(true));
  table::TVyxTableColumnList* columns = table->Columns();
  for (int i = 0; i < columns->Count(); ++i) {
    table::TVyxColumn* column = columns->GetItem(i);
    if (table::TVyxParam* param = Params.Find(column->Name()))
      row->SetDataC(column, param->Value());
    else if (!column->IsReference())
      row->SetNullC(column);
  }
  table->Records()->Add(std::move(row));
}

// At most one group firm and one piece of text go through the inherited OkClick. Anything more
// becomes packet rows in packet mode, or a mass run otherwise. Refusing either question leaves
// before anything is added or sent.
void TdlgSendMessage::SendClick() {
  const QString text = edMessage->toPlainText();
  // Raises for a character the message field cannot carry, before anything is asked.
  const QStringList messages = SplitMessage(text, fMessageSplitThreshold);
  const bool sliced = messages.size() > 1;
  foundation::THBProfile* profile = foundation::HBSettings()->Profile();
  if (sliced && profile->ConfirmLongMessages) {
    bool dontAsk = false;
    if (ConfirmTransaction(this, fLongMessageConfirmation, Transaction(), nullptr, {}, &dontAsk) != forms::mrYes)
      return;
    // The wish not to be asked again is kept only together with a Yes; after a refusal the
    // question returns next time.
    if (dontAsk) profile->ConfirmLongMessages = false;
  }
  const QStringList firms = GroupOfFirms->isChecked() ? CheckedFirms() : QStringList();
  // Counts the firms of a group only; for the other receiver kinds it is 0, so a short message to
  // them takes the single road below.
  const int k = int(firms.size());
  if (k < 2 && !sliced) {
    TdlgBaseHB::OkClick();
    return;
  }
  table::TVyxParams params;
  GatherParams(&params);
  if (Mode() == dmPacket) {
    for (const QString& firm : firms) {
      table::TVyxParams row;
      // Each firm gets its own copy of the common parameters, so only FIRMIDTO differs between the
      // rows.
      row.Assign(&params);
      row.Put(QStringLiteral("FIRMIDTO"), firm);
      AddPacketRow(row);
    }
    if (firms.isEmpty()) AddPacketRow(params);
    SetModalResult(forms::mrOk);
    return;
  }
  // Asked only for two or more firms, with their number in the text. A long message to a single
  // receiver has just the question above, if that is still switched on.
  if (k >= 2 && !ConfirmTransactionOk(this, rtl::Format(foundation::Pluralize(ConfirmPrompt(), k), k), Transaction(), nullptr, {}))
    return;
  TdlgMultipleExecute run(this, Manager());
  // The queue is filled directly instead of through Add, since the sets come from the text and the
  // firms and not from the rows of a view.
  run.TransList() = MessageTransactions(params, messages, firms);
  run.Execute(Transaction(), true);
}

void RegisterSendMessageDialog() {
  // The initialiser of a static local runs once, so repeated calls do not register the dialog
  // again.
  static const bool registered = [] {
    RegisterHBDialog<TdlgSendMessage>(QLatin1String(TdlgSendMessage::kClassName));
    // A message may be written beside the tables it answers.
    RegisterNonModalDialogs({QString::fromLatin1(TdlgSendMessage::kClassName)});
    return true;
  }();
  (void)registered;
}

}  // namespace transactions
