/*
 * Implements the job objects that carry a request's parameters to the worker and bring its outcome
 * back. The base class TZarelJob keeps the kind, state, error fields, data buffer and done
 * handler; the derived constructors fill in what their own kind needs. A job starts cancellable or
 * not, and Cancel and TakeForRun then settle under one lock whether it is withdrawn or run.
 * SetResult and SetZarelData record the outcome, which the description and error methods turn into
 * text. TryAgain puts a job back into its new state.
 */
#include "connection/library/jobs.h"

#include <QObject>

#include "connection/library/library_consts.h"
#include "marketdata/description/message.h"
#include "rtl/ascii.h"
#include "rtl/code_page.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "table/params.h"

namespace connection {

namespace {

// Indexed by the numeric value of TZarelJobType, so the entries must stay in the order of that
// enumeration.
const char* const kJobTypeNames[] = {"mjtConnect",    "mjtDisconnect",       "mjtSelectBoards", "mjtLoadTable",
                                     "mjtRefresh",    "mjtExecute",          "mjtCloseTable",   "mjtDelayedLoadTable",
                                     "mjtExtData",    "mjtClearJobQueue",    "mjtCertInfo",     "mjtGoOffline"};

// The catalogue key of a kind's human-friendly name; none for the others.
const char* JobTypeKey(TZarelJobType JobType) {
  switch (JobType) {
    case mjtConnect: return "JobConnect";
    case mjtDisconnect: return "JobDisconnect";
    case mjtSelectBoards: return "JobSelectBoards";
    case mjtLoadTable: return "JobLoadTable";
    case mjtRefresh: return "JobRefresh";
    case mjtExecute: return "JobExecute";
    case mjtCloseTable: return "JobCloseTable";
    case mjtExtData: return "JobExtData";
    case mjtCertInfo: return "JobCertInfo";
    // mjtDelayedLoadTable and mjtClearJobQueue end up here; GetDescription(true) turns the null
    // into an empty string.
    default: return nullptr;
  }
}

QString FromAnsi(const char* Text) { return Text ? rtl::AnsiToUnicode(Text, qsizetype(std::strlen(Text))) : QString(); }

// Gives the job a parameter object of its own, so it does not hold the caller's pointer. Null
// stays null, which keeps "no parameters" distinct from an empty set.
std::unique_ptr<table::TVyxParams> CopyParams(const table::TVyxParams* Params) {
  if (!Params) return nullptr;
  auto copy = std::make_unique<table::TVyxParams>();
  copy->Assign(Params);
  return copy;
}

}  // namespace

QString JobTypeName(TZarelJobType JobType) {
  // The cast to size_t turns a negative kind into a huge number, so this one comparison rejects
  // values on both sides of the table.
  return size_t(JobType) < std::size(kJobTypeNames) ? QString::fromLatin1(kJobTypeNames[JobType]) : QString();
}

TZarelJob::TZarelJob(TZarelJobType aJobType, bool aCanCancel) : fJobType(aJobType), fCanCancel(aCanCancel) {}

// The watch has no receiver object, so without this the connection would stay on the owner until
// the owner itself is destroyed.
TZarelJob::~TZarelJob() { QObject::disconnect(fOwnerWatch); }

// Returns a view into fZarelData, not a copy: the pointer is good only while the job lives and the
// buffer is unchanged.
const TZynMsg* TZarelJob::ZarelData() const {
  return fZarelData.isEmpty() ? nullptr : reinterpret_cast<const TZynMsg*>(fZarelData.constData());
}

void TZarelJob::SetZarelData(const TZynMsg* Data) {
  // Data may be stored once per job; a second call while the buffer is filled raises instead of
  // replacing bytes that a ZarelData pointer may still refer to.
  if (!fZarelData.isEmpty()) rtl::RaiseAssertion("Core\\rkZynThread", 672, rtl::AssertText("fZarelData = nil"));
  if (!Data) return;
  // Copies DataLen plus 4 bytes, so a DataLen of 100 stores 104.
  fZarelData = QByteArray(reinterpret_cast<const char*>(Data), qsizetype(Data->DataLen) + 4);
}

void TZarelJob::SetOnDone(const TZarelJobDoneEvent& Handler, QObject* Owner) {
  QObject::disconnect(fOwnerWatch);
  fOwnerWatch = {};
  fOnDone = Handler;
  // A fresh flag: a late notice from the previous owner cannot touch this one.
  fOnDoneDead = std::make_shared<std::atomic<bool>>(false);
  if (Owner) {
    std::shared_ptr<std::atomic<bool>> dead = fOnDoneDead;
    // The lambda captures the shared flag rather than the job, so a notice that arrives while the
    // job is going away still writes to live memory.
    fOwnerWatch = QObject::connect(Owner, &QObject::destroyed, [dead] { dead->store(true); });
  }
}

QString TZarelJob::GetDescription(bool HumanFriendly) const {
  if (!HumanFriendly) return JobTypeName(fJobType);
  const char* key = JobTypeKey(fJobType);
  return key ? ZynConst(QString::fromLatin1(key)) : QString();
}

QString TZarelJob::JobDetails(bool HumanFriendly) const {
  const QString description = GetDescription(HumanFriendly);
  return HumanFriendly ? rtl::Format("%s...", description) : description;
}

QString TZarelJob::ErrorDetails() const {
  return rtl::Format(ZynConst(QStringLiteral("ZarelJobInfo")), JobTypeName(fJobType), fErrorClass, fErrorCode,
                     fErrorMsg, fErrorSource);
}

// Reads the number between the first "(" and the first ")" of the message: "(123) Rejected" has
// them at 0 and 4, so length 3 and result 123. Zero stands for no code: a bracket missing, a
// closing bracket ahead of the opening one, more than five characters between them, or text that
// is not a number.
int32_t TZarelJob::ErrorMsgCode() const {
  const qsizetype open = fErrorMsg.indexOf(u'(');
  const qsizetype close = fErrorMsg.indexOf(u')');
  if (open < 0 || close < 0) return 0;
  const qsizetype length = close - open - 1;
  if (length < 1 || length > 5) return 0;
  bool ok = false;
  const int value = fErrorMsg.mid(open + 1, length).toInt(&ok);
  return ok ? value : 0;
}

// Tells whether the last answer was short enough to be the final one. With a packet size of 65536
// the limit is 61440: 61439 bytes are complete, 61440 mean more may follow. Without a packet size
// the message length decides, and 15000 or more means more may follow.
bool TZarelJob::AllDataGot() const {
  // Unsigned on purpose: a packet size below 4096 wraps and counts as complete.
  if (fQuvoPacketSize != 0) return fQuvoDataSize < uint32_t(fQuvoPacketSize - 4096u);
  const TZynMsg* data = ZarelData();
  return !(data && data->DataLen > 14999);
}

// The check and the state change share the lock with TakeForRun, so a job is either cancelled or
// taken, not both. Throws when the job may not be cancelled, is no longer new or is already taken.
void TZarelJob::Cancel(const QString& ErrClass, const QString& ErrMsg, bool aSilent) {
  std::lock_guard lock(fTakeLock);
  if (!fCanCancel || fJobState != mjsNew || fTaken) throw rtl::Exception(QStringLiteral("Can't cancel job"));
  Failed(kZynJobCancelled, ErrClass, ErrMsg, QStringLiteral("TZarelJob.Cancel"));
  // Written after Failed so that mjsCancelled is the state that stands, which TakeForRun looks
  // for.
  fJobState = mjsCancelled;
  fSilent = aSilent;
}

// Marks the job taken, which shuts out a later Cancel. On false the job was cancelled first and
// must not be run.
bool TZarelJob::TakeForRun() {
  std::lock_guard lock(fTakeLock);
  fTaken = true;
  return fJobState != mjsCancelled;
}

// Clears the taken mark along with the state, since Cancel checks both. The error fields of the
// previous attempt stay until the next result overwrites them.
void TZarelJob::TryAgain() {
  std::lock_guard lock(fTakeLock);
  fTaken = false;
  fJobState = mjsNew;
}

void TZarelJob::SetResult(bool aSuccess, TZynResult ErrCode, const QString& ErrClass, const QString& ErrMsg,
                          const QString& ErrSource) {
  fSuccess = aSuccess;
  fErrorCode = ErrCode;
  fErrorClass = ErrClass;
  // An empty message falls back to the class name, so a failure with a class still has text to
  // show.
  fErrorMsg = ErrMsg.isEmpty() ? ErrClass : ErrMsg;
  // An empty source keeps the one recorded earlier.
  if (!ErrSource.isEmpty()) fErrorSource = ErrSource;
}

QString TrimErrorPrefix(const QString& ErrMsg) {
  static const QString kPrefixes[] = {QStringLiteral("ERROR:"), QString::fromUtf8("ОШИБКА:")};
  QString text = rtl::TrimControls(ErrMsg);
  // Repeats until a pass removes nothing, because prefixes can be stacked in either order. "ERROR:
  // ОШИБКА: ERROR: x" loses two in the first pass and one in the second, leaving "x".
  for (bool removed = true; removed;) {
    removed = false;
    for (const QString& prefix : kPrefixes) {
      // Case-insensitive in both alphabets.
      if (text.startsWith(prefix, Qt::CaseInsensitive)) {
        text = rtl::TrimControls(text.mid(prefix.size()));
        removed = true;
      }
    }
  }
  return text;
}

// Converts the reply's texts into strings of its own. Null texts become empty, and a null Params
// array is skipped whatever ParamCount says.
TZarelExecuteReply::TZarelExecuteReply(const TZynTransReply& Reply)
    : fErrCode(Reply.ErrCode), fMsgCode(Reply.MsgCode), fMsgText(FromAnsi(Reply.MsgText)) {
  if (!Reply.Params) return;
  for (int32_t i = 0; i < Reply.ParamCount; ++i) {
    const TZynTransParam& p = Reply.Params[i];
    fParams.append(rtl::Format("%s=%s", rtl::TrimControls(FromAnsi(p.Name)), rtl::TrimControls(FromAnsi(p.Value))));
  }
}

// Returns the value of the first line whose name matches exactly, case included. Only the first
// "=" after the name separates, so "Price=10=5" gives "10=5" for "Price". A missing name and an
// empty value both come back empty.
QString TZarelExecuteReply::GetParam(const QString& aName) const {
  for (const QString& line : fParams)
    if (line.size() > aName.size() && line.startsWith(aName, Qt::CaseSensitive) && line.at(aName.size()) == u'=')
      return line.mid(aName.size() + 1);
  return QString();
}

TZarelConnectJob::TZarelConnectJob(const QStringList& aParams, int32_t aSessionID, const QByteArray& aSnapshot,
                                   foundation::TZynSrlDllType aDllKind, int32_t aSystemIndex, bool aIsMaster)
    : TZarelJob(mjtConnect, true),
      fSessionID(aSessionID),
      fConnectParams(aParams),
      fIsMaster(aIsMaster),
      fSnapshot(aSnapshot),
      fDllKind(aDllKind) {
  SetSystemIndex(aSystemIndex);
}

QString TZarelConnectJob::ConnectParam(const QString& Name) const {
  for (const QString& line : fConnectParams) {
    const qsizetype eq = line.indexOf(u'=');
    // Unlike GetParam, names match here without regard to ASCII case. A line with no "=" has eq at
    // -1 and cannot match.
    if (eq == Name.size() && rtl::SameAsciiText(QStringView(line).left(eq), Name)) return line.mid(eq + 1);
  }
  return QString();
}

TZarelParamedJob::TZarelParamedJob(TZarelJobType aJobType, marketdata::TZarelMessage* aMsg,
                                   const table::TVyxParams* aParams)
    : TZarelJob(aJobType, true), fZarelMsg(aMsg), fParams(CopyParams(aParams)) {
  if (aMsg) {
    // Name and system index are taken now, so fMessageName can label the job where there is no
    // message object.
    fMessageName = aMsg->IfaceName();
    SetSystemIndex(aMsg->SystemIndex());
  }
}

TZarelParamedJob::~TZarelParamedJob() = default;

QString TZarelParamedJob::GetDescription(bool HumanFriendly) const {
  if (HumanFriendly) {
    const QString caption = fZarelMsg ? fZarelMsg->Caption() : fMessageName;
    return rtl::Format("%s \"%s\"", TZarelJob::GetDescription(true), caption);
  }
  return rtl::Format("%s(%s)", JobTypeName(fJobType), fMessageName);
}

TZarelLoadTableJob::TZarelLoadTableJob(marketdata::TZarelMessage* aTable, const table::TVyxParams* aParams,
                                       bool aComplete, marketdata::TTableLoadType aLoadType)
    : TZarelParamedJob(mjtLoadTable, aTable, aParams), fComplete(aComplete), fLoadType(aLoadType) {
  // The base constructor accepts a null message, but the lines below dereference the table.
  VYX_ASSERT(aTable != nullptr);
  fCloseOnExit = aTable->IsHbTable() && aTable->Storable() == marketdata::sttNone;
  fInfoRequest = aLoadType == marketdata::tltInfoRequest;
  SetParamString(aTable->CheckInputParams(aTable->ConstructParamString(aParams, aLoadType == marketdata::tltInfoRequest), false));
  // Overrides the caller's aComplete: a table without the updateable flag is always loaded as
  // complete.
  if (!aTable->Flags().Contains(marketdata::mmfUpdateable)) fComplete = true;
}

// Changes the kind of the same object, so its parameters and handler are kept.
void TZarelLoadTableJob::DelayLoad(bool aWaitForExternalLookup) {
  fJobType = mjtDelayedLoadTable;
  fWaitForExternalLookup = aWaitForExternalLookup;
}

TZarelExecuteJob::TZarelExecuteJob(marketdata::TZarelMessage* aTransaction, const QString& aTransParams,
                                   TTransLogRef aTransLogRecord, const table::TVyxParams* aParams,
                                   TZarelJobFlags aFlags)
    : TZarelParamedJob(mjtExecute, aTransaction, aParams), fFlags(aFlags), fTransLogRow(aTransLogRecord) {
  SetParamString(aTransParams);
  SetSilent(aFlags.Contains(mjfSilent));
}

// Builds the job from a bare name, with no message object, parameters or parameter string.
TZarelExecuteJob::TZarelExecuteJob(const QString& aName, TZarelJobFlags aFlags)
    : TZarelParamedJob(mjtExecute, nullptr, nullptr), fFlags(aFlags) {
  fMessageName = aName;
  SetSilent(aFlags.Contains(mjfSilent));
}

// Goes through the by-name constructor, then adds parameters and system index, so the job holds
// neither the message nor a log row. No error is set here; the caller records it.
std::unique_ptr<TZarelExecuteJob> TZarelExecuteJob::CreateFailed(marketdata::TZarelMessage* aTransaction,
                                                                 const table::TVyxParams* aParams,
                                                                 TZarelJobFlags aFlags) {
  std::unique_ptr<TZarelExecuteJob> job(
      new TZarelExecuteJob(aTransaction ? aTransaction->IfaceName() : QString(), aFlags));
  job->fParams = CopyParams(aParams);
  if (aTransaction) job->SetSystemIndex(aTransaction->SystemIndex());
  return job;
}

// The reply stays owned by the job. An index out of range gives null.
TZarelExecuteReply* TZarelExecuteJob::GetReply(int aIndex) const {
  if (aIndex < 0 || aIndex >= ReplyCount()) return nullptr;
  return (*fReplies)[size_t(aIndex)].get();
}

TZarelHeartbeatJob::TZarelHeartbeatJob()
    : TZarelExecuteJob(QStringLiteral("USER_HEARTBEAT"), TZarelJobFlags{mjfNotWaitable, mjfSilent}) {}

TZarelCloseTableJob::TZarelCloseTableJob(int32_t aTableHandle, int64_t aTableRef, bool aPreservePosition)
    : TZarelJob(mjtCloseTable, true), fTableHandle(aTableHandle), fPreservePosition(aPreservePosition) {
  SetUserRef(aTableRef);
}

TZarelSelectBoardsJob::TZarelSelectBoardsJob(const QString& aBoardList) : TZarelJob(mjtSelectBoards, true) {
  SetParamString(aBoardList);
}

TZarelExtDataJob::TZarelExtDataJob(const QString& aDataSetId, const QString& aFileId, uint32_t aOffset, uint32_t aSize)
    : TZarelJob(mjtExtData, true), fDataSetID(aDataSetId), fFileID(aFileId), fOffset(aOffset), fSize(aSize) {}

TZarelCertInfoJob::TZarelCertInfoJob(TZynConnCertificate* aMyCert, TZynConnCertificate* aServerCert)
    : TZarelJob(mjtCertInfo, true), fMyCert(aMyCert), fServerCert(aServerCert) {}

TZarelRefreshJob::TZarelRefreshJob(int32_t aSystemIndex, uint32_t LastOpenTableJob, int aTableCountHint)
    : TZarelJob(mjtRefresh, true), fLastOpenTableJob(LastOpenTableJob) {
  SetSystemIndex(aSystemIndex);
  // The hint only reserves room. The test matters because a negative count cast to size_t would
  // ask for an enormous reservation.
  if (aTableCountHint > 0) fPacket.reserve(size_t(aTableCountHint));
}

}  // namespace connection
