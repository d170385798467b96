/*
 * Shows one message of a message table at a time in a window of which Instance keeps a single
 * shared copy. Refresh hands the current row to the aggregator and fills the header labels and the
 * memo from the joined slices; AfterDisplay then marks those rows as read. NextIndex and PrevIndex
 * step from first slice to first slice, so a long message is visited once. Reply and Forward go
 * through the host, which is also told when the window shows and hides. SetHost has to run before
 * the window is created, because the constructor takes the host's signals and action for the
 * aggregator.
 */
#include "transactions/message_viewer.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QEvent>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>

#include "connection/session/facade.h"
#include "forms/base_form.h"
#include "rtl/format.h"
#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"

namespace transactions {
namespace {

// A QPointer, so it becomes null by itself when a Qt parent deletes the window, and Instance then
// builds a new one.
QPointer<TdlgViewMessage> gInstance;
// Not owned here. It may be null, and each use tests for that; without a host the window still
// displays messages, but Reply and Forward do nothing.
IMessageViewerHost* gHost = nullptr;

table::TVyxColumn* FindColumn(table::TVyxRecord* Row, const char* Name) {
  return Row->Table()->Columns()->Find(QLatin1String(Name));
}

// The text a table window would show for the column; empty when it is missing.
QString ShownText(table::TVyxRecord* Row, const char* Name) {
  table::TVyxColumn* column = FindColumn(Row, Name);
  return column ? column->FormatValue(Row->GetDataC(column), Row) : QString();
}

// The stored value instead of the formatted one: used for tests and for the address of a reply,
// where a display format would get in the way.
QString RawText(table::TVyxRecord* Row, const char* Name) {
  table::TVyxColumn* column = FindColumn(Row, Name);
  return column ? table::AsString(Row, column) : QString();
}

// Empty when there is no connection manager.
QString LoggedOnUser() {
  connection::TIvraManager* manager = connection::TIvraManager::Instance();
  return manager ? manager->UserID() : QString();
}

QLabel* BoldText(QWidget* Parent, const char* Name) {
  auto* label = new QLabel(Parent);
  label->setObjectName(QLatin1String(Name));
  // QLabel would otherwise guess the format, and a name that looks like markup would be rendered
  // instead of shown as it is.
  label->setTextFormat(Qt::PlainText);
  QFont font = label->font();
  font.setBold(true);
  label->setFont(font);
  return label;
}

}  // namespace

TdlgViewMessage::TdlgViewMessage() {
  setObjectName(QStringLiteral("dlgViewMessage"));
  SetCaption(QStringLiteral("Message"));
  fAggregator = std::make_unique<TMessageAggregator>(gHost ? gHost->MessageSignals() : nullptr,
                                                     gHost ? gHost->MessagesAction() : nullptr);
  FSentTimePrompt = QStringLiteral("Sent:");
  fToAllPrompt = QStringLiteral("All");
  fToExchangePrompt = QStringLiteral("%s firms");

  const TViewerContent viewer = AddViewerContent();
  QVBoxLayout* column = viewer.Column;
  QWidget* header = viewer.Header;
  QHBoxLayout* headerRow = viewer.HeaderRow;
  fMailImage = new QLabel(header);
  fMailImage->setObjectName(QStringLiteral("MailImage"));
  fMailImage->setPixmap(style()->standardIcon(QStyle::SP_FileDialogContentsView).pixmap(32, 32));
  auto* fields = new QFormLayout();
  fSenderCaption = new QLabel(QStringLiteral("From:"), header);
  fSenderCaption->setObjectName(QStringLiteral("Sender"));
  fReaderCaption = new QLabel(QStringLiteral("To:"), header);
  fReaderCaption->setObjectName(QStringLiteral("Reader"));
  fTimeCaption = new QLabel(QStringLiteral("Received:"), header);
  fTimeCaption->setObjectName(QStringLiteral("Time"));
  // The designed caption, kept before the first display changes it.
  FRecvTimePrompt = fTimeCaption->text();
  fSender = BoldText(header, "laSender");
  fReader = BoldText(header, "laReader");
  fTime = BoldText(header, "laTime");
  fields->addRow(fSenderCaption, fSender);
  fields->addRow(fReaderCaption, fReader);
  fields->addRow(fTimeCaption, fTime);
  fUrgency = new QLabel(header);
  fUrgency->setObjectName(QStringLiteral("Urgency"));
  fUrgency->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(24, 24));
  fUrgency->hide();
  headerRow->addWidget(fMailImage, 0, Qt::AlignTop);
  headerRow->addLayout(fields, 1);
  headerRow->addWidget(fUrgency, 0, Qt::AlignTop);
  QWidget* content = header->parentWidget();
  fMemo = new QPlainTextEdit(content);
  fMemo->setObjectName(QStringLiteral("Memo"));
  fMemo->setReadOnly(true);
  fMemo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  // Lets eventFilter see the memo's key presses before the memo handles them.
  fMemo->installEventFilter(this);
  fWordWrap = new QCheckBox(QStringLiteral("Wrap words"), content);
  fWordWrap->setObjectName(QStringLiteral("WordWrap"));
  column->addWidget(fMemo, 1);
  column->addWidget(fWordWrap);

  // Reply and Forward sit beside the inherited Back and Next.
  auto* buttons = static_cast<QBoxLayout*>(Back()->parentWidget()->layout());
  fReply = new QPushButton(QStringLiteral("&Reply"), Back()->parentWidget());
  fReply->setObjectName(QStringLiteral("Reply"));
  fForward = new QPushButton(QStringLiteral("&Forward"), Back()->parentWidget());
  fForward->setObjectName(QStringLiteral("Forward"));
  // Reply is inserted first, at position 2, so that Forward lands directly after it at position 3.
  buttons->insertWidget(2, fReply);
  buttons->insertWidget(3, fForward);
  // The clicked signal is not sent by setChecked, so FormCreate can set the box without running
  // WordWrapClick.
  connect(fWordWrap, &QCheckBox::clicked, this, [this] { WordWrapClick(); });
  connect(fReply, &QPushButton::clicked, this, [this] { ReplyClick(); });
  connect(fForward, &QPushButton::clicked, this, [this] { ForwardClick(); });
  resize(420, 360);
}

TdlgViewMessage::~TdlgViewMessage() {
  // The test keeps a viewer that is not the shared one from clearing the pointer to the one that
  // is.
  if (gInstance == this) gInstance = nullptr;
}

// Owner matters just for the call that creates the window; later calls return the existing one
// with the parent it has.
TdlgViewMessage* TdlgViewMessage::Instance(QWidget* Owner) {
  if (!gInstance) {
    std::unique_ptr<TdlgViewMessage> viewer = forms::CreateForm<TdlgViewMessage>();
    // The window flags are passed on because setParent without them would turn the dialog into a
    // child widget embedded in Owner.
    if (Owner) viewer->setParent(Owner, viewer->windowFlags());
    gInstance = viewer.release();
  }
  return gInstance;
}

void TdlgViewMessage::SetHost(IMessageViewerHost* Host) { gHost = Host; }

void TdlgViewMessage::FormCreate() {
  // Set before the inherited FormCreate, so a call to Instance from there finds this window and
  // does not create a second one.
  gInstance = this;
  TdlgViewRecord::FormCreate();
  // The box follows the mode the constructor gave the memo, so both start with wrapping on.
  fWordWrap->setChecked(fMemo->lineWrapMode() != QPlainTextEdit::NoWrap);
}

// Paired with FormHide: the host's message view stays disabled for as long as this window is
// shown.
void TdlgViewMessage::FormShow() {
  TdlgViewRecord::FormShow();
  if (gHost) gHost->SetMessageViewEnabled(false);
}

void TdlgViewMessage::FormHide() {
  TdlgViewRecord::FormHide();
  if (gHost) gHost->SetMessageViewEnabled(true);
}

QString TdlgViewMessage::GetSender(table::TVyxRecord* Row) const { return RawText(Row, "FROMUSER"); }

// The narrowest receiver wins: user, then firm, then exchange, and with all three blank the text
// for everybody. Blankness is tested on the stored value while the formatted one is returned; an
// exchange shown as "X" becomes "X firms".
QString TdlgViewMessage::GetTarget(table::TVyxRecord* Row) const {
  for (const char* name : {"TOUSER", "TOFIRM", "TOEXCHANGE"}) {
    if (RawText(Row, name).trimmed().isEmpty()) continue;
    const QString shown = ShownText(Row, name);
    return qstrcmp(name, "TOEXCHANGE") == 0 ? rtl::Format(fToExchangePrompt, shown) : shown;
  }
  return fToAllPrompt;
}

// Rows holding later slices are passed over: with a message of three slices in rows 0 to 2, the
// step from 0 goes to row 3 if a first slice stands there. When nothing follows, the result is the
// row count, one past the last row.
int TdlgViewMessage::NextIndex(int Index) {
  table::TVyxView* view = View();
  const int count = view ? view->Records()->Count() : 0;
  for (int i = Index + 1; i < count; ++i)
    if (IsFirstSlice(view->Records()->GetItem(i))) return i;
  return count;
}

int TdlgViewMessage::PrevIndex(int Index) {
  table::TVyxView* view = View();
  if (view == nullptr) return -1;
  // The clamp lets an Index at or beyond the row count, such as the one NextIndex returns at the
  // end, step back to the last first slice in the view.
  for (int i = std::min(Index, view->Records()->Count()) - 1; i >= 0; --i)
    if (IsFirstSlice(view->Records()->GetItem(i))) return i;
  return -1;
}

void TdlgViewMessage::Refresh() {
  table::TVyxRecord* row = CurrentRow();
  // Has to come first, since the time and the text below are read from the aggregator.
  fAggregator->SetCurrent(View(), row);
  // An earlier message without a time may have hidden the caption.
  fTimeCaption->show();
  if (row == nullptr) {
    fSender->clear();
    fReader->clear();
    fTime->clear();
    fMemo->clear();
    fUrgency->hide();
    fReply->setEnabled(false);
  } else {
    fSender->setText(ShownText(row, "FROMUSER"));
    fReader->setText(GetTarget(row));
    fTime->setText(fAggregator->Time());
    if (fAggregator->Time().isEmpty()) fTimeCaption->hide();
    fMemo->setPlainText(fAggregator->Text());
    fUrgency->setVisible(RawText(row, "URGENCY") == QLatin1String("U"));
    const QString sender = GetSender(row);
    // A reply makes sense for a message addressed to a user or a firm that came from another user.
    // The user's own messages, those from "System" and those to everybody or to an exchange's
    // firms leave the button disabled.
    fReply->setEnabled(sender != LoggedOnUser() && sender != QLatin1String("System") && !IsMessageToAll(row));
  }
  // Depends on the button state set just above: the caption reads "Received:" where a reply is
  // possible and "Sent:" otherwise, also when there is no row.
  fTimeCaption->setText(fReply->isEnabled() ? FRecvTimePrompt : FSentTimePrompt);
  TdlgViewRecord::Refresh();
}

void TdlgViewMessage::AfterDisplay(table::TVyxRecord* Row) { fAggregator->MarkAsRead(View(), Row); }

void TdlgViewMessage::WordWrapClick() {
  fMemo->setLineWrapMode(fWordWrap->isChecked() ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

// Passes the sender's stored code as the receiver, not the formatted name shown in the header.
void TdlgViewMessage::ReplyClick() {
  if (CurrentRow() == nullptr || gHost == nullptr) return;
  table::TVyxParams params;
  params.Put(QStringLiteral("TOUSER"), rtl::Variant(GetSender(CurrentRow())));
  gHost->SendBCMessage(params);
}

void TdlgViewMessage::ForwardClick() {
  if (gHost == nullptr) return;
  table::TVyxParams params;
  // The joined text of all gathered slices, not just the slice in the current row. No receiver is
  // given with it.
  params.Put(QStringLiteral("MESSAGE"), rtl::Variant(fAggregator->Text()));
  gHost->SendBCMessage(params);
}

// Escape in the memo closes the viewer, as it does elsewhere in the dialog.
bool TdlgViewMessage::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == fMemo && Event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Escape) {
    done(forms::mrCancel);
    // Reports the key as handled, so the memo does not get it as well.
    return true;
  }
  return TdlgViewRecord::eventFilter(Watched, Event);
}

}  // namespace transactions
