/*
 * Runs a job taken from a worker thread's queue against the trading library and writes the outcome
 * back into that job. RunJob chooses a handler by job type; the handler calls the thread's bridge,
 * stores the result code and texts in the job, and after a failed call usually lets
 * CheckConnection decide whether the session has ended. State that outlives a job, such as the
 * tables to close on exit, the last snapshot and the session ID, stays in the thread. Connect is
 * the longest path: logon, firm, server information, structure, then the snapshot if the session
 * is the same.
 */
#include "connection/library/job_runner.h"

#include <algorithm>
#include <cstring>

#include "connection/library/library_consts.h"
#include "foundation/settings/settings_manager.h"
#include "marketdata/description/message.h"
#include "rtl/code_page.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "rtl/streams.h"
#include "rtl/xml_document.h"
#include "rtl/zlib_stream.h"

namespace connection {

namespace {

// Upper bound for one range request; ExtData fetches longer files with a chain of jobs.
constexpr uint32_t kExtDataBlock = 10240;

// Trailing characters up to the blank cut, as the library pads its texts.
QString TrimRightBlanks(const QString& Text) {
  // Every code up to the space counts as blank, so tabs, line breaks and zero characters are cut
  // as well. Leading blanks stay, and a text of blanks only becomes empty.
  qsizetype end = Text.size();
  while (end > 0 && Text[end - 1].unicode() <= u' ') --end;
  return Text.left(end);
}

// The whole text must be a number apart from surrounding white space: " 12 " gives 12, while
// "12a", an empty text or a value beyond 32 bits gives Default.
int32_t IntOr(const QString& Text, int32_t Default) {
  bool ok = false;
  const int32_t value = Text.trimmed().toInt(&ok);
  return ok ? value : Default;
}

// The value of a key=value line, or none.
int FindParam(const QStringList& Params, const QString& Name) {
  // The result is the index of the line, or -1. A line without an equals sign is compared as a
  // whole, and the first of several equal keys wins.
  for (int i = 0; i < Params.size(); ++i) {
    const qsizetype eq = Params[i].indexOf(u'=');
    const QString key = eq < 0 ? Params[i] : Params[i].left(eq);
    if (key.compare(Name, Qt::CaseInsensitive) == 0) return i;
  }
  return -1;
}

// A line break or zero character inside one key=value line would let a value
// add lines of its own to the text the library reads.
int UnsafeParam(const QStringList& Params) {
  for (int i = 0; i < Params.size(); ++i)
    if (Params[i].contains(u'\r') || Params[i].contains(u'\n') || Params[i].contains(QChar(0))) return i;
  return -1;
}

// Builds a label that tells where a LoadTable result came from; the library is not called with it.
QString OpenTableSource(const TZarelParamedJob& Job) {
  return rtl::Format("ZynOpenTable('%s', '%s')", Job.MessageName(), Job.ParamString());
}

// LoadTable and Refresh read this counter before and after a library call and store the difference
// in the job. Failed statistics count as 0. The subtraction is unsigned, so it survives a counter
// wrap: 4294967290 before and 10 after give 16.
uint32_t QuvoRecv(TIvraBridge& Bridge, uint32_t* PacketSize = nullptr) {
  TZynConnStats stats{};
  if (Bridge.ConnectionStats(stats) < 0) {
    if (PacketSize) *PacketSize = 0;
    return 0;
  }
  if (PacketSize) *PacketSize = stats.QuvoPacketSize;
  return stats.QuvoRecv;
}

}  // namespace

// Stays false until Connect has read valid server information for the principal system; other
// systems never change it.
std::atomic<bool>& ServerIsTest() {
  static std::atomic<bool> value{false};
  return value;
}

// Wider than ServerIsTest, because a negative ConnectedToIvra sets this flag alone: 2 sets both
// flags, -1 only this one, 0 and 1 neither.
std::atomic<bool>& ServerHasTestData() {
  static std::atomic<bool> value{false};
  return value;
}

// The caller may supply its own test for a test build; an empty function falls back to the program
// settings, so fTestBuild can always be called.
TZynJobRunner::TZynJobRunner(std::function<bool()> TestBuild) : fTestBuild(std::move(TestBuild)) {
  if (!fTestBuild) fTestBuild = [] { return foundation::IsTestVersion(); };
}

// The casts rely on the job type matching the job's class. False comes only from Refresh and means
// the packet was outdated and not run; failures of the library are reported in the job, with true
// returned.
bool TZynJobRunner::RunJob(TZynThread& Thread, TZarelJob& Job) {
  switch (Job.JobType()) {
    case mjtConnect: Connect(Thread, static_cast<TZarelConnectJob&>(Job)); break;
    case mjtDisconnect: Disconnect(Thread, Job); break;
    case mjtSelectBoards: SelectBoards(Thread, Job); break;
    case mjtLoadTable: LoadTable(Thread, static_cast<TZarelLoadTableJob&>(Job)); break;
    case mjtRefresh: return Refresh(Thread, static_cast<TZarelRefreshJob&>(Job));
    case mjtExecute: Execute(Thread, static_cast<TZarelExecuteJob&>(Job)); break;
    case mjtCloseTable: CloseTable(Thread, static_cast<TZarelCloseTableJob&>(Job)); break;
    case mjtExtData: ExtData(Thread, static_cast<TZarelExtDataJob&>(Job)); break;
    case mjtCertInfo: CertInfo(Thread, static_cast<TZarelCertInfoJob&>(Job)); break;
    case mjtGoOffline: GoOffline(Thread, Job); break;
    case mjtDelayedLoadTable:
    case mjtClearJobQueue:
      // The worker runs these itself.
      break;
  }
  return true;
}

// Does nothing while the bridge says the code leaves the connection standing. Otherwise the
// session is wound up in a fixed order: CloseSession goes before Disconnect because it needs an
// open handle to close tables and take the snapshot.
void TZynJobRunner::CheckConnection(TZynThread& Thread, TZynResult Code, TZarelJob& Job) {
  TIvraBridge& bridge = Thread.IvraBridge();
  if (bridge.ConnectionStatus(Code)) return;
  CloseSession(Thread, true);
  QString text;
  bridge.Disconnect(text);
  Thread.ChangeState(marketdata::mcsDisconnected, &Job);
  Thread.ClearJobQueue(true);
}

void TZynJobRunner::CloseSession(TZynThread& Thread, bool Lost) {
  TIvraBridge& bridge = Thread.IvraBridge();
  // Emptied first, so that leaving early on the next line cannot keep a snapshot from an older
  // session.
  Thread.SetLastSnapshot(QByteArray());
  if (bridge.Handle() < 0 || !bridge.Loaded()) return;
  // A lost secondary system keeps its tables: its session may come back.
  if (Thread.SystemIndex() == 0 || !Lost) {
    // Done before GetSnapshot, so the snapshot is taken with these tables already closed.
    for (const int32_t handle : Thread.CloseOnExitTables()) bridge.CloseTable(handle);
    Thread.CloseOnExitTables().clear();
  }
  QByteArray snapshot;
  bridge.GetSnapshot(snapshot);
  Thread.SetLastSnapshot(snapshot);
}

// Undoes a logon that succeeded but cannot be used. The caller sets the error in the job
// beforehand. Unlike CheckConnection, this takes no snapshot and leaves the job queue alone.
void TZynJobRunner::DisconnectAfterFail(TZynThread& Thread, TZarelJob& Job) {
  Thread.ChangeState(marketdata::mcsDisconnecting, &Job);
  QString text;
  Thread.IvraBridge().Disconnect(text);
  Thread.ChangeState(marketdata::mcsDisconnected, &Job);
}

void TZynJobRunner::Connect(TZynThread& Thread, TZarelConnectJob& Job) {
  TIvraBridge& bridge = Thread.IvraBridge();
  Thread.SetConnection(Job.SystemIndex(), Job.IsMaster());
  Thread.ClearCompleteWait();
  Thread.ChangeState(marketdata::mcsConnecting, &Job);

  // Only the master connection of system 0 sets the server flags, is checked for a test build and
  // fetches the update list.
  const bool principal = Thread.SystemIndex() == 0 && Thread.IsMaster();
  TZynResult result;
  QString text;
  const TZynExecTransResult* reply = nullptr;
  if (bridge.Handle() >= 0) {
    result = kZynAlreadyConnected;
  } else {
    QStringList params = Job.ConnectParams();
    const int unsafe = UnsafeParam(params);
    if (unsafe >= 0) {
      // Only the name is shown: the value may be a password.
      QString name = params[unsafe].left(std::max<qsizetype>(0, params[unsafe].indexOf(u'=')));
      for (QChar& c : name)
        if (c.unicode() < u' ') c = u' ';
      Job.Failed(kZynUnexpectedError, QStringLiteral("Invalid connection parameter"),
                 rtl::Format("The value of connection parameter \"%s\" holds a line break or a zero character",
                             name.trimmed()),
                 QStringLiteral("ZynConnect"));
      Thread.ChangeState(marketdata::mcsDisconnected, &Job);
      return;
    }
    // When boards can be selected by a call of their own, they are left out of the logon
    // parameters.
    if (bridge.HasAddOn(msaSelectBoards)) {
      const int boards = FindParam(params, QStringLiteral("Boards"));
      if (boards >= 0) params.removeAt(boards);
    }
    if (bridge.OfflineMode()) {
      // Replaces an index line that is already there, so the text does not gain a second one.
      const QString line = QStringLiteral("SystemIndex=") + QString::number(Job.SystemIndex());
      const int at = FindParam(params, QStringLiteral("SystemIndex"));
      if (at >= 0)
        params[at] = line;
      else
        params.append(line);
    }
    // One parameter per line, which is why breaks inside a value were refused above.
    const QString paramText = params.join(QStringLiteral("\r\n"));
    Job.SetParamString(paramText);
    Thread.SetHeartbeatNeeded(false);
    result = bridge.Connect(paramText, text, reply);
  }
  // Results from 0 up are successes, so FormatError gets 0 for them rather than a positive number
  // it might take for a code.
  Job.SetResult(result >= 0, result, Thread.FormatError(result >= 0 ? 0 : result), text, QStringLiteral("ZynConnect"));
  // -1 means the value is unknown; it also remains when the reply has no readable EXP.
  Job.fPwdExpIn = -1;
  if (result < 0) {
    // A failed call may still leave a handle open, as when the session was connected already, so
    // the state follows the handle and not the result.
    Thread.ChangeState(bridge.Handle() >= 0 ? marketdata::mcsConnected : marketdata::mcsDisconnected, &Job);
    return;
  }

  Thread.NoteLogon();
  Job.fUserID = Job.ConnectParam(QStringLiteral("UserID"));
  Job.fDllVersion = bridge.GetVersion();

  // Only the first reply is read. Missing or unreadable numbers become 0 here, except EXP.
  if (reply && reply->ReplyCount > 0 && reply->Replies) {
    const TZarelExecuteReply logon(reply->Replies[0]);
    Job.fFirmID = TrimRightBlanks(logon.GetParam(QStringLiteral("FI")));
    const QString language = TrimRightBlanks(logon.GetParam(QStringLiteral("LN")));
    // Kept as the character code of the first letter, so "E" gives 69 and an empty text 0.
    Job.fLanguage = language.isEmpty() ? 0 : language[0].unicode();
    Job.fUserType = IntOr(logon.GetParam(QStringLiteral("UT")), 0);
    Job.fFirmType = IntOr(logon.GetParam(QStringLiteral("FT")), 0);
    Job.fUserRole = TrimRightBlanks(logon.GetParam(QStringLiteral("UR")));
    Job.fPwdExpIn = IntOr(logon.GetParam(QStringLiteral("EXP")), -1);
    Job.fMsgSetNo = IntOr(logon.GetParam(QStringLiteral("MS")), 0);
    Job.fIfaceID = logon.GetParam(QStringLiteral("IFC"));
  }

  // Without a firm in the reply, the logon text is searched for it, with E preset as the language.
  // If that fails too, the session is closed again, since Connect does not go on without a firm.
  if (Job.fFirmID.isEmpty()) {
    Job.fFirmID.clear();
    Job.fLanguage = u'E';
    if (!FirmIdFromLogonText(Job.ErrorMsg(), Job.fFirmID, Job.fLanguage)) {
      const QString whole = rtl::Format(ZynConst(QStringLiteral("CantGetFirmId")), Job.ErrorMsg());
      // The first line of the text becomes the error class and the rest the message; the 2 skips
      // the line break. A text without a break serves as both.
      const qsizetype split = whole.indexOf(QStringLiteral("\r\n"));
      const QString errClass = split < 0 ? whole : whole.left(split);
      const QString errMsg = split < 0 ? whole : whole.mid(split + 2);
      Job.Failed(kZynNoFirmId, errClass, errMsg, QStringLiteral("GetFirmIdFromLogon"));
      DisconnectAfterFail(Thread, Job);
      return;
    }
  }

  // Failing to read the server information does not itself end the logon; session and system ID
  // then keep the values the thread already has.
  if (bridge.HasAddOn(msaGetServInfo)) {
    const TZynResult infoResult = bridge.GetServInfo(Job.fServerInfo);
    if (infoResult == 0) {
      const TServerInfoFields info = ReadServerInfo(Job.fServerInfo);
      if (info.Valid) {
        if (principal) {
          ServerIsTest().store(info.ConnectedToIvra > 1);
          ServerHasTestData().store(info.ConnectedToIvra > 1 || info.ConnectedToIvra < 0);
        }
        Thread.SetSessionId(info.SessionId);
        Thread.SetSystemId(info.SystemId);
      }
    }
    // The flag keeps its earlier value if no valid information was read, so a test build whose
    // flag is still false is turned away in that case too.
    if (principal && fTestBuild() && !ServerIsTest().load()) {
      Job.Failed(kZynTestToProduction, ZynConst(QStringLiteral("TestToWarError")),
                 ZynConst(QStringLiteral("TestToWarText")), QStringLiteral("ZynGetServInfo"));
      DisconnectAfterFail(Thread, Job);
      return;
    }
  }

  ReadChannelStatus(Thread, Job);

  // The interface named in the reply takes precedence over the connection parameter. It must be
  // set before FetchUpdateList, which asks for data by this ID.
  if (!Job.fIfaceID.isEmpty()) {
    Thread.SetInterfaceID(Job.fIfaceID);
  } else {
    Thread.SetInterfaceID(Job.ConnectParam(QStringLiteral("Interface")));
    Job.fIfaceID = Thread.InterfaceID();
  }

  // The kind of build must match the kind of server: a test build on a test server, or neither of
  // them test.
  if (principal && !Thread.TurnOffAutoUpdate() && fTestBuild() == ServerIsTest().load() &&
      bridge.HasAddOn(msaGetExtData) && bridge.HasAddOn(msaGetExtDataRange))
    FetchUpdateList(Thread);

  Thread.ChangeState(marketdata::mcsLoadingMetadata, &Job);
  TZynMsg* description = nullptr;
  const TZynResult structure = bridge.Structure(Job.fVersion, description);
  if (structure != 0) {
    Job.Failed(structure, Thread.FormatError(structure), DataBufferResultText(structure, description),
               QStringLiteral("ZynStructure"));
    DisconnectAfterFail(Thread, Job);
    return;
  }
  Job.SetZarelData(description);
  // Saved before the next line overwrites it, because the comparison below decides whether the
  // job's snapshot belongs to the current session.
  const int32_t oldSession = Job.fSessionID;
  Job.fSessionID = Thread.SessionId();

  // With session 5 before and 5 now, a non-empty snapshot is restored; with 5 before and 6 now it
  // is not. Offline mode tries it in either case, even with an empty snapshot.
  if ((oldSession == Job.fSessionID && !Job.Snapshot().isEmpty()) || bridge.OfflineMode()) {
    Thread.ChangeState(marketdata::mcsRestoringSeqNums, &Job);
    QString snapshotText;
    const TZynResult restore = bridge.SetSnapshot(Job.Snapshot(), snapshotText);
    if (restore == 0) {
      Job.fSnapshotRestored = srrSuccess;
    } else if (restore == -8 || restore == -17) {
      // The session goes on without the cached tables.
      Job.fSnapshotRestored = srrFailed;
    } else {
      Job.fSnapshotRestored = srrFailed;
      Job.Failed(restore, Thread.FormatError(restore), snapshotText, QStringLiteral("ZynSetSnapshot"));
      // The job ends as failed, so it gives up the structure it received above.
      Job.FreeZarelData();
      DisconnectAfterFail(Thread, Job);
      return;
    }
    Thread.ChangeState(marketdata::mcsConnected, &Job);
  } else {
    const auto address = reinterpret_cast<quintptr>(Job.Snapshot().isEmpty() ? nullptr : Job.Snapshot().constData());
    if (!Job.fReason.isEmpty()) Job.fReason += u'\n';
    // Records why nothing was restored: a zero address means there was no snapshot, otherwise the
    // two session IDs differ. The address is padded to two digits for each byte of a pointer, 16
    // on a 64-bit system.
    Job.fReason += QStringLiteral("Snapshot: 0x") +
                   QString::number(address, 16).toUpper().rightJustified(2 * sizeof(void*), u'0') +
                   rtl::Format(", session ID: %d -> %d", oldSession, Job.fSessionID);
    Thread.ChangeState(marketdata::mcsConnected, &Job);
  }
  // Handles from before stay listed only if the snapshot was restored. Otherwise a later
  // CloseSession would close numbers that belong to the old session.
  if (Job.fSnapshotRestored != srrSuccess) Thread.CloseOnExitTables().clear();
}

// Only informs and never stops the logon. The order of the tests sets the priority: a certificate
// both revoked and expired is reported as revoked.
void TZynJobRunner::ReadChannelStatus(TZynThread& Thread, TZarelConnectJob& Job) {
  TIvraBridge& bridge = Thread.IvraBridge();
  TZynConnStats stats{};
  if (bridge.ConnectionStats(stats) < 0) {
    Job.fChannelStatus = mchUnknown;
    return;
  }
  if ((stats.Properties & kZynConnSecure) == 0) {
    Job.fChannelStatus = mchNotSecure;
    return;
  }
  // Zeroed first, so a call that succeeds without filling it in leaves CertType at 0 and counts as
  // a certificate error.
  TZynConnCertificate server{};
  if (bridge.ConnectionCerts(nullptr, &server) != 0 || server.CertType == 0)
    Job.fChannelStatus = mchCertError;
  else if (server.CertRevoked != 0)
    Job.fChannelStatus = mchCertRevoked;
  else if (server.CertExpired != 0)
    Job.fChannelStatus = mchCertExpired;
  else
    Job.fChannelStatus = mchSecure;
}

// Optional work during Connect: a failed request or missing data is passed over without touching
// the job. A list that was read is handed over to the thread, which then owns it.
void TZynJobRunner::FetchUpdateList(TZynThread& Thread) {
  TZynMsg* msg = nullptr;
  if (Thread.IvraBridge().GetExtData(Thread.InterfaceID(), QStringLiteral("UPG64"), msg) != 0 || !msg) return;
  try {
    std::unique_ptr<rtl::XmlDocument> document =
        ReadUpdateList(QByteArray(reinterpret_cast<const char*>(msg->Data), qsizetype(msg->DataLen)));
    Thread.PostUpdateList(std::move(document));
  } catch (const std::exception&) {
    // A damaged update list only means no update is offered this time.
  }
}

void TZynJobRunner::Disconnect(TZynThread& Thread, TZarelJob& Job) {
  Thread.ChangeState(marketdata::mcsDisconnecting, &Job);
  // Not a lost session, so the listed tables are closed for secondary systems as well, while the
  // handle is still open.
  CloseSession(Thread, false);
  QString text;
  const TZynResult result = Thread.IvraBridge().Disconnect(text);
  Job.SetResult(result == 0, result, text, text, QStringLiteral("ZynDisconnect"));
  // Reached even if the library reported an error; that error remains visible in the job's result.
  Thread.ChangeState(marketdata::mcsDisconnected, &Job);
}

void TZynJobRunner::SelectBoards(TZynThread& Thread, TZarelJob& Job) {
  QString text;
  const TZynResult result = Thread.IvraBridge().SelectBoards(Job.ParamString(), text);
  // Noted whether or not the call succeeded, as in Execute.
  Thread.NoteTransaction();
  Job.SetResult(result == 0, result, Thread.FormatError(result), text, QStringLiteral("ZynSelectBoards"));
  if (result != 0) CheckConnection(Thread, result, Job);
}

// A result from 0 up is the handle of the opened table, a negative one an error code. The data,
// the handle's later closing and the wait for remaining data are arranged only after a success.
void TZynJobRunner::LoadTable(TZynThread& Thread, TZarelLoadTableJob& Job) {
  TIvraBridge& bridge = Thread.IvraBridge();
  const uint32_t before = QuvoRecv(bridge);
  TZynMsg* msg = nullptr;
  const TZynResult result = bridge.OpenTable(Job.MessageName(), Job.ParamString(), Job.fComplete, msg);
  uint32_t packetSize = 0;
  const uint32_t after = QuvoRecv(bridge, &packetSize);
  Job.SetQuvoPacketSize(packetSize);
  Job.SetQuvoDataSize(after - before);
  Job.SetResult(result >= 0, result, Thread.FormatError(result >= 0 ? 0 : result), DataBufferResultText(result, msg),
                OpenTableSource(Job));
  if (result < 0) {
    CheckConnection(Thread, result, Job);
    return;
  }
  Job.SetZarelData(msg);
  const marketdata::TZarelMessage* table = Job.ZarelMsg();
  if ((table && !table->Flags().Contains(marketdata::mmfUpdateable)) || Job.fInfoRequest) {
    // No updates will be wanted for this table, so its handle is released at once. The job held
    // that handle as its code, and -1 replaces it so that nobody uses a closed handle.
    bridge.CloseTable(result);
    Job.SetErrorCode(-1);
  } else if (Job.fCloseOnExit) {
    Thread.CloseOnExitTables().push_back(result);
  }
  if (!Job.AllDataGot()) {
    // Takes the next number, for example 8 when the counter was 7. Refresh jobs made while it was
    // 7 are outdated from then on.
    Job.fJobUID = Thread.LastOpenTableJob().fetch_add(1) + 1;
    if (table && !Job.fComplete && table->Flags().Contains(marketdata::mmfUpdateable) &&
        table->Flags().Contains(marketdata::mmfCompleteWait))
      Thread.AppendCompleteWait(result, Job.fTableID);
  }
}

// An outdated packet is refused before any library call: one made at number 7 returns false once
// the counter is 8.
bool TZynJobRunner::Refresh(TZynThread& Thread, TZarelRefreshJob& Job) {
  // Unsigned: a table opened since the packet was made outdates it.
  if (Job.LastOpenTableJob() < Thread.LastOpenTableJob().load()) return false;
  TIvraBridge& bridge = Thread.IvraBridge();
  int added = 0;
  const TZynResult addResult = bridge.AddTables(Job.Packet(), added);
  // kZynNoFirmId is let through here, and the refresh still runs if at least one table was added.
  // With none added, the library is not asked and the job's result stays as it was.
  if (addResult != 0 && addResult != kZynNoFirmId) {
    Job.Failed(addResult, Thread.FormatError(addResult), QString(), QStringLiteral("ZynAddTable"));
    CheckConnection(Thread, addResult, Job);
  } else if (added > 0) {
    const uint32_t before = QuvoRecv(bridge);
    TZynMsg* msg = nullptr;
    const TZynResult result = bridge.Refresh(msg);
    uint32_t packetSize = 0;
    const uint32_t after = QuvoRecv(bridge, &packetSize);
    Job.SetQuvoPacketSize(packetSize);
    Job.SetQuvoDataSize(after - before);
    Job.SetResult(result == 0, result, Thread.FormatError(result), DataBufferResultText(result, msg),
                  QStringLiteral("ZynRefresh"));
    if (result == 0)
      Job.SetZarelData(msg);
    else
      CheckConnection(Thread, result, Job);
  }
  // Runs after failures and empty packets too; only an outdated packet skips it.
  Thread.FinishCompleteWait(Job);
  return true;
}

void TZynJobRunner::Execute(TZynThread& Thread, TZarelExecuteJob& Job) {
  QString text;
  const TZynResult result =
      Thread.IvraBridge().ExecTrans(Job.MessageName(), Job.ParamString(), Job.ZarelMsg(), text, Job.Replies());
  Thread.NoteTransaction();
  Job.SetResult(result == 0, result, Thread.FormatError(result), text,
                rtl::Format("ZynExecTrans(%s)", Job.MessageName()));
  // Asked after successful transactions as well, unlike in the other handlers, which do so only on
  // failure.
  CheckConnection(Thread, result, Job);
}

void TZynJobRunner::CloseTable(TZynThread& Thread, TZarelCloseTableJob& Job) {
  const TZynResult result = Thread.IvraBridge().CloseTable(Job.fTableHandle);
  Job.SetResult(result == 0, result, Thread.FormatError(result), QString(), QStringLiteral("ZynCloseTable"));
  if (result == 0)
    std::erase(Thread.CloseOnExitTables(), Job.fTableHandle);
  else
    CheckConnection(Thread, result, Job);
}

// Fetches one block and queues a new job for the rest, so other jobs can run in between. With full
// blocks, 25000 bytes take three jobs, with 25000, 14760 and 4520 bytes still to come at offsets
// 0, 10240 and 20480.
void TZynJobRunner::ExtData(TZynThread& Thread, TZarelExtDataJob& Job) {
  TZynMsg* msg = nullptr;
  const TZynResult result = Thread.IvraBridge().GetExtDataRange(Job.fDataSetID, Job.fFileID, Job.fOffset,
                                                                std::min(Job.fSize, kExtDataBlock), msg);
  Job.SetResult(result == 0, result, Thread.FormatError(result), DataBufferResultText(result, msg),
                QStringLiteral("ZynGetExtData"));
  if (result != 0) {
    CheckConnection(Thread, result, Job);
    return;
  }
  Job.SetZarelData(msg);
  const uint32_t length = msg ? msg->DataLen : 0;
  // fSize counts the bytes still wanted, this block included, so reaching it ends the chain.
  if (length >= Job.fSize) return;
  if (length == 0) {
    // Asking for the same range again would never end.
    Job.Failed(kZynUnexpectedError, QStringLiteral("Incomplete external data"),
               rtl::Format("The trading system sent no data for \"%s\" of \"%s\" at offset %u, %u bytes before its end",
                           Job.fFileID, Job.fDataSetID, Job.fOffset, Job.fSize),
               QStringLiteral("ZynGetExtData"));
    return;
  }
  // Moves on by what arrived, not by what was asked for, so a short block leaves no gap. The user
  // reference, callback and system index go along, so the next part reaches the same receiver.
  auto next = std::make_unique<TZarelExtDataJob>(Job.fDataSetID, Job.fFileID, Job.fOffset + length, Job.fSize - length);
  next->SetUserRef(Job.UserRef());
  next->SetOnDone(Job.OnDone());
  next->SetSystemIndex(Job.SystemIndex());
  Thread.AddJob(std::move(next));
}

void TZynJobRunner::CertInfo(TZynThread& Thread, TZarelCertInfoJob& Job) {
  const TZynResult result = Thread.IvraBridge().ConnectionCerts(Job.fMyCert, Job.fServerCert);
  Job.SetResult(result == 0, result, Thread.FormatError(result), QString(), QStringLiteral("ZynConnectionCerts"));
  if (result != 0) CheckConnection(Thread, result, Job);
}

// Only offline mode has an effect beyond silencing the job: CheckConnection is given
// kZynNoMoreData as if a call had returned it, and the session is wound up if the bridge takes
// that code as the end of the connection.
void TZynJobRunner::GoOffline(TZynThread& Thread, TZarelJob& Job) {
  Job.SetSilent(true);
  if (Thread.IvraBridge().OfflineMode()) CheckConnection(Thread, kZynNoMoreData, Job);
}

}  // namespace connection
