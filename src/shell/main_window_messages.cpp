// The data handlers of the session's tables. The broadcast messages' handler: the calculated columns of every row (sent
// or received, to all or not), and for received messages the seen flag, the
// signal count with its highlight, the waiting non-urgent messages and the
// first urgent message waiting to be shown. It runs for every row of every
// refresh packet of BCMESSAGES, so it reads through column handles bound once
// per session and compares the sender and the urgency in place; texts are
// built only for a received message, which the filter hook reads.
#include <QAction>
#include <QByteArray>
#include <cstring>

#include "connection/session/facade.h"
#include "controls/actions/display_actions.h"
#include "foundation/settings/engine_settings.h"
#include "foundation/settings/settings_manager.h"
#include "foundation/settings/user_profile.h"
#include "marketdata/render/transaction_texts.h"
#include "rtl/code_page.h"
#include "table/data_types.h"
#include "table/error.h"
#include "shell/main_window.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "windows/signals.h"

namespace shell {

namespace {

const QString kBCMessages = QStringLiteral("BCMESSAGES");



// The cell's 8-bit text in place: no copy is made. False for a null cell or
// a column of another kind (which the caller reads as text instead).
bool RawText(table::TVyxRecord* Row, table::TVyxColumn* Column, const char*& Data, int& Size) {
  const void* data = nullptr;
  Size = 0;
  if (!table::IsSingleByteText(Column->DataType()) || !Row->GetDataP(Column, data, Size)) return false;
  Data = static_cast<const char*>(data);
  return true;
}

// An empty, blank or missing cell; the column may be absent.
bool CellEmpty(table::TVyxRecord* Row, table::TVyxColumn* Column) {
  if (!Column || Row->GetIsNullC(Column)) return true;
  const char* data = nullptr;
  int size = 0;
  if (!RawText(Row, Column, data, size)) return table::AsString(Row, Column).trimmed().isEmpty();
  for (int i = 0; i < size; ++i)
    if (data[i] != ' ') return false;
  return true;
}

// The cell holds exactly Text (8-bit, in the code page of the store).
bool CellIs(table::TVyxRecord* Row, table::TVyxColumn* Column, const QByteArray& Text) {
  const char* data = nullptr;
  int size = 0;
  if (!RawText(Row, Column, data, size))
    return !Row->GetIsNullC(Column) && rtl::UnicodeToAnsi(table::AsString(Row, Column)) == Text;
  return size == Text.size() && std::memcmp(data, Text.constData(), size_t(size)) == 0;
}

}  // namespace

TBCMessageVerdict DecideBCMessage(int Kind, bool Urgent, bool Seen, bool Replay, int Filter) {
  TBCMessageVerdict verdict;
  verdict.Urgent = Urgent;
  const bool replayedUnseen = Kind == 2 && !Seen;
  verdict.Quiet = Kind == 2 && (!Urgent || !Seen) && !Replay;
  switch (Filter) {
    case 1:
      verdict.Highlight = false;
      break;
    case 2:
      verdict.Highlight = !(replayedUnseen && !Replay);
      break;
    default:
      verdict.Highlight = !verdict.Quiet;
      break;
  }
  return verdict;
}

void TfmBaseMain::BindBCMessages(connection::TIvraManager* Facade) {
  marketdata::TZarelMessage* message = Facade ? Facade->FindTable(kBCMessages) : nullptr;
  // Only a table still there is told to let go: after a session the
  // description the old table belonged to may be gone.
  if (message && message == fBCMessagesTable && fBCMessagesObserver) message->RemoveObserver(fBCMessagesObserver);
  fBCMessagesObserver = nullptr;
  fBCMessagesTable = nullptr;
  fBCCols = {};
  if (!message || fGUIBehaviour.Contains(foundation::ibNoBCMessages)) return;
  table::TVyxTable* table = message->VyxTable();
  if (!table) return;
  fBCCols.FromUser = detail::TableColumn(table, "FROMUSER");
  fBCCols.Urgency = detail::TableColumn(table, "URGENCY");
  fBCCols.MsgText = detail::TableColumn(table, "MSGTEXT");
  fBCCols.SentRecv = detail::TableColumn(table, "SENTRECV");
  fBCCols.ToAll = detail::TableColumn(table, "TOALL");
  fBCCols.ToUser = detail::TableColumn(table, "TOUSER");
  fBCCols.ToFirm = detail::TableColumn(table, "TOFIRM");
  fBCCols.ToExchange = detail::TableColumn(table, "TOEXCHANGE");
  fBCUser = rtl::UnicodeToAnsi(Facade->UserID());
  fBCMessagesObserver = rtl::MakeRef<marketdata::TMessageObserver>(
      [this](marketdata::TZarelMessage* Sender, table::TVyxRecord* Row, marketdata::TUpdateReason Reason,
             marketdata::TUpdateMoment Moment, uint32_t Changed) { BCMessagesUpdated(Sender, Row, Reason, Moment, Changed); },
      false);
  message->AppendObserver(fBCMessagesObserver);
  fBCMessagesTable = message;
}

void TfmBaseMain::BindAccountHandler(TAccountHandler& Handler, connection::TIvraManager* Facade,
                                     const QString& Table) {
  marketdata::TZarelMessage* message = Facade ? Facade->FindTable(Table) : nullptr;
  if (message && message == Handler.Table && Handler.Observer) message->RemoveObserver(Handler.Observer);
  Handler.Observer = nullptr;
  Handler.Table = nullptr;
  Handler.Bound = false;
  table::TVyxTable* accounts = message ? message->VyxTable() : nullptr;
  if (!accounts) return;
  try {
    Handler.Calculator = {};
    Handler.Calculator.Initialize(accounts, Facade->FindVyxTable(QStringLiteral("BANKACC")));
  } catch (const table::EVyxError&) {
    // A table without the account columns has nothing to derive.
    return;
  }
  // Without the clearing firm and account the table carries no derivation:
  // what the trading system sends stays as it is.
  if (!Handler.Calculator.cClearFirm || !Handler.Calculator.cClearTrdAcc) return;
  Handler.Bound = true;
  const bool risk = &Handler == &fRiskTrdAccHandler;
  Handler.Observer = rtl::MakeRef<marketdata::TMessageObserver>(
      [this, risk](marketdata::TZarelMessage*, table::TVyxRecord* Row, marketdata::TUpdateReason Reason,
                   marketdata::TUpdateMoment Moment, uint32_t) {
        const bool updated = Reason == marketdata::urUpdate;
        if (risk)
          RiskTrdAccRowHandler(Row, updated, static_cast<int>(Moment));
        else
          TrdAccRowHandler(Row, updated, static_cast<int>(Moment));
      },
      false);
  message->AppendObserver(Handler.Observer);
  Handler.Table = message;
}

void TfmBaseMain::TrdAccRowHandler(table::TVyxRecord* Row, bool Updated, int Kind) {
  if (!Updated && Kind == 0 && Row && fTrdAccHandler.Bound) fTrdAccHandler.Calculator.Calculate(Row);
}

void TfmBaseMain::RiskTrdAccRowHandler(table::TVyxRecord* Row, bool Updated, int Kind) {
  if (!Updated && Kind == 0 && Row && fRiskTrdAccHandler.Bound) fRiskTrdAccHandler.Calculator.Calculate(Row);
}

void TfmBaseMain::BCMessagesUpdated(marketdata::TZarelMessage*, table::TVyxRecord* Row,
                                    marketdata::TUpdateReason Reason, marketdata::TUpdateMoment Moment, uint32_t) {
  // Before the row is posted its columns are calculated; after it (or from
  // the cache, or replayed) it is counted.
  BCMessagesRowHandler(Row, Reason == marketdata::urUpdate, static_cast<int>(Moment));
}

void TfmBaseMain::BCMessagesRowHandler(table::TVyxRecord* Row, bool Updated, int Kind) {
  if (Updated || !Row || !fBCCols.FromUser) return;
  const bool received = !CellIs(Row, fBCCols.FromUser, fBCUser);
  if (Kind == 0) {
    if (fBCCols.SentRecv) Row->SetDataC(fBCCols.SentRecv, received ? QStringLiteral("R") : QStringLiteral("S"));
    if (fBCCols.ToAll) {
      const bool toAll = CellEmpty(Row, fBCCols.ToUser) && CellEmpty(Row, fBCCols.ToFirm) &&
                         (!fBCCols.ToExchange || CellEmpty(Row, fBCCols.ToExchange));
      Row->SetDataC(fBCCols.ToAll, toAll ? QStringLiteral("Y") : QStringLiteral("N"));
    }
    return;
  }
  if (!received || (Kind != 1 && Kind != 2)) return;
  table::TVyxRecordFlags flags = Row->RowFlags();
  if (Kind == 1 && !flags.Contains(table::rfHighlight)) {
    flags.Include(table::rfHighlight);
    Row->SetRowFlags(flags);
  }
  foundation::THBProfile* profile = detail::HBProfile();
  foundation::TSignalSettings* signalSettings = profile ? &profile->SignalSettings() : nullptr;
  const bool urgent = fBCCols.Urgency && CellIs(Row, fBCCols.Urgency, QByteArrayLiteral("U"));
  const QString text = fBCCols.MsgText ? table::AsString(Row, fBCCols.MsgText) : QString();
  const int filter = FilterBCMessage(table::AsString(Row, fBCCols.FromUser), text);
  const TBCMessageVerdict verdict =
      DecideBCMessage(Kind, urgent, flags.Contains(table::rfHighlight), signalSettings && signalSettings->Replay, filter);
  // A long message counts once, by its first slice: the later slices
  // continue it.
  if (marketdata::TMessageSlice::Create(text).Index > 1) return;
  SignalManagerBeginUpdate();
  if (!verdict.Urgent && fNotUrgentBCMessages) fNotUrgentBCMessages->append(Row);
  if (signalSettings && signalSettings->SignalBCMsgs && signalSettings->SignalBCMsgs->Enabled && fSignalManager)
    if (auto* action = qobject_cast<controls::TVyxBrowseAction*>(MainAction(QStringLiteral("BCMessages"))))
      fSignalManager->SignalEvent(action, Row, !verdict.Highlight);
  if (verdict.Urgent && !verdict.Quiet && profile && profile->ShowUrgentMessages && !fPendingUrgentMessage)
    fPendingUrgentMessage = Row;
}

}  // namespace shell
