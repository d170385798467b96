/*
 * Carries the calls of one connection into the client library and turns its buffers, texts and
 * codes into Qt types. LoadZynApi comes first, Connect stores the handle that later calls pass,
 * and Disconnect saves the statistics, closes the connection and unloads the library. Where an
 * optional entry point is tested with HasAddOn and absent, an older call or a fixed answer takes
 * its place. Library calls go through Timed, which sums their duration. The guard protects the
 * loaded library and the saved statistics against the user-interface thread.
 */
#include "connection/library/library_bridge.h"

#include <chrono>
#include <cstring>

#include "connection/library/library_consts.h"
#include "foundation/text/translator.h"
#include "marketdata/description/message.h"
#include "rtl/code_page.h"
#include "rtl/format.h"

namespace connection {

namespace {

QByteArray Ansi(const QString& Text) { return rtl::UnicodeToAnsi(Text); }

// A text of the library, read up to its terminator.
QString AnsiText(const char* Text) { return Text ? rtl::AnsiToUnicode(Text, qsizetype(std::strlen(Text))) : QString(); }

// A caller's fixed buffer, read up to its terminator and never past its end.
QString FromBuffer(const char* Buffer) {
  return rtl::AnsiToUnicode(Buffer, qsizetype(strnlen(Buffer, kZynErrorMsgSize)));
}

// Size is written after the memset, which would otherwise wipe it. The remaining fields stay zero,
// so an unsupported statistics call leaves empty figures.
void ClearStats(TZynConnStats& Stats) {
  std::memset(&Stats, 0, sizeof Stats);
  Stats.Size = int32_t(sizeof(TZynConnStats));
}

int64_t SystemMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

TIvraBridge::TIvraBridge(QString ProgramFolder, TMicroClock WallClock)
    : fProgramFolder(std::move(ProgramFolder)), fWallClock(WallClock ? std::move(WallClock) : TMicroClock([] { return SystemMicros(); })) {
  // The member initialiser leaves Size at zero; this fills it in, so the saved figures are well
  // formed even before the first disconnect.
  ClearStats(fDeathStats);
}

TIvraBridge::~TIvraBridge() { UnloadApi(); }

// A destructor adds the duration, so the time is counted after the return value is built and also
// when Call throws. The sum is atomic, and a running call shows up in it only once it ends.
template <class F>
auto TIvraBridge::Timed(F&& Call) -> decltype(Call()) {
  const int64_t start = fWallClock();
  struct AddTime {
    TIvraBridge* Self;
    int64_t Start;
    ~AddTime() { Self->fExecTime.fetch_add(Self->fWallClock() - Start); }
  } addTime{this, start};
  return Call();
}

bool TIvraBridge::LoadZynApi(TZarelJob* Job) {
  QString path;
  try {
    // Held through the whole swap, so ErrorText and ConnectionStatsText on the other thread see
    // the state before or after the change, not in between.
    std::lock_guard lock(fZynApiGuard);
    foundation::TZynSrlDllType kind = fDllKind;
    QString offlinePath;
    bool offlineChanged = false;
    // Only a connect job can ask for another kind or mode; for any other job kind stays equal to
    // fDllKind and a loaded library is kept.
    if (auto* connect = dynamic_cast<TZarelConnectJob*>(Job)) {
      kind = connect->DllKind();
      offlinePath = connect->ConnectParam(QStringLiteral("OfflinePath"));
      // A saved session is replayed by the offline library only, and a live
      // logon never goes to it: switching between the two reloads as a change of kind does.
      offlineChanged = offlinePath.isEmpty() == fOfflineMode;
    }
    // Example: with fOfflineMode false, a job that has an OfflinePath compares false == false, so
    // offlineChanged is true and the online library is dropped. The old library is closed before
    // the new one is opened, so a failed load leaves none loaded.
    if (fZynApi && (kind != fDllKind || offlineChanged)) fZynApi.reset();
    if (!fZynApi) {
      fOfflineMode = !offlinePath.isEmpty();
      path = fProgramFolder + (fOfflineMode           ? QStringLiteral("offline/libzynsrl.so")
                               : kind == foundation::dllBridge ? QStringLiteral("bridge/libzynsrl.so")
                                                               : QStringLiteral("libzynsrl.so"));
      fZynApi = std::make_unique<TZynApi>(path, fProgramFolder);
      // Reached only when the constructor did not throw, so a failed load keeps the previous kind.
      // fZynApi is then null, and the next job tries to load again.
      fDllKind = kind;
    }
    return true;
  } catch (const std::exception& e) {
    // The sentence with the path goes into the error class and the loader's own text into the
    // error message. The guard is already released here, since it belongs to the try block.
    Job->Failed(kZynNotSupported, rtl::Format(ZynConst(QStringLiteral("DllLoadError")), path),
                QString::fromUtf8(e.what()), QStringLiteral("LoadZynApi"));
    return false;
  }
}

void TIvraBridge::UnloadApi() {
  // The handle is cleared before waiting for the guard, so Handle() stops reporting an open
  // connection at once. Calling this with no library loaded does no harm.
  fHandle.store(-1);
  std::lock_guard lock(fZynApiGuard);
  fZynApi.reset();
}

bool TIvraBridge::HasAddOn(int Capability) const {
  // The range test keeps the number within the 32 bits of the set before the cast. Without a
  // library the answer is false, so callers that test a capability first need no null check of
  // their own.
  return fZynApi && Capability >= 0 && Capability <= 31 && fZynApi->GetZynSrlAddons().Contains(TZynSrlAddOn(Capability));
}

QString TIvraBridge::GetVersion() {
  if (!HasAddOn(msaGetVersion)) return QString();
  return AnsiText(Timed([&] { return fZynApi->ZynGetVersion()(); }));
}

QString TIvraBridge::ErrorText(TZynResult Code) {
  // The user-interface thread asks too (a job refused without a connection).
  std::lock_guard lock(fZynApiGuard);
  if (!fZynApi) return ZynConst(QStringLiteral("NotConnected"));
  // Either way the text is copied into a QString while the guard is held, so unloading cannot take
  // the characters away during the read.
  if (HasAddOn(msaErrorMsgEx)) {
    const QByteArray language = foundation::Translator().LocaleId();
    return AnsiText(Timed([&] { return fZynApi->ZynErrorMsgEx()(Code, language.constData()); }));
  }
  return AnsiText(Timed([&] { return fZynApi->ZynErrorMsg()(Code); }));
}

TZynResult TIvraBridge::Connect(const QString& Params, QString& ErrorMsg, const TZynExecTransResult*& Reply) {
  Reply = nullptr;
  // Kept in a local because constData() points into it and must stay valid for the whole call.
  const QByteArray params = Ansi(Params);
  TZynResult result;
  if (HasAddOn(msaConnectEx)) {
    // The library keeps the reply records; the caller reads them before the next call.
    static thread_local TZynExecTransResult reply;
    // The record outlives this function, so Reply can point to it, but the next Connect on the
    // same thread overwrites it here.
    reply = TZynExecTransResult{};
    result = Timed([&] { return fZynApi->ZynConnectEx()(params.constData(), &reply); });
    ErrorMsg.clear();
    if (reply.ReplyCount > 0 && reply.Replies) {
      Reply = &reply;
      ErrorMsg = AnsiText(reply.Replies[0].MsgText);
    }
  } else {
    char buffer[kZynErrorMsgSize] = {};
    result = Timed([&] { return fZynApi->ZynConnect()(params.constData(), buffer); });
    ErrorMsg = FromBuffer(buffer);
  }
  // A result of zero or more is the connection index itself, so 0 is a valid handle. A failed
  // connect leaves fHandle as it was.
  if (result >= 0) fHandle.store(result);
  return result;
}

TZynResult TIvraBridge::Disconnect(QString& ErrorMsg) {
  if (!fZynApi) {
    fHandle.store(-1);
    ErrorMsg = ErrorText(kZynNotConnected);
    return kZynNotConnected;
  }
  TZynConnStats death;
  // The figures are read while the connection is still open, since the library does not keep them
  // for a closed one.
  ConnectionStats(death);
  {
    // ConnectionStatsText copies fDeathStats on the user-interface thread, so the write needs the
    // guard.
    std::lock_guard lock(fZynApiGuard);
    fDeathStats = death;
  }
  const TZynResult result = Timed([&] { return fZynApi->ZynDisconnect()(fHandle.load()); });
  // The text is fetched before unloading, because afterwards ErrorText could answer only
  // "NotConnected". Unloading follows whatever the result, so even a refused disconnect ends with
  // the handle at -1.
  ErrorMsg = ErrorText(result);
  UnloadApi();
  return result;
}

TZynResult TIvraBridge::StatsCall(TZynConnStats& Stats) {
  ClearStats(Stats);
  if (!HasAddOn(msaConnStats)) return kZynNotSupported;
  return Timed([&] { return fZynApi->ZynConnectionStats()(fHandle.load(), &Stats); });
}

TZynResult TIvraBridge::ConnectionStats(TZynConnStats& Stats) { return StatsCall(Stats); }

TZynResult TIvraBridge::ConnectionStatsText(TZynConnStats& Stats, QString& Text) {
  // ErrorText locks the same guard again further down, which works only because the mutex is
  // recursive.
  std::lock_guard lock(fZynApiGuard);
  if (!fZynApi) {
    ClearStats(Stats);
    Text = ZynConst(QStringLiteral("NotConnected"));
    return kZynNotConnected;
  }
  TZynResult result = StatsCall(Stats);
  // The library forgot a closed connection: its last figures stand in.
  if (result == -4) Stats = fDeathStats;
  // For -4 only the figures were replaced: the caller still gets -4 and its text, together with
  // the saved statistics.
  Text = ErrorText(result);
  return result;
}

TZynResult TIvraBridge::GetServInfo(QByteArray& ServInfo) {
  void* data = nullptr;
  int32_t length = 0;
  const TZynResult result = Timed([&] { return fZynApi->ZynGetServInfo()(fHandle.load(), &data, &length); });
  ServInfo.clear();
  // The bytes are copied, so the result does not depend on the library's memory; any non-zero
  // result leaves ServInfo empty.
  if (result == 0 && length > 0 && data) ServInfo = QByteArray(static_cast<const char*>(data), length);
  return result;
}

TZynResult TIvraBridge::GetExtData(const QString& DataSetName, const QString& ExtFileName, TZynMsg*& Msg) {
  Msg = nullptr;
  const QByteArray set = Ansi(DataSetName), file = Ansi(ExtFileName);
  return Timed([&] { return fZynApi->ZynGetExtData()(fHandle.load(), set.constData(), file.constData(), &Msg); });
}

TZynResult TIvraBridge::GetExtDataRange(const QString& DataSetName, const QString& ExtFileName, uint32_t DataOffset,
                                        uint32_t DataSize, TZynMsg*& Msg) {
  // Cleared before the capability test, so that a caller answered -34 does not keep an old
  // pointer.
  Msg = nullptr;
  if (!HasAddOn(msaGetExtDataRange)) return kZynNotSupported;
  const QByteArray set = Ansi(DataSetName), file = Ansi(ExtFileName);
  return Timed([&] {
    return fZynApi->ZynGetExtDataRange()(fHandle.load(), set.constData(), file.constData(), DataOffset, DataSize, &Msg);
  });
}

TZynResult TIvraBridge::Structure(int32_t& Version, TZynMsg*& Msg) {
  Msg = nullptr;
  if (HasAddOn(msaStructureEx)) {
    const TZynResult result = Timed([&] { return fZynApi->ZynStructureEx()(fHandle.load(), 3, &Msg); });
    // Only -34 leads to the older call and Version 1. Any other result, errors included, is
    // returned as it is with Version 3.
    if (result != kZynNotSupported) {
      Version = 3;
      return result;
    }
    Msg = nullptr;
  }
  Version = 1;
  return Timed([&] { return fZynApi->ZynStructure()(fHandle.load(), &Msg); });
}

TZynResult TIvraBridge::GetSnapshot(QByteArray& Snapshot) {
  void* data = nullptr;
  int32_t length = 0;
  const TZynResult result = Timed([&] { return fZynApi->ZynGetSnapshot()(fHandle.load(), &data, &length); });
  Snapshot.clear();
  if (result == 0 && data && length > 0) Snapshot = QByteArray(static_cast<const char*>(data), length);
  return result;
}

TZynResult TIvraBridge::SetSnapshot(const QByteArray& Snapshot, QString& ErrorMsg) {
  char buffer[kZynErrorMsgSize] = {};
  const TZynResult result = Timed(
      [&] { return fZynApi->ZynSetSnapshot()(fHandle.load(), Snapshot.constData(), int32_t(Snapshot.size()), buffer); });
  ErrorMsg = FromBuffer(buffer);
  return result;
}

bool TIvraBridge::ConnectionStatus(TZynResult LastCode) {
  // The library's own answer counts when it offers one, 0 meaning alive. Otherwise the last code
  // decides: with an open handle -8 and -18 still count as alive, while -5 does not.
  if (HasAddOn(msaConnStatus)) return Timed([&] { return fZynApi->ZynConnectionStatus()(fHandle.load()); }) == 0;
  return fHandle.load() >= 0 && (LastCode >= 0 || LastCode == -8 || LastCode == -18);
}

TZynResult TIvraBridge::ConnectionCerts(TZynConnCertificate* MyCert, TZynConnCertificate* ServerCert) {
  if (!HasAddOn(msaConnCerts)) return kZynNotSupported;
  return Timed([&] { return fZynApi->ZynConnectionCerts()(fHandle.load(), MyCert, ServerCert); });
}

TZynResult TIvraBridge::SelectBoards(const QString& BoardList, QString& ResultMsg) {
  ResultMsg.clear();
  // A library without board selection counts as success with an empty message, unlike the other
  // optional calls here, which answer -34.
  if (!HasAddOn(msaSelectBoards)) return 0;
  const QByteArray list = Ansi(BoardList);
  char buffer[kZynErrorMsgSize] = {};
  const TZynResult result = Timed([&] { return fZynApi->ZynSelectBoards()(fHandle.load(), list.constData(), buffer); });
  ResultMsg = FromBuffer(buffer);
  return result;
}

TZynResult TIvraBridge::ExecTrans(const QString& TransName, const QString& Params,
                                  const marketdata::TZarelMessage* Transaction, QString& ResultMsg,
                                  std::unique_ptr<TZarelExecuteReplies>& Replies) {
  const QByteArray name = Ansi(TransName), params = Ansi(Params);
  // A null Transaction or a single-reply one takes the plain call below, which gives one text and
  // leaves Replies untouched.
  if (Transaction && Transaction->TransactionType() != marketdata::mtrSingleReply && HasAddOn(msaExecTransEx)) {
    TZynExecTransResult reply{};
    const TZynResult result =
        Timed([&] { return fZynApi->ZynExecTransEx()(fHandle.load(), name.constData(), params.constData(), 0, &reply); });
    QStringList texts;
    if (reply.Replies) {
      // The list is made only when the library returned reply records, and an existing list is
      // added to, not replaced.
      if (!Replies) Replies = std::make_unique<TZarelExecuteReplies>();
      for (uint32_t i = 0; i < reply.ReplyCount; ++i) {
        texts.append(AnsiText(reply.Replies[i].MsgText));
        Replies->push_back(std::make_unique<TZarelExecuteReply>(reply.Replies[i]));
      }
    }
    // Two replies "A" and "B" give one message of two lines, in the order of the reply list.
    ResultMsg = texts.join(QStringLiteral("\r\n"));
    return result;
  }
  char buffer[kZynErrorMsgSize] = {};
  const TZynResult result =
      Timed([&] { return fZynApi->ZynExecTrans()(fHandle.load(), name.constData(), params.constData(), buffer); });
  ResultMsg = FromBuffer(buffer);
  return result;
}

TZynResult TIvraBridge::OpenTable(const QString& TableName, const QString& Params, bool Complete, TZynMsg*& Msg) {
  Msg = nullptr;
  const QByteArray name = Ansi(TableName), params = Ansi(Params);
  return Timed([&] {
    return fZynApi->ZynOpenTable()(fHandle.load(), name.constData(), params.constData(), Complete ? -1 : 0, &Msg);
  });
}

TZynResult TIvraBridge::AddTables(const std::vector<TRefreshInfo>& Tables, int& Added) {
  Added = 0;
  // Example: the answers 0, -13, 0 give Added 2 and the result -13, while 0, -5 stops at the
  // second table with Added 1 and the result -5. A result of -13 can therefore come with tables
  // that were added and still need the refresh.
  TZynResult skipped = 0;
  for (const TRefreshInfo& table : Tables) {
    const TZynResult result = Timed([&] { return fZynApi->ZynAddTable()(fHandle.load(), table.Handle, table.Ref); });
    // -13 passes over one table only: the rest of the refresh still goes.
    if (result == kZynNoFirmId) {
      skipped = result;
      continue;
    }
    if (result != 0) return result;
    ++Added;
  }
  return skipped;
}

TZynResult TIvraBridge::Refresh(TZynMsg*& Msg) {
  // Cleared first, so a call that fails without setting Msg leaves null and not the caller's old
  // pointer.
  Msg = nullptr;
  return Timed([&] { return fZynApi->ZynRefresh()(fHandle.load(), &Msg); });
}

TZynResult TIvraBridge::CloseTable(int32_t HTable) {
  return Timed([&] { return fZynApi->ZynCloseTable()(fHandle.load(), HTable); });
}

void TIvraBridge::ResetStats() {
  // The guard is needed because the user-interface thread may be copying these figures; until the
  // next disconnect a -4 then shows zeros.
  std::lock_guard lock(fZynApiGuard);
  ClearStats(fDeathStats);
}

}  // namespace connection
