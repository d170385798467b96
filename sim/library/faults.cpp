/*
 * Keeps a mutex-guarded list of armed switches, the link settings and the calls now being held,
 * and parses the text lines that change them. A call asks Take for a switch of one kind, or goes
 * through Pause, which uses Take for delays and holds and then waits on a condition variable until
 * Release or Clear frees it. ApplyScenario cuts a line into key and value words, builds a whole
 * switch or settings value from them, and hands it over only once the line has parsed.
 */
#include "library/faults.h"

#include "market/activity.h"
#include "market/clock.h"
#include "rtl/code_page.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace sim {
namespace {

// A negative index on either side matches any index: pattern index 2 accepts calls with 2 or -1
// but not 3.
bool Matches(const std::string& Pattern, int32_t PatternIndex, const std::string& Entry, int32_t Index) {
  return (Pattern == "*" || Pattern == Entry) && (PatternIndex < 0 || Index < 0 || PatternIndex == Index);
}

// Splits a line into (key, value) pairs; a bare word gets an empty value. For example, lost
// text="a b" # note gives (lost, "") and (text, a b), since a # that starts a word ends the line.
std::vector<std::pair<std::string, std::string>> Words(const std::string& Line) {
  std::vector<std::pair<std::string, std::string>> out;
  size_t i = 0;
  while (i < Line.size()) {
    while (i < Line.size() && (Line[i] == ' ' || Line[i] == '\t' || Line[i] == '\r')) ++i;
    if (i >= Line.size() || Line[i] == '#') break;
    std::string key, value;
    while (i < Line.size() && Line[i] != '=' && Line[i] != ' ' && Line[i] != '\t' && Line[i] != '\r') key += Line[i++];
    if (i < Line.size() && Line[i] == '=') {
      ++i;
      if (i < Line.size() && Line[i] == '"') {
        for (++i; i < Line.size() && Line[i] != '"'; ++i) {
          // A backslash takes the next character literally, so \" puts a quote into the value
          // instead of ending it.
          if (Line[i] == '\\' && i + 1 < Line.size()) ++i;
          value += Line[i];
        }
        if (i >= Line.size()) throw std::runtime_error("unterminated quote");
        ++i;
      } else {
        while (i < Line.size() && Line[i] != ' ' && Line[i] != '\t' && Line[i] != '\r') value += Line[i++];
      }
    }
    out.emplace_back(key, value);
  }
  return out;
}

// Base 0 lets the prefix choose the radix: 0x10 is 16 and 010 is 8. Text that does not start with
// a number makes stoll throw, and trailing characters, as in 12x, are caught by the length check.
int32_t Number(const std::string& Text) {
  size_t used = 0;
  const long long v = std::stoll(Text, &used, 0);
  if (used != Text.size()) throw std::runtime_error("not a number: " + Text);
  return int32_t(v);
}

int64_t ParseClock(const std::string& Text) {
  std::tm tm{};
  int micros = 0;
  char tail = 0;
  const int n = std::sscanf(Text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c%6d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday,
                            &tm.tm_hour, &tm.tm_min, &tm.tm_sec, &tail, &micros);
  if (n < 6) throw std::runtime_error("bad clock " + Text);
  tm.tm_year -= 1900;
  tm.tm_mon -= 1;
  return int64_t(timegm(&tm)) * 1000000 + (n == 8 ? micros : 0);
}

}  // namespace

void Faults::Add(Fault F) {
  std::lock_guard lock(fMutex);
  fFaults.push_back(std::move(F));
}

void Faults::Clear() {
  std::lock_guard lock(fMutex);
  fFaults.clear();
  fSettings = LinkSettings();
  // The flags must be set before the notify, because the wait in Pause tests Released. Each woken
  // thread then removes its own entry.
  for (auto& w : fWaiters) w.Released = true;
  fReleased.notify_all();
}

// Switches are tried in the order they were added, so an earlier match hides a later one until it
// is used up. With Remaining at 3 it fires three times and is then erased; at -1 it is not counted
// down.
std::optional<Fault> Faults::Take(const std::string& Entry, int32_t Index, FaultKind Kind) {
  std::lock_guard lock(fMutex);
  for (auto it = fFaults.begin(); it != fFaults.end(); ++it) {
    if (it->Kind != Kind || !Matches(it->Entry, it->Index, Entry, Index)) continue;
    // Copied before the erase below, which invalidates the iterator.
    Fault f = *it;
    if (it->Remaining > 0 && --it->Remaining == 0) fFaults.erase(it);
    return f;
  }
  return std::nullopt;
}

// Must be called without fMutex held, since Take locks it. The delay is slept through unlocked, so
// other threads can still add, take or release meanwhile.
void Faults::Pause(const std::string& Entry, int32_t Index) {
  if (const auto d = Take(Entry, Index, FaultKind::Delay))
    std::this_thread::sleep_for(std::chrono::milliseconds(d->DelayMs));
  if (!Take(Entry, Index, FaultKind::Hold)) return;
  std::unique_lock lock(fMutex);
  // A std::list iterator stays valid while other waiters come and go, so it can be kept across the
  // wait.
  const auto me = fWaiters.insert(fWaiters.end(), Waiter{Entry, Index});
  fReleased.wait(lock, [&] { return me->Released; });
  fWaiters.erase(me);
}

int Faults::Release(const std::string& Entry, int32_t Index) {
  std::lock_guard lock(fMutex);
  int n = 0;
  for (auto& w : fWaiters) {
    // An empty entry stands for "*", and a negative index frees waiters of any index.
    if (!w.Released && Matches(Entry.empty() ? "*" : Entry, Index, w.Entry, w.Index)) {
      // The waiter stays listed until its thread wakes; the flag keeps a second Release from
      // counting it again.
      w.Released = true;
      ++n;
    }
  }
  fReleased.notify_all();
  return n;
}

int Faults::Held() const {
  std::lock_guard lock(fMutex);
  int n = 0;
  for (const auto& w : fWaiters) n += w.Released ? 0 : 1;
  return n;
}

LinkSettings Faults::Settings() const {
  std::lock_guard lock(fMutex);
  return fSettings;
}

void Faults::SetSettings(const LinkSettings& S) {
  std::lock_guard lock(fMutex);
  fSettings = S;
}

void ApplyScenario(const std::string& Lines, Faults& F, MarketClock& Clock) {
  std::istringstream in(Lines);
  std::string line;
  int lineNo = 0;
  try {
    while (std::getline(in, line)) {
      // Blank and comment lines count too, so the number in an error matches the text.
      ++lineNo;
      const auto w = Words(line);
      if (w.empty()) continue;
      const std::string& cmd = w[0].first;
      if (cmd == "fault") {
        Fault f;
        bool action = false;
        for (size_t i = 1; i < w.size(); ++i) {
          const auto& [k, v] = w[i];
          if (k == "entry") f.Entry = v;
          else if (k == "index") f.Index = Number(v);
          else if (k == "times") f.Remaining = v == "every" ? -1 : Number(v);
          else if (k == "result") f.Kind = FaultKind::Result, f.Result = Number(v), action = true;
          else if (k == "text") {
            // The scenario is UTF-8, while a switch keeps its text as ANSI bytes.
            const QByteArray b = rtl::UnicodeToAnsi(QString::fromUtf8(v.data(), qsizetype(v.size())));
            f.Text.assign(b.constData(), size_t(b.size()));
          } else if (k == "lost") f.Kind = FaultKind::Lost, action = true;
          else if (k == "hold") f.Kind = FaultKind::Hold, action = true;
          else if (k == "delay") f.Kind = FaultKind::Delay, f.DelayMs = Number(v), action = true;
          else if (k == "packet" || k == "extdata" || k == "logon") {
            f.Kind = k == "packet" ? FaultKind::Packet : k == "extdata" ? FaultKind::ExtData : FaultKind::Logon;
            const std::vector<std::string> allowed =
                k == "packet"    ? std::vector<std::string>{"too-many-tables", "unknown-ref", "short-block"}
                : k == "extdata" ? std::vector<std::string>{"short", "empty"}
                                 : std::vector<std::string>{"noreplies", "expired", "badpassword"};
            if (std::find(allowed.begin(), allowed.end(), v) == allowed.end())
              throw std::runtime_error("unknown " + k + " fault " + v);
            f.What = v;
            action = true;
          } else throw std::runtime_error("unknown fault attribute " + k);
        }
        if (!action) throw std::runtime_error("a fault needs an action");
        // Take only counts down values above 0, so a switch starting at 0 would fire without end.
        if (f.Remaining == 0) throw std::runtime_error("times must be positive or every");
        F.Add(std::move(f));
      } else if (cmd == "set") {
        // Works on a copy, so a bad word later in the line leaves the current settings untouched.
        LinkSettings s = F.Settings();
        for (size_t i = 1; i < w.size(); ++i) {
          const auto& [k, v] = w[i];
          if (k == "connected") s.ConnectedTo = Number(v);
          else if (k == "session") s.SessionId = Number(v);
          else if (k == "properties") s.Properties = uint32_t(Number(v));
          else if (k == "reconnects") s.Reconnects = Number(v);
          else if (k == "packetsize") s.QuvoPacketSize = uint32_t(Number(v));
          else if (k == "cert") {
            if (v != "ok" && v != "expired" && v != "revoked" && v != "none")
              throw std::runtime_error("cert is ok, expired, revoked or none");
            s.Certificate = v;
          } else throw std::runtime_error("unknown setting " + k);
        }
        F.SetSettings(s);
      } else if (cmd == "clock") {
        if (w.size() < 2) throw std::runtime_error("clock needs a time");
        if (w[1].first == "system") Clock.Set(-1, false);
        else Clock.Set(ParseClock(w[1].first), !(w.size() > 2 && w[2].first == "frozen"));
      } else if (cmd == "gateway") {
        if (w.size() != 2 || w[1].first != "lag") throw std::runtime_error("gateway needs lag=SECONDS");
        // Widened to 64 bits before multiplying: a lag of 3600 seconds is 3600000000 microseconds,
        // which overflows 32 bits.
        Clock.SetGatewayLag(int64_t(Number(w[1].second)) * 1000000);
      } else if (cmd == "activity") {
        std::vector<std::string> args;
        // Joins the words back to key=value form, with the quotes and escapes already resolved.
        for (size_t i = 1; i < w.size(); ++i) args.push_back(w[i].first + (w[i].second.empty() ? "" : "=" + w[i].second));
        if (const std::string error = ActivityScenarioCommand(args); !error.empty()) throw std::runtime_error(error);
      } else {
        throw std::runtime_error("unknown command " + cmd);
      }
    }
  } catch (const std::exception& e) {
    // Also turns the exceptions stoll throws into a runtime_error that carries the line number.
    throw std::runtime_error("scenario line " + std::to_string(lineNo) + ": " + e.what());
  }
}

}  // namespace sim
