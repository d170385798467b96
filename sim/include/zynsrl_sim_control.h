// The simulated trading system's control entry points: tests and scenario files
// steer the market, the clock and the fault switches through them, and read the
// call log. The terminal never calls these. Texts are UTF-8 here (they are the
// tests' and scenario files' own); pointers returned stay valid until the
// calling thread's next control call. Every function may be called from any
// thread at any time, also while another thread is inside a library call.
#pragma once

#include <stdint.h>

#include "zynsrl/zynsrl_api.h"

#ifdef __cplusplus
extern "C" {
#endif

// Replaces the market by the one described in a market file and the layer
// files in the markets/ folder beside it (an empty path reloads the default
// market). Open connections are dropped. 0 or a negative code;
// SimControlLastError tells why, and the market in place stays.
ZYN_API int32_t SimControlLoadMarket(const char* Path);
// Applies scenario lines (the syntax of a scenario file, one command a line).
ZYN_API int32_t SimControlScenario(const char* Lines);
// Removes every fault switch and link setting, forgets the texts switches gave
// their codes, releases held calls and puts the gateway back in step.
ZYN_API int32_t SimControlClearFaults(void);
// Releases calls held by a "hold" switch of that entry point and index (-1: any).
ZYN_API int32_t SimControlRelease(const char* EntryPoint, int32_t Idx);
// Number of calls currently held.
ZYN_API int32_t SimControlHeldCalls(void);
// The market clock: microseconds since 1970-01-01 UTC (local market time), and
// whether it runs on from there. A negative time returns to the computer's clock.
ZYN_API int32_t SimControlSetClock(int64_t UnixMicros, int32_t Running);
// Call-log lines with a sequence number above AfterSeq, one a line:
// seq TAB entry TAB index TAB arguments TAB result TAB thread TAB microseconds.
ZYN_API const char* SimControlCallLog(int64_t AfterSeq);
// Seeds Count resting orders of the market's seed firm on one security, spread
// over price levels around its last price. 0 or a negative code.
ZYN_API int32_t SimControlSeedOrders(const char* Board, const char* Code, int32_t Count);
// Runs a transaction as the named user, outside any connection (as another
// trader of the market would). Result code as ZynExecTrans.
ZYN_API int32_t SimControlExecAs(const char* UserId, const char* TransName, const char* Params);
// Starts the market's own activity: its seeding firms enter, amend and withdraw
// orders around each seeded security's last price, OrdersPerSecond of them a
// second, drawn at random from Seed, so that prices, totals and books move.
// 0 stops it; so do the last connection's close and a reload of the market.
// 0 or a negative code.
ZYN_API int32_t SimControlActivity(int32_t OrdersPerSecond, uint32_t Seed);
// The text of the last failed control call.
ZYN_API const char* SimControlLastError(void);

#ifdef __cplusplus
}  // extern "C"
#endif
