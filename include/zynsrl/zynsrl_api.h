// The trading-system client library's boundary: the packed records it exchanges
// and its 30 entry points, in the order a client looks them up. The simulated
// trading system implements it and the terminal's binding calls it, both from
// this one header. All records are packed and little-endian; texts are
// zero-terminated Windows-1251. Entry points use the platform's C calling
// convention. Buffers the library returns stay valid until the next call on the
// same connection index.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(ZYNSRL_BUILDING_LIBRARY)
// Keeps the entry points exported even when the library is compiled with hidden default
// visibility, so a lookup by name can find them.
#define ZYN_API __attribute__((visibility("default")))
#else
#define ZYN_API
#endif

typedef int32_t TZynResult;

#pragma pack(push, 1)

// A data buffer returned by the library: DataLen bytes of payload follow.
typedef struct TZynMsg {
  // DataLen counts the payload alone, so a message takes 4 + DataLen bytes: with DataLen 10 it is
  // 14 bytes long.
  uint32_t DataLen;
  // The declared length of 1 only marks where the payload starts. sizeof(TZynMsg) is 5, not the
  // header size, so use the offset of Data when computing sizes or positions.
  uint8_t Data[1];
} TZynMsg;

// The entry points take ErrorMsg as a plain char*, so the compiler cannot check the size of a
// caller's buffer. The terminating zero is part of the 256 bytes.
enum { kZynErrorMsgSize = 256 };
typedef char TZynErrorMsg[kZynErrorMsgSize];

// Server information: a fixed part of 67 bytes, then the zero-terminated board
// list and further bytes, of which the 14th after the board list's terminator
// is the one-letter system identifier.
typedef struct TZynServInfo {
  int32_t Connected_To_IVRA;
  int32_t Session_Id;
  // The odd length shifts what follows: the name fills bytes 8 to 40, and the six single-byte
  // fields fill 41 to 46.
  char IVRA_Server_Name[33];
  uint8_t Version_Major;
  uint8_t Version_Minor;
  uint8_t Version_Build;
  uint8_t Beta_version;
  uint8_t Debug_flag;
  uint8_t Test_flag;
  // Lies at the unaligned offset 47. With default alignment it would move to 48 and the record
  // would grow from 67 to 68 bytes, so the packing must stay.
  int32_t Start_Time;
  int32_t Stop_Time_Min;
  int32_t Stop_Time_Max;
  int32_t Next_Event;
  int32_t Event_Date;
} TZynServInfo;
// Also the offset at which the board list starts. With a four-character list the terminator is at
// byte 71 and the system identifier at 85, so at least 86 bytes are needed to read it; with an
// empty list they are at 67 and 81. Check the returned length before reading past the fixed part.
enum { kZynServInfoFixedSize = 67 };

// Holds at most 63 characters and the terminating zero.
typedef char TServerName[64];

// This is the mask itself, not a bit number: Properties of 3 has it set, Properties of 5 does not.
enum { kZynConnSecure = 2 };  // bit of TZynConnStats.Properties

typedef struct TZynConnStats {
  int32_t Size;
  uint32_t Properties;
  uint32_t SentPackets;
  uint32_t RecvPackets;
  // The counters are 32 bits wide, so a byte count cannot go beyond 4,294,967,295.
  uint32_t SentBytes;
  uint32_t RecvBytes;
  uint32_t ServerIpAddress;
  int32_t ReconnectCount;
  uint32_t SentUncompressed;
  uint32_t RecvUncompressed;
  TServerName ServerName;
  uint32_t QuvoPacketSize;
  uint32_t QuvoSent;
  uint32_t QuvoRecv;
} TZynConnStats;
// Lengths of the shorter forms of TZynConnStats. 24 bytes end just before ServerIpAddress and 104
// just before QuvoPacketSize, while the whole record has 116. New fields can therefore only go at
// the end, or these prefixes would no longer match.
enum { kZynConnStatsV1Size = 24, kZynConnStatsV2Size = 104 };

// The record holds pointers, not text. Copying it does not copy the strings, so take them over
// before the next call on the same connection index if they are needed later.
typedef struct TZynCertAltName {
  const char* Subject;
  const char* OrganizationName;
  const char* Surname;
  const char* Description;
} TZynCertAltName;

typedef struct TZynMemBlk {
  int32_t len;
  // Packing removes the gap a compiler would normally leave before an 8-byte pointer, so it is
  // spelled out. Without it buf would move from offset 8 to 4 and the block would shrink to 12
  // bytes.
  uint8_t pad_[4];
  uint8_t* buf;
} TZynMemBlk;

// Dates are seconds since 1970-01-01 UTC.
typedef struct TZynConnCertificate {
  TZynCertAltName Owner;
  TZynCertAltName Issuer;
  int64_t ValidFrom;
  int64_t ValidTo;
  int64_t PrivateValidFrom;
  int64_t PrivateValidTo;
  int32_t CertType;
  int32_t CertExpired;
  int32_t CertRevoked;
  // Starts at offset 108, so its buf pointer is at 116, which is not a multiple of 8. Read it
  // through the packed record and do not take a plain pointer to it.
  TZynMemBlk CertEncoded;
} TZynConnCertificate;

typedef struct TZynTransParam {
  const char* Name;
  const char* Value;
} TZynTransParam;

// One reply owns a list of ParamCount name and value pairs at Params. The record is 32 bytes, so
// the replies of a TZynExecTransResult follow each other at that step.
typedef struct TZynTransReply {
  TZynResult ErrCode;
  int32_t MsgCode;
  const char* MsgText;
  int32_t ParamCount;
  // ParamCount ends at byte 20; these four bytes bring Params to offset 24.
  uint8_t pad_[4];
  TZynTransParam* Params;
} TZynTransReply;

// A two-level result: Replies points to ReplyCount records, and each of those points to its own
// parameters. A copy that must outlive the library's buffer has to follow both levels and the
// texts too.
typedef struct TZynExecTransResult {
  uint32_t ReplyCount;
  uint8_t pad_[4];
  TZynTransReply* Replies;
} TZynExecTransResult;

typedef struct TZynSnapTable {
  int32_t HTable;
  // Fills bytes 4 to 7, so that TableName starts at offset 8 and an element of the table list
  // takes 24 bytes.
  uint8_t pad_[4];
  const char* TableName;
  const char* Params;
} TZynSnapTable;

#pragma pack(pop)

// The entry points in lookup order: X(index, name, result type, parameter list).
// The first 12 are required; optional entry point 12 + k sets capability bit k.
#define ZYN_ENTRY_POINTS(X)                                                                          \
  X(0, ZynConnect, TZynResult, (const char* Params, char* ErrorMsg))                                 \
  X(1, ZynDisconnect, TZynResult, (int32_t Idx))                                                     \
  X(2, ZynStructure, TZynResult, (int32_t Idx, TZynMsg** Msg))                                       \
  X(3, ZynExecTrans, TZynResult, (int32_t Idx, const char* TransName, const char* Params, char* ResultMsg)) \
  X(4, ZynOpenTable, TZynResult,                                                                     \
    (int32_t Idx, const char* TableName, const char* Params, int32_t Complete, TZynMsg** Msg))       \
  X(5, ZynCloseTable, TZynResult, (int32_t Idx, int32_t HTable))                                     \
  X(6, ZynAddTable, TZynResult, (int32_t Idx, int32_t HTable, int32_t Ref))                          \
  X(7, ZynRefresh, TZynResult, (int32_t Idx, TZynMsg** Msg))                                         \
  X(8, ZynErrorMsg, const char*, (TZynResult ErrCode))                                               \
  X(9, ZynFreeBuffer, TZynResult, (int32_t Idx))                                                     \
  X(10, ZynGetSnapshot, TZynResult, (int32_t Idx, void** Snapshot, int32_t* Len))                    \
  X(11, ZynSetSnapshot, TZynResult, (int32_t Idx, const void* Snapshot, int32_t Len, char* ErrorMsg)) \
  X(12, ZynExecTransIP, TZynResult,                                                                  \
    (int32_t Idx, const char* TransName, const char* Params, char* ResultMsg, int32_t ClientIP))     \
  X(13, ZynGetExtData, TZynResult,                                                                   \
    (int32_t Idx, const char* DataSetName, const char* ExtFileName, TZynMsg** Msg))                  \
  X(14, ZynConnectionStats, TZynResult, (int32_t Idx, TZynConnStats* Stats))                         \
  X(15, ZynConnectionStatus, TZynResult, (int32_t Idx))                                              \
  X(16, ZynGetVersion, const char*, (void))                                                          \
  X(17, ZynConnectionCerts, TZynResult,                                                              \
    (int32_t Idx, TZynConnCertificate* MyCert, TZynConnCertificate* ServerCert))                     \
  X(18, ZynGetServInfo, TZynResult, (int32_t Idx, void** ServInfo, int32_t* Len))                    \
  X(19, ZynSoftConnect, TZynResult, (const char* Params, char* ErrorMsg))                            \
  X(20, ZynLogon, TZynResult, (int32_t Idx, int32_t sync_time))                                      \
  X(21, ZynSelectBoards, TZynResult, (int32_t Idx, const char* BoardList, char* ResultMsg))          \
  X(22, ZynGetExtDataRange, TZynResult,                                                              \
    (int32_t Idx, const char* DataSetName, const char* ExtFileName, uint32_t DataOffset,             \
     uint32_t DataSize, TZynMsg** Msg))                                                              \
  X(23, ZynErrorMsgEx, const char*, (TZynResult ErrCode, const char* Language))                      \
  X(24, ZynStructure2, TZynResult, (int32_t Idx, TZynMsg** Msg))                                     \
  X(25, ZynExecTransEx, TZynResult,                                                                  \
    (int32_t Idx, const char* TransName, const char* Params, int32_t ClientIp,                       \
     TZynExecTransResult* Reply))                                                                    \
  X(26, ZynGetTablesFromSnapshot, TZynResult,                                                        \
    (int32_t Idx, const void* Snapshot, int32_t Len, TZynSnapTable** Tables))                        \
  X(27, ZynOpenTableAtSnapshot, TZynResult,                                                          \
    (int32_t Idx, const char* TableName, const char* Params, const void* Snapshot,                   \
     int32_t SnapshotLen, TZynMsg** Msg))                                                            \
  X(28, ZynStructureEx, TZynResult, (int32_t Idx, int32_t Version, TZynMsg** Msg))                   \
  X(29, ZynConnectEx, TZynResult, (const char* Params, TZynExecTransResult* Reply))

// Kept by hand, so change them together with the list above. The 18 optional entry points give
// capability bits 0 to 17: ZynExecTransIP at index 12 is bit 0 and ZynConnectEx at index 29 is bit
// 17. Inserting an entry in the middle would shift the bits of those after it.
enum { kZynEntryPointCount = 30, kZynRequiredEntryPoints = 12 };

// Function pointer types, one per entry point: TZynConnectFn ... TZynConnectExFn.
#define ZYN_DECLARE_FN_TYPE(Index, Name, Result, Params) typedef Result(*T##Name##Fn) Params;
// For ZynConnect this yields TZynConnectFn, a pointer to a function taking (const char* Params,
// char* ErrorMsg) and returning TZynResult. The index is not used here.
ZYN_ENTRY_POINTS(ZYN_DECLARE_FN_TYPE)
#undef ZYN_DECLARE_FN_TYPE

// The exported functions themselves, for the library that defines them.
#define ZYN_DECLARE_FN(Index, Name, Result, Params) ZYN_API Result Name Params;
ZYN_ENTRY_POINTS(ZYN_DECLARE_FN)
#undef ZYN_DECLARE_FN

#ifdef __cplusplus
}  // extern "C"

// These checks pin the binary layout, so a reordered, resized or unpacked field stops the build
// instead of misreading records at run time. They are compiled for C++ only; a C compiler gets the
// declarations without them.
static_assert(sizeof(TZynServInfo) == 67);
static_assert(offsetof(TZynServInfo, Connected_To_IVRA) == 0);
static_assert(offsetof(TZynServInfo, Session_Id) == 4);
static_assert(offsetof(TZynServInfo, IVRA_Server_Name) == 8);
static_assert(offsetof(TZynServInfo, Version_Major) == 41);
static_assert(offsetof(TZynServInfo, Version_Minor) == 42);
static_assert(offsetof(TZynServInfo, Version_Build) == 43);
static_assert(offsetof(TZynServInfo, Beta_version) == 44);
static_assert(offsetof(TZynServInfo, Debug_flag) == 45);
static_assert(offsetof(TZynServInfo, Test_flag) == 46);
static_assert(offsetof(TZynServInfo, Start_Time) == 47);
static_assert(offsetof(TZynServInfo, Stop_Time_Min) == 51);
static_assert(offsetof(TZynServInfo, Stop_Time_Max) == 55);
static_assert(offsetof(TZynServInfo, Next_Event) == 59);
static_assert(offsetof(TZynServInfo, Event_Date) == 63);

// Ten 4-byte fields make 40 bytes, the server name brings it to 104, and the last three fields to
// 116.
static_assert(sizeof(TZynConnStats) == 116);
static_assert(offsetof(TZynConnStats, Size) == 0);
static_assert(offsetof(TZynConnStats, Properties) == 4);
static_assert(offsetof(TZynConnStats, SentPackets) == 8);
static_assert(offsetof(TZynConnStats, RecvPackets) == 12);
static_assert(offsetof(TZynConnStats, SentBytes) == 16);
static_assert(offsetof(TZynConnStats, RecvBytes) == 20);
static_assert(offsetof(TZynConnStats, ServerIpAddress) == 24);
static_assert(offsetof(TZynConnStats, ReconnectCount) == 28);
static_assert(offsetof(TZynConnStats, SentUncompressed) == 32);
static_assert(offsetof(TZynConnStats, RecvUncompressed) == 36);
static_assert(offsetof(TZynConnStats, ServerName) == 40);
static_assert(offsetof(TZynConnStats, QuvoPacketSize) == 104);
static_assert(offsetof(TZynConnStats, QuvoSent) == 108);
static_assert(offsetof(TZynConnStats, QuvoRecv) == 112);

// Four pointers give 32 bytes only where a pointer has 8, so a 32-bit build fails here.
static_assert(sizeof(TZynCertAltName) == 32);
static_assert(offsetof(TZynCertAltName, Subject) == 0);
static_assert(offsetof(TZynCertAltName, OrganizationName) == 8);
static_assert(offsetof(TZynCertAltName, Surname) == 16);
static_assert(offsetof(TZynCertAltName, Description) == 24);

static_assert(sizeof(TZynMemBlk) == 16);
static_assert(offsetof(TZynMemBlk, len) == 0);
static_assert(offsetof(TZynMemBlk, buf) == 8);

// Two names of 32 bytes, four 8-byte dates, three 4-byte fields and a 16-byte block: 64 + 32 + 12
// + 16 = 124.
static_assert(sizeof(TZynConnCertificate) == 124);
static_assert(offsetof(TZynConnCertificate, Owner) == 0);
static_assert(offsetof(TZynConnCertificate, Issuer) == 32);
static_assert(offsetof(TZynConnCertificate, ValidFrom) == 64);
static_assert(offsetof(TZynConnCertificate, ValidTo) == 72);
static_assert(offsetof(TZynConnCertificate, PrivateValidFrom) == 80);
static_assert(offsetof(TZynConnCertificate, PrivateValidTo) == 88);
static_assert(offsetof(TZynConnCertificate, CertType) == 96);
static_assert(offsetof(TZynConnCertificate, CertExpired) == 100);
static_assert(offsetof(TZynConnCertificate, CertRevoked) == 104);
static_assert(offsetof(TZynConnCertificate, CertEncoded) == 108);

static_assert(sizeof(TZynTransParam) == 16);
static_assert(offsetof(TZynTransParam, Name) == 0);
static_assert(offsetof(TZynTransParam, Value) == 8);
static_assert(sizeof(TZynTransReply) == 32);
static_assert(offsetof(TZynTransReply, ErrCode) == 0);
static_assert(offsetof(TZynTransReply, MsgCode) == 4);
static_assert(offsetof(TZynTransReply, MsgText) == 8);
static_assert(offsetof(TZynTransReply, ParamCount) == 16);
static_assert(offsetof(TZynTransReply, Params) == 24);
static_assert(sizeof(TZynExecTransResult) == 16);
static_assert(offsetof(TZynExecTransResult, ReplyCount) == 0);
static_assert(offsetof(TZynExecTransResult, Replies) == 8);
static_assert(sizeof(TZynSnapTable) == 24);
static_assert(offsetof(TZynSnapTable, HTable) == 0);
static_assert(offsetof(TZynSnapTable, TableName) == 8);
static_assert(offsetof(TZynSnapTable, Params) == 16);
// Only offsets are checked for TZynMsg, because its real length depends on DataLen.
static_assert(offsetof(TZynMsg, DataLen) == 0);
static_assert(offsetof(TZynMsg, Data) == 4);
#endif
