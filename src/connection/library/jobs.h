// The jobs of a trading-system connection: what the user-interface side asks
// of the worker thread (connect, load a table, execute a transaction ...), the
// result the worker writes into the job, and the replies of a transaction.
// A job is made on the user-interface thread, owned by the worker's queue
// while it waits, by the worker while it runs and by the client once it comes
// back with message 2024 or 2031. Only the worker writes a job while it runs;
// Cancel refuses a job the worker has taken, so the two never meet.
#pragma once

#include <QByteArray>
#include <QMetaObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "foundation/settings/connection_profiles.h"
#include "marketdata/library/facade_calls.h"
#include "rtl/delegate.h"
#include "table/enum_set.h"
#include "table/table_fwd.h"
#include "zynsrl/zynsrl_api.h"

class QObject;

namespace marketdata {
class TZarelMessage;
}

namespace connection {

// Result codes of the system's own.
inline constexpr TZynResult kZynNotConnected = -5;
inline constexpr TZynResult kZynNoFirmId = -13;
inline constexpr TZynResult kZynAlreadyConnected = -14;
inline constexpr TZynResult kZynUnexpectedError = -16;
inline constexpr TZynResult kZynNoMoreData = -19;
inline constexpr TZynResult kZynTestToProduction = -21;
inline constexpr TZynResult kZynNotSupported = -34;
inline constexpr TZynResult kZynJobCancelled = -102;

enum TZarelJobType : uint8_t {
  mjtConnect,
  mjtDisconnect,
  mjtSelectBoards,
  mjtLoadTable,
  mjtRefresh,
  mjtExecute,
  mjtCloseTable,
  mjtDelayedLoadTable,
  mjtExtData,
  mjtClearJobQueue,
  mjtCertInfo,
  mjtGoOffline,
};

enum TZarelJobState : uint8_t { mjsNew, mjsExecuted, mjsCancelled };

enum TZarelJobFlag : uint8_t { mjfEmergentRefresh, mjfNotWaitable, mjfSilent, mjfDoNotLog };
using TZarelJobFlags = table::TEnumSet<TZarelJobFlag, uint8_t>;

enum TSnapshotRestoreResult : uint8_t { srrNone, srrSuccess, srrFailed };
enum TZarelChannelStatus : uint8_t { mchUnknown, mchCertError, mchCertRevoked, mchCertExpired, mchSecure, mchNotSecure };

// The identifier of a kind ("mjtLoadTable").
QString JobTypeName(TZarelJobType JobType);

// A table in a refresh: its handle and the caller's reference.
struct TRefreshInfo {
  int32_t Handle = 0;
  int32_t Ref = 0;
  friend bool operator==(const TRefreshInfo&, const TRefreshInfo&) = default;
};

class TZarelJob;
// The completion handler of a job, called by the client with itself and the job.
using TZarelJobDoneEvent = rtl::Delegate<void(QObject* Sender, TZarelJob* Job)>;

class TZarelJob {
public:
  TZarelJob(TZarelJobType aJobType, bool aCanCancel);
  virtual ~TZarelJob();
  TZarelJob(const TZarelJob&) = delete;
  TZarelJob& operator=(const TZarelJob&) = delete;

  TZarelJobType JobType() const { return fJobType; }
  TZarelJobState JobState() const { return fJobState; }
  void SetJobState(TZarelJobState Value) { fJobState = Value; }
  bool Success() const { return fSuccess; }
  bool CanCancel() const { return fCanCancel; }
  TZynResult ErrorCode() const { return fErrorCode; }
  void SetErrorCode(TZynResult Value) { fErrorCode = Value; }
  const QString& ErrorMsg() const { return fErrorMsg; }
  const QString& ErrorClass() const { return fErrorClass; }
  const QString& ErrorSource() const { return fErrorSource; }
  uint32_t QuvoPacketSize() const { return fQuvoPacketSize; }
  void SetQuvoPacketSize(uint32_t Value) { fQuvoPacketSize = Value; }
  uint32_t QuvoDataSize() const { return fQuvoDataSize; }
  void SetQuvoDataSize(uint32_t Value) { fQuvoDataSize = Value; }
  int64_t UserRef() const { return fUserRef; }
  void SetUserRef(int64_t Value) { fUserRef = Value; }
  int32_t SystemIndex() const { return fSystemIndex; }
  void SetSystemIndex(int32_t Value) { fSystemIndex = Value; }
  bool Silent() const { return fSilent; }
  void SetSilent(bool Value) { fSilent = Value; }
  int64_t QuvoExecTime() const { return fQuvoExecTime; }
  void SetQuvoExecTime(int64_t Value) { fQuvoExecTime = Value; }
  const QString& ParamString() const { return fParamString; }
  void SetParamString(const QString& Value) { fParamString = Value; }

  // The job's own copy of a library buffer (its length and data), or none.
  const TZynMsg* ZarelData() const;
  // Copies DataLen + 4 bytes of Data; the job must not hold a buffer yet.
  void SetZarelData(const TZynMsg* Data);
  void FreeZarelData() { fZarelData.clear(); }
  // Hands the buffer over (no copy); the job holds none afterwards.
  QByteArray TakeZarelData() { return std::exchange(fZarelData, QByteArray()); }

  const TZarelJobDoneEvent& OnDone() const { return fOnDone; }
  // Sets the handler. When Owner is given, the job learns of its destruction
  // (OnDoneDead) and stops listening to the previous owner.
  void SetOnDone(const TZarelJobDoneEvent& Handler, QObject* Owner = nullptr);
  bool OnDoneDead() const { return fOnDoneDead->load(); }

  virtual QString GetDescription(bool HumanFriendly) const;
  QString JobDetails(bool HumanFriendly) const;
  QString ErrorDetails() const;
  // The number between the first "(" and the first ")" of ErrorMsg (1 to 5 characters), else 0.
  int32_t ErrorMsgCode() const;
  // False when more data of the same table is on its way.
  bool AllDataGot() const;

  // Raises rtl::Exception "Can't cancel job" unless the job may be cancelled,
  // is new and has not been taken by the worker.
  void Cancel(const QString& ErrClass, const QString& ErrMsg, bool aSilent);
  bool Cancelled() const { return fJobState == mjsCancelled; }
  // Back to new, to be queued again.
  void TryAgain();

  void SetResult(bool aSuccess, TZynResult ErrCode, const QString& ErrClass, const QString& ErrMsg,
                 const QString& ErrSource);
  void Failed(TZynResult ErrCode, const QString& ErrClass, const QString& ErrMsg, const QString& ErrSource) {
    SetResult(false, ErrCode, ErrClass, ErrMsg, ErrSource);
  }

  // The worker takes the job to run it; false when it was cancelled first.
  bool TakeForRun();

protected:
  TZarelJobType fJobType;

private:
  TZarelJobState fJobState = mjsNew;
  bool fSuccess = false;
  bool fCanCancel;
  TZynResult fErrorCode = 0;
  QString fErrorMsg;
  QString fErrorClass;
  QString fErrorSource;
  QByteArray fZarelData;
  uint32_t fQuvoPacketSize = 0;
  uint32_t fQuvoDataSize = 0;
  int64_t fUserRef = 0;
  TZarelJobDoneEvent fOnDone;
  int32_t fSystemIndex = 0;
  bool fSilent = false;
  // Shared with the owner's destruction handler, which may outlive the job.
  std::shared_ptr<std::atomic<bool>> fOnDoneDead = std::make_shared<std::atomic<bool>>(false);
  QMetaObject::Connection fOwnerWatch;
  int64_t fQuvoExecTime = 0;
  QString fParamString;
  // Cancel and the worker's take exclude each other.
  std::mutex fTakeLock;
  bool fTaken = false;
};

// Removes blanks and a leading "ERROR:" or "ОШИБКА:" (any case), repeatedly.
QString TrimErrorPrefix(const QString& ErrMsg);

// One reply of a transaction sent with replies: its codes, its text and its
// parameters as lines "name=value".
class TZarelExecuteReply {
public:
  explicit TZarelExecuteReply(const TZynTransReply& Reply);

  TZynResult ErrCode() const { return fErrCode; }
  int32_t MsgCode() const { return fMsgCode; }
  const QString& MsgText() const { return fMsgText; }
  const QStringList& Params() const { return fParams; }
  // The value of the first line that starts with aName and "=" (case-sensitive), else empty.
  QString GetParam(const QString& aName) const;

private:
  TZynResult fErrCode;
  int32_t fMsgCode;
  QString fMsgText;
  QStringList fParams;
};
using TZarelExecuteReplies = std::vector<std::unique_ptr<TZarelExecuteReply>>;

class TZarelConnectJob : public TZarelJob {
public:
  TZarelConnectJob(const QStringList& aParams, int32_t aSessionID, const QByteArray& aSnapshot,
                   foundation::TZynSrlDllType aDllKind, int32_t aSystemIndex, bool aIsMaster);

  // The key=value lines handed to the library.
  QStringList& ConnectParams() { return fConnectParams; }
  const QStringList& ConnectParams() const { return fConnectParams; }
  // The value of a key=value line (key in any letter case), empty when absent.
  QString ConnectParam(const QString& Name) const;
  bool IsMaster() const { return fIsMaster; }
  foundation::TZynSrlDllType DllKind() const { return fDllKind; }
  const QByteArray& Snapshot() const { return fSnapshot; }

  int32_t fSessionID;
  QString fUserID, fFirmID;
  char16_t fLanguage = 0;
  int32_t fUserType = 0, fFirmType = 0;
  QString fUserRole;
  int32_t fPwdExpIn = -1;
  int32_t fMsgSetNo = 0;
  QString fIfaceID;
  int32_t fVersion = 0;
  QByteArray fServerInfo;
  QString fDllVersion;
  TSnapshotRestoreResult fSnapshotRestored = srrNone;
  QString fReason;
  TZarelChannelStatus fChannelStatus = mchUnknown;

private:
  QStringList fConnectParams;
  bool fIsMaster;
  QByteArray fSnapshot;
  foundation::TZynSrlDllType fDllKind;
};

// A job for one table or transaction of the interface description.
class TZarelParamedJob : public TZarelJob {
public:
  TZarelParamedJob(TZarelJobType aJobType, marketdata::TZarelMessage* aMsg, const table::TVyxParams* aParams);
  ~TZarelParamedJob() override;

  marketdata::TZarelMessage* ZarelMsg() const { return fZarelMsg; }
  const QString& MessageName() const { return fMessageName; }
  table::TVyxParams* Params() const { return fParams.get(); }
  QString GetDescription(bool HumanFriendly) const override;

protected:
  marketdata::TZarelMessage* fZarelMsg;
  QString fMessageName;
  std::unique_ptr<table::TVyxParams> fParams;
};

class TZarelLoadTableJob : public TZarelParamedJob {
public:
  TZarelLoadTableJob(marketdata::TZarelMessage* aTable, const table::TVyxParams* aParams, bool aComplete,
                     marketdata::TTableLoadType aLoadType);
  // Turns the job into a delayed load.
  void DelayLoad(bool aWaitForExternalLookup);
  // Back to an ordinary load, so that a failed delayed load is reported.
  void UndelayLoad() { fJobType = mjtLoadTable; }

  bool fComplete;
  marketdata::TTableLoadType fLoadType;
  bool fCloseOnExit = false;
  bool fInfoRequest = false;
  bool fHBAccessed = false;
  int64_t fViewId = 0;
  int32_t fTableID = 0;
  uint32_t fJobUID = 0;
  bool fWaitForExternalLookup = false;
};

// The transaction-log row of a transaction as the executor numbered it (0:
// none). A refresh may delete the row while the job runs, so the job never
// holds the row itself: the executor finds it again by the number.
using TTransLogRef = uint64_t;

class TZarelExecuteJob : public TZarelParamedJob {
public:
  TZarelExecuteJob(marketdata::TZarelMessage* aTransaction, const QString& aTransParams,
                   TTransLogRef aTransLogRecord, const table::TVyxParams* aParams, TZarelJobFlags aFlags);
  // A transaction refused before it is sent: no description and no parameter text.
  static std::unique_ptr<TZarelExecuteJob> CreateFailed(marketdata::TZarelMessage* aTransaction,
                                                        const table::TVyxParams* aParams, TZarelJobFlags aFlags);

  TZarelJobFlags Flags() const { return fFlags; }
  TTransLogRef TransLogRow() const { return fTransLogRow; }
  // The reply list; the bridge creates it on the first reply.
  std::unique_ptr<TZarelExecuteReplies>& Replies() { return fReplies; }
  int ReplyCount() const { return fReplies ? int(fReplies->size()) : 0; }
  bool HasReply() const { return ReplyCount() > 0; }
  TZarelExecuteReply* Reply() const { return GetReply(0); }
  TZarelExecuteReply* GetReply(int aIndex) const;

protected:
  // A transaction known by its name only.
  TZarelExecuteJob(const QString& aName, TZarelJobFlags aFlags);

private:
  TZarelJobFlags fFlags;
  TTransLogRef fTransLogRow = 0;
  std::unique_ptr<TZarelExecuteReplies> fReplies;
};

// The transaction "USER_HEARTBEAT" that keeps a quiet session alive.
class TZarelHeartbeatJob : public TZarelExecuteJob {
public:
  TZarelHeartbeatJob();
};

class TZarelCloseTableJob : public TZarelJob {
public:
  TZarelCloseTableJob(int32_t aTableHandle, int64_t aTableRef, bool aPreservePosition);
  int32_t fTableHandle;
  bool fPreservePosition;
};

class TZarelSelectBoardsJob : public TZarelJob {
public:
  explicit TZarelSelectBoardsJob(const QString& aBoardList);
};

class TZarelExtDataJob : public TZarelJob {
public:
  TZarelExtDataJob(const QString& aDataSetId, const QString& aFileId, uint32_t aOffset, uint32_t aSize);
  QString fDataSetID, fFileID;
  uint32_t fOffset, fSize;
};

class TZarelCertInfoJob : public TZarelJob {
public:
  // The buffers are the caller's and must outlive the job.
  TZarelCertInfoJob(TZynConnCertificate* aMyCert, TZynConnCertificate* aServerCert);
  TZynConnCertificate* fMyCert;
  TZynConnCertificate* fServerCert;
};

class TZarelRefreshJob : public TZarelJob {
public:
  TZarelRefreshJob(int32_t aSystemIndex, uint32_t LastOpenTableJob, int aTableCountHint);
  void AddTable(int32_t aHandle, int32_t aRef) { fPacket.push_back({aHandle, aRef}); }
  uint32_t LastOpenTableJob() const { return fLastOpenTableJob; }
  const std::vector<TRefreshInfo>& Packet() const { return fPacket; }

private:
  uint32_t fLastOpenTableJob;
  std::vector<TRefreshInfo> fPacket;
};

}  // namespace connection
