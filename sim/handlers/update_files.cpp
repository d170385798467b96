// The update list and package a test supplies, served as external data in
// place of the market's own: "updatefile name=NAME path=FILE" serves the
// bytes of FILE (read when the line is applied) as the external file NAME of
// every data set, ranges included; "updatefile clear" forgets them all. A
// test so offers a signed list ("UPG64" and its signature "UPG64.sig") and
// the package ("ZIP64") it built.
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>

#include "handlers/registry.h"

namespace sim {
namespace {

struct ServedFiles {
  std::mutex Mutex;
  std::map<std::string, std::string> Files;
  static ServedFiles& Instance() {
    static ServedFiles instance;
    return instance;
  }
};

std::string Value(const std::string& Arg, const std::string& Key) {
  return Arg.rfind(Key + "=", 0) == 0 ? Arg.substr(Key.size() + 1) : std::string();
}

std::string UpdateFileCommand(const std::vector<std::string>& Args) {
  ServedFiles& served = ServedFiles::Instance();
  if (Args.size() == 1 && Args[0] == "clear") {
    std::lock_guard lock(served.Mutex);
    served.Files.clear();
    return {};
  }
  std::string name, path;
  for (const auto& arg : Args) {
    if (!Value(arg, "name").empty()) name = Value(arg, "name");
    if (!Value(arg, "path").empty()) path = Value(arg, "path");
  }
  if (name.empty() || path.empty()) return "updatefile needs name=NAME and path=FILE, or clear";
  std::ifstream in(path, std::ios::binary);
  if (!in) return "updatefile cannot read " + path;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::lock_guard lock(served.Mutex);
  served.Files[name] = std::move(bytes);
  return {};
}

const HandlerSource kUpdateFiles("update_files.cpp", [] {
  RegisterScenarioCommand("updatefile", [](const std::vector<std::string>& Args, ScenarioContext&) {
    return UpdateFileCommand(Args);
  });
  RegisterExternalData([](const std::string&, const std::string& FileName) -> std::optional<std::string> {
    ServedFiles& served = ServedFiles::Instance();
    std::lock_guard lock(served.Mutex);
    const auto it = served.Files.find(FileName);
    if (it == served.Files.end()) return std::nullopt;
    return it->second;
  });
});

}  // namespace
}  // namespace sim
