// Jobs on their own: result codes read from texts, the completeness rule of a
// table's data, error prefixes, transaction replies, cancelling and the
// completion handler's owner.
#include "connection/library/jobs.h"

#include <gtest/gtest.h>

#include <QObject>

#include "connection/core_application_helpers.h"
#include "rtl/exceptions.h"

namespace {

using namespace connection;

// The third argument of Failed is the message that is parsed. A code is an optionally signed
// number of at most five digits alone between parentheses: "(12345)" gives 12345, while the six
// digits of "(123456)" give 0. A closing parenthesis ahead of the opening one also gives 0,
// although "(5)" follows it. So 0 means both "no code" and "unusable code".
TEST(ZarelJob, ErrorMsgCodeReadsAShortNumberInParentheses) {
  struct Case {
    const char* msg;
    int32_t code;
  };
  const Case cases[] = {
      {"(206) Connected", 206}, {"Refused (12345)", 12345}, {"(123456) too long", 0}, {"() empty", 0},
      {"(12a) not a number", 0}, {"no code", 0},           {") before (5)", 0},     {"(-7) negative", -7},
  };
  for (const Case& c : cases) {
    TZarelJob job(mjtExecute, true);
    job.Failed(-1, "class", c.msg, "src");
    EXPECT_EQ(job.ErrorMsgCode(), c.code) << c.msg;
  }
}

// With a packet size set, the data is complete when dataSize < packetSize - 4096. For 60000 the
// limit is 55904, so 55903 is complete and 55904 is not, and for 4096 the limit is 0, which no
// size is below. For 100 the subtraction wraps to 4294963300, far above 5000000. With no packet
// size the buffer's length decides: below 15000 is complete, and so is having no buffer.
TEST(ZarelJob, AllDataGotByPacketSizeInUnsignedArithmeticElseByBufferSize) {
  struct Case {
    uint32_t packetSize;
    uint32_t dataSize;
    uint32_t bufferLen;  // UINT32_MAX: no buffer
    bool complete;
  };
  const Case cases[] = {
      {60000, 55903, 0, true},   {60000, 55904, 0, false}, {4096, 0, 0, false},
      {100, 5000000, 0, true},  // a packet below 4096 wraps: everything counts as complete
      {0, 0, 14999, true},       {0, 0, 15000, false},     {0, 0, UINT32_MAX, true},
  };
  for (const Case& c : cases) {
    TZarelJob job(mjtLoadTable, true);
    job.SetQuvoPacketSize(c.packetSize);
    job.SetQuvoDataSize(c.dataSize);
    // The marker can't be 0, because an empty buffer is a real input and must still reach
    // SetZarelData.
    if (c.bufferLen != UINT32_MAX) {
      // Four bytes hold the length field, and the payload follows directly after it.
      QByteArray bytes(4 + int(c.bufferLen), '\0');
      reinterpret_cast<TZynMsg*>(bytes.data())->DataLen = c.bufferLen;
      job.SetZarelData(reinterpret_cast<const TZynMsg*>(bytes.constData()));
    }
    EXPECT_EQ(job.AllDataGot(), c.complete) << c.packetSize << " " << c.dataSize << " " << c.bufferLen;
  }
}

TEST(ZarelJob, DataIsCopiedOnceAndASecondBufferIsRefused) {
  // The first four bytes are the length 3 in little-endian order, so XYZ lies beyond the declared
  // data. The literal is split because "\x00abc" would read a, b and c as more hex digits. The
  // size 10 is explicit because the zero bytes would otherwise end the string.
  QByteArray bytes("\x03\x00\x00\x00" "abcXYZ", 10);
  TZarelJob job(mjtLoadTable, true);
  job.SetZarelData(reinterpret_cast<const TZynMsg*>(bytes.constData()));
  // Changing the source after the hand-over shows whether the job kept its own bytes: it must
  // still read "abc".
  bytes[4] = 'z';
  ASSERT_NE(job.ZarelData(), nullptr);
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(job.ZarelData()->Data), 3), "abc");
  try {
    job.SetZarelData(reinterpret_cast<const TZynMsg*>(bytes.constData()));
    FAIL() << "a job holds one buffer";
  } catch (const rtl::EAssertionFailed& e) {
    EXPECT_TRUE(e.Message().endsWith("(rkZynThread, line 672)")) << e.Message().toStdString();
  }
}

// The word is matched in English and Russian, in either case, but only with a colon directly after
// it and only at the start. "error:  Ошибка: ERROR:x" loses three prefixes in turn and leaves "x",
// while "Errors:" stays whole.
TEST(ZarelJob, TrimErrorPrefixRemovesEveryLeadingErrorWord) {
  struct Case {
    const char* text;
    const char* trimmed;
  };
  const Case cases[] = {
      {"  ERROR: limit exceeded ", "limit exceeded"},
      {"error:  Ошибка: ERROR:x", "x"},
      {"ОШИБКА:нет денег", "нет денег"},
      {"Errors: kept", "Errors: kept"},
      {"no error: inside", "no error: inside"},
      {"ERROR:", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TrimErrorPrefix(QString::fromUtf8(c.text)), QString::fromUtf8(c.trimmed)) << c.text;
}

TEST(ZarelExecuteReply, ParametersAreTrimmedLinesFoundCaseSensitively) {
  // The reply only points at this array, so the array has to live until the parsed object is
  // built.
  TZynTransParam params[] = {{" FI ", " MC0001 "}, {"fi", "lower"}, {"LN", "E"}, {"EXPR", "a=b"}};
  TZynTransReply reply{};
  reply.ErrCode = 0;
  reply.MsgCode = 206;
  reply.MsgText = "Connected";
  reply.ParamCount = 4;
  reply.Params = params;
  const TZarelExecuteReply parsed(reply);
  EXPECT_EQ(parsed.Params(), QStringList({"FI=MC0001", "fi=lower", "LN=E", "EXPR=a=b"}));
  // Name and value are trimmed separately before they are joined with "=", so " FI " is found as
  // "FI".
  EXPECT_EQ(parsed.GetParam("FI"), "MC0001");
  EXPECT_EQ(parsed.GetParam("fi"), "lower");
  EXPECT_EQ(parsed.GetParam("Fi"), "");
  EXPECT_EQ(parsed.GetParam("EXP"), "");  // a longer name is another parameter
  // The value starts after the first "=", and later ones belong to it.
  EXPECT_EQ(parsed.GetParam("EXPR"), "a=b");
  EXPECT_EQ(parsed.MsgCode(), 206);
  EXPECT_EQ(parsed.MsgText(), "Connected");
}

TEST(ZarelJob, CancelOnlyAWaitingJobThatMayBeCancelled) {
  TZarelJob waiting(mjtLoadTable, true);
  // The message is empty, so ErrorMsg falls back to the class "Cancelled". The last argument makes
  // the job silent.
  waiting.Cancel("Cancelled", "", true);
  EXPECT_TRUE(waiting.Cancelled());
  EXPECT_EQ(waiting.ErrorCode(), -102);
  EXPECT_EQ(waiting.ErrorSource(), "TZarelJob.Cancel");
  EXPECT_EQ(waiting.ErrorMsg(), "Cancelled");
  EXPECT_TRUE(waiting.Silent());
  EXPECT_FALSE(waiting.Success());

  TZarelJob fixed(mjtClearJobQueue, false);
  TZarelJob ran(mjtLoadTable, true);
  ran.SetJobState(mjsExecuted);
  TZarelJob running(mjtLoadTable, true);
  EXPECT_TRUE(running.TakeForRun());
  // Each job is refused for its own reason: created as not cancellable, already executed, taken
  // for running, and already cancelled.
  for (TZarelJob* job : {&fixed, &ran, &running, &waiting}) {
    try {
      job->Cancel("again", "", false);
      // A non-fatal failure, so the loop still tries the remaining jobs.
      ADD_FAILURE() << "cancelled a job that may not be";
    } catch (const rtl::Exception& e) {
      EXPECT_EQ(e.Message(), "Can't cancel job");
    }
  }
  // A job cancelled while it waited is not run when the worker takes it.
  TZarelJob late(mjtLoadTable, true);
  late.Cancel("c", "m", false);
  EXPECT_FALSE(late.TakeForRun());
  // TryAgain clears the cancelled state back to mjsNew, which is what lets the next TakeForRun
  // succeed.
  late.TryAgain();
  EXPECT_EQ(late.JobState(), mjsNew);
  EXPECT_TRUE(late.TakeForRun());
}

TEST(ZarelJob, HandlerOwnerDestroyedMarksTheHandlerDead) {
  struct Owner : QObject {
    void Done(QObject*, TZarelJob*) {}
  };
  auto first = std::make_unique<Owner>();
  auto second = std::make_unique<Owner>();
  TZarelJob job(mjtExecute, true);
  job.SetOnDone(rtl::MakeDelegate(first.get(), &Owner::Done), first.get());
  job.SetOnDone(rtl::MakeDelegate(second.get(), &Owner::Done), second.get());
  // The second SetOnDone must have dropped the link to the first owner, or this would wrongly mark
  // the new handler dead.
  first.reset();  // no longer the owner: nothing changes
  EXPECT_FALSE(job.OnDoneDead());
  second.reset();
  EXPECT_TRUE(job.OnDoneDead());
  EXPECT_TRUE(bool(job.OnDone()));  // the job keeps running; the client checks OnDoneDead

  // The owner outliving the job is harmless too.
  auto third = std::make_unique<Owner>();
  {
    TZarelJob shortLived(mjtExecute, true);
    shortLived.SetOnDone(rtl::MakeDelegate(third.get(), &Owner::Done), third.get());
  }
  // The job is already gone here, so the owner's destruction must not reach back into it.
  third.reset();
}

TEST(ZarelJob, DescriptionsAndErrorDetails) {
  EnsureCoreApplication();
  TZarelJob connect(mjtConnect, true);
  EXPECT_EQ(connect.GetDescription(true), "Connecting");
  EXPECT_EQ(connect.GetDescription(false), "mjtConnect");
  EXPECT_EQ(connect.JobDetails(true), "Connecting...");
  // A job type without a text for users gives an empty description.
  EXPECT_EQ(TZarelJob(mjtGoOffline, true).GetDescription(true), "");

  TZarelHeartbeatJob heartbeat;
  EXPECT_EQ(heartbeat.MessageName(), "USER_HEARTBEAT");
  EXPECT_TRUE(heartbeat.Silent());
  EXPECT_TRUE(heartbeat.Flags().Contains(mjfNotWaitable));
  EXPECT_EQ(heartbeat.GetDescription(false), "mjtExecute(USER_HEARTBEAT)");
  EXPECT_EQ(heartbeat.GetDescription(true), "Executing transaction \"USER_HEARTBEAT\"");

  heartbeat.Failed(-8, "Refused", "", "ZynExecTrans(USER_HEARTBEAT)");
  EXPECT_EQ(heartbeat.ErrorMsg(), "Refused");  // the class stands in for an empty message
  // The Event line carries the bare type name, without the message name that GetDescription adds
  // in parentheses.
  EXPECT_EQ(heartbeat.ErrorDetails(),
            "Event:\t\tmjtExecute\r\nError Class:\tRefused\r\nError Code:\t-8\r\nError Text:\tRefused\r\n"
            "Error Source:\tZynExecTrans(USER_HEARTBEAT)");
  heartbeat.SetResult(true, 0, "ok", "", "");
  EXPECT_EQ(heartbeat.ErrorSource(), "ZynExecTrans(USER_HEARTBEAT)");  // an empty source keeps the old one
}

}  // namespace
