/*
 * Runs the simulated library for tests and drives a worker against it. SimLibrary loads the shared
 * object, gives it a private copy of the market with a fresh password, and steers it through
 * control entries looked up by name. TestRunner carries out the worker's jobs with plain bridge
 * calls, and MessageSink records the messages posted back and keeps the finished jobs alive.
 * WaitUntil joins the two sides: it pumps the event loop of the calling thread until a condition
 * holds.
 */
#include "connection/sim_library_helpers.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "zynsrl_sim_control.h"

namespace zyntest {

using namespace connection;

// Resolves the link to the running executable, so the result does not depend on the working
// directory. Callers append names directly and rely on the closing slash.
QString TestFolder() {
  return QString::fromStdString(std::filesystem::canonical("/proc/self/exe").parent_path().string()) + "/";
}

QString VariantFolder(const char* Variant) { return QStringLiteral(ZYNSRL_VARIANTS_DIR "/") + Variant + "/"; }

// Log lines are split at tabs: field 1 is the entry point, field 3 starts with the transaction's
// name. Only the part before the first space is compared, so "ORDER" does not count a longer name
// that begins with it. Lines with fewer than five fields are skipped.
int TransactionCalls(const QString& Log, const char* TransName) {
  int count = 0;
  for (const QString& line : Log.split(u'\n')) {
    const QStringList fields = line.split(u'\t');
    if (fields.size() < 5 || !fields[1].startsWith(QLatin1String("ZynExecTrans"))) continue;
    if (fields[3].section(u' ', 0, 0) == QLatin1String(TransName)) ++count;
  }
  return count;
}

namespace {

std::string RandomPassword() {
  std::random_device rd;
  std::string s;
  // The alphabet has exactly 32 characters, so the remainder always indexes inside it. They are
  // letters and digits only, which also suits the folder name built from the password.
  for (int i = 0; i < 10; ++i) s += "abcdefghijkmnpqrstuvwxyz23456789"[rd() % 32];
  return s;
}

// A market file (the base or a layer) with every user's password replaced by Password.
std::string MarketText(const std::string& Password, const std::string& Path = ZYNSRL_MARKET_FILE) {
  std::ifstream f(Path);
  // The salt goes in front of the password before hashing, and the verifier spells out scheme,
  // salt and hex digest. Every user gets the same one, so one password logs on any of them.
  const QByteArray hash =
      QCryptographicHash::hash(QByteArray("testsalt") + QByteArray::fromStdString(Password), QCryptographicHash::Sha256);
  const std::string verifier = "sha256:testsalt:" + hash.toHex().toStdString();
  std::string line, out;
  while (std::getline(f, line)) {
    // Only lines starting with "user " change. Their password field must be followed by a space
    // and more text: the rest of the line is kept from that space on.
    if (line.rfind("user ", 0) == 0) {
      const size_t p = line.find("password=");
      const size_t end = line.find(' ', p);
      line = line.substr(0, p) + "password=" + verifier + line.substr(end);
    }
    out += line + "\n";
  }
  return out;
}

// dlsym yields a bare address, so F must match the entry's real signature; nothing checks it. A
// missing name throws here instead of being called as null.
template <class F>
F Control(void* Handle, const char* Name) {
  auto f = reinterpret_cast<F>(dlsym(Handle, Name));
  if (!f) throw std::runtime_error(std::string("no control entry ") + Name);
  return f;
}

}  // namespace

// dlopen hands back the same loaded library when the path is already open in the process, so
// faults set earlier may still be there; the constructor ends by clearing them.
SimLibrary::SimLibrary(const QString& Folder) : fPassword(RandomPassword()) {
  const std::string path = (Folder + "libzynsrl.so").toStdString();
  fHandle = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (!fHandle) throw std::runtime_error(dlerror());
  // The base file and its layers, in a folder of their own as the library reads them.
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("zyn_market_" + fPassword);
  std::filesystem::create_directories(folder / "markets");
  fMarketPath = (folder / "zynsrl_market.txt").string();
  // The temporary stream is closed at the end of the statement, so the file is complete before the
  // library is told to load it.
  std::ofstream(fMarketPath) << MarketText(fPassword);
  const std::filesystem::path layers = std::filesystem::path(ZYNSRL_MARKET_FILE).parent_path() / "markets";
  if (std::filesystem::is_directory(layers))
    for (const auto& entry : std::filesystem::directory_iterator(layers))
      if (entry.path().extension() == ".txt")
        std::ofstream(folder / "markets" / entry.path().filename()) << MarketText(fPassword, entry.path().string());
  if (Control<int32_t (*)(const char*)>(fHandle, "SimControlLoadMarket")(fMarketPath.c_str()) != 0)
    throw std::runtime_error("the test market does not load");
  ClearFaults();
}

// The control entry lives in the library, so the faults are cleared before dlclose. The whole
// temporary folder goes, layers included.
SimLibrary::~SimLibrary() {
  ClearFaults();
  std::filesystem::remove_all(std::filesystem::path(fMarketPath).parent_path());
  dlclose(fHandle);
}

void SimLibrary::Scenario(const char* Lines) {
  if (Control<int32_t (*)(const char*)>(fHandle, "SimControlScenario")(Lines) != 0)
    throw std::runtime_error(std::string("bad scenario: ") + Lines);
}

int SimLibrary::Release(const char* EntryPoint) {
  return Control<int32_t (*)(const char*, int32_t)>(fHandle, "SimControlRelease")(EntryPoint, -1);
}

int SimLibrary::ExecAs(const char* User, const char* TransName, const std::string& Params, std::string* Reply) {
  const int code =
      Control<int32_t (*)(const char*, const char*, const char*)>(fHandle, "SimControlExecAs")(User, TransName, Params.c_str());
  // Filled after success as well as failure; a caller with no interest in the text passes null.
  if (Reply) *Reply = Control<const char* (*)()>(fHandle, "SimControlLastError")();
  return code;
}

QString SimLibrary::CallLog() {
  return QString::fromUtf8(Control<const char* (*)(int64_t)>(fHandle, "SimControlCallLog")(0));
}

int SimLibrary::HeldCalls() { return Control<int32_t (*)()>(fHandle, "SimControlHeldCalls")(); }

void SimLibrary::ClearFaults() { Control<int32_t (*)()>(fHandle, "SimControlClearFaults")(); }

QStringList SimLibrary::ConnectParams(const char* User) const {
  return {QStringLiteral("UserId=") + User, QStringLiteral("Password=") + QString::fromStdString(fPassword),
          QStringLiteral("Logging=0,0"), QStringLiteral("Interface=IFC_Trade56")};
}

// The condition is tested before the deadline, so one that already holds succeeds even with a zero
// timeout. A condition that is never true simply pumps events for the given time.
bool WaitUntil(const std::function<bool()>& Done, std::chrono::milliseconds Timeout) {
  const auto end = std::chrono::steady_clock::now() + Timeout;
  while (!Done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::sendPostedEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void MessageSink::WndProc(foundation::TMessage& Message) {
  auto* job = reinterpret_cast<TZarelJob*>(Message.LParam);
  if (Message.Msg == kZynMsgJobDone || Message.Msg == kZynMsgJobCancelled) {
    // The sink takes the job over from the message, and Owned keeps it alive so that the pointers
    // in Entries stay valid. For messages that carry no job, the recorded pointer is just the raw
    // LParam and must not be followed.
    std::unique_ptr<TZarelJob> owned = Message.TakePayload<TZarelJob>();
    TZynThread::ReceiveJob(owned.get());
    job = owned.get();
    if (owned) Owned.push_back(std::move(owned));
  }
  if (Message.Msg == kZynMsgUpdateList)
    if (std::unique_ptr<rtl::XmlDocument> document = Message.TakePayload<rtl::XmlDocument>())
      UpdateLists.push_back(std::move(document));
  Entries.push_back({Message.Msg, Message.WParam, job});
  // Worker is held weakly: if the thread object is already gone, there is nobody to answer.
  if (Message.Msg == kZynMsgDisconnecting && AnswerDisconnect)
    if (auto worker = Worker.lock()) worker->AllowToDisconnect();
}

std::vector<TZarelJob*> MessageSink::Jobs(uint32_t Msg) const {
  std::vector<TZarelJob*> jobs;
  for (const Entry& e : Entries)
    if (e.Msg == Msg) jobs.push_back(e.Job);
  return jobs;
}

int MessageSink::Count(uint32_t Msg) const { return int(Jobs(Msg).size()); }

namespace {

// After a failed call: a lost connection ends the session and empties the queue.
void CheckConnection(TZynThread& Thread, TZarelJob& Job, TZynResult Code) {
  TIvraBridge& bridge = Thread.IvraBridge();
  if (bridge.ConnectionStatus(Code)) return;
  QString text;
  bridge.Disconnect(text);
  Thread.ChangeState(marketdata::mcsDisconnected, &Job);
  Thread.ClearJobQueue(true);
}

}  // namespace

// Returns false only for an outdated refresh, which is left without a result; all other paths set
// one and return true.
bool TestRunner::RunJob(TZynThread& Thread, TZarelJob& Job) {
  if (Before) Before(Job);
  TIvraBridge& bridge = Thread.IvraBridge();
  QString text;
  switch (Job.JobType()) {
    case mjtConnect: {
      auto& connect = static_cast<TZarelConnectJob&>(Job);
      Thread.SetConnection(connect.SystemIndex(), connect.IsMaster());
      Thread.ChangeState(marketdata::mcsConnecting, &Job);
      const TZynExecTransResult* reply = nullptr;
      const TZynResult result = bridge.Connect(connect.ConnectParams().join("\r\n"), text, reply);
      // Zero and above mean success here and for opening a table, while the other calls succeed
      // only with zero. A positive result is therefore formatted as code 0, not as an error.
      Job.SetResult(result >= 0, result, Thread.FormatError(result >= 0 ? 0 : result), text, "ZynConnect");
      if (result >= 0) Thread.NoteLogon();
      Thread.ChangeState(result >= 0 ? marketdata::mcsConnected : marketdata::mcsDisconnected, &Job);
      return true;
    }
    case mjtDisconnect: {
      Thread.ChangeState(marketdata::mcsDisconnecting, &Job);
      const TZynResult result = bridge.Disconnect(text);
      Job.SetResult(result == 0, result, text, text, "ZynDisconnect");
      Thread.ChangeState(marketdata::mcsDisconnected, &Job);
      return true;
    }
    case mjtLoadTable: {
      auto& load = static_cast<TZarelLoadTableJob&>(Job);
      TZynMsg* msg = nullptr;
      const TZynResult result = bridge.OpenTable(load.MessageName(), load.ParamString(), load.fComplete, msg);
      Job.SetResult(result >= 0, result, Thread.FormatError(result >= 0 ? 0 : result), QString(),
                    "ZynOpenTable('" + load.MessageName() + "', '" + load.ParamString() + "')");
      // The message data is attached only on success; a failed open may mean that the connection
      // is lost.
      if (result >= 0) Job.SetZarelData(msg);
      else CheckConnection(Thread, Job, result);
      return true;
    }
    case mjtExecute: {
      auto& execute = static_cast<TZarelExecuteJob&>(Job);
      const TZynResult result = bridge.ExecTrans(execute.MessageName(), execute.ParamString(), execute.ZarelMsg(),
                                                 text, execute.Replies());
      Thread.NoteTransaction();
      Job.SetResult(result == 0, result, Thread.FormatError(result), text, "ZynExecTrans(" + execute.MessageName() + ")");
      CheckConnection(Thread, Job, result);
      return true;
    }
    case mjtRefresh: {
      auto& refresh = static_cast<TZarelRefreshJob&>(Job);
      // A refresh is stamped with the last table-opening job known when it was queued. With stamp
      // 4 and the thread at 5, a table was opened since and the packet is out of date; with 5 and
      // 5 it runs.
      if (refresh.LastOpenTableJob() < Thread.LastOpenTableJob().load()) return false;
      int added = 0;
      TZynResult result = bridge.AddTables(refresh.Packet(), added);
      // If no table was added, the library is not asked to refresh, and the job ends unsuccessful
      // although its code is 0.
      if (result == 0 && added > 0) {
        TZynMsg* msg = nullptr;
        result = bridge.Refresh(msg);
        if (result == 0) Job.SetZarelData(msg);
      }
      Job.SetResult(result == 0 && added > 0, result, Thread.FormatError(result), QString(), "ZynRefresh");
      // Called whether the refresh succeeded or failed.
      Thread.FinishCompleteWait(refresh);
      return true;
    }
    case mjtCloseTable: {
      const TZynResult result = bridge.CloseTable(static_cast<TZarelCloseTableJob&>(Job).fTableHandle);
      Job.SetResult(result == 0, result, Thread.FormatError(result), QString(), "ZynCloseTable");
      return true;
    }
    // Other job types succeed without touching the bridge.
    default:
      Job.SetResult(true, 0, QString(), QString(), QString());
      return true;
  }
}

}  // namespace zyntest
