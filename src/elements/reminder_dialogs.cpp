/*
 * Lets the user edit the repeat settings of one signalled event, and shows the text of a transfer
 * in a read-only window. EditSignalReminder copies the item into the frame with Init, runs the
 * dialog modally and calls Save only after OK, so cancelling changes nothing. The frame's check
 * box has two separate roles: its enabled state decides whether Init and Save touch the item, and
 * its checked state decides whether the time and interval can be edited. ShowTransferInfo replaces
 * the default notice only when the row has text.
 */
#include "elements/reminder_dialogs.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "controls/edit/number_edit.h"
#include "elements/frame_helpers.h"
#include "foundation/settings/user_profile.h"
#include "rtl/date_time.h"

namespace elements {

namespace {

// Items store the interval in seconds while the edit shows minutes.
constexpr int kSecondsPerMinute = 60;
// Three digits allow up to 999 minutes, which Save turns into 59940 seconds.
constexpr int kMaxIntervalLength = 3;

}  // namespace

// ---- TfrSignalReminder ----

TfrSignalReminder::TfrSignalReminder(QWidget* Parent) : forms::TfrBase(Parent) {
  setObjectName(QStringLiteral("frSignalReminder"));
  resize(330, 64);
  ReminderEnabled = new QCheckBox(QStringLiteral("Repeat signals for active events"), this);  // owned by the frame
  ReminderEnabled->setObjectName(QStringLiteral("ReminderEnabled"));
  ReminderEnabled->setGeometry(4, 4, 322, 21);
  After = AddFrameLabel(this, "After", QStringLiteral("after"), QRect(22, 34, 34, 21));
  ReminderStart = new QTimeEdit(this);  // owned by the frame
  ReminderStart->setObjectName(QStringLiteral("ReminderStart"));
  ReminderStart->setDisplayFormat(QStringLiteral("HH:mm:ss"));
  ReminderStart->setGeometry(58, 32, 90, 24);
  Every = AddFrameLabel(this, "Every", QStringLiteral("every"), QRect(158, 34, 36, 21));
  ReminderInterval = new controls::TZarelNumberEdit(this);  // owned by the frame
  ReminderInterval->setObjectName(QStringLiteral("ReminderInterval"));
  ReminderInterval->SetFormat(controls::nefInteger);
  ReminderInterval->SetMaxLength(kMaxIntervalLength);
  ReminderInterval->setGeometry(196, 32, 50, 24);
  SelectAllOnEntry(ReminderInterval);
  Minutes = AddFrameLabel(this, "Minutes", QStringLiteral("min."), QRect(252, 34, 40, 21));
  connect(ReminderEnabled, &QCheckBox::toggled, this, [this] { ReminderEnabledClick(); });
  // The toggled signal comes only with a change, so without this call the time and interval would
  // start enabled beside an unchecked box.
  ReminderEnabledClick();
}

// Qt also reports a widget as disabled when its parent is, so a disabled frame makes Init and Save
// skip the item too.
bool TfrSignalReminder::IsReminderEnabled() const { return ReminderEnabled->isEnabled(); }

void TfrSignalReminder::SetIsReminderEnabled(bool Value) { ReminderEnabled->setEnabled(Value); }

void TfrSignalReminder::Init(const foundation::TSignalItemSettings* Item) {
  if (IsReminderEnabled()) {
    ReminderEnabled->setChecked(Item->Remind);
    // Only whole minutes are shown: 150 seconds appears as 2, and a later Save writes 120.
    ReminderInterval->SetAsInteger(Item->Interval / kSecondsPerMinute);
    int hour = 0, minute = 0, second = 0, msec = 0;
    rtl::DecodeTime(Item->Startup, hour, minute, second, msec);
    ReminderStart->setTime(QTime(hour, minute, second, msec));
  }
  // Setting the box to the state it already has emits no signal, so the dependent controls are
  // brought into line here.
  ReminderEnabledClick();
}

void TfrSignalReminder::Save(foundation::TSignalItemSettings* Item) const {
  if (!IsReminderEnabled()) return;
  Item->Remind = ReminderEnabled->isChecked();
  // An entry of 15 is stored as 900 seconds.
  Item->Interval = ReminderInterval->Valid() ? int(ReminderInterval->AsInteger()) * kSecondsPerMinute : 0;
  const QTime start = ReminderStart->time();
  Item->Startup = rtl::EncodeTime(start.hour(), start.minute(), start.second(), start.msec());
}

void TfrSignalReminder::ReminderEnabledClick() {
  const bool on = ReminderEnabled->isChecked();
  for (QWidget* control : {static_cast<QWidget*>(After), static_cast<QWidget*>(ReminderStart),
                           static_cast<QWidget*>(Every), static_cast<QWidget*>(ReminderInterval),
                           static_cast<QWidget*>(Minutes)})
    control->setEnabled(on);
}

// ---- TdlgSignalReminder ----

TdlgSignalReminder::TdlgSignalReminder(QWidget* aOwner) {
  // The flags are passed along because setParent without them would turn the dialog into a child
  // widget inside its owner.
  if (aOwner) setParent(aOwner, windowFlags() | Qt::Dialog);
  setObjectName(QStringLiteral("dlgSignalReminder"));
  SetCaption(QStringLiteral("Repeat Event Signals"));
  resize(350, 150);
  lbEventName = AddFrameLabel(this, "lbEventName", QString(), QRect(12, 8, 326, 21));
  lbEventName->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  frmRemind = new TfrSignalReminder(this);  // owned by the dialog
  frmRemind->setObjectName(QStringLiteral("frmRemind"));
  frmRemind->move(8, 32);
  // Comes last because FormCreate uses lbEventName, which must exist by then.
  AfterConstruction();
}

void TdlgSignalReminder::FormCreate() {
  forms::TdlgBaseOkCancel::FormCreate();
  QFont font = lbEventName->font();
  font.setBold(true);
  lbEventName->setFont(font);
}

bool EditSignalReminder(QWidget* Owner, foundation::TSignalItemSettings* Item) {
  TdlgSignalReminder dialog(Owner);
  dialog.lbEventName->setText(Item->Caption + u':');
  dialog.frmRemind->Init(Item);
  // Any other way of closing returns before Save, so the item keeps its values.
  if (dialog.exec() != forms::mrOk) return false;
  dialog.frmRemind->Save(Item);
  return true;
}

// ---- TdlgTransferInfo ----

TdlgTransferInfo::TdlgTransferInfo(QWidget* aOwner) {
  if (aOwner) setParent(aOwner, windowFlags() | Qt::Dialog);
  setObjectName(QStringLiteral("dlgTransferInfo"));
  SetCaption(QStringLiteral("Transfer Information"));
  resize(380, 220);
  Info = new QPlainTextEdit(this);  // owned by the dialog
  Info->setObjectName(QStringLiteral("Info"));
  Info->setReadOnly(true);
  Info->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  // Remains visible when ShowTransferInfo finds no text for the row.
  Info->setPlainText(QStringLiteral("< No additional information specified >"));
  Close = new QPushButton(QStringLiteral("Close"), this);  // owned by the dialog
  Close->setObjectName(QStringLiteral("Close"));
  Close->setDefault(true);
  SetModalResult(Close, forms::mrOk);
  SetCancelButton(Close);
  auto* buttons = new QHBoxLayout;  // owned by the layout below
  buttons->addStretch(1);
  buttons->addWidget(Close);
  auto* layout = new QVBoxLayout(this);  // owned by the dialog
  layout->addWidget(Info, 1);
  layout->addLayout(buttons);
  AfterConstruction();
}

void TdlgTransferInfo::keyPressEvent(QKeyEvent* Event) {
  // With the memo focused, Escape ends in mrCancel, whereas the Close button carries mrOk, so
  // callers can see different results for the same act of closing.
  if (Event->key() == Qt::Key_Escape && Info->hasFocus()) {
    Event->accept();
    done(forms::mrCancel);
    return;
  }
  forms::TdlgBase::keyPressEvent(Event);
}

int ShowTransferInfo(QWidget* Owner, table::TVyxRecord* Row) {
  TdlgTransferInfo dialog(Owner);
  const QString text = RowText(Row, QStringLiteral("TRANINFO"));
  // Empty text is skipped so that it does not wipe out the notice set by the constructor.
  if (!text.isEmpty()) dialog.Info->setPlainText(text);
  return dialog.exec();
}

}  // namespace elements
