// The control entry points that tests and scenario files use to steer the
// simulated market; the terminal never calls them.
#include "library/system.h"
#include "market/activity.h"
#include "market/transactions.h"
#include "rtl/code_page.h"
#include "zynsrl_sim_control.h"

namespace sim {
namespace {

// Thread-local storage stands behind the returned pointers, so another thread's control call
// cannot change a text this thread is still reading.
thread_local std::string tLastError;
thread_local std::string tText;

// Keeps the exception's text for SimControlLastError. The code is the same for each exception, so
// only the text tells one cause from another.
int32_t Fail(const std::exception& E) {
  tLastError = E.what();
  return kBadParams;
}

// Control texts arrive as UTF-8, while lookups and transactions here are given ANSI text. A null
// pointer becomes an empty text.
std::string Ansi(const char* Utf8) {
  const QByteArray b = rtl::UnicodeToAnsi(QString::fromUtf8(Utf8 ? Utf8 : ""));
  return std::string(b.constData(), size_t(b.size()));
}

}  // namespace
}  // namespace sim

using namespace sim;

extern "C" {

ZYN_API int32_t SimControlLoadMarket(const char* Path) {
  try {
    System::Instance().LoadMarket(Path ? Path : "");
    return 0;
  } catch (const std::exception& e) {
    return Fail(e);
  }
}

ZYN_API int32_t SimControlScenario(const char* Lines) {
  try {
    ApplyScenario(Lines ? Lines : "", System::Instance().Switches, System::Instance().Clock);
    return 0;
  } catch (const std::exception& e) {
    return Fail(e);
  }
}

ZYN_API int32_t SimControlClearFaults(void) {
  System::Instance().Switches.Clear();
  System::Instance().ForgetErrorTexts();
  System::Instance().Clock.SetGatewayLag(0);
  return 0;
}

ZYN_API int32_t SimControlRelease(const char* EntryPoint, int32_t Idx) {
  return System::Instance().Switches.Release(EntryPoint ? EntryPoint : "", Idx);
}

ZYN_API int32_t SimControlHeldCalls(void) { return System::Instance().Switches.Held(); }

ZYN_API int32_t SimControlSetClock(int64_t UnixMicros, int32_t Running) {
  System::Instance().Clock.Set(UnixMicros, Running != 0);
  return 0;
}

ZYN_API const char* SimControlCallLog(int64_t AfterSeq) {
  tText = System::Instance().Log.Text(AfterSeq);
  return tText.c_str();
}

ZYN_API int32_t SimControlSeedOrders(const char* Board, const char* Code, int32_t Count) {
  try {
    const auto state = System::Instance().CurrentMarket();
    // The state pointer keeps this market alive if a reload replaces it meanwhile; the mutex makes
    // the lookups and the seeding one step to other users of the market.
    std::lock_guard lock(state->M.Mutex());
    const MarketFile& file = state->M.File();
    UserDef* seeder = state->M.FindUser(file.SeederUser);
    if (!seeder) throw std::runtime_error("the market names no seeding user");
    const std::string board = Ansi(Board), code = Ansi(Code);
    const SecurityInfo* sec = state->M.Security(board, code);
    if (!sec) throw std::runtime_error("no security " + board + " " + code);
    int64_t last = 0;
    for (const auto& b : file.Books)
      if (b.Board == board && b.Code == code) last = Rescale(*ParseDecimal(b.Last), sec->Decimals);
    // Without a book entry, or with a last price of zero or less, seeding centres on 1000 price
    // steps: a step of 0.01 at two decimals is 1 unit, so the price becomes 1000 units, or 10.00.
    if (last <= 0) last = 1000 * Rescale(sec->MinStep, sec->Decimals);
    state->Engine.SeedBook(*seeder, file.SeederAccount, board, code, last, 100, 1, Count);
    return 0;
  } catch (const std::exception& e) {
    return Fail(e);
  }
}

ZYN_API int32_t SimControlExecAs(const char* UserId, const char* TransName, const char* Params) {
  try {
    const auto state = System::Instance().CurrentMarket();
    std::lock_guard lock(state->M.Mutex());
    UserDef* user = state->M.FindUser(Ansi(UserId));
    if (!user) throw std::runtime_error("no user " + std::string(UserId ? UserId : ""));
    TransContext ctx{state->M, state->Engine, *user, nullptr};
    const Outcome out = ExecuteTransaction(ctx, Ansi(TransName), Ansi(Params));
    // The outcome's text is stored whatever its code, so a successful transaction also replaces
    // the last error. Callers must judge by the returned code, not by whether there is a text.
    tLastError = rtl::AnsiToUnicode(out.Text.data(), qsizetype(out.Text.size())).toUtf8().toStdString();
    return out.Code;
  } catch (const std::exception& e) {
    return Fail(e);
  }
}

ZYN_API int32_t SimControlActivity(int32_t OrdersPerSecond, uint32_t Seed) {
  try {
    ActivityControl::Instance().Start(OrdersPerSecond, Seed);
    return 0;
  } catch (const std::exception& e) {
    return Fail(e);
  }
}

ZYN_API const char* SimControlLastError(void) { return tLastError.c_str(); }

}  // extern "C"
