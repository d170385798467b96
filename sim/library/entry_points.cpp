// The exported entry points of the client library. Each one runs the fault
// switches of its name, serialises itself with the other calls on the same
// connection index, never lets an exception escape, and writes one call-log
// record. Variants of the library leave entry points out by compile definitions.
#include "library/certificate.h"
#include "library/system.h"
#include "library/update_list.h"
#include "rtl/ascii.h"
#include "rtl/code_page.h"
#include "wire/bytes.h"
#include "wire/interface_model.h"
#include "zynsrl/zynsrl_api.h"

#include <chrono>
#include <cstring>
#include <functional>

namespace sim {
namespace {

using Clock = std::chrono::steady_clock;

// Windows-1251 text as UTF-8 for the call log.
std::string Utf8(const std::string& Ansi) {
  return rtl::AnsiToUnicode(Ansi.data(), qsizetype(Ansi.size())).toUtf8().toStdString();
}

// A null pointer from the caller counts as an empty text, so the code behind the entry points
// handles strings only.
std::string Str(const char* Text) { return Text ? std::string(Text) : std::string(); }

// Copies a text into a caller's 256-byte buffer, always terminated.
void PutText(char* Buffer, const std::string& Text) {
  if (!Buffer) return;
  // One byte is kept for the terminator, so a longer text is cut: 300 bytes become the first 255
  // and a zero.
  const size_t n = std::min<size_t>(Text.size(), kZynErrorMsgSize - 1);
  std::memcpy(Buffer, Text.data(), n);
  Buffer[n] = '\0';
}

// Args go into the log as they are given, so a caller must mask secrets first. The leading 0 is
// only a place for the sequence number, which Append assigns under its own lock.
void Record(const char* Entry, int32_t Index, const std::string& Args, int64_t Result, Clock::time_point Start) {
  const int64_t micros = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - Start).count();
  System::Instance().Log.Append({0, Entry, Index, Utf8(Args), Result, CurrentThreadId(), micros});
}

// Key=value lines (LF or CR LF) with upper-case keys.
std::map<std::string, std::string> ParseConnectParams(const std::string& Text) {
  std::map<std::string, std::string> out;
  size_t start = 0;
  while (start < Text.size()) {
    size_t end = Text.find('\n', start);
    // The last line needs no line break; it then ends where the text ends.
    if (end == std::string::npos) end = Text.size();
    std::string line = Text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Only the first equals sign divides key from value, so "password=a=b" gives PASSWORD the
    // value "a=b". A line without one is skipped, and a repeated key keeps its last value.
    const size_t eq = line.find('=');
    if (eq != std::string::npos) {
      std::string key = line.substr(0, eq);
      for (char& c : key) c = rtl::AsciiUpper(c);
      out[key] = line.substr(eq + 1);
    }
    start = end + 1;
  }
  return out;
}

// The connect parameters with the password's value hidden.
std::string MaskConnectParams(const std::string& Text) {
  std::string out;
  size_t start = 0;
  while (start < Text.size()) {
    size_t end = Text.find('\n', start);
    if (end == std::string::npos) end = Text.size();
    std::string line = Text.substr(start, end - start);
    // Lines and keys are split exactly as in ParseConnectParams, upper-casing included, so
    // whatever is read there as PASSWORD is starred here. A change to one function's splitting
    // must be made in the other.
    const size_t eq = line.find('=');
    if (eq != std::string::npos) {
      std::string key = line.substr(0, eq);
      for (char& c : key) c = rtl::AsciiUpper(c);
      if (key == "PASSWORD") line = line.substr(0, eq + 1) + "****";
    }
    out += line;
    // A semicolon stands in for the line break, which keeps the parameters on one line of the log.
    out += ';';
    start = end + 1;
  }
  return out;
}

// Fields the market file marks secret, and any whose name ends in "PW" (a password).
bool IsSecretField(const FieldDef& F) {
  const std::string& n = F.Name;
  return F.Secret || (n.size() >= 2 && rtl::AsciiLower(n[n.size() - 2]) == 'p' && rtl::AsciiLower(n[n.size() - 1]) == 'w');
}

// A transaction's parameter string with its secret fields (passwords) starred out.
std::string MaskTransParams(const std::string& Name, const std::string& Params) {
  std::string out = Params;
  // A transaction no interface describes may carry anything: only its length is told.
  const std::string untold = "<" + std::to_string(Params.size()) + " bytes>";
  std::shared_ptr<MarketState> market;
  try {
    market = System::Instance().CurrentMarket();
  } catch (const std::exception&) {
    // Without a market there is no description to tell where the secret fields lie, so the whole
    // text is withheld.
    return untold;
  }
  bool described = false;
  // Whichever interface describes the transaction: masking more is harmless.
  for (size_t iface = 0; iface < market->M.InterfaceCount(); ++iface) {
    const MessageDef* def = market->M.Iface(iface).FindTransaction(Name);
    if (!def) continue;
    described = true;
    // Fields lie back to back at fixed sizes, so each one's offset is the sum of the sizes before
    // it: after fields of 12 and 4 bytes, a secret field of 8 covers bytes 16 to 23. The check
    // against the text's length covers parameters shorter than the description. Stars from one
    // interface stay when the next is applied.
    size_t offset = 0;
    for (const auto& f : def->Input) {
      if (IsSecretField(f))
        for (size_t i = offset; i < offset + size_t(f.Size) && i < out.size(); ++i) out[i] = '*';
      offset += size_t(f.Size);
    }
  }
  return described ? out : untold;
}

// References to the containers behind a reply's raw pointers: a session's own, or the thread's for
// a failed logon. They must outlive the caller's use of the reply.
struct ReplyParts {
  std::deque<std::string>& Texts;
  std::vector<TZynTransParam>& Params;
  std::vector<TZynTransReply>& Replies;
};

// One reply record, its texts and parameters owned by Parts.
void FillReply(ReplyParts Parts, TZynExecTransResult* Out, int32_t Code, int32_t MsgCode, const std::string& Text,
               const std::vector<std::pair<std::string, std::string>>& Params) {
  if (!Out) return;
  // Clearing ends the previous reply kept in the same containers; its pointers are no longer valid
  // after this.
  Parts.Texts.clear();
  Parts.Params.clear();
  Parts.Replies.clear();
  Parts.Texts.push_back(Text);
  for (const auto& [name, value] : Params) {
    // The pointers taken here rely on Texts being a deque: adding at its end does not move the
    // strings already there. In a vector, growth would move short strings together with their
    // characters.
    Parts.Texts.push_back(name);
    const char* n = Parts.Texts.back().c_str();
    Parts.Texts.push_back(value);
    Parts.Params.push_back({n, Parts.Texts.back().c_str()});
  }
  TZynTransReply r{};
  r.ErrCode = Code;
  r.MsgCode = MsgCode;
  r.MsgText = Parts.Texts.front().c_str();
  // The address of the parameters is taken only after the last one is added, because a growing
  // vector moves its elements.
  r.ParamCount = int32_t(Parts.Params.size());
  r.Params = Parts.Params.empty() ? nullptr : Parts.Params.data();
  Parts.Replies.push_back(r);
  Out->ReplyCount = 1;
  Out->Replies = Parts.Replies.data();
}

// The number in parentheses that starts a refusal's text, 0 when none.
int32_t MessageCode(const std::string& Text) {
  // "(206) Connected" gives 206. The closing parenthesis must stand at position 6 or earlier,
  // which allows five characters at most, so a text that opens with a longer remark in parentheses
  // gives 0. So does one without digits at its start, through atoi.
  if (Text.size() < 3 || Text[0] != '(') return 0;
  const size_t close = Text.find(')');
  if (close == std::string::npos || close > 6) return 0;
  return std::atoi(Text.substr(1, close - 1).c_str());
}

// What a soft-connected link answers before the logon: the link's own calls.
bool WorksBeforeLogon(const char* Entry) {
  // These names must match the Entry texts passed to OnSession letter for letter. ZynDisconnect,
  // ZynConnectionStats and ZynConnectionStatus do not pass through OnSession, so they work before
  // the logon without being listed.
  for (const char* e : {"ZynLogon", "ZynGetServInfo", "ZynConnectionCerts", "ZynFreeBuffer"})
    if (std::strcmp(Entry, e) == 0) return true;
  return false;
}

// A log file name's prefix from the connect parameters, kept inside the log folder.
std::string SafePrefix(std::string Prefix) {
  // With the separators replaced, "../x" becomes ".._x", a mere part of the file name. The cast to
  // unsigned matters where char is signed: Cyrillic bytes would be negative there and count as
  // control characters.
  for (char& c : Prefix)
    if (c == '/' || c == '\\' || c == ':' || uint8_t(c) < 32) c = '_';
  return Prefix;
}

std::string IpText(int32_t Ip) {
  const uint32_t u = uint32_t(Ip);
  return std::to_string(u >> 24) + "." + std::to_string((u >> 16) & 255) + "." + std::to_string((u >> 8) & 255) + "." +
         std::to_string(u & 255);
}

// The session id set by a switch goes before the market's own. It locks the market's mutex itself,
// so callers use it while they do not hold that mutex.
int32_t CurrentSessionId(MarketState& State) {
  const auto s = System::Instance().Switches.Settings();
  std::lock_guard lock(State.M.Mutex());
  return s.SessionId.value_or(State.M.Server().SessionId);
}

// What a call concerns, for the switches narrowed to a transaction or table:
// fixed by its arguments, or found on its connection (SubjectOf, asked under
// the connection's call lock).
struct Concerns {
  // The callers put a transaction's name in the first member and table names in the second. When
  // SubjectOf is set and the connection exists, its answer replaces this one.
  CallSubject Subject;
  std::function<CallSubject(Session&)> SubjectOf;
};

// Runs Body on the connection Index with the fault switches of Entry (those
// narrowed to a transaction or table fire when the call concerns it). Deliver
// puts a switched or failure text where the entry point returns its texts.
TZynResult OnSession(const char* Entry, int32_t Index, const std::string& Args,
                     const std::function<void(Session*, TZynResult, const std::string&)>& Deliver,
                     const std::function<TZynResult(Session&)>& Body, const Concerns& About = {}) {
  // Timing starts before the pause, so the logged microseconds include the time a call was held.
  const auto start = Clock::now();
  System& sys = System::Instance();
  TZynResult result = kNotConnected;
  CallSubject subject = About.Subject;
  if (About.SubjectOf)
    if (const auto session = sys.Find(Index)) {
      // This lock ends with its block, before the pause below; the subject found under it is kept
      // as a copy.
      std::lock_guard lock(session->CallMutex());
      subject = About.SubjectOf(*session);
    }
  // A held call waits outside the connection's call lock, so the others on it go on.
  sys.Switches.Pause(Entry, Index, subject);
  // The connection is looked up again because it may have been closed while the call was held. The
  // shared pointer then keeps the session alive until the call ends, even if it is released
  // meanwhile.
  if (const auto session = sys.Find(Index)) {
    std::lock_guard lock(session->CallMutex());
    // Must come before Body and Deliver, which store what this call returns in the same session.
    session->ForgetReturned();
    ++session->SentPackets;
    // Counts the length of the logged argument text: a snapshot passed in adds only its "N bytes"
    // note, not its contents.
    session->SentBytes += uint32_t(Args.size());
    // The mark stays on the session, so later calls on it answer kConnectionLost too, not just the
    // one that met the switch.
    if (sys.Switches.Take(Entry, Index, FaultKind::Lost, subject)) session->Lost = true;
    try {
      // The order decides which answer wins: a lost link hides a missing logon, and both hide a
      // Result switch, which is not even asked for then. Body runs only when none of the three
      // applies.
      if (session->Lost) {
        result = kConnectionLost;
        Deliver(session.get(), result, sys.ErrorText(result, "en"));
      } else if (!session->LoggedOn && !WorksBeforeLogon(Entry)) {
        result = kNotLoggedOn;
        Deliver(session.get(), result, sys.ErrorText(result, "en"));
      } else if (const auto f = sys.Switches.Take(Entry, Index, FaultKind::Result, subject)) {
        result = f->Result;
        // The text is registered for its code because entry points that deliver through NoText
        // return the code alone, and the caller then asks ZynErrorMsg for the words.
        sys.RememberErrorText(result, f->Text);
        Deliver(session.get(), result, f->Text.empty() ? sys.ErrorText(result, "en") : f->Text);
      } else {
        result = Body(*session);
      }
    } catch (const std::exception& e) {
      // An exception must not leave through the C interface, so it becomes a plain bad-parameters
      // answer with its text as the message.
      result = kBadParams;
      Deliver(session.get(), result, e.what());
    }
  } else {
    // With no session there is nothing to own returned memory. IntoBuffer still writes the text
    // into the caller's buffer, while IntoMsg and the reply form of ZynExecTransEx leave their
    // cleared output alone.
    Deliver(nullptr, result, sys.ErrorText(result, "en"));
  }
  // Reached on each path above and after the call lock is released, so writing the log does not
  // hold up the next call on the connection.
  Record(Entry, Index, Args, result, start);
  return result;
}

// For entry points with no place to return a text; their callers get the code alone.
void NoText(Session*, TZynResult, const std::string&) {}

std::function<void(Session*, TZynResult, const std::string&)> IntoBuffer(char* Buffer) {
  return [Buffer](Session*, TZynResult, const std::string& Text) { PutText(Buffer, Text); };
}

std::function<void(Session*, TZynResult, const std::string&)> IntoMsg(TZynMsg** Msg) {
  // Runs while the arguments of OnSession are being built, so the caller's pointer is already null
  // on any path that delivers no message.
  if (Msg) *Msg = nullptr;
  return [Msg](Session* S, TZynResult, const std::string& Text) {
    if (S && Msg) *Msg = S->SetMsg(Text);
  };
}

// Failed logons have no connection to keep their replies; they live until the
// next connect on the same thread.
thread_local std::deque<std::string> tFailedTexts;
thread_local std::vector<TZynTransParam> tFailedParams;
thread_local std::vector<TZynTransReply> tFailedReplies;

struct LogonOutcome {
  // The default makes the early returns that set only Text into refusals. On success the code is
  // the connection's index, so zero or more means connected and a negative value means failed.
  TZynResult Code = kLogonRefused;
  std::string Text;
  std::shared_ptr<Session> Connection;
  // A copy taken under the market's lock, so the greeting and the reply can be written later
  // without it.
  UserDef User;
  bool NoReplies = false;  // a switch leaves the logon's replies and firm out
};

// Checks the user and password and opens a connection. A soft connect opens it
// whatever the password, and ZynLogon later answers what the check found.
LogonOutcome Logon(const char* Entry, const std::string& ParamText, bool Soft) {
  System& sys = System::Instance();
  LogonOutcome out;
  // Index -1 because no connection exists yet at this point.
  sys.Switches.Pause(Entry, -1);
  if (const auto f = sys.Switches.Take(Entry, -1, FaultKind::Result)) {
    out.Code = f->Result;
    out.Text = f->Text.empty() ? sys.ErrorText(f->Result, "en") : f->Text;
    sys.RememberErrorText(f->Result, f->Text);
    return out;
  }
  if (const auto f = sys.Switches.Take(Entry, -1, FaultKind::Logon)) {
    if (f->What == "expired") {
      out.Text = "(11) Password expired";
      return out;
    }
    if (f->What == "badpassword") {
      out.Text = "(12) Invalid password";
      return out;
    }
    // Any other Logon switch lets the logon succeed, but with a bare greeting and an empty reply
    // record.
    out.NoReplies = true;
  }
  std::shared_ptr<MarketState> market;
  try {
    market = sys.CurrentMarket();
  } catch (const std::exception& e) {
    out.Code = kBadParams;
    out.Text = e.what();
    return out;
  }
  auto params = ParseConnectParams(ParamText);
  // A saved offline session is replayed without a password.
  std::shared_ptr<const OfflineReplay> offline;
  // Asking for a key that was not given adds it with an empty value, so missing and empty
  // parameters are treated alike here.
  if (!params["OFFLINEPATH"].empty()) {
    try {
      offline = LoadOfflineReplay(params["OFFLINEPATH"]);
    } catch (const std::exception& e) {
      out.Code = kBadParams;
      out.Text = e.what();
      return out;
    }
  }
  UserDef* user = nullptr;
  bool passwordOk = false;
  {
    std::lock_guard lock(market->M.Mutex());
    user = market->M.FindUser(params["USERID"]);
    if (!user) {
      out.Text = "(10) Unknown user " + params["USERID"];
      return out;
    }
    passwordOk = offline || PasswordMatches(user->PasswordVerifier, params["PASSWORD"]);
    // A soft connect goes on with a wrong password; PasswordAccepted keeps the finding for
    // ZynLogon. An unknown user is refused either way, since the session needs a user.
    if (!passwordOk && !Soft) {
      out.Text = "(12) Invalid password";
      return out;
    }
    out.User = *user;
  }
  // Removed before the parameters move into the session, so the password is not kept with the
  // connection.
  params.erase("PASSWORD");
  // An index is reserved only after the checks that can refuse the logon, so a refusal uses none
  // up.
  const int32_t index = sys.Reserve();
  if (index < 0) {
    out.Code = kTooManyConnections;
    out.Text = "(20) Too many connections";
    return out;
  }
  // Both values are copied out first because params is moved into the session below and must not
  // be read afterwards.
  const std::string logging = params["LOGGING"];
  const std::string folder = params["LOGFOLDER"];
  out.Connection = std::make_shared<Session>(index, market, *user, std::move(params));
  out.Connection->LoggedOn = !Soft;
  out.Connection->PasswordAccepted = passwordOk;
  out.Connection->Offline = offline;
  // From here other threads can find the session by its index, so the logon flags and the offline
  // data are set before this.
  sys.Attach(out.Connection);
  // Folder "/tmp/log" with prefix "A_" gives "/tmp/log/A_zynsrl.log". When no file is wanted, the
  // empty path still has to be set, or a file left by an earlier connection on this index would go
  // on receiving lines.
  if (!folder.empty() && logging != "0,0")
    sys.Log.SetFile(index, folder + (folder.back() == '/' ? "" : "/") + SafePrefix(out.Connection->Param("LOGPREFIX")) +
                               "zynsrl.log");
  else
    sys.Log.SetFile(index, {});
  std::string server;
  {
    std::lock_guard lock(market->M.Mutex());
    server = market->M.Server().Name;
  }
  out.Code = index;
  if (Soft) {
    out.Text = "Connected to " + server + ", logon pending";
  } else if (out.NoReplies) {
    // Has neither the (206) code nor the firm marker of the full greeting, so a client looking for
    // them finds nothing.
    out.Text = "Connected to " + server + " as " + out.User.Id + ".";
  } else {
    // The firm follows a marker in the user's language ("firm:", "фирма:", "фірма:").
    const char* marker = out.User.Language == "R"   ? "\xF4\xE8\xF0\xEC\xE0:"
                         : out.User.Language == "U" ? "\xF4\xB3\xF0\xEC\xE0:"
                                                    : "firm:";
    out.Text = "(206) Connected to " + server + " as " + out.User.Id + ", " + marker + " " + out.User.Firm + ".";
  }
  return out;
}

TZynResult ConnectWithText(const char* Entry, const char* Params, char* ErrorMsg, bool Soft) {
  const auto start = Clock::now();
  const std::string text = Str(Params);
  const LogonOutcome out = Logon(Entry, text, Soft);
  PutText(ErrorMsg, out.Text);
  // A failed logon is logged under -1, since it never became a connection.
  Record(Entry, out.Code >= 0 ? out.Code : -1, MaskConnectParams(text), out.Code, start);
  return out.Code;
}

}  // namespace
}  // namespace sim

using namespace sim;

extern "C" {

ZYN_API TZynResult ZynConnect(const char* Params, char* ErrorMsg) {
  return ConnectWithText("ZynConnect", Params, ErrorMsg, false);
}

// Opens the connection; the logon follows with ZynLogon.
ZYN_API TZynResult ZynSoftConnect(const char* Params, char* ErrorMsg) {
  return ConnectWithText("ZynSoftConnect", Params, ErrorMsg, true);
}

ZYN_API TZynResult ZynConnectEx(const char* Params, TZynExecTransResult* Reply) {
  const auto start = Clock::now();
  const std::string text = Str(Params);
  // Cleared first: when a switch suppresses the replies, neither branch below runs and the caller
  // sees a reply count of zero.
  if (Reply) *Reply = TZynExecTransResult{};
  const LogonOutcome out = Logon("ZynConnectEx", text, false);
  if (out.Code >= 0 && !out.NoReplies) {
    const UserDef& u = out.User;
    // The interface the session was given, as the market file names it.
    std::string iface;
    {
      MarketState& state = out.Connection->State();
      std::lock_guard lock(state.M.Mutex());
      iface = state.M.InterfaceId(out.Connection->Interface());
    }
    // The interface comes from the first source that names one: the market's id, then the user's,
    // then the INTERFACE parameter up to its first comma. "ABC,2" gives "ABC", and a value without
    // a comma is taken whole.
    if (iface.empty()) iface = u.IfaceId;
    if (iface.empty()) iface = out.Connection->Param("INTERFACE").substr(0, out.Connection->Param("INTERFACE").find(','));
    // The reply's own code is 0 and its message code 206, while the function returns the
    // connection's index. Its texts are kept in the session.
    FillReply({out.Connection->Texts(), out.Connection->ReplyParams(), out.Connection->Replies()}, Reply, 0, 206,
              out.Text,
              {{"FI", u.Firm},
               {"LN", u.Language},
               {"UT", std::to_string(u.UserType)},
               {"FT", std::to_string(u.FirmType)},
               {"UR", u.Role},
               {"EXP", std::to_string(u.ExpiresIn)},
               {"MS", std::to_string(u.MessageSet)},
               {"IFC", iface}});
  } else if (out.Code < 0) {
    // There is no session to hold the texts of a refusal, so the thread's own containers hold
    // them.
    FillReply({tFailedTexts, tFailedParams, tFailedReplies}, Reply, out.Code, MessageCode(out.Text), out.Text, {});
  }
  Record("ZynConnectEx", out.Code >= 0 ? out.Code : -1, MaskConnectParams(text), out.Code, start);
  return out.Code;
}

ZYN_API TZynResult ZynDisconnect(int32_t Idx) {
  const auto start = Clock::now();
  // Does without OnSession, so a lost or not yet logged-on connection can still be closed.
  System& sys = System::Instance();
  sys.Switches.Pause("ZynDisconnect", Idx);
  TZynResult result = kNotConnected;
  // This pointer is needed past Release: it keeps the session, and with it the mutex locked below,
  // alive until the lock is let go.
  if (const auto session = sys.Find(Idx)) {
    std::lock_guard lock(session->CallMutex());
    session->ForgetReturned();
    result = kOk;
    // The switch changes only the code reported; the connection is released all the same.
    if (const auto f = sys.Switches.Take("ZynDisconnect", Idx, FaultKind::Result)) result = f->Result;
    sys.Release(Idx);
  }
  // Logged before the file is detached, so the disconnect is the last line this call leaves in the
  // connection's own file.
  Record("ZynDisconnect", Idx, "", result, start);
  sys.Log.SetFile(Idx, {});
  return result;
}

static TZynResult StructureOf(const char* Entry, int32_t Idx, int32_t Version, TZynMsg** Msg) {
  return OnSession(Entry, Idx, "version " + std::to_string(Version), IntoMsg(Msg), [&](Session& S) -> TZynResult {
    // The version is the low byte, from 1 to 3, and any higher bit is refused: 0x101 has a low
    // byte of 1 but is still not supported.
    const int v = Version & 0xFF;
    if ((Version & ~0xFF) != 0 || v < 1 || v > 3) {
      *Msg = S.SetMsg("Structure version " + std::to_string(Version) + " is not supported");
      return kNotSupported;
    }
    // A replayed session answers the saved description for each supported version.
    if (S.Offline) {
      *Msg = S.SetMsg(S.Offline->Interface);
      return kOk;
    }
    // Versions 2 and 3 both get the description of version 3. The lock covers the market while the
    // text is built from it.
    std::lock_guard lock(S.State().M.Mutex());
    *Msg = S.SetMsg(S.State().M.Description(S.Interface(), v == 1 ? 1 : 3));
    return kOk;
  });
}

ZYN_API TZynResult ZynStructure(int32_t Idx, TZynMsg** Msg) { return StructureOf("ZynStructure", Idx, 1, Msg); }
ZYN_API TZynResult ZynStructure2(int32_t Idx, TZynMsg** Msg) { return StructureOf("ZynStructure2", Idx, 2, Msg); }
ZYN_API TZynResult ZynStructureEx(int32_t Idx, int32_t Version, TZynMsg** Msg) {
  return StructureOf("ZynStructureEx", Idx, Version, Msg);
}

// The client's address, when a bridge passes one on, goes to the call log.
static TZynResult ExecWithText(const char* Entry, int32_t Idx, const char* TransName, const char* Params,
                               char* ResultMsg, const std::string& From) {
  // The lambdas may refer to these locals because OnSession runs them before it returns and does
  // not keep them.
  const std::string name = Str(TransName), params = Str(Params);
  return OnSession(Entry, Idx, name + " " + MaskTransParams(name, params) + From, IntoBuffer(ResultMsg),
                   [&](Session& S) -> TZynResult {
                     // A refused transaction is an ordinary outcome with its own code and text, so
                     // it is written here; the deliverer serves only switched answers and
                     // failures.
                     const Outcome out = S.Execute(name, params);
                     PutText(ResultMsg, out.Text);
                     return out.Code;
                   },
                   Concerns{{name, {}}, {}});
}

ZYN_API TZynResult ZynExecTrans(int32_t Idx, const char* TransName, const char* Params, char* ResultMsg) {
  return ExecWithText("ZynExecTrans", Idx, TransName, Params, ResultMsg, "");
}

ZYN_API TZynResult ZynExecTransIP(int32_t Idx, const char* TransName, const char* Params, char* ResultMsg,
                                  int32_t ClientIP) {
  return ExecWithText("ZynExecTransIP", Idx, TransName, Params, ResultMsg, " from " + IpText(ClientIP));
}

ZYN_API TZynResult ZynExecTransEx(int32_t Idx, const char* TransName, const char* Params, int32_t ClientIp,
                                  TZynExecTransResult* Reply) {
  const std::string name = Str(TransName), params = Str(Params);
  // Cleared at once, because without a connection the deliverer leaves it as it is.
  if (Reply) *Reply = TZynExecTransResult{};
  return OnSession(
      "ZynExecTransEx", Idx, name + " " + MaskTransParams(name, params) + (ClientIp ? " from " + IpText(ClientIp) : ""),
      [Reply](Session* S, TZynResult Code, const std::string& Text) {
        if (S) FillReply({S->Texts(), S->ReplyParams(), S->Replies()}, Reply, Code, MessageCode(Text), Text, {});
      },
      [&](Session& S) -> TZynResult {
        const Outcome out = S.Execute(name, params);
        // The reply's texts and parameters live in the session, so the next reply on this
        // connection replaces them; a caller that needs them longer must copy them.
        FillReply({S.Texts(), S.ReplyParams(), S.Replies()}, Reply, out.Code, MessageCode(out.Text), out.Text,
                  out.Params);
        return out.Code;
      },
      Concerns{{name, {}}, {}});
}

ZYN_API TZynResult ZynOpenTable(int32_t Idx, const char* TableName, const char* Params, int32_t Complete,
                                TZynMsg** Msg) {
  const std::string name = Str(TableName), params = Str(Params);
  return OnSession("ZynOpenTable", Idx, name + " '" + params + "' " + std::to_string(Complete), IntoMsg(Msg),
                   [&](Session& S) { return S.OpenTable(name, params, Complete != 0, Msg); }, Concerns{{{}, {name}}, {}});
}

ZYN_API TZynResult ZynOpenTableAtSnapshot(int32_t Idx, const char* TableName, const char* Params, const void* Snapshot,
                                          int32_t SnapshotLen, TZynMsg** Msg) {
  const std::string name = Str(TableName), params = Str(Params);
  // The caller's block is copied before the call can be held. A null pointer or a length of zero
  // or less gives an empty block.
  const std::string bytes =
      (Snapshot && SnapshotLen > 0) ? std::string(static_cast<const char*>(Snapshot), size_t(SnapshotLen)) : "";
  return OnSession("ZynOpenTableAtSnapshot", Idx, name + " '" + params + "' " + std::to_string(bytes.size()) + " bytes",
                   IntoMsg(Msg), [&](Session& S) {
                     return S.OpenTableAt(name, params, bytes, CurrentSessionId(S.State()), Msg);
                   },
                   Concerns{{{}, {name}}, {}});
}

// The caller gives only a handle, so the table's name for narrowed switches is looked up on the
// connection before Body closes the table.
ZYN_API TZynResult ZynCloseTable(int32_t Idx, int32_t HTable) {
  return OnSession("ZynCloseTable", Idx, std::to_string(HTable), NoText,
                   [&](Session& S) { return S.CloseTable(HTable); },
                   Concerns{{}, [&](Session& S) { return CallSubject{{}, {S.TableName(HTable)}}; }});
}

ZYN_API TZynResult ZynAddTable(int32_t Idx, int32_t HTable, int32_t Ref) {
  return OnSession("ZynAddTable", Idx, std::to_string(HTable) + " " + std::to_string(Ref), NoText,
                   [&](Session& S) { return S.AddTable(HTable, Ref); },
                   Concerns{{}, [&](Session& S) { return CallSubject{{}, {S.TableName(HTable)}}; }});
}

ZYN_API TZynResult ZynRefresh(int32_t Idx, TZynMsg** Msg) {
  // Used twice: OnSession asks it for the general switches, and Body asks again for the packet
  // switch, in both cases before Refresh runs.
  auto added = [](Session& S) { return CallSubject{{}, S.AddedTableNames()}; };
  return OnSession("ZynRefresh", Idx, "", IntoMsg(Msg), [&](Session& S) {
    // This kind of switch does not replace the call: Refresh still runs and is told which fault to
    // produce. A name not listed here leaves the refresh normal.
    PacketFault fault = PacketFault::None;
    if (const auto f = System::Instance().Switches.Take("ZynRefresh", Idx, FaultKind::Packet, added(S))) {
      if (f->What == "too-many-tables") fault = PacketFault::TooManyTables;
      else if (f->What == "unknown-ref") fault = PacketFault::UnknownRef;
      else if (f->What == "short-block") fault = PacketFault::ShortBlock;
    }
    return S.Refresh(fault, Msg);
  }, Concerns{{}, added});
}

ZYN_API const char* ZynErrorMsg(TZynResult ErrCode) { return System::Instance().ErrorText(ErrCode, "en"); }

ZYN_API const char* ZynErrorMsgEx(TZynResult ErrCode, const char* Language) {
  return System::Instance().ErrorText(ErrCode, Str(Language));
}

ZYN_API TZynResult ZynFreeBuffer(int32_t Idx) {
  // Body has nothing to do, since OnSession has already called ForgetReturned by the time it runs.
  return OnSession("ZynFreeBuffer", Idx, "", NoText, [](Session&) { return TZynResult(kOk); });
}

ZYN_API TZynResult ZynGetSnapshot(int32_t Idx, void** Snapshot, int32_t* Len) {
  // Cleared first, so a caller that ignores the result code finds a null pointer and a length of
  // zero after a failure.
  if (Snapshot) *Snapshot = nullptr;
  if (Len) *Len = 0;
  return OnSession("ZynGetSnapshot", Idx, "", NoText, [&](Session& S) -> TZynResult {
    // The bytes are stored in the session and the caller gets a pointer into them, so the memory
    // remains the session's and must not be freed by the caller.
    S.Bytes() = S.Offline ? S.Offline->Snapshot : S.Snapshot(CurrentSessionId(S.State()));
    if (Snapshot) *Snapshot = S.Bytes().data();
    if (Len) *Len = int32_t(S.Bytes().size());
    return kOk;
  });
}

ZYN_API TZynResult ZynSetSnapshot(int32_t Idx, const void* Snapshot, int32_t Len, char* ErrorMsg) {
  const std::string bytes = (Snapshot && Len > 0) ? std::string(static_cast<const char*>(Snapshot), size_t(Len)) : "";
  return OnSession("ZynSetSnapshot", Idx, std::to_string(bytes.size()) + " bytes", IntoBuffer(ErrorMsg),
                   [&](Session& S) {
                     // A replayed session keeps the snapshot it was saved with.
                     if (S.Offline) return TZynResult(kOk);
                     std::string text;
                     const TZynResult r = S.Restore(bytes, CurrentSessionId(S.State()), text);
                     // Whatever text Restore gives is passed on, whether it succeeded or not.
                     PutText(ErrorMsg, text);
                     return r;
                   });
}

ZYN_API TZynResult ZynGetTablesFromSnapshot(int32_t Idx, const void* Snapshot, int32_t Len, TZynSnapTable** Tables) {
  if (Tables) *Tables = nullptr;
  const std::string bytes = (Snapshot && Len > 0) ? std::string(static_cast<const char*>(Snapshot), size_t(Len)) : "";
  return OnSession("ZynGetTablesFromSnapshot", Idx, std::to_string(bytes.size()) + " bytes", NoText,
                   [&](Session& S) -> TZynResult {
                     const auto list = S.SnapshotTables(bytes);
                     for (const auto& t : list) {
                       S.Texts().push_back(t.Name);
                       // Stays valid while more texts are added, for the same reason as in
                       // FillReply.
                       const char* name = S.Texts().back().c_str();
                       S.Texts().push_back(t.Params);
                       S.SnapTables().push_back(TZynSnapTable{t.Handle, {}, name, S.Texts().back().c_str()});
                     }
                     // Taken after the loop, once the list has stopped growing and its elements no
                     // longer move.
                     if (Tables) *Tables = S.SnapTables().data();
                     // A result above zero is the number of tables, not an error, and zero means
                     // that none was found.
                     return int32_t(list.size());
                   });
}

static TZynResult ExtData(const char* Entry, int32_t Idx, const char* DataSet, const char* FileName, uint32_t Offset,
                          uint32_t Size, bool Range, TZynMsg** Msg) {
  const std::string set = Str(DataSet), file = Str(FileName);
  return OnSession(Entry, Idx, set + " " + file + (Range ? " " + std::to_string(Offset) + " " + std::to_string(Size) : ""),
                   IntoMsg(Msg), [&](Session& S) -> TZynResult {
                     const auto content = ExternalFile(set, file);
                     if (!content) {
                       *Msg = S.SetMsg("File " + file + " is not in data set " + set);
                       return kNoMoreData;
                     }
                     // An offset at or past the end gives an empty block and still kOk, where
                     // substr alone would throw for an offset beyond the end. Near the end the
                     // block is short: of 10 bytes, offset 8 and size 5 return 2.
                     std::string block = Range ? (Offset < content->size() ? content->substr(Offset, Size) : "")
                                               : *content;
                     // Asked only once the file is found. "empty" returns nothing and any other
                     // kind the first half, rounded down: 5 bytes of 11. The call still answers
                     // kOk, so only the contents show the fault.
                     if (const auto f = System::Instance().Switches.Take(Entry, Idx, FaultKind::ExtData))
                       block = f->What == "empty" ? std::string() : block.substr(0, block.size() / 2);
                     *Msg = S.SetMsg(block);
                     return kOk;
                   });
}

ZYN_API TZynResult ZynGetExtData(int32_t Idx, const char* DataSetName, const char* ExtFileName, TZynMsg** Msg) {
  return ExtData("ZynGetExtData", Idx, DataSetName, ExtFileName, 0, 0, false, Msg);
}

ZYN_API TZynResult ZynGetExtDataRange(int32_t Idx, const char* DataSetName, const char* ExtFileName,
                                      uint32_t DataOffset, uint32_t DataSize, TZynMsg** Msg) {
  return ExtData("ZynGetExtDataRange", Idx, DataSetName, ExtFileName, DataOffset, DataSize, true, Msg);
}

// Read by the user-interface thread while the worker may be inside a call on the
// same index: only atomics and the settings are read, no call lock is taken.
ZYN_API TZynResult ZynConnectionStats(int32_t Idx, TZynConnStats* Stats) {
  const auto start = Clock::now();
  System& sys = System::Instance();
  sys.Switches.Pause("ZynConnectionStats", Idx);
  TZynResult result = kNotConnected;
  const auto session = sys.Find(Idx);
  // Comes before the connection check, so a switched result is returned even for an unknown index,
  // and Stats is then left untouched.
  if (const auto f = sys.Switches.Take("ZynConnectionStats", Idx, FaultKind::Result)) {
    result = f->Result;
  } else if (session && Stats) {
    const LinkSettings s = sys.Switches.Settings();
    TZynConnStats full{};
    full.Size = int32_t(sizeof(TZynConnStats));
    full.Properties = s.Properties;
    full.SentPackets = session->SentPackets;
    full.RecvPackets = session->RecvPackets;
    full.SentBytes = session->SentBytes;
    full.RecvBytes = session->RecvBytes;
    full.ServerIpAddress = 0x7F000001;
    full.ReconnectCount = s.Reconnects;
    // The compressed and uncompressed totals are the same counters, so a client works out a ratio
    // of one.
    full.SentUncompressed = full.SentBytes;
    full.RecvUncompressed = full.RecvBytes;
    std::strncpy(full.ServerName, "SIMULATOR", sizeof full.ServerName - 1);
    full.QuvoPacketSize = s.QuvoPacketSize;
    full.QuvoSent = full.SentBytes;
    full.QuvoRecv = full.RecvBytes;
    // An older caller's shorter record is filled only as far as it reaches.
    const int32_t asked = Stats->Size;
    const size_t n = (asked >= kZynConnStatsV1Size && asked < int32_t(sizeof full)) ? size_t(asked) : sizeof full;
    std::memcpy(Stats, &full, n);
    // The copy has just put the full size here; this sets it to the number of bytes really
    // written.
    Stats->Size = int32_t(n);
    // The figures are filled in for a lost connection too; only the code tells that it is lost.
    result = session->Lost ? kConnectionLost : kOk;
  }
  Record("ZynConnectionStats", Idx, "", result, start);
  return result;
}

ZYN_API TZynResult ZynConnectionStatus(int32_t Idx) {
  const auto start = Clock::now();
  System& sys = System::Instance();
  sys.Switches.Pause("ZynConnectionStatus", Idx);
  const auto session = sys.Find(Idx);
  // Marks the session itself, so calls that go through OnSession fail afterwards as well.
  if (session && sys.Switches.Take("ZynConnectionStatus", Idx, FaultKind::Lost)) session->Lost = true;
  TZynResult result = !session ? kNotConnected : session->Lost ? kConnectionLost : kOk;
  // Checked last, so a switched result overrides the real state, even that of an index with no
  // connection.
  if (const auto f = sys.Switches.Take("ZynConnectionStatus", Idx, FaultKind::Result)) result = f->Result;
  Record("ZynConnectionStatus", Idx, "", result, start);
  return result;
}

ZYN_API const char* ZynGetVersion(void) { return "ZYNSRL simulated trading system 1.0.0"; }

ZYN_API TZynResult ZynConnectionCerts(int32_t Idx, TZynConnCertificate* MyCert, TZynConnCertificate* ServerCert) {
  return OnSession("ZynConnectionCerts", Idx, "", NoText, [&](Session& S) -> TZynResult {
    const LinkSettings s = System::Instance().Switches.Settings();
    // Keeps each text in the session and returns a pointer that stays valid as further texts are
    // added.
    auto text = [&](const std::string& T) {
      S.Texts().push_back(T);
      return S.Texts().back().c_str();
    };
    auto fill = [&](TZynConnCertificate* C, std::string& Der, const std::string& Owner) {
      if (!C) return;
      *C = TZynConnCertificate{};
      // The record stays cleared, which is how a link without a certificate looks to the caller.
      if (s.Certificate == "none") return;
      C->Owner = {text("CN=" + Owner), text("Simulated exchange"), text(Owner), text("Simulated trading system")};
      C->Issuer = {text("CN=SIMULATOR"), text("Simulated exchange"), text("SIMULATOR"), text("Simulator root")};
      C->ValidFrom = C->PrivateValidFrom = kCertificateValidFrom;
      C->ValidTo = C->PrivateValidTo = kCertificateValidTo;
      C->CertType = 1;
      // The setting raises only the flag; the validity dates stay the same, so a client that
      // compares dates itself sees no change.
      C->CertExpired = s.Certificate == "expired";
      C->CertRevoked = s.Certificate == "revoked";
      // Both records carry the same certificate bytes and differ in the owner's names. Each has
      // its own string in the session, so filling one does not disturb the buffer the other points
      // to.
      Der = std::string(ServerCertificateDer());
      C->CertEncoded.len = int32_t(Der.size());
      C->CertEncoded.buf = reinterpret_cast<uint8_t*>(Der.data());
    };
    fill(ServerCert, S.ServerCertBytes(), "SIMULATOR");
    fill(MyCert, S.OwnCertBytes(), S.UserId());
    return kOk;
  });
}

ZYN_API TZynResult ZynGetServInfo(int32_t Idx, void** ServInfo, int32_t* Len) {
  if (ServInfo) *ServInfo = nullptr;
  if (Len) *Len = 0;
  return OnSession("ZynGetServInfo", Idx, "", NoText, [&](Session& S) -> TZynResult {
    if (S.Offline) {
      S.Bytes() = S.Offline->ServInfo;
      if (ServInfo) *ServInfo = S.Bytes().data();
      if (Len) *Len = int32_t(S.Bytes().size());
      return kOk;
    }
    const LinkSettings s = System::Instance().Switches.Settings();
    ServerDef server;
    {
      std::lock_guard lock(S.State().M.Mutex());
      // Copied under the lock, so the record can be put together without holding up the market.
      server = S.State().M.Server();
    }
    // Starts as zeros, so the name copied below, limited to one byte less than its field, is
    // always terminated.
    TZynServInfo info{};
    info.Connected_To_IVRA = s.ConnectedTo.value_or(server.ConnectedTo);
    info.Session_Id = s.SessionId.value_or(server.SessionId);
    std::strncpy(info.IVRA_Server_Name, server.Name.c_str(), sizeof info.IVRA_Server_Name - 1);
    info.Version_Major = 1;
    // Worked out from the connected-to value after any switch has replaced it: 0 or 1 clears the
    // flag, 2 sets it.
    info.Test_flag = info.Connected_To_IVRA > 1;
    info.Start_Time = 100000;
    info.Stop_Time_Min = 184500;
    info.Stop_Time_Max = 235959;
    std::string& bytes = S.Bytes();
    // The reply is the raw structure, one zero byte for the empty board list, then 14 bytes of
    // which the last is the system letter: 15 bytes more than the structure.
    bytes.assign(reinterpret_cast<const char*>(&info), sizeof info);
    bytes += '\0';  // the board list: empty
    std::string tail(14, '\0');
    tail[13] = server.SystemLetter;
    bytes += tail;
    // Taken after the last append, because a growing string may move its bytes.
    if (ServInfo) *ServInfo = bytes.data();
    if (Len) *Len = int32_t(bytes.size());
    return kOk;
  });
}

// Logs on a soft-connected link. The simulated logon completes at once, so
// sync_time (how long a caller would wait for it) has nothing to wait for.
ZYN_API TZynResult ZynLogon(int32_t Idx, int32_t sync_time) {
  return OnSession("ZynLogon", Idx, "sync " + std::to_string(sync_time), NoText, [](Session& S) -> TZynResult {
    // A repeated logon is harmless and answers success again.
    if (S.LoggedOn) return kOk;
    // The link stays open but not logged on, so calls other than those WorksBeforeLogon names go
    // on answering kNotLoggedOn. Trying again gives the same refusal, as the password was checked
    // at connect.
    if (!S.PasswordAccepted) return kLogonRefused;
    S.LoggedOn = true;
    return kOk;
  });
}

ZYN_API TZynResult ZynSelectBoards(int32_t Idx, const char* BoardList, char* ResultMsg) {
  const std::string list = Str(BoardList);
  return OnSession("ZynSelectBoards", Idx, list, IntoBuffer(ResultMsg), [&](Session& S) {
    std::string text;
    const TZynResult r = S.SelectBoards(list, text);
    // The text is handed over whatever the result, so the buffer describes a refusal as well as a
    // success.
    PutText(ResultMsg, text);
    return r;
  });
}

}  // extern "C"
