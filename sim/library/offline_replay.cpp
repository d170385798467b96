/*
 * Loads a saved session's three files into memory in one go, throwing if one cannot be opened.
 */
#include "library/offline_replay.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace sim {

namespace {

constexpr size_t kCacheHeaderSize = 16;

std::string ReadAll(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  if (!in) throw std::runtime_error("Offline session file " + Path + " cannot be read");
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

std::shared_ptr<const OfflineReplay> LoadOfflineReplay(const std::string& Folder) {
  // An empty folder stays empty, so the names resolve against the working directory.
  const std::string folder = Folder.empty() || Folder.back() == '/' ? Folder : Folder + '/';
  auto replay = std::make_shared<OfflineReplay>();
  replay->Interface = ReadAll(folder + "Interface.bin");
  replay->ServInfo = ReadAll(folder + "ServInfo.bin");
  const std::string snapshot = ReadAll(folder + "Snapshot.bin");
  // Exactly 16 bytes pass and give an empty snapshot; fewer would make substr throw out_of_range
  // instead.
  if (snapshot.size() < kCacheHeaderSize)
    throw std::runtime_error("Offline session file " + folder + "Snapshot.bin is too short");
  replay->Snapshot = snapshot.substr(kCacheHeaderSize);
  return replay;
}

}  // namespace sim
